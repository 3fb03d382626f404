#include "ByteScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

const char* Find(const char* from, const char* to, char byte) {
    const char* p = from;
#if defined(__SSE2__)
    // Sixty-four bytes a step, then sixteen; the step that holds the byte
    // is looked at again sixteen at a time.
    const __m128i wanted = _mm_set1_epi8(byte);
    auto hits = [&](const char* at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
    };
    while (to - p >= 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(hits(p), hits(p + 16)), _mm_or_si128(hits(p + 32), hits(p + 48)));
        if (_mm_movemask_epi8(any) != 0) break;
        p += 64;
    }
    for (; to - p >= 16; p += 16) {
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits(p)));
        if (bits != 0) return p + __builtin_ctz(bits);
    }
#endif
    for (; p < to; ++p) {
        if (*p == byte) return p;
    }
    return to;
}

}  // namespace bytescan
