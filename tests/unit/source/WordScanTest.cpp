// The search for words in raw text: every vector width against the plain
// byte-by-byte search, at every start and end.

#include "source/WordScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Text with the words, their first and last characters, CRs before and
// away from line feeds, and NULs.
std::string RandomText(std::mt19937& random, size_t length) {
    static const char* const parts[] = {"RSEG", "R", "G", "RSE", "END", "E", "D", "EN", "extern ", "e", " ",
                                        "\r\n", "\r", "\n", "\r\r\n", "x", "\0", "RS\rEG", "abcdefgh"};
    std::string text;
    while (text.size() < length) {
        const char* part = parts[random() % (sizeof parts / sizeof parts[0])];
        text += part[0] == '\0' ? std::string(1, '\0') : std::string(part);
    }
    text.resize(length);
    return text;
}

TEST(WordScanTest, EveryWidthAgreesWithThePlainSearch) {
#if defined(__x86_64__) || defined(__i386__)
    // Every x86 build searches with vectors, the 32-bit Windows one too.
    EXPECT_NE(TWordScan::Widest(), TWordScan::TVectors::None);
#endif
    std::mt19937 random(1220);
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
            const char* begin = text.data();
            for (size_t from = 0; from < text.size(); from += 1 + random() % 7) {
                for (size_t to = from; to <= text.size(); to += 1 + random() % 5) {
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

}  // namespace
