#include "source/WordScan.h"

#include "source/Vectors.h"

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

bool TWordScan::PassOver(const TPassOver& passOver) {
    Skip = passOver.Skip;
    ShapeWord = MaxWords;
    const TShape& shape = passOver.Shape;
    if (!Skip || shape.Then.empty() || shape.Then.size() > 2 || shape.NotThen.empty() || shape.NotThen.size() > 2) {
        return false;
    }
    for (size_t i = 0; i < Words; ++i) {
        if (Text[i] != shape.Word) continue;
        // Two slots for Then, two for NotThen: a part of one byte fills both
        // of its slots, as comparing a byte twice changes nothing, so that
        // every search compares four bytes without a branch.
        const std::string_view part[4] = {shape.Then, shape.Then, shape.NotThen, shape.NotThen};
        const size_t at[4] = {0, shape.Then.size() - 1, 0, shape.NotThen.size() - 1};
        for (size_t j = 0; j < 4; ++j) {
            ShapeBytes[j] = part[j][at[j]];
            ShapeAt[j] = Text[i].size() + (j < 2 ? 0 : shape.Then.size()) + at[j];
        }
        ShapeWord = i;
        return true;
    }
    return false;
}

inline bool TWordScan::MatchesAt(const char* p, const char* to) const {
    if (*p == '\r') return p + 1 < to && p[1] != '\n';
    for (size_t i = 0; i < Words; ++i) {
        const std::string& word = Text[i];
        if (*p != word[0] || static_cast<size_t>(to - p) < word.size()) continue;
        // Words are short: their bytes are compared one by one.
        size_t k = 1;
        while (k < word.size() && p[k] == word[k]) ++k;
        if (k == word.size()) return !(Skip && Skip(p, to));
    }
    return false;
}

const char* TWordScan::FindPlainly(const char* from, const char* to) const {
    for (const char* p = from; p < to; ++p) {
        if (MatchesAt(p, to)) return p;
    }
    return to;
}

inline const char* TWordScan::FirstMatch(const char* block, uint64_t candidates, const char* to) const {
    while (candidates != 0) {
        const char* candidate = block + __builtin_ctzll(candidates);
        if (MatchesAt(candidate, to)) return candidate;
        candidates &= candidates - 1;
    }
    return nullptr;
}

#if defined(__SSE2__)

// A block of positions at a time: a position is a candidate when its byte is
// a word's first character and the next byte the word's second (or the byte
// is a CR and the next is no line feed); only the candidates are compared
// whole. Both tests read the block and the block one byte on, which every
// word shares, so that a block costs two loads and a few compares whatever
// the words. The number of words is a constant of each instance, so that the
// loop over them unrolls and its vectors stay in registers. With a shape
// (Shaped), its word comes first, and in a step that holds candidates of it
// those that have the shape's bytes after them are dropped before any is
// compared: in the compiler's output nearly every line that opens a segment
// is one, and a candidate costs a mispredicted branch. Steps without any
// candidate, nearly all, never look at the shape.
//
// SSE2 (16 bytes) is there on every x86-64 and is required of the 32-bit
// build; AVX2 (32 bytes) is used where the processor has it. (AVX-512 was
// tried: its loads, not its compares, bound the search, and it read no
// faster.)

namespace {

// What the vector searches compare: each word's first and second characters
// (a word of one character matches any second byte), the shape's four bytes
// and their offsets, and how far beyond a position the loads read.
struct TPlan {
    char First[TWordScan::MaxWords] = {};
    char Second[TWordScan::MaxWords] = {};
    bool HasSecond[TWordScan::MaxWords] = {};
    char Shape[4] = {};
    size_t ShapeAt[4] = {};
    size_t Reach = 1;  // the CR test and the second characters read the next byte
};

// The plan of a search with `Count` words, its shape's word first when it is
// Shaped.
template <size_t Count, bool Shaped>
TPlan PlanOf(const std::string* text, size_t shapeWord, const char* shapeBytes, const size_t* shapeAt) {
    TPlan plan;
    size_t slot = Shaped ? 1 : 0;
    for (size_t w = 0; w < Count; ++w) {
        const size_t i = Shaped && w == shapeWord ? 0 : slot++;
        plan.First[i] = text[w].front();
        plan.HasSecond[i] = text[w].size() > 1;
        plan.Second[i] = plan.HasSecond[i] ? text[w][1] : 0;
    }
    if (Shaped) {
        for (size_t j = 0; j < 4; ++j) {
            plan.Shape[j] = shapeBytes[j];
            plan.ShapeAt[j] = shapeAt[j];
            if (plan.ShapeAt[j] > plan.Reach) plan.Reach = plan.ShapeAt[j];
        }
    }
    return plan;
}

inline __m128i Load128(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

}  // namespace

template <size_t Count, bool Shaped>
const char* TWordScan::FindSse2(const char* from, const char* to) const {
    const TPlan plan = PlanOf<Count, Shaped>(Text, ShapeWord, ShapeBytes, ShapeAt);
    __m128i first[Count ? Count : 1];
    __m128i second[Count ? Count : 1];
    __m128i anySecond[Count ? Count : 1];  // all ones for a word of one character
    for (size_t i = 0; i < Count; ++i) {
        first[i] = _mm_set1_epi8(plan.First[i]);
        second[i] = _mm_set1_epi8(plan.Second[i]);
        anySecond[i] = _mm_set1_epi8(plan.HasSecond[i] ? 0 : -1);
    }
    __m128i shape[4];
    for (size_t j = 0; j < 4; ++j) shape[j] = _mm_set1_epi8(plan.Shape[j]);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const char* p = from;
    while (to - p >= static_cast<ptrdiff_t>(16 + plan.Reach)) {
        const __m128i block = Load128(p);
        const __m128i next = Load128(p + 1);
        __m128i rest = _mm_andnot_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(block, cr));
        __m128i shaped = _mm_setzero_si128();
        for (size_t i = 0; i < Count; ++i) {
            const __m128i word =
                _mm_and_si128(_mm_cmpeq_epi8(block, first[i]), _mm_or_si128(_mm_cmpeq_epi8(next, second[i]), anySecond[i]));
            if (Shaped && i == 0) {
                shaped = word;
            } else {
                rest = _mm_or_si128(rest, word);
            }
        }
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(rest, shaped)));
        if (bits != 0) {
            if (Shaped && _mm_movemask_epi8(shaped) != 0) {
                auto is = [&](size_t j) { return _mm_cmpeq_epi8(Load128(p + plan.ShapeAt[j]), shape[j]); };
                const __m128i then = _mm_and_si128(is(0), is(1));
                const __m128i notThen = _mm_and_si128(is(2), is(3));
                shaped = _mm_andnot_si128(_mm_andnot_si128(notThen, then), shaped);
                bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(rest, shaped)));
            }
            if (const char* found = FirstMatch(p, bits, to)) return found;
        }
        p += 16;
    }
    return FindPlainly(p, to);
}

#if defined(__x86_64__) || defined(__i386__)
#define DECODESRC_AVX 1

namespace {
__attribute__((target("avx2"), always_inline)) inline __m256i Load256(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
}  // namespace

template <size_t Count, bool Shaped>
__attribute__((target("avx2"))) const char* TWordScan::FindAvx2(const char* from, const char* to) const {
    const TPlan plan = PlanOf<Count, Shaped>(Text, ShapeWord, ShapeBytes, ShapeAt);
    __m256i first[Count ? Count : 1];
    __m256i second[Count ? Count : 1];
    __m256i anySecond[Count ? Count : 1];  // all ones for a word of one character
    for (size_t i = 0; i < Count; ++i) {
        first[i] = _mm256_set1_epi8(plan.First[i]);
        second[i] = _mm256_set1_epi8(plan.Second[i]);
        anySecond[i] = _mm256_set1_epi8(plan.HasSecond[i] ? 0 : -1);
    }
    __m256i shape[4];
    for (size_t j = 0; j < 4; ++j) shape[j] = _mm256_set1_epi8(plan.Shape[j]);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    // The candidates of the block at `at`: those of the shaped word in
    // `shaped`, the others (and stray CRs) in `rest`.
    auto candidates = [&](const char* at, unsigned& shaped) __attribute__((target("avx2"))) {
        const __m256i block = Load256(at);
        const __m256i next = Load256(at + 1);
        __m256i rest = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lineFeed), _mm256_cmpeq_epi8(block, cr));
        __m256i word0 = _mm256_setzero_si256();
        for (size_t i = 0; i < Count; ++i) {
            const __m256i word = _mm256_and_si256(_mm256_cmpeq_epi8(block, first[i]),
                                                  _mm256_or_si256(_mm256_cmpeq_epi8(next, second[i]), anySecond[i]));
            if (Shaped && i == 0) {
                word0 = word;
            } else {
                rest = _mm256_or_si256(rest, word);
            }
        }
        shaped = static_cast<unsigned>(_mm256_movemask_epi8(word0));
        return static_cast<unsigned>(_mm256_movemask_epi8(rest));
    };
    // The shaped word's candidates at `at` less those of the shape.
    auto unshaped = [&](const char* at, unsigned shaped) __attribute__((target("avx2"))) {
        if (!Shaped || shaped == 0) return shaped;
        auto is = [&](size_t j) __attribute__((target("avx2"))) {
            return _mm256_cmpeq_epi8(Load256(at + plan.ShapeAt[j]), shape[j]);
        };
        const __m256i then = _mm256_and_si256(is(0), is(1));
        const __m256i notThen = _mm256_and_si256(is(2), is(3));
        return shaped & ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(notThen, then)));
    };
    const char* p = from;
    // Two blocks a step: most steps find nothing in either.
    while (to - p >= static_cast<ptrdiff_t>(64 + plan.Reach)) {
        unsigned lowShaped = 0;
        unsigned highShaped = 0;
        const unsigned low = candidates(p, lowShaped);
        const unsigned high = candidates(p + 32, highShaped);
        if ((low | high | lowShaped | highShaped) != 0) {
            const uint64_t bits = (low | unshaped(p, lowShaped)) |
                                  static_cast<uint64_t>(high | unshaped(p + 32, highShaped)) << 32;
            if (const char* found = FirstMatch(p, bits, to)) return found;
        }
        p += 64;
    }
    while (to - p >= static_cast<ptrdiff_t>(32 + plan.Reach)) {
        unsigned shaped = 0;
        const unsigned rest = candidates(p, shaped);
        if ((rest | shaped) != 0) {
            if (const char* found = FirstMatch(p, rest | unshaped(p, shaped), to)) return found;
        }
        p += 32;
    }
    return FindSse2<Count, Shaped>(p, to);
}

#endif

template <size_t Count, bool Shaped>
const char* TWordScan::FindWith(const char* from, const char* to, TVectors vectors) const {
#ifdef DECODESRC_AVX
    if (vectors == TVectors::Avx2) return FindAvx2<Count, Shaped>(from, to);
#else
    (void)vectors;
#endif
    return FindSse2<Count, Shaped>(from, to);
}

TWordScan::TVectors TWordScan::Widest() {
#ifdef DECODESRC_AVX
    return vectors::UseAvx2() ? TVectors::Avx2 : TVectors::Sse2;
#else
    return TVectors::Sse2;
#endif
}

const char* TWordScan::FindUsing(TVectors vectors, const char* from, const char* to) const {
    static_assert(MaxWords == 4, "one instance per number of words");
    if (vectors == TVectors::None) return FindPlainly(from, to);
    // What the processor has is asked once.
    static const TVectors widest = Widest();
    if (vectors > widest) vectors = widest;
    const bool shaped = ShapeWord < Words;
    switch (Words) {
        case 0: return FindWith<0, false>(from, to, vectors);
        case 1: return shaped ? FindWith<1, true>(from, to, vectors) : FindWith<1, false>(from, to, vectors);
        case 2: return shaped ? FindWith<2, true>(from, to, vectors) : FindWith<2, false>(from, to, vectors);
        case 3: return shaped ? FindWith<3, true>(from, to, vectors) : FindWith<3, false>(from, to, vectors);
        default: return shaped ? FindWith<4, true>(from, to, vectors) : FindWith<4, false>(from, to, vectors);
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
