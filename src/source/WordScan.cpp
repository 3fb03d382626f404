#include "source/WordScan.h"

#include "source/ByteScan.h"
#include "source/Vectors.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

bool TWordScan::Add(std::string_view word) {
    if (Words == MaxWords || word.empty() || word.size() > 16) return false;
    Given[Words] = word.data();
    Text[Words++] = std::string(word);
    MakePlan();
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
    auto usable = [](const TShape& shape) {
        return !shape.Then.empty() && shape.Then.size() <= 3 && !shape.NotThen.empty() && shape.NotThen.size() <= 2;
    };
    if (!Skip || !usable(passOver.Shape)) {
        MakePlan();
        return false;
    }
    for (size_t i = 0; i < Words; ++i) {
        if (Text[i] != passOver.Shape.Word) continue;
        // A second shape of the same word, or the first one twice.
        const TShape& also =
            usable(passOver.Also) && passOver.Also.Word == passOver.Shape.Word ? passOver.Also : passOver.Shape;
        const TShape* shapes[Shapes] = {&passOver.Shape, &also};
        for (size_t k = 0; k < Shapes; ++k) {
            // Three slots for Then, two for NotThen: a shorter part fills its
            // slots with its last byte again, as comparing a byte twice
            // changes nothing, so that every search compares the same bytes
            // without a branch.
            const TShape& shape = *shapes[k];
            for (size_t j = 0; j < ShapeSlots; ++j) {
                const bool then = j < 3;
                const std::string_view part = then ? shape.Then : shape.NotThen;
                const size_t at = std::min(then ? j : j - 3, part.size() - 1);
                Plan.Shape[k][j] = part[at];
                Plan.ShapeAt[k][j] = Text[i].size() + (then ? 0 : shape.Then.size()) + at;
            }
        }
        ShapeWord = i;
        MakePlan();
        return true;
    }
    MakePlan();
    return false;
}

void TWordScan::MakePlan() {
    // The shape's word first, where there is a shape (whose bytes PassOver
    // set).
    const bool shaped = ShapeWord < Words;
    size_t slot = shaped ? 1 : 0;
    Plan.OneChar = false;
    for (size_t w = 0; w < Words; ++w) {
        const size_t i = shaped && w == ShapeWord ? 0 : slot++;
        Plan.First[i] = Text[w].front();
        Plan.HasSecond[i] = Text[w].size() > 1;
        Plan.Second[i] = Plan.HasSecond[i] ? Text[w][1] : 0;
        Plan.HasThird[i] = Text[w].size() > 2;
        Plan.Third[i] = Plan.HasThird[i] ? Text[w][2] : 0;
        Plan.OneChar = Plan.OneChar || !Plan.HasSecond[i];
    }
    Plan.Reach = 1;
    MakeSurveyPlan();
    if (!shaped) return;
    for (size_t k = 0; k < Shapes; ++k) {
        for (size_t j = 0; j < ShapeSlots; ++j) Plan.Reach = std::max(Plan.Reach, Plan.ShapeAt[k][j]);
    }
}

void TWordScan::SetLineMarks(const TLineMarks& marks) {
    Marks = marks;
    MakeSurveyPlan();
}

void TWordScan::MakeSurveyPlan() {
    // The survey tells a pair of bytes by one lookup of its second byte's
    // low four bits: every word's first two characters, the watch's pairs
    // (a line feed and the line's first character, the word's first two),
    // and a CR before a line feed. It cannot take two pairs whose second
    // characters share those bits, nor a second character from 0x80 up
    // (for which the lookup gives a NUL).
    TPlan& plan = Plan;
    bool used[16] = {};
    for (int i = 0; i < 16; ++i) {
        plan.PairFirst[i] = 0;
        plan.PairSecond[i] = static_cast<char>((i + 1) & 15);  // no byte with these low bits
    }
    auto add = [&](char first, char second) {
        const unsigned code = static_cast<unsigned char>(second);
        if (code >= 0x80) return false;
        const unsigned slot = code & 15;
        if (used[slot]) return plan.PairFirst[slot] == first && plan.PairSecond[slot] == second;
        used[slot] = true;
        plan.PairFirst[slot] = first;
        plan.PairSecond[slot] = second;
        return true;
    };
    // A CR before a line feed is a pair too: the survey finds every CR and
    // Ctrl-Z by a lookup of its own, and a CR that is one of the pairs drops
    // out. So no other pair may begin with either byte: its place would
    // drop out the same way. Where lines are watched, a byte below 0x0C
    // that no name follows three bytes on is raised to 0x0B before the
    // lookup (so that the line feed's pair counts only with one), and no
    // other pair may begin with such a byte either.
    auto addOther = [&](char first, char second) {
        const bool raised = Marks.Watching && static_cast<unsigned char>(first) <= 0x0B;
        return first != '\r' && first != 0x1A && !raised && add(first, second);
    };
    bool surveyable = !plan.OneChar && add('\r', '\n');
    for (size_t i = 0; i < Words && surveyable; ++i) surveyable = addOther(plan.First[i], plan.Second[i]);
    if (Marks.Watching) {
        surveyable = surveyable && add('\n', Marks.First) && addOther(Marks.Word0, Marks.Word1);
    }
    plan.Surveyable = surveyable;
}

bool TWordScan::KeptAt(const char* p, const char* to) const {
    // As the vector searches test a block: a stray CR, a word's first two
    // characters, the shaped word's unless a shape's bytes follow them. A
    // word's third character, where it stands before `to`, passes over
    // most of the places that only begin like a word ("SEGMENT" holds
    // "EN"): the search's compare of them would find nothing.
    if (*p == '\r') return p[1] != '\n';
    const bool shaped = ShapeWord < Words;
    for (size_t i = 0; i < Words; ++i) {
        if (p[0] != Plan.First[i] || p[1] != Plan.Second[i]) continue;
        if (Plan.HasThird[i] && to - p > 2 && p[2] != Plan.Third[i]) continue;
        if (!shaped || i != 0) return true;
        bool dropped = false;
        for (size_t k = 0; k < Shapes; ++k) {
            auto is = [&](size_t j) { return p[Plan.ShapeAt[k][j]] == Plan.Shape[k][j]; };
            dropped = dropped || (is(0) && is(1) && is(2) && !(is(3) && is(4)));
        }
        if (!dropped) return true;
    }
    return false;
}

inline bool TWordScan::WordAt(const char* p, const char* to) const {
    for (size_t i = 0; i < Words; ++i) {
        const std::string& word = Text[i];
        if (*p != word[0] || static_cast<size_t>(to - p) < word.size()) continue;
        // Words are short: their bytes are compared one by one.
        size_t k = 1;
        while (k < word.size() && p[k] == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

inline bool TWordScan::MatchesAt(const char* p, const char* to) const {
    if (*p == '\r') return p + 1 < to && p[1] != '\n';
    return WordAt(p, to) && !(Skip && Skip(p, to));
}

bool TWordScan::WordBeginsIn(const char* from, const char* to, const char* end) const {
    // Up to three words: the places that hold a first character are found
    // sixteen at a time.
    if (Words == 0) return false;
    if (Words <= 3) {
        const char a = Text[0][0];
        const char b = Text[Words > 1 ? 1 : 0][0];
        const char c = Text[Words > 2 ? 2 : 0][0];
        for (const char* p = bytescan::FindAnyOf(from, to, a, b, c); p < to; p = bytescan::FindAnyOf(p + 1, to, a, b, c)) {
            if (WordAt(p, end)) return true;
        }
        return false;
    }
    for (const char* p = from; p < to; ++p) {
        if (WordAt(p, end)) return true;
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

inline __m128i Load128(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

}  // namespace

template <size_t Count, bool Shaped, bool OneChar>
const char* TWordScan::FindSse2(const char* from, const char* to) const {
    const TPlan& plan = Plan;
    __m128i first[Count ? Count : 1];
    __m128i second[Count ? Count : 1];
    __m128i anySecond[Count ? Count : 1];  // all ones for a word of one character
    for (size_t i = 0; i < Count; ++i) {
        first[i] = _mm_set1_epi8(plan.First[i]);
        second[i] = _mm_set1_epi8(plan.Second[i]);
        anySecond[i] = _mm_set1_epi8(plan.HasSecond[i] ? 0 : -1);
    }
    __m128i shape[Shapes][ShapeSlots];
    for (size_t k = 0; k < Shapes; ++k) {
        for (size_t j = 0; j < ShapeSlots; ++j) shape[k][j] = _mm_set1_epi8(plan.Shape[k][j]);
    }
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const char* p = from;
    while (to - p >= static_cast<ptrdiff_t>(16 + plan.Reach)) {
        const __m128i block = Load128(p);
        const __m128i next = Load128(p + 1);
        __m128i rest = _mm_andnot_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(block, cr));
        __m128i shaped = _mm_setzero_si128();
        for (size_t i = 0; i < Count; ++i) {
            __m128i secondTest = _mm_cmpeq_epi8(next, second[i]);
            if (OneChar) secondTest = _mm_or_si128(secondTest, anySecond[i]);
            const __m128i word = _mm_and_si128(_mm_cmpeq_epi8(block, first[i]), secondTest);
            if (Shaped && i == 0) {
                shaped = word;
            } else {
                rest = _mm_or_si128(rest, word);
            }
        }
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(rest, shaped)));
        if (bits != 0) {
            if (Shaped && _mm_movemask_epi8(shaped) != 0) {
                __m128i dropped = _mm_setzero_si128();
                for (size_t k = 0; k < Shapes; ++k) {
                    auto is = [&](size_t j) { return _mm_cmpeq_epi8(Load128(p + plan.ShapeAt[k][j]), shape[k][j]); };
                    const __m128i then = _mm_and_si128(_mm_and_si128(is(0), is(1)), is(2));
                    const __m128i notThen = _mm_and_si128(is(3), is(4));
                    dropped = _mm_or_si128(dropped, _mm_andnot_si128(notThen, then));
                }
                shaped = _mm_andnot_si128(dropped, shaped);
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

template <size_t Count, bool Shaped, bool OneChar>
__attribute__((target("avx2"))) const char* TWordScan::FindAvx2(const char* from, const char* to) const {
    const TPlan& plan = Plan;
    __m256i first[Count ? Count : 1];
    __m256i second[Count ? Count : 1];
    __m256i anySecond[Count ? Count : 1];  // all ones for a word of one character
    for (size_t i = 0; i < Count; ++i) {
        first[i] = _mm256_set1_epi8(plan.First[i]);
        second[i] = _mm256_set1_epi8(plan.Second[i]);
        anySecond[i] = _mm256_set1_epi8(plan.HasSecond[i] ? 0 : -1);
    }
    __m256i shape[Shapes][ShapeSlots];
    for (size_t k = 0; k < Shapes; ++k) {
        for (size_t j = 0; j < ShapeSlots; ++j) shape[k][j] = _mm256_set1_epi8(plan.Shape[k][j]);
    }
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    // The candidates of the block at `at`: those of the shaped word in
    // `shaped`, the others (and stray CRs) in `rest`.
    auto candidates = [&](const char* at, __m256i& rest, __m256i& shaped) __attribute__((target("avx2"))) {
        const __m256i block = Load256(at);
        const __m256i next = Load256(at + 1);
        rest = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lineFeed), _mm256_cmpeq_epi8(block, cr));
        shaped = _mm256_setzero_si256();
        for (size_t i = 0; i < Count; ++i) {
            __m256i secondTest = _mm256_cmpeq_epi8(next, second[i]);
            if (OneChar) secondTest = _mm256_or_si256(secondTest, anySecond[i]);
            const __m256i word = _mm256_and_si256(_mm256_cmpeq_epi8(block, first[i]), secondTest);
            if (Shaped && i == 0) {
                shaped = word;
            } else {
                rest = _mm256_or_si256(rest, word);
            }
        }
    };
    // The candidates of the block at `at` less the shaped word's that have
    // a shape's bytes after them.
    auto kept = [&](const char* at, __m256i rest, __m256i shaped) __attribute__((target("avx2"))) {
        unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(rest));
        const unsigned shapedBits = static_cast<unsigned>(_mm256_movemask_epi8(shaped));
        if (!Shaped || shapedBits == 0) return bits | shapedBits;
        __m256i dropped = _mm256_setzero_si256();
        for (size_t k = 0; k < Shapes; ++k) {
            auto is = [&](size_t j) __attribute__((target("avx2"))) {
                return _mm256_cmpeq_epi8(Load256(at + plan.ShapeAt[k][j]), shape[k][j]);
            };
            const __m256i then = _mm256_and_si256(_mm256_and_si256(is(0), is(1)), is(2));
            const __m256i notThen = _mm256_and_si256(is(3), is(4));
            dropped = _mm256_or_si256(dropped, _mm256_andnot_si256(notThen, then));
        }
        return bits | (shapedBits & ~static_cast<unsigned>(_mm256_movemask_epi8(dropped)));
    };
    const char* p = from;
    // Two blocks a step, tested together: most steps find nothing in either.
    while (to - p >= static_cast<ptrdiff_t>(64 + plan.Reach)) {
        __m256i lowRest, lowShaped, highRest, highShaped;
        candidates(p, lowRest, lowShaped);
        candidates(p + 32, highRest, highShaped);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(lowRest, lowShaped), _mm256_or_si256(highRest, highShaped));
        if (!_mm256_testz_si256(any, any)) {
            const uint64_t bits = kept(p, lowRest, lowShaped) | static_cast<uint64_t>(kept(p + 32, highRest, highShaped))
                                                                    << 32;
            if (const char* found = FirstMatch(p, bits, to)) return found;
        }
        p += 64;
    }
    while (to - p >= static_cast<ptrdiff_t>(32 + plan.Reach)) {
        __m256i rest, shaped;
        candidates(p, rest, shaped);
        const __m256i any = _mm256_or_si256(rest, shaped);
        if (!_mm256_testz_si256(any, any)) {
            if (const char* found = FirstMatch(p, kept(p, rest, shaped), to)) return found;
        }
        p += 32;
    }
    return FindSse2<Count, Shaped, OneChar>(p, to);
}

namespace {

// A step of the survey that holds places to judge: where it begins, and
// one bit for each of its places (64 of them, or 32 in the last step).
struct THitStep {
    const char* At;
    uint64_t Bits;
};

// The most steps of 64 places that the survey looks at in one go: the
// steps with places to judge (about one in fifteen) are written out
// whether or not they hold any, so that the loop takes no branch on the
// bytes, and are judged after it.
constexpr size_t kStepsAtOnce = 64;

// The CRs and the Ctrl-Z by their low four bits: a byte that equals its
// entry here is one (no other byte has an entry's low bits and value).
alignas(16) constexpr char kCrOrCtrlZ[16] = {'\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80',
                                             '\x80', '\x80', '\x1A', '\x80', '\x80', '\r',   '\x80', '\x80'};

// The survey's look at `steps` steps of 64 places from `p`, every read
// within the bytes the caller has: the steps that hold a place to judge,
// in order, in `out`; gives how many. Each place's pair of bytes is tested
// against all the pairs at once, by a lookup of the second byte's low four
// bits in `pairSecond` and `pairFirst`; where lines are watched, a line
// feed (a third of the blocks hold one with a ';' after it) counts only
// when a byte from 'A' up stands three bytes on, as in a line "; name"
// (the bytes below 0x0C that none follows are raised to 0x0B first, and no
// pair but the line feed's begins below 0x0C). Every CR and Ctrl-Z is found by a lookup of its
// own low four bits; a CR before a line feed is one of the pairs too, so
// that the two cancel and only a stray CR is left. So 32 places cost three
// loads and twelve instructions (nine where no lines are watched), against
// about thirty-four for the word search and the watch's search each on its
// own. It calls nothing, so that its vectors stay in registers. With
// `half`, one step of 32 places instead.
template <bool Watching>
__attribute__((target("avx2"), noinline)) size_t HitSteps(const char* p, size_t steps, bool half,
                                                         const char* pairFirst, const char* pairSecond,
                                                         THitStep* out) {
    const __m256i first = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pairFirst)));
    const __m256i second = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pairSecond)));
    const __m256i crOrCtrlZ =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kCrOrCtrlZ)));
    const __m256i belowName = _mm256_set1_epi8('A' - 1);
    const __m256i raised = _mm256_set1_epi8(0x0B);
    auto hits = [&](const char* at) __attribute__((target("avx2"))) {
        const __m256i b0 = Load256(at);
        const __m256i b1 = Load256(at + 1);
        __m256i pairFirst = b0;
        if (Watching) {
            // A line feed that no name follows is no line feed to the pairs.
            const __m256i named = _mm256_cmpgt_epi8(Load256(at + 3), belowName);
            pairFirst = _mm256_max_epu8(b0, _mm256_andnot_si256(named, raised));
        }
        const __m256i pairs = _mm256_and_si256(_mm256_cmpeq_epi8(b1, _mm256_shuffle_epi8(second, b1)),
                                               _mm256_cmpeq_epi8(pairFirst, _mm256_shuffle_epi8(first, b1)));
        const __m256i ends = _mm256_cmpeq_epi8(b0, _mm256_shuffle_epi8(crOrCtrlZ, b0));
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_xor_si256(pairs, ends))));
    };
    if (half) {
        out[0] = {p, hits(p)};
        return out[0].Bits != 0 ? 1 : 0;
    }
    size_t found = 0;
    for (size_t i = 0; i < steps; ++i, p += 64) {
        out[found] = {p, hits(p) | hits(p + 32) << 32};
        found += out[found].Bits != 0 ? 1 : 0;
    }
    return found;
}

}  // namespace

// The steps with places to judge have each place judged by the plain
// tests.
template <bool Watching>
__attribute__((target("avx2"))) const char* TWordScan::SurveyAvx2(const char* from, const char* marksFrom,
                                                                    const char* to, std::vector<uint32_t>& places,
                                                                    std::vector<uint32_t>& marks,
                                                                    const char* base) const {
    const char word[2] = {Marks.Word0, Marks.Word1};
    // The bytes a step of 32 places reads.
    const ptrdiff_t room = static_cast<ptrdiff_t>(32 + std::max<size_t>(Plan.Reach, Watching ? 3 : 1));
    THitStep found[kStepsAtOnce];
    const char* p = from;
    for (;;) {
        const ptrdiff_t left = to - p;
        size_t steps = 0;
        bool half = false;
        if (left >= room + 32) {
            steps = std::min<size_t>(kStepsAtOnce, static_cast<size_t>(left - room - 32) / 64 + 1);
        } else if (left >= room) {
            half = true;
        } else {
            return p;
        }
        const size_t count = HitSteps<Watching>(p, steps, half, Plan.PairFirst, Plan.PairSecond, found);
        p += half ? 32 : 64 * steps;
        for (size_t i = 0; i < count; ++i) {
            for (uint64_t bits = found[i].Bits; bits != 0; bits &= bits - 1) {
                const char* q = found[i].At + __builtin_ctzll(bits);
                // A line feed begins no word: a mark, or nothing.
                if (*q != '\n' && KeptAt(q, to)) places.push_back(static_cast<uint32_t>(q - base));
                if (q < marksFrom) continue;
                if (Watching ? bytescan::IsLineMark(q, to, Marks.First, Marks.Second, word) : *q == 0x1A) {
                    marks.push_back(static_cast<uint32_t>(q - base));
                    // The text ends at a Ctrl-Z: nothing after it is surveyed.
                    if (*q == 0x1A) return q + 1;
                }
            }
        }
    }
}

#endif

template <size_t Count, bool Shaped, bool OneChar>
const char* TWordScan::FindWith(const char* from, const char* to, TVectors vectors) const {
#ifdef DECODESRC_AVX
    if (vectors == TVectors::Avx2) return FindAvx2<Count, Shaped, OneChar>(from, to);
#else
    (void)vectors;
#endif
    return FindSse2<Count, Shaped, OneChar>(from, to);
}

template <size_t Count>
const char* TWordScan::FindCounted(TVectors vectors, const char* from, const char* to) const {
    // A word of one character needs one more test a block; most searches
    // have none.
    if (ShapeWord < Count) {
        return Plan.OneChar ? FindWith<Count, true, true>(from, to, vectors)
                            : FindWith<Count, true, false>(from, to, vectors);
    }
    return Plan.OneChar ? FindWith<Count, false, true>(from, to, vectors)
                        : FindWith<Count, false, false>(from, to, vectors);
}

bool TWordScan::Surveys() const {
#ifdef DECODESRC_AVX
    return Plan.Surveyable && Vectors == TVectors::Avx2;
#else
    return false;
#endif
}

const char* TWordScan::Survey(const char* from, const char* marksFrom, const char* to, std::vector<uint32_t>& places,
                              std::vector<uint32_t>& marks, const char* base) const {
#ifdef DECODESRC_AVX
    if (Surveys()) {
        return Marks.Watching ? SurveyAvx2<true>(from, marksFrom, to, places, marks, base)
                              : SurveyAvx2<false>(from, marksFrom, to, places, marks, base);
    }
#endif
    (void)marksFrom, (void)to, (void)places, (void)marks, (void)base;
    return from;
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
    switch (Words) {
        case 0: return FindWith<0, false, false>(from, to, vectors);
        case 1: return FindCounted<1>(vectors, from, to);
        case 2: return FindCounted<2>(vectors, from, to);
        case 3: return FindCounted<3>(vectors, from, to);
        default: return FindCounted<4>(vectors, from, to);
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

bool TWordScan::Surveys() const { return false; }

const char* TWordScan::Survey(const char* from, const char*, const char*, std::vector<uint32_t>&,
                              std::vector<uint32_t>&, const char*) const {
    return from;
}

#endif
