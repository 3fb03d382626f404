// The search for words in raw text: every vector width against the plain
// byte-by-byte search, at every start and end.

#include "source/WordScan.h"

#include "TestSupport.h"
#include "source/ByteScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// `length` bytes of parts drawn at random (an empty part stands for a NUL).
template <size_t Count>
std::string RandomParts(const char* const (&parts)[Count], std::mt19937& random, size_t length) {
    std::string text;
    while (text.size() < length) {
        const char* part = parts[random() % Count];
        text += part[0] == '\0' ? std::string(1, '\0') : std::string(part);
    }
    text.resize(length);
    return text;
}

// Text with the words, their first and last characters, CRs before and
// away from line feeds, and NULs.
std::string RandomText(std::mt19937& random, size_t length) {
    static const char* const parts[] = {"RSEG", "R", "G", "RSE", "END", "E", "D", "EN", "extern ", "e", " ",
                                        "\r\n", "\r", "\n", "\r\r\n", "x", "\0", "RS\rEG", "abcdefgh"};
    return RandomParts(parts, random, length);
}

TEST(WordScanTest, EveryWidthAgreesWithThePlainSearch) {
#if defined(__x86_64__) || defined(__i386__)
    // Every x86 build searches with vectors, the 32-bit Windows one too.
    EXPECT_NE(TWordScan::Widest(), TWordScan::TVectors::None);
#endif
    std::mt19937 random(1220);
    testsupport::TGuardedBytes guarded(300);
    const TWordScan::TVectors widths[] = {TWordScan::TVectors::None, TWordScan::TVectors::Sse2,
                                          TWordScan::TVectors::Avx2};
    const std::vector<std::vector<std::string>> wordSets = {
        {}, {"RSEG"}, {"RSEG", "END"}, {"RSEG", "END", "extern "}, {"E", "D", "extern ", "0123456789ABCDEF"},
        {std::string(1, '\0'), "extern "}};
    for (const auto& words : wordSets) {
        TWordScan scan;
        for (const auto& word : words) scan.Add(word);
        ASSERT_EQ(scan.Count(), words.size());
        for (int round = 0; round < 40; ++round) {
            const std::string text = RandomText(random, 1 + random() % 300);
            for (size_t from = 0; from < text.size(); from += 1 + random() % 7) {
                for (size_t to = from; to <= text.size(); to += 1 + random() % 5) {
                    // The text up to `to`, which no search may read past.
                    const char* begin = guarded.Place(text.data(), to);
                    const char* plain = scan.FindPlainly(begin + from, begin + to);
                    for (TWordScan::TVectors width : widths) {
                        ASSERT_EQ(scan.FindUsing(width, begin + from, begin + to) - begin, plain - begin)
                            << "width " << static_cast<int>(width) << " [" << from << ", " << to << ") of "
                            << testing::PrintToString(text);
                    }
                    ASSERT_EQ(scan.Find(begin + from, begin + to), plain);
                }
            }
        }
    }
}

TEST(WordScanTest, ReportsWordsAndStrayCarriageReturns) {
    TWordScan scan;
    scan.Add("RSEG");
    struct TCase {
        std::string Text;
        long At;  // -1: none
    };
    const TCase cases[] = {
        {"abc RSEG x", 4},    {"RSE", -1},           {"RS\rEG", 2},  // a CR inside a word
        {"ab\r\nRSEG", 4},    {"ab\r\r\n", 2},       {"ab\r", -1},   // a CR at the end: nothing follows it
        {"ab\rc", 2},         {std::string("a\0RSEG", 6), 2},
    };
    for (const TCase& c : cases) {
        const char* found = scan.Find(c.Text.data(), c.Text.data() + c.Text.size());
        const long at = found == c.Text.data() + c.Text.size() ? -1 : found - c.Text.data();
        EXPECT_EQ(at, c.At) << testing::PrintToString(c.Text);
    }
}

// A caller's judgements: RSEG followed by a tab, a '?' and then not "C_";
// END followed by a space and then not 'x'. Each says no more than it sees
// before `to`.
// "RSEG", a tab or two blanks, a '?' and no "C_" after it.
bool SkipsOtherSegments(const char* at, const char* to) {
    if (to - at >= 8 && std::string(at, 6) == "RSEG\t?") return std::string(at + 6, 2) != "C_";
    return to - at >= 9 && std::string(at, 7) == "RSEG  ?" && std::string(at + 7, 2) != "C_";
}
int judged = 0;  // how often the caller was asked

bool SkipsEndSpace(const char* at, const char* to) {
    return to - at >= 5 && std::string(at, 4) == "END " && at[4] != 'x';
}

std::string RandomShapedText(std::mt19937& random, size_t length) {
    static const char* const parts[] = {"RSEG\t?", "RSEG\t?PR?f", "RSEG\t?C_", "RSEG\t?C", "RSEG\t", "RSEG ?",
                                        "RSEG  ?", "RSEG  ?PR?f", "RSEG  ?C_", "RSEG  ", "RSEG \t?", "  ?",
                                        "RSEG",     "C_",          "?",         "\t",        "END ",   "END x",
                                        "END",      "x",           "\r\n",      "\r",        "\n",     "abcdefgh"};
    return RandomParts(parts, random, length);
}

// Occurrences the caller passes over are not found, and the vector searches,
// which drop a shape's occurrences without asking, find what the plain one
// finds, up to the end of the text.
TEST(WordScanTest, PassesOverWhatTheCallerSkips) {
    struct TSet {
        std::vector<std::string> Words;
        TWordScan::TPassOver PassOver;
        bool ShapeTaken;
    };
    const std::vector<TSet> sets = {
        {{"RSEG", "END"}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}}, true},
        {{"END", "RSEG", "?"}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}}, true},
        {{"x", "C_", "END", "RSEG"}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}}, true},
        {{"RSEG", "END"}, {SkipsEndSpace, {"END", " ", "x"}}, true},  // parts of one byte
        // Two shapes of one word; a second of another word, or one whose
        // part is too long, is left unused.
        {{"RSEG", "END"}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}, {"RSEG", "  ?", "C_"}}, true},
        {{"END", "x", "RSEG"}, {SkipsOtherSegments, {"RSEG", "  ?", "C_"}, {"RSEG", "\t?", "C"}}, true},
        {{"RSEG", "END"}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}, {"END", " ", "x"}}, true},
        {{"RSEG", "END"}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}, {"RSEG", "  ?C", "_"}}, true},
        {{"RSEG", "END"}, {SkipsOtherSegments, {}}, false},           // no shape: every occurrence is judged
        {{"RSEG"}, {SkipsOtherSegments, {"END", " ", "x"}}, false},   // a shape of no word it searches for
    };
    const TWordScan::TVectors widths[] = {TWordScan::TVectors::None, TWordScan::TVectors::Sse2,
                                          TWordScan::TVectors::Avx2};
    std::mt19937 random(2112);
    testsupport::TGuardedBytes guarded(400);
    for (const TSet& set : sets) {
        TWordScan scan;
        for (const auto& word : set.Words) scan.Add(word);
        EXPECT_EQ(scan.PassOver(set.PassOver), set.ShapeTaken);
        for (int round = 0; round < 60; ++round) {
            const std::string text = RandomShapedText(random, 1 + random() % 400);
            for (size_t from = 0; from < text.size(); from += 1 + random() % 9) {
                for (size_t to = from; to <= text.size(); to += 1 + random() % 7) {
                    const char* begin = guarded.Place(text.data(), to);
                    const char* plain = scan.FindPlainly(begin + from, begin + to);
                    for (TWordScan::TVectors width : widths) {
                        ASSERT_EQ(scan.FindUsing(width, begin + from, begin + to) - begin, plain - begin)
                            << "width " << static_cast<int>(width) << " [" << from << ", " << to << ") of "
                            << testing::PrintToString(text);
                    }
                }
            }
        }
    }

    TWordScan scan;
    scan.Add("RSEG");
    scan.Add("END");
    ASSERT_TRUE(scan.PassOver({SkipsOtherSegments, {"RSEG", "\t?", "C_"}}));
    struct TCase {
        std::string Text;
        long At;  // -1: none
    };
    const TCase cases[] = {
        {"\tRSEG\t?PR?f?M\n\tRSEG\t?C_INITSEG\n", 15},  // the init segment's RSEG
        {"\tRSEG\t?PR?f?M\n\tEND\n", 15},
        {"RSEG\t?C", 0},       // its name may go on where the text ends
        {"RSEG\t?PR", -1},     // passed over
        {"RSEG ?PR?f?M\n", 0},  // a space: not the caller's shape
        {"RSEG\t?P\rR?f\n", 7},  // passed over; the stray CR is not
    };
    for (const TCase& c : cases) {
        const char* found = scan.Find(c.Text.data(), c.Text.data() + c.Text.size());
        const long at = found == c.Text.data() + c.Text.size() ? -1 : found - c.Text.data();
        EXPECT_EQ(at, c.At) << testing::PrintToString(c.Text);
    }
    // The vector search asks nothing about an occurrence of the shape; the
    // plain one asks about each.
    const std::string segments =
        "\tRSEG\t?PR?f?M\n\tRSEG\t?X_g?M\n\tRSEG  ?PR?g?M\n\tRSEG\t?CX\n" + std::string(100, 'x');
    const TWordScan::TPassOver counted = {[](const char* at, const char* to) {
                                              ++judged;
                                              return SkipsOtherSegments(at, to);
                                          },
                                          {"RSEG", "\t?", "C_"},
                                          {"RSEG", "  ?", "C_"}};
    ASSERT_TRUE(scan.PassOver(counted));
    for (TWordScan::TVectors width : widths) {
        judged = 0;
        const char* end = segments.data() + segments.size();
        EXPECT_EQ(scan.FindUsing(width, segments.data(), end), end);
        EXPECT_EQ(judged, width == TWordScan::TVectors::None ? 4 : 0) << "width " << static_cast<int>(width);
    }
    // Cleared, every occurrence counts again.
    EXPECT_FALSE(scan.PassOver({}));
    const std::string passed = "RSEG\t?PR";
    EXPECT_EQ(scan.Find(passed.data(), passed.data() + passed.size()), passed.data());
}

// Text of the compiler's line kinds around the words and the marks of a
// watch of comment lines: "; " lines, "; {" and "; \t" ones (which begin
// like them), "#define", segment lines (SEGMENT holds "EN"), stray CRs,
// Ctrl-Z, bytes from 0x80 up.
std::string RandomSurveyText(std::mt19937& random, size_t length) {
    static const char* const parts[] = {
        "\n; char x[2] = {1, 2};", "\n; void main(void)", "\n; {", "\n;\t", "\n; \tx = 1;", "\n;  #define N 5",
        "#define", "#d", "\n; SOURCE LINE # 3", "\n?C0001:", "\n\tRSEG  ?PR?main?MAIN", "\n\tRSEG\t?C_INITSEG",
        "\nRSEG  ?C_", "?C_INITSEG SEGMENT CODE", "; END OF main", "\tEND", "extern ", "ex", "EN", "RS", "\r\n",
        "\n; Alpha = 1;", "\n; z;", "\n; @", "END\t\t?PR", "extern\t?PR?", "RSX",
        "\r", "\n", "\x1A", "\xE8\xAF\xAD", "\tMOV  \tA,R7", "x", " ", ";"};
    return RandomParts(parts, random, length);
}

// The survey serves the word search and the watch of lines at once: the
// places it keeps give what Find gives, and its marks are the watch's, in
// order, for the bytes it says it surveyed, which end at a Ctrl-Z; it
// reads nothing beyond the text.
TEST(WordScanTest, SurveyGivesWhatBothSearchesGive) {
    struct TSet {
        std::vector<std::string> Words;
        TWordScan::TPassOver PassOver;
    };
    const std::vector<TSet> sets = {
        {{"RSEG", "END", "extern "}, {SkipsOtherSegments, {"RSEG", "\t?", "C_"}, {"RSEG", "  ?", "C_"}}},
        {{"RSEG", "END"}, {}},
        {{"RSEG", "RSX", "END"}, {}},  // two words of one pair
        {{"extern "}, {}},
        {{}, {}},
    };
    std::mt19937 random(2027);
    testsupport::TGuardedBytes guarded(1200);
    for (const TSet& set : sets) {
        for (const bool watching : {true, false}) {
            TWordScan scan;
            for (const auto& word : set.Words) scan.Add(word);
            scan.PassOver(set.PassOver);
            scan.SetLineMarks({watching, ';', ' ', '#', 'd'});
            if (!scan.Surveys()) {
                EXPECT_NE(TWordScan::Widest(), TWordScan::TVectors::Avx2) << "these words can be surveyed";
                continue;
            }
            for (int round = 0; round < 40; ++round) {
                const std::string text = RandomSurveyText(random, 1 + random() % 1200);
                for (int trial = 0; trial < 20; ++trial) {
                    const size_t to = random() % (text.size() + 1);
                    const size_t from = random() % (to + 1);
                    const size_t marksFrom = from + random() % (to - from + 1);
                    const char* begin = guarded.Place(text.data(), to);  // nothing may be read past `to`
                    std::vector<uint32_t> places = {7};                  // appended to
                    std::vector<uint32_t> marks = {9};
                    const char* end =
                        scan.Survey(begin + from, begin + marksFrom, begin + to, places, marks, begin);
                    const std::string where = "[" + std::to_string(from) + ", " + std::to_string(to) +
                                              ") marks from " + std::to_string(marksFrom) + " of " +
                                              testing::PrintToString(text);
                    ASSERT_TRUE(end >= begin + from && end <= begin + to) << where;
                    ASSERT_EQ(places.front(), 7u) << where;
                    ASSERT_EQ(marks.front(), 9u) << where;
                    places.erase(places.begin());
                    marks.erase(marks.begin());
                    // The marks are the watch's from marksFrom up to the end
                    // surveyed; a Ctrl-Z ends them and the survey.
                    auto isMark = [&](const char* p) {
                        return watching ? bytescan::IsLineMark(p, begin + to, ';', ' ', "#define") : *p == '\x1A';
                    };
                    std::vector<uint32_t> expectedMarks;
                    for (const char* p = begin + marksFrom; p < end; ++p) {
                        if (isMark(p)) expectedMarks.push_back(static_cast<uint32_t>(p - begin));
                    }
                    ASSERT_EQ(marks, expectedMarks) << where;
                    const bool atCtrlZ = !marks.empty() && begin[marks.back()] == '\x1A';
                    if (atCtrlZ) {
                        ASSERT_EQ(end, begin + marks.back() + 1) << where;
                    } else {
                        // All but the end of the bytes is surveyed, in blocks of
                        // 32: what is left is shorter than a block and the bytes
                        // its tests read beyond it (a line mark's reach is three).
                        ASSERT_EQ((end - begin - from) % 32, 0) << where;
                        const size_t reach = std::max<size_t>(scan.Reach(), watching ? 3 : 1);
                        ASSERT_LT(static_cast<size_t>(begin + to - end), 32 + reach) << where;
                        const char* ctrlZ = std::find(begin + std::max(from, marksFrom), end, '\x1A');
                        ASSERT_EQ(ctrlZ, end) << where;
                    }
                    for (size_t i = 0; i < places.size(); ++i) {
                        ASSERT_TRUE(places[i] >= from && begin + places[i] < end) << where;
                        ASSERT_TRUE(i == 0 || places[i] > places[i - 1]) << where;
                    }
                    // From every place on, the first place that matches is what
                    // the search finds, where that lies within the bytes surveyed.
                    size_t next = 0;
                    for (size_t p = from; begin + p < end; ++p) {
                        while (next < places.size() && places[next] < p) ++next;
                        size_t first = next;
                        while (first < places.size() && !scan.Matches(begin + places[first], begin + to)) ++first;
                        const char* fromPlaces = first < places.size() ? begin + places[first] : end;
                        const char* found = std::min(scan.Find(begin + p, begin + to), end);
                        ASSERT_EQ(fromPlaces - begin, found - begin) << "from " << p << " in " << where;
                    }
                }
            }
        }
    }
}

// A place whose word's third character would stand at the end of the text
// is kept on its first two (the word may go on in the bytes that follow),
// and that byte is not read: at every start, one of the survey's blocks
// ends there.
TEST(WordScanTest, SurveyKeepsAPlaceAtTheEndOnItsFirstTwoCharacters) {
    TWordScan scan;
    scan.Add("RSEG");
    scan.Add("END");
    scan.SetLineMarks({false, 0, 0, 0, 0});
    if (!scan.Surveys()) GTEST_SKIP() << "no survey without AVX2";
    const std::string text = std::string(98, 'x') + "EN";
    testsupport::TGuardedBytes guarded(text.size());
    bool endSurveyed = false;
    for (size_t from = 0; from < 64; ++from) {
        const char* begin = guarded.Place(text.data(), text.size());
        std::vector<uint32_t> places, marks;
        const char* end = scan.Survey(begin + from, begin + from, begin + text.size(), places, marks, begin);
        const bool surveyed = end > begin + text.size() - 2;
        EXPECT_EQ(places, surveyed ? std::vector<uint32_t>{98} : std::vector<uint32_t>{}) << "from " << from;
        endSurveyed = endSurveyed || surveyed;
    }
    EXPECT_TRUE(endSurveyed);
}

// The survey tells a pair of bytes by its second's low four bits: words
// whose pairs share them, with each other, with the watch's marks or with a
// CR before a line feed, a second character from 0x80 up, a word of one
// character, or one that begins with a CR or a Ctrl-Z (which the survey
// finds on their own) or, where lines are watched, with a byte below 0x0C,
// are searched the other way, and the survey surveys nothing.
TEST(WordScanTest, SurveyTakesOnlyPairsItCanTellApart) {
    struct TCase {
        std::vector<std::string> Words;
        bool Watching;
        bool Surveys;
    };
    const TCase cases[] = {
        {{"RSEG", "END", "extern "}, true, true},
        {{"RSEG", "?C_INITSEG"}, false, false},  // 'S' and 'C': 0x53 and 0x43
        {{"RSEG", "RSEX"}, false, true},          // one pair twice
        {{"RSEG", "QSEG"}, false, false},         // one second character, two first ones
        {{"x+"}, false, true},
        {{"x+"}, true, false},  // '+' and the watch's ';': 0x2B and 0x3B
        {{"a\xE8"}, false, false},
        {{"RSEG", "E"}, false, false},
        {{"#define"}, true, true},  // the watch's own pair
        {{"RZ"}, false, false},     // 'Z' and the line feed of a CR LF: 0x5A and 0x0A
        {{"\rx"}, false, false},    // the survey's CRs
        {{"\x1Ax"}, false, false},  // and Ctrl-Z
        {{"\vx"}, true, false},     // below 0x0C where lines are watched
        {{"\vx"}, false, true},
    };
    for (const TCase& c : cases) {
        TWordScan scan;
        for (const auto& word : c.Words) scan.Add(word);
        scan.SetLineMarks({c.Watching, ';', ' ', '#', 'd'});
        const bool avx2 = TWordScan::Widest() == TWordScan::TVectors::Avx2;
        EXPECT_EQ(scan.Surveys(), c.Surveys && avx2) << testing::PrintToString(c.Words) << " " << c.Watching;
        if (scan.Surveys()) continue;
        const std::string text(200, '\n');
        std::vector<uint32_t> places, marks;
        EXPECT_EQ(scan.Survey(text.data(), text.data(), text.data() + text.size(), places, marks, text.data()),
                  text.data());
        EXPECT_TRUE(places.empty());
        EXPECT_TRUE(marks.empty());
    }
}

// Whether a word begins before a place, counting the occurrences a caller
// passes over too: against comparing each word at each place.
TEST(WordScanTest, WordBeginsInFindsEveryWordThatEndsInTime) {
    const std::vector<std::vector<std::string>> wordSets = {
        {"RSEG"}, {"RSEG", "END", "extern "}, {"END", "RSEG", "x", "extern "}, {"EN", "NE"}};
    std::mt19937 random(2028);
    for (const auto& words : wordSets) {
        TWordScan scan;
        for (const auto& word : words) scan.Add(word);
        scan.PassOver({SkipsOtherSegments, {"RSEG", "\t?", "C_"}});
        for (int round = 0; round < 200; ++round) {
            const std::string text = RandomText(random, 1 + random() % 80) + "RRSEG EEND eextern xx";
            const size_t to = random() % (text.size() + 1);
            const size_t end = to + random() % (text.size() - to + 1);
            bool expected = false;
            for (size_t p = 0; p < to && !expected; ++p) {
                for (const auto& word : words) {
                    if (p + word.size() <= end && text.compare(p, word.size(), word) == 0) expected = true;
                }
            }
            EXPECT_EQ(scan.WordBeginsIn(text.data(), text.data() + to, text.data() + end), expected)
                << testing::PrintToString(words) << " [0, " << to << ") ending by " << end << " in "
                << testing::PrintToString(text);
        }
    }
}

}  // namespace
