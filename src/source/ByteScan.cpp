/*
 * Scans a half-open byte range [from, to) with vector compares: each compare gives 0xFF per
 * matching byte, a movemask turns that into one bit per place, and the lowest or highest set bit
 * gives the position. The two searches that have an AVX2 form choose it at run time and hand its
 * leftover bytes to the SSE2 form, which leaves its own to a loop over single bytes. Loads are
 * unaligned and begin only where enough bytes remain, so nothing at or beyond `to` is read. A
 * search that finds nothing returns `to`, also for an empty range. No state is kept between calls.
 */
#include "source/ByteScan.h"

#include "source/Vectors.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace bytescan {

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The functions below carry their own target attribute, so they compile even when the rest of the
// build does not enable AVX2. They must therefore be called only after vectors::UseAvx2() has said
// yes.
#define DECODESRC_AVX2 1
namespace {

// A hundred and twenty-eight bytes a step, then thirty-two: the search of
// each window of source for a Ctrl-Z is its first read after the copy.
__attribute__((target("avx2"))) const char* FindAvx2(const char* from, const char* to, char byte) {
    const char* p = from;
    const __m256i wanted = _mm256_set1_epi8(byte);
    // A lambda is a function of its own and needs the target attribute too, or its AVX2 intrinsics
    // may not compile.
    auto hits = [&](const char* at) __attribute__((target("avx2"))) {
        return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), wanted);
    };
    while (to - p >= 128) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(hits(p), hits(p + 32)), _mm256_or_si256(hits(p + 64), hits(p + 96)));
        // The four compares are merged, so a hit says only that the byte is somewhere in these
        // 128. p stays at the block's start and the next loop finds the exact place.
        if (!_mm256_testz_si256(any, any)) break;
        p += 128;
    }
    for (; to - p >= 32; p += 32) {
        const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(hits(p)));
        if (bits != 0) return p + __builtin_ctz(bits);
    }
    // At most 31 bytes are left here.
    return FindNarrow(p, to, byte);
}

// The line marks among the 32 places at `p`, in two steps: first the
// places' first two bytes ("\n" and `first`, the word's first two, a CR and
// no line feed, a Ctrl-Z); only a block where one of those stands loads the
// next two bytes that a line start needs. In the compiler's output a third
// of the blocks hold a line feed and a ';' (every C line it copies in begins
// so), one in thirty a line start "; x".
__attribute__((target("avx2"), always_inline)) inline unsigned LineMarksAvx2(const char* p, char first, char second,
                                                                             const char* word) {
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i lineStart = _mm256_and_si256(_mm256_cmpeq_epi8(b0, lineFeed), _mm256_cmpeq_epi8(b1, _mm256_set1_epi8(first)));
    const __m256i holds =
        _mm256_and_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8(word[0])), _mm256_cmpeq_epi8(b1, _mm256_set1_epi8(word[1])));
    // andnot inverts its first operand: a CR whose next byte is not a line feed.
    const __m256i strayCr =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(b1, lineFeed), _mm256_cmpeq_epi8(b0, _mm256_set1_epi8('\r')));
    const __m256i other = _mm256_or_si256(holds, _mm256_or_si256(strayCr, _mm256_cmpeq_epi8(b0, _mm256_set1_epi8(0x1A))));
    const __m256i any = _mm256_or_si256(lineStart, other);
    if (_mm256_testz_si256(any, any)) return 0;
    const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
    const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 3));
    // The compares are signed, so bytes from 0x80 up count as negative and fail the test against
    // 'A' - 1. With `first` ';' and `second` a space, "\n; a" passes and "\n; 1" does not, '1'
    // being below 'A'.
    const __m256i named = _mm256_and_si256(
        _mm256_cmpeq_epi8(b2, _mm256_set1_epi8(second)),
        _mm256_and_si256(_mm256_cmpgt_epi8(b3, _mm256_set1_epi8('A' - 1)), _mm256_cmpgt_epi8(_mm256_set1_epi8('z' + 1), b3)));
    // Only line starts need the later bytes; the other marks are already decided by their first
    // two.
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_and_si256(lineStart, named), other)));
}

__attribute__((target("avx2"))) const char* FindLineMarkAvx2(const char* from, const char* to, char first, char second,
                                                              const char* word) {
    const char* p = from;
    // The block at p + 3 ends at p + 35, so 35 bytes must remain for 32 places. Every place tested
    // here thus has its four bytes, and the cut-off cases are left to the narrow search.
    for (; to - p >= 35; p += 32) {
        const unsigned bits = LineMarksAvx2(p, first, second, word);
        if (bits != 0) return p + __builtin_ctz(bits);
    }
    return FindLineMarkNarrow(p, to, first, second, word);
}

}  // namespace
#endif

const char* Find(const char* from, const char* to, char byte) {
#ifdef DECODESRC_AVX2
    if (vectors::UseAvx2()) return FindAvx2(from, to, byte);
#endif
    return FindNarrow(from, to, byte);
}

const char* FindNarrow(const char* from, const char* to, char byte) {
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
        // Leaves p at the block's start, so that the sixteen-byte loop returns the first hit and
        // not just any.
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

// Walks down from `to`, so the first block with a hit holds the last occurrence. Callers tell
// "none" by comparing with `to`, which can never be a hit itself.
const char* FindLast(const char* from, const char* to, char byte) {
    const char* p = to;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    while (p - from >= 16) {
        p -= 16;
        const unsigned bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted)));
        // The highest set bit is the last hit in the block: for bits 0x12 (places 1 and 4) the
        // count of leading zeros is 27, and 31 - 27 gives 4.
        if (bits != 0) return p + (31 - __builtin_clz(bits));
    }
#endif
    // Fewer than sixteen bytes remain before p; the decrement comes before the read, so `to`
    // itself is not read and `from` is still tested.
    while (p > from) {
        if (*--p == byte) return p;
    }
    return to;
}

const char* FindLineMark(const char* from, const char* to, char first, char second, const char* word) {
#ifdef DECODESRC_AVX2
    if (vectors::UseAvx2()) return FindLineMarkAvx2(from, to, first, second, word);
#endif
    return FindLineMarkNarrow(from, to, first, second, word);
}

// Reads *p unchecked, so p must lie before `to`; each later byte is read only once `left` shows
// that it is there.
bool IsLineMark(const char* p, const char* to, char first, char second, const char* word) {
    const ptrdiff_t left = to - p;
    if (*p == 0x1A) return true;
    if (*p == '\r') return left < 2 || p[1] != '\n';
    if (*p == '\n') {
        // Too few bytes to decide, as with "\n;" at the end of the range: reported as a possible
        // mark, and the caller has to check how much follows.
        if (left < 4) return true;
        return p[1] == first && p[2] == second && p[3] >= 'A' && p[3] <= 'z';
    }
    if (*p == word[0]) return left < 2 || p[1] == word[1];
    return false;
}

const char* FindLineMarkNarrow(const char* from, const char* to, char first, char second, const char* word) {
    const char* p = from;
#if defined(__SSE2__)
    // The same two steps as with AVX2, sixteen places at a time.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i a = _mm_set1_epi8(first);
    const __m128i w0 = _mm_set1_epi8(word[0]);
    const __m128i w1 = _mm_set1_epi8(word[1]);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(0x1A);
    // Sixteen places plus the three bytes read after the last one make 19; up to 18 places go to
    // the single-byte loop.
    for (; to - p >= 19; p += 16) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i lineStart = _mm_and_si128(_mm_cmpeq_epi8(b0, lineFeed), _mm_cmpeq_epi8(b1, a));
        const __m128i holds = _mm_and_si128(_mm_cmpeq_epi8(b0, w0), _mm_cmpeq_epi8(b1, w1));
        const __m128i strayCr = _mm_andnot_si128(_mm_cmpeq_epi8(b1, lineFeed), _mm_cmpeq_epi8(b0, cr));
        const __m128i other = _mm_or_si128(holds, _mm_or_si128(strayCr, _mm_cmpeq_epi8(b0, ctrlZ)));
        if (_mm_movemask_epi8(_mm_or_si128(lineStart, other)) == 0) continue;
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3));
        const __m128i named =
            _mm_and_si128(_mm_cmpeq_epi8(b2, _mm_set1_epi8(second)),
                          _mm_and_si128(_mm_cmpgt_epi8(b3, _mm_set1_epi8('A' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), b3)));
        const unsigned bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_and_si128(lineStart, named), other)));
        if (bits != 0) return p + __builtin_ctz(bits);
    }
#endif
    for (; p < to; ++p) {
        if (IsLineMark(p, to, first, second, word)) return p;
    }
    return to;
}

// Tests the three values in one pass, so the result is the earliest of them whichever it is; a
// repeated value only repeats a compare.
const char* FindAnyOf(const char* from, const char* to, char a, char b, char c) {
    const char* p = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    const __m128i third = _mm_set1_epi8(c);
    for (; to - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)),
                                          _mm_cmpeq_epi8(block, third));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (bits != 0) return p + __builtin_ctz(bits);
    }
#endif
    for (; p < to; ++p) {
        if (*p == a || *p == b || *p == c) return p;
    }
    return to;
}

size_t Count(const char* from, const char* to, char byte) {
    size_t count = 0;
    const char* p = from;
#if defined(__SSE2__)
    // Each compare gives 0xFF (-1) per hit, subtracted into byte lanes: four
    // independent sums of sixty-four bytes a step, each lane taking up to
    // 255 steps before the lanes are added up.
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i zero = _mm_setzero_si128();
    auto hits = [&](const char* at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
    };
    auto total = [&](__m128i lanes) {
        // The sum of absolute differences from zero adds the lanes as unsigned bytes, so a lane at
        // 255 is not taken for -1.
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // two sums of eight lanes each
        return static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    while (to - p >= 64) {
        __m128i a = zero, b = zero, c = zero, d = zero;
        // For 20000 bytes there are 312 whole blocks: the first round takes 255, the second 57,
        // and the last 32 bytes are counted singly. Without the cap a lane could wrap to 0 and
        // lose 256 hits.
        const ptrdiff_t steps = std::min<ptrdiff_t>((to - p) / 64, 255);
        for (const char* const end = p + steps * 64; p < end; p += 64) {
            a = _mm_sub_epi8(a, hits(p));
            b = _mm_sub_epi8(b, hits(p + 16));
            c = _mm_sub_epi8(c, hits(p + 32));
            d = _mm_sub_epi8(d, hits(p + 48));
        }
        count += total(a) + total(b) + total(c) + total(d);
    }
#endif
    for (; p < to; ++p) count += *p == byte ? 1 : 0;
    return count;
}

}  // namespace bytescan
