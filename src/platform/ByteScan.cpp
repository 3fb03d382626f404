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

size_t Count(const char* from, const char* to, char byte) {
    size_t count = 0;
    const char* p = from;
#if defined(__SSE2__)
    // Each compare gives 0xFF (-1) per hit: up to 255 blocks are summed per
    // byte lane before the lanes are added up.
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i zero = _mm_setzero_si128();
    while (to - p >= 16) {
        __m128i lanes = zero;
        for (int blocks = 0; blocks < 255 && to - p >= 16; ++blocks, p += 16) {
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // two 64-bit sums of eight lanes each
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < to; ++p) count += *p == byte ? 1 : 0;
    return count;
}

}  // namespace bytescan
