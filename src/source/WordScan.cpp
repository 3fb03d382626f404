#include "source/WordScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

bool TWordScan::Add(std::string_view word) {
    if (Words == MaxWords || word.empty() || word.size() > 16) return false;
    Given[Words] = word.data();
    Text[Words++] = std::string(word);
    return true;
}

bool TWordScan::SearchesFor(const std::string_view* words, size_t count) const {
    if (count != Words) return false;
    for (size_t i = 0; i < count; ++i) {
        // Callers mostly pass the same texts again: their place says so
        // before their bytes are compared.
        if (words[i].data() == Given[i] && words[i].size() == Text[i].size()) continue;
        if (Text[i] != words[i]) return false;
    }
    return true;
}

bool TWordScan::MatchesAt(const char* p, const char* to) const {
    if (*p == '\r') return p + 1 < to && p[1] != '\n';
    for (size_t i = 0; i < Words; ++i) {
        const std::string& word = Text[i];
        if (*p == word[0] && static_cast<size_t>(to - p) >= word.size() &&
            std::memcmp(p + 1, word.data() + 1, word.size() - 1) == 0) {
            return true;
        }
    }
    return false;
}

const char* TWordScan::FindPlainly(const char* from, const char* to) const {
    for (const char* p = from; p < to; ++p) {
        if (MatchesAt(p, to)) return p;
    }
    return to;
}

#if defined(__SSE2__)

// A block of positions at a time: a position is a candidate when its byte is
// a word's first character and the byte at the word's last offset is its
// last character (or the byte is a CR and the next is no line feed); only the
// candidates are compared whole. The number of words is a constant of each
// instance, so that the loop over them unrolls and its vectors stay in
// registers. SSE2 (16 bytes) is there on every x86-64 and is required of the
// 32-bit build; AVX2 (32 bytes) is used where the processor has it.
template <size_t Count>
const char* TWordScan::FindSse2(const char* from, const char* to) const {
    __m128i first[Count ? Count : 1];
    __m128i last[Count ? Count : 1];
    size_t lastAt[Count ? Count : 1];
    size_t reach = 1;  // how far beyond a block's start its loads read
    for (size_t i = 0; i < Count; ++i) {
        first[i] = _mm_set1_epi8(Text[i].front());
        last[i] = _mm_set1_epi8(Text[i].back());
        lastAt[i] = Text[i].size() - 1;
        if (lastAt[i] > reach) reach = lastAt[i];
    }
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const char* p = from;
    while (to - p >= static_cast<ptrdiff_t>(16 + reach)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        __m128i any = _mm_andnot_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(block, cr));
        for (size_t i = 0; i < Count; ++i) {
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lastAt[i]));
            any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(block, first[i]), _mm_cmpeq_epi8(tail, last[i])));
        }
        if (const char* found = FirstMatch(p, static_cast<unsigned>(_mm_movemask_epi8(any)), to)) return found;
        p += 16;
    }
    return FindPlainly(p, to);
}

#if defined(__x86_64__) || defined(__i386__)
#define DECODESRC_AVX2 1

template <size_t Count>
__attribute__((target("avx2"))) const char* TWordScan::FindAvx2(const char* from, const char* to) const {
    __m256i first[Count ? Count : 1];
    __m256i last[Count ? Count : 1];
    size_t lastAt[Count ? Count : 1];
    size_t reach = 1;
    for (size_t i = 0; i < Count; ++i) {
        first[i] = _mm256_set1_epi8(Text[i].front());
        last[i] = _mm256_set1_epi8(Text[i].back());
        lastAt[i] = Text[i].size() - 1;
        if (lastAt[i] > reach) reach = lastAt[i];
    }
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const char* p = from;
    while (to - p >= static_cast<ptrdiff_t>(32 + reach)) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        __m256i any = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lineFeed), _mm256_cmpeq_epi8(block, cr));
        for (size_t i = 0; i < Count; ++i) {
            const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + lastAt[i]));
            any = _mm256_or_si256(any,
                                  _mm256_and_si256(_mm256_cmpeq_epi8(block, first[i]), _mm256_cmpeq_epi8(tail, last[i])));
        }
        if (const char* found = FirstMatch(p, static_cast<unsigned>(_mm256_movemask_epi8(any)), to)) return found;
        p += 32;
    }
    return FindSse2<Count>(p, to);
}
#endif

const char* TWordScan::FirstMatch(const char* block, unsigned candidates, const char* to) const {
    while (candidates != 0) {
        const char* candidate = block + __builtin_ctz(candidates);
        if (MatchesAt(candidate, to)) return candidate;
        candidates &= candidates - 1;
    }
    return nullptr;
}

template <size_t Count>
const char* TWordScan::FindWith(const char* from, const char* to, TVectors vectors) const {
#ifdef DECODESRC_AVX2
    if (vectors == TVectors::Avx2) return FindAvx2<Count>(from, to);
#else
    (void)vectors;
#endif
    return FindSse2<Count>(from, to);
}

TWordScan::TVectors TWordScan::Widest() {
#ifdef DECODESRC_AVX2
    // A scanner may be built before the runtime has looked at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? TVectors::Avx2 : TVectors::Sse2;
#else
    return TVectors::Sse2;
#endif
}

const char* TWordScan::FindUsing(TVectors vectors, const char* from, const char* to) const {
    static_assert(MaxWords == 4, "one instance per number of words");
    if (vectors == TVectors::None) return FindPlainly(from, to);
    if (vectors == TVectors::Avx2 && Widest() != TVectors::Avx2) vectors = TVectors::Sse2;
    switch (Words) {
        case 0: return FindWith<0>(from, to, vectors);
        case 1: return FindWith<1>(from, to, vectors);
        case 2: return FindWith<2>(from, to, vectors);
        case 3: return FindWith<3>(from, to, vectors);
        default: return FindWith<4>(from, to, vectors);
    }
}

#else

// Without SSE2: one byte after another, the first characters looked up in a
// table.
const char* TWordScan::FindUsing(TVectors vectors, const char* from, const char* to) const {
    if (vectors == TVectors::None) return FindPlainly(from, to);
    bool starts[256] = {};
    starts[static_cast<unsigned char>('\r')] = true;
    for (size_t i = 0; i < Words; ++i) starts[static_cast<unsigned char>(Text[i].front())] = true;
    for (const char* p = from; p < to; ++p) {
        if (starts[static_cast<unsigned char>(*p)] && MatchesAt(p, to)) return p;
    }
    return to;
}

TWordScan::TVectors TWordScan::Widest() { return TVectors::None; }

#endif
