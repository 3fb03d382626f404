// Finds where a line of raw source text might hold one of a few words.
//
// The text is searched as it stands in the file, before the text-mode
// cleaning that removes every carriage return. A CR directly before a line
// feed cannot join two characters into a word, so a word occurs in a cleaned
// line exactly when it occurs in the raw line, unless the line holds a CR
// elsewhere (a stray CR: "RS<CR>EG" cleans to "RSEG"). The scanner therefore
// reports both: an occurrence of a word, and a stray CR. Its survey finds
// the places it will compare in the same look at the text as the marks of
// a watch of comment lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TWordScan {
public:
    static constexpr size_t MaxWords = 4;

    // Up to MaxWords words of 1 to 16 characters; none holds a CR or a line
    // feed. (A NUL alone is a word too: a search for it stops at the end of
    // a text that a NUL ends.)
    TWordScan() = default;
    // False (and the word not added) when it is empty, too long, or one
    // too many.
    bool Add(std::string_view word);
    size_t Count() const { return Words; }
    // Whether it searches for exactly these words, in this order.
    bool SearchesFor(const std::string_view* words, size_t count) const;

    // A caller's judgement of one occurrence of a word as it stands in the
    // raw text that ends at `to`: true when it cannot matter, so that the
    // search passes over it. It is asked about every occurrence of every
    // word (never about a stray CR) and says false for what it does not know.
    using TSkip = bool (*)(const char* at, const char* to);
    // A common shape among the occurrences a TSkip passes over, which the
    // vector searches recognise without asking it: the word `Word` directly
    // followed by the bytes `Then` (1 to 3) and after them not by the bytes
    // `NotThen` (1 or 2), all within the text. The judgement must say true of
    // every occurrence of that shape; the plain search knows no shape and
    // asks it, so that the tests that compare the searches show a shape that
    // claims too much. `Also` is a second shape of the same word (left
    // unused where it names another word or a part is empty or too long).
    struct TShape {
        std::string_view Word, Then, NotThen;
    };
    struct TPassOver {
        TSkip Skip = nullptr;
        TShape Shape = {};
        TShape Also = {};
    };
    static constexpr size_t Shapes = 2;      // a shape and its second one
    static constexpr size_t ShapeSlots = 5;  // the bytes compared of each: three of Then, two of NotThen
    // Sets (or, with an empty one, clears) what the search passes over. False
    // when the shape is left unused: it names none of the words, or a part is
    // empty or too long.
    bool PassOver(const TPassOver& passOver);

    // The first position p in [from, to) at which a word occurs whole within
    // [from, to), or at which a CR is followed by a byte other than a line
    // feed; `to` when there is none. Uses the widest vectors the processor
    // has.
    const char* Find(const char* from, const char* to) const { return FindUsing(Vectors, from, to); }

    // Whether a word begins at a place in [from, to) and ends before `end`,
    // counting every occurrence (the ones a TSkip passes over too).
    bool WordBeginsIn(const char* from, const char* to, const char* end) const;

    // Whether the search reports the place p of the text that ends at
    // `to`: a word occurs whole there and Skip does not pass over it, or a
    // stray CR stands there.
    bool Matches(const char* p, const char* to) const { return MatchesAt(p, to); }

    // How far beyond a place the vector searches read: a place whose tests
    // read a byte beyond the text is judged by Matches alone.
    size_t Reach() const { return Plan.Reach; }

    // The survey: one pass over raw text for two readers of it, the search
    // for these words and a watch of comment lines. The watch's marks are
    // those of bytescan::FindLineMark for `First`, `Second` and a `Word`
    // that begins with `Word0` and `Word1`; without them (Watching false)
    // a Ctrl-Z is the one mark.
    struct TLineMarks {
        bool Watching = false;
        char First = 0, Second = 0, Word0 = 0, Word1 = 0;
    };
    void SetLineMarks(const TLineMarks& marks);
    // Whether Survey surveys anything: it needs AVX2, and words that each
    // have a second character, whose pairs of first and second characters,
    // the marks' pairs and a CR before a line feed among them, differ in
    // the second's low four bits; no other pair may begin with a CR, a
    // Ctrl-Z or, where lines are watched, a byte below 0x0C.
    bool Surveys() const;
    // Surveys whole blocks of [from, to), none of whose tests reads a byte
    // at or beyond `to`, from `from` on: every place that the vector search
    // compares whole (a word's first two characters, a stray CR; not an
    // occurrence that a shape passes over), less those whose third
    // character shows they hold no word, is appended to `places`, and
    // every mark at or after `marksFrom` to `marks`, each in order, as
    // offsets from `base`; it stops just after a Ctrl-Z (the last mark: the
    // text ends there) and gives the end of the bytes surveyed. So the
    // places before that end hold every one where the search finds
    // something, and the marks are the watch's; the rest of [from, to) is
    // left to Find and to bytescan::FindLineMark. It gives `from` where it
    // Surveys nothing.
    const char* Survey(const char* from, const char* marksFrom, const char* to, std::vector<uint32_t>& places,
                       std::vector<uint32_t>& marks, const char* base) const;

    // The same, one byte after another: the reference the fast search is
    // tested against.
    const char* FindPlainly(const char* from, const char* to) const;

    // The vector instructions a search may use; each is tested on its own.
    // Widest: those that Find uses (source/Vectors.h: the widest the
    // processor has, or SSE2 where DECODESRC_SIMD=sse2 says so).
    enum class TVectors { None, Sse2, Avx2 };
    static TVectors Widest();
    // Find with those vectors (or narrower ones where the processor or the
    // build lacks them).
    const char* FindUsing(TVectors vectors, const char* from, const char* to) const;

private:
    // Whether a word occurs whole at p within [p, to).
    bool WordAt(const char* p, const char* to) const;
    // Whether a word occurs at p (not counting one Skip passes over), or a
    // stray CR stands there.
    bool MatchesAt(const char* p, const char* to) const;
    const char* FirstMatch(const char* block, uint64_t candidates, const char* to) const;
    template <size_t Count>
    const char* FindCounted(TVectors vectors, const char* from, const char* to) const;
    template <size_t Count, bool Shaped, bool OneChar>
    const char* FindWith(const char* from, const char* to, TVectors vectors) const;
    template <size_t Count, bool Shaped, bool OneChar>
    const char* FindSse2(const char* from, const char* to) const;
    template <size_t Count, bool Shaped, bool OneChar>
    const char* FindAvx2(const char* from, const char* to) const;
    template <bool Watching>
    const char* SurveyAvx2(const char* from, const char* marksFrom, const char* to, std::vector<uint32_t>& places,
                           std::vector<uint32_t>& marks, const char* base) const;
    // Whether the survey keeps the place p of the text that ends at `to`:
    // one that the vector search compares whole (p's tests read no byte at
    // or beyond the text's end) and whose third character, where the word
    // has one and it stands before `to`, is the word's.
    bool KeptAt(const char* p, const char* to) const;
    void MakeSurveyPlan();

    // What the vector searches compare, made whenever the words or the
    // shapes change (searches are many and short): each word's first and
    // second characters (a word of one character matches any second byte),
    // the shaped word's first; the shapes' bytes and their offsets (set by
    // PassOver); how far beyond a position the loads read.
    struct TPlan {
        char First[MaxWords] = {};
        char Second[MaxWords] = {};
        bool HasSecond[MaxWords] = {};
        char Third[MaxWords] = {};
        bool HasThird[MaxWords] = {};
        bool OneChar = false;  // some word has one character
        char Shape[Shapes][ShapeSlots] = {};
        size_t ShapeAt[Shapes][ShapeSlots] = {};
        size_t Reach = 1;  // the CR test and the second characters read the next byte
        // The survey's pairs of first and second characters, by the
        // second's low four bits (a pair that no byte makes where none).
        alignas(16) char PairFirst[16] = {};
        alignas(16) char PairSecond[16] = {};
        bool Surveyable = false;
    };
    void MakePlan();

    std::string Text[MaxWords];
    const char* Given[MaxWords] = {};  // where the words stood when added
    size_t Words = 0;
    TVectors Vectors = Widest();
    TSkip Skip = nullptr;
    // The index of the shapes' word, when there are shapes (MaxWords when
    // none).
    size_t ShapeWord = MaxWords;
    TPlan Plan;
    TLineMarks Marks;
};
