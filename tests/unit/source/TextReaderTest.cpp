// The text-mode line read: CR removed, Ctrl-Z ends the file, pieces of at
// most 511 characters, and the end-of-file indicator.

#include "TestSupport.h"
#include "source/TextReader.h"
#include "decode/TokenReader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testsupport::TTempDir;

struct TPiece {
    std::string Text;  // the stored bytes, NULs included
    bool AtEnd;        // the indicator after the read
};

std::vector<TPiece> ReadAll(const std::string& bytes) {
    TTempDir dir;
    testsupport::WriteFile(dir / "src", bytes);
    auto reader = TTextReader::Open(dir / "src");
    EXPECT_TRUE(reader);
    std::vector<TPiece> pieces;
    char buffer[512];
    for (int guard = 0; guard < 100; ++guard) {
        std::memset(buffer, '#', sizeof buffer);
        const int stored = reader->ReadPiece(buffer, sizeof buffer);
        if (stored == 0) {
            EXPECT_EQ(buffer[0], '#') << "a read that stores nothing leaves the buffer as it was";
            EXPECT_TRUE(reader->AtEnd());
            break;
        }
        EXPECT_EQ(buffer[stored], '\0');
        pieces.push_back({std::string(buffer, static_cast<size_t>(stored)), reader->AtEnd()});
    }
    return pieces;
}

struct TReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<TPiece> Pieces;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class TextReaderTest : public testing::TestWithParam<TReadCase> {};

TEST_P(TextReaderTest, ReadsPieces) {
    const auto pieces = ReadAll(GetParam().Bytes);
    ASSERT_EQ(pieces.size(), GetParam().Pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].Text, GetParam().Pieces[i].Text) << "piece " << i;
        EXPECT_EQ(pieces[i].AtEnd, GetParam().Pieces[i].AtEnd) << "piece " << i;
    }
}

const std::string k511(511, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderTest,
    testing::Values(
        TReadCase{"LastLineWithLineFeed", "a\nb\n", {{"a\n", false}, {"b\n", false}}},
        TReadCase{"LastLineWithoutLineFeed", "a\nb", {{"a\n", false}, {"b", true}}},
        TReadCase{"CrLf", "a\r\nb\r\n", {{"a\n", false}, {"b\n", false}}},
        TReadCase{"EveryCrRemoved", "a\rb\r\r\n\r", {{"ab\n", false}}},
        TReadCase{"CtrlZEndsTheFile", std::string("ab\x1A") + "cd\n", {{"ab", true}}},
        TReadCase{"CtrlZAtLineStart", std::string("ab\n\x1A") + "cd\n", {{"ab\n", false}}},
        TReadCase{"Empty", "", {}},
        TReadCase{"LongLineInPieces", std::string(600, 'x') + "\n",
                  {{k511, false}, {std::string(89, 'x') + "\n", false}}},
        TReadCase{"CrDoesNotCountTowardsAPiece", std::string(300, 'x') + std::string(300, '\r') + "y\n",
                  {{std::string(300, 'x') + "y\n", false}}},
        TReadCase{"Exactly511ThenEnd", k511, {{k511, false}}},
        TReadCase{"NulIsStored", std::string("a\0b\nc", 5), {{std::string("a\0b\n", 4), false}, {"c", true}}}),
    [](const testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

TEST(TextReaderOpen, MissingFileGivesNull) {
    TTempDir dir;
    EXPECT_FALSE(TTextReader::Open(dir / "missing"));
}

TEST(TextReaderStream, StreamsLargeFilesThroughAFixedBuffer) {
    // Lines that straddle the reader's internal chunks arrive whole.
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "\tDB\t0" + std::to_string(i % 10) + "H ; comment\r\n";
    TTempDir dir;
    testsupport::WriteFile(dir / "src", bytes);
    auto reader = TTextReader::Open(dir / "src");
    char buffer[512];
    int lines = 0;
    while (reader->ReadPiece(buffer, sizeof buffer) > 0) {
        ASSERT_EQ(std::string(buffer), "\tDB\t0" + std::to_string(lines % 10) + "H ; comment\n");
        ++lines;
    }
    EXPECT_EQ(lines, 20000);
}

// A piece begins where its first raw byte stands, a CR at the end of a
// window included: every window size gives the same pieces at the same
// offsets.
TEST(TextReaderStream, PiecesBeginWhereTheyStandWhateverTheWindow) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += std::string(static_cast<size_t>(i % 7), '\r') + "ab" + std::string(i % 3, 'c') + "\r\n";
    TTempDir dir;
    testsupport::WriteFile(dir / "src", bytes);
    auto pieces = [&](size_t window) {
        auto reader = TTextReader::Open(dir / "src", window);
        std::string seen;
        char buffer[8];
        while (reader->ReadPiece(buffer, sizeof buffer) > 0) {
            seen += std::to_string(reader->PieceOffset()) + ":" + buffer;
        }
        return seen;
    };
    const std::string expected = pieces(TTextReader::DefaultWindow);
    ASSERT_NE(expected.find("0:ab\n"), std::string::npos);
    for (size_t window = 16; window < 40; ++window) EXPECT_EQ(pieces(window), expected) << "window " << window;
}

}  // namespace

namespace {

// Random sources built from parts that stress the reader: needles, parts of
// needles and needles split by a CR, CR LF and stray CRs, runs of CRs longer
// than a small window, NUL, Ctrl-Z, line feeds and lines longer than a piece.
std::string RandomSource(std::mt19937& random) {
    static const char* const parts[] = {"END", "EN", "ND", "RSEG", "RS", "EG", "extern ", "extern", "xtern ",
                                        "\n; char x[2];", "\n\r;", "\n;\r\n", ";\n;", "\n;  #define N 5",
                                        "\n;\t#defi", "ne", "#define", "\n; #", "\n;  ", "\n; \t", "\n;\r #define",
                                        "RS\rEG", "E\rND", "ext\rern ", "\rRSEG", "END\r", " ", "\t", "\n", "\r",
                                        "\r\n", "\r\r\n", "x", "abc", ";", "'", ",", "?C_INITSEG",
                                        "\tRSEG\t?PR?f?A\n", "\tRSEG\t?PR?g?A\r\n", "\tRSEG ?C_INITSEG\n",
                                        // What the compiler writes: labels, segments opened with two
                                        // blanks, C lines at file scope and indented, instructions.
                                        "\n?C0001:", "\n?C_STARTUP:", "\n\tRSEG  ?PR?main?MAIN\n",
                                        "\n?C_INITSEG\tSEGMENT CODE\n", "\n; SOURCE LINE # 12", "\n;     x = 1;",
                                        "\n; unsigned char xdata t[2] = {1, 2};", "\n; END OF main", "\n; _x;",
                                        "\n; @x", "\n; {", "\n; 7", "\n; Alpha;", "\n; z = 1;", "\n; RSEG ?C_INITSEG",
                                        "\n\tMOV  \tA,R7",
                                        "\n\tPUBLIC\tg_x", "\n\tDS   \t2", "\n\tEND\n"};
    std::string source;
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
        const unsigned kind = random() % 100;
        if (kind == 0) source += std::string(500 + random() % 600, 'w');
        else if (kind == 1) source += '\x1A';
        else if (kind == 2) source += '\0';
        else if (kind == 3) source += std::string(1 + random() % 1200, '\r');
        else if (kind == 4) source += "\r\n" + std::string(500 + random() % 40, 'v') + "\r\n";
        else source += parts[random() % (sizeof parts / sizeof parts[0])];
    }
    return source;
}

// Every window size from the smallest to the default, with the sizes around
// a piece and a few in between.
const size_t kWindows[] = {16, 17, 23, 31, 32, 33, 64, 100, 511, 512, 513, 700, 4096, TTextReader::DefaultWindow};

bool HoldsBeforeNul(const char* piece, const char* word) { return std::strstr(piece, word) != nullptr; }

// The lines of the text that `source` reads as (CRs removed, up to a
// Ctrl-Z) that a watch of "; x" and ";  #define" lines takes: ';', then a
// blank and a byte from 'A' to 'z', or blanks or tabs and "#define"; without
// their line feeds.
std::vector<std::string> WatchedLines(const std::string& source) {
    std::string text;
    for (const char c : source) {
        if (c == '\x1A') break;
        if (c != '\r') text += c;
    }
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t lineFeed = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, lineFeed - from);
        size_t blanks = 1;
        while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t')) ++blanks;
        if (!line.empty() && line[0] == ';' &&
            ((line.size() >= 3 && line[1] == ' ' && line[2] >= 'A' && line[2] <= 'z') ||
             line.compare(blanks, 7, "#define") == 0)) {
            lines.push_back(line);
        }
        from = lineFeed + 1;
    }
    return lines;
}

TEST(ReadPieceHoldingTest, AgreesWithReadingEveryPiece) {
    // The fast reader passes over lines and watches for "extern "; the plain
    // one reads every piece. Both must stop at the same pieces, leave the
    // same text in the buffer, see the same watched pieces, and place each
    // piece at the same offset, on the line that the pieces before it ended
    // (a long line's pieces all lie on one line). With the search for the
    // init segment's judgement of whole lines, the plain reader passes over
    // each whole line that the judgement accepts. In one round of three the
    // fast one watches no lines, as the two-argument run reads. (The
    // occurrences the search passes over where they stand are judged
    // against reading every token, in the token reader's tests.)
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::string source = RandomSource(random);
        TTempDir dir;
        testsupport::WriteFile(dir / "src", source);
        const bool watchLines = round % 3 != 2;
        for (size_t window : kWindows) {
          for (const TTextReader::TLinePass passOver : {TTextReader::TLinePass(nullptr), &PassesOverOtherSegments}) {
            auto fast = TTextReader::Open(dir / "src", window);
            auto slow = TTextReader::Open(dir / "src");
            std::vector<std::string> fastWatched;
            std::vector<std::string> slowWatched;
            fast->Watch("extern ", [&](const char* piece) { fastWatched.emplace_back(piece); });
            std::vector<std::string> fastLines;
            if (watchLines) {
                fast->WatchLines(';', ' ', "#define", [&](std::string_view line) { fastLines.emplace_back(line); });
            }
            // (The two may place a piece before or after a CR it begins with.)
            auto lineAt = [&](long long offset) {
                return std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1;
            };
            int nextLine = 1;
            bool slowAtLineStart = true;
            bool slowWholeLine = false;  // the piece read last was a whole line
            auto slowRead = [&](char* buffer) {
                const int stored = slow->ReadPiece(buffer, 512);
                if (stored > 0 && HoldsBeforeNul(buffer, "extern ")) slowWatched.emplace_back(buffer);
                if (stored > 0) {
                    EXPECT_EQ(lineAt(slow->PieceOffset()), nextLine);
                    if (buffer[stored - 1] == '\n') ++nextLine;
                    slowWholeLine = slowAtLineStart && buffer[stored - 1] == '\n';
                    slowAtLineStart = buffer[stored - 1] == '\n';
                }
                return stored;
            };
            char fastBuffer[512] = "start";
            char slowBuffer[512] = "start";
            const std::string where = "round " + std::to_string(round) + " window " + std::to_string(window);
            for (int guard = 0; guard < 10000; ++guard) {
                // Now and then the same needles in the other order: a new
                // search, for which the bytes at hand are surveyed again.
                const bool found = round % 5 == 1 && guard % 2 == 1
                                       ? fast->ReadPieceHolding(fastBuffer, sizeof fastBuffer, {"END", "RSEG"}, passOver)
                                       : fast->ReadPieceHolding(fastBuffer, sizeof fastBuffer, {"RSEG", "END"}, passOver);
                bool slowFound = false;
                while (slowRead(slowBuffer) > 0) {
                    if (slow->AtEnd()) {
                        slowFound = true;
                        break;
                    }
                    if (HoldsBeforeNul(slowBuffer, "RSEG") || HoldsBeforeNul(slowBuffer, "END")) {
                        if (passOver && slowWholeLine && passOver(slowBuffer, false)) continue;
                        slowFound = true;
                        break;
                    }
                }
                ASSERT_EQ(found, slowFound) << where;
                // Only the text up to the first NUL is ever looked at.
                ASSERT_EQ(std::string(fastBuffer), std::string(slowBuffer)) << where;
                ASSERT_EQ(fast->AtEnd(), slow->AtEnd()) << where;
                if (found) {
                    ASSERT_EQ(lineAt(fast->PieceOffset()), lineAt(slow->PieceOffset())) << where;
                }
                // Plain reads go on from the same place.
                const int fastLength = fast->ReadPiece(fastBuffer, sizeof fastBuffer);
                ASSERT_EQ(fastLength, slowRead(slowBuffer)) << where;
                ASSERT_EQ(std::string(fastBuffer), std::string(slowBuffer)) << where;
                if (fastLength > 0) {
                    ASSERT_EQ(lineAt(fast->PieceOffset()), lineAt(slow->PieceOffset())) << where;
                }
                if (!found && fastLength == 0) break;
            }
            // The rest of the file for the watch alone.
            fast->ReadToEnd(512);
            while (slowRead(slowBuffer) > 0) {
            }
            ASSERT_EQ(fastWatched, slowWatched) << where;
            if (watchLines) {
                ASSERT_EQ(fastLines, WatchedLines(source)) << where;
            }
          }
        }
    }
}

TEST(ReadPieceHoldingTest, ANewSearchFindsWhatTheLastOneLeftOut) {
    // One window holds all: the bytes surveyed for one search serve no
    // other, neither other needles nor the same ones with occurrences no
    // longer passed over where they stand.
    std::string filler;
    for (int i = 0; i < 40; ++i) filler += "\tMOV  \tA,R7\n";
    const std::string source = filler + "\tEND x\n" + filler + "\tRSEG\t?PR?a\n" + filler + "\tRSEG\t?PR?b\n" + filler +
                               "\tEND\n" + filler + "\textern int x;\n" + filler + "\tRSEG\t?PR?c\n" + filler;
    TTempDir dir;
    testsupport::WriteFile(dir / "src", source);
    for (const bool watchLines : {false, true}) {
        auto reader = TTextReader::Open(dir / "src");
        if (watchLines) reader->WatchLines(';', ' ', "#define", [](std::string_view) {});
        char buffer[512];
        ASSERT_TRUE(reader->ReadPieceHolding(buffer, sizeof buffer, {"END"}, &PassesOverOtherSegments, OtherSegments()));
        EXPECT_STREQ(buffer, "\tEND x\n");
        ASSERT_TRUE(reader->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}, &PassesOverOtherSegments,
                                             OtherSegments()));
        EXPECT_STREQ(buffer, "\tEND\n");  // the RSEG lines passed over
        ASSERT_TRUE(reader->ReadPieceHolding(buffer, sizeof buffer, {"extern "}));
        EXPECT_STREQ(buffer, "\textern int x;\n");
        EXPECT_FALSE(reader->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}, &PassesOverOtherSegments,
                                              OtherSegments()));  // the last line passed over
        auto again = TTextReader::Open(dir / "src");
        if (watchLines) again->WatchLines(';', ' ', "#define", [](std::string_view) {});
        ASSERT_TRUE(again->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}, &PassesOverOtherSegments,
                                            OtherSegments()));
        EXPECT_STREQ(buffer, "\tEND x\n");
        ASSERT_TRUE(again->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}));
        EXPECT_STREQ(buffer, "\tRSEG\t?PR?a\n") << watchLines;
        // Other needles, the same occurrences passed over.
        auto third = TTextReader::Open(dir / "src");
        if (watchLines) third->WatchLines(';', ' ', "#define", [](std::string_view) {});
        ASSERT_TRUE(third->ReadPieceHolding(buffer, sizeof buffer, {"END"}, &PassesOverOtherSegments, OtherSegments()));
        EXPECT_STREQ(buffer, "\tEND x\n");
        ASSERT_TRUE(third->ReadPieceHolding(buffer, sizeof buffer, {"extern "}, nullptr, OtherSegments()));
        EXPECT_STREQ(buffer, "\textern int x;\n") << watchLines;
        // The same needles and shapes, no judgement of the occurrences.
        auto fourth = TTextReader::Open(dir / "src");
        if (watchLines) fourth->WatchLines(';', ' ', "#define", [](std::string_view) {});
        ASSERT_TRUE(fourth->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}, nullptr, OtherSegments()));
        EXPECT_STREQ(buffer, "\tEND x\n");
        TWordScan::TPassOver shapesOnly = OtherSegments();
        shapesOnly.Skip = nullptr;
        ASSERT_TRUE(fourth->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}, nullptr, shapesOnly));
        EXPECT_STREQ(buffer, "\tRSEG\t?PR?a\n") << watchLines;
    }
}

TEST(ReadPieceHoldingTest, NeedlesTheSearchCannotTakeAreFoundPieceByPiece) {
    // Longer than the search takes, and more of them than it takes.
    TTempDir dir;
    testsupport::WriteFile(dir / "src", "a\nb c\r\nthe_segment_name_is_long here\nz\n");
    auto reader = TTextReader::Open(dir / "src");
    char buffer[512];
    ASSERT_TRUE(reader->ReadPieceHolding(buffer, sizeof buffer, {"the_segment_name_is_long"}));
    EXPECT_STREQ(buffer, "the_segment_name_is_long here\n");
    auto again = TTextReader::Open(dir / "src");
    ASSERT_TRUE(again->ReadPieceHolding(buffer, sizeof buffer, {"q", "r", "s", "t", "c"}));
    EXPECT_STREQ(buffer, "b c\n");
}

TEST(WatchTest, EveryWatchedLineWhateverTheWindow) {
    // Lines longer than the window, CRs before the ';' and inside the line,
    // the first and the last line (without a line feed), a Ctrl-Z inside a
    // watched line, #define after blanks; lines that hold "; " elsewhere, or
    // begin with ';' and blanks and no #define, are not watched.
    const std::string source =
        "; first\r\n\t; indented\nMOV A,R7 ; after code\n; " + std::string(300, 'L') +
        "\r\n\r\r; after CRs\r\n;\n\r\n; in\rside\n;  #define N 5\n;\t\t#define\tM 6\n;   x\n; \r#define Q 1\n"
        ";  # define R 2\n;#definex\n; x#define\n;\r zeta;\n;\r Alpha;\n;\r {;\n;last\x1A; gone\n";
    TTempDir dir;
    testsupport::WriteFile(dir / "src", source);
    const std::vector<std::string> expected = {"; first", "; " + std::string(300, 'L'), "; after CRs", "; inside",
                                               ";  #define N 5", ";\t\t#define\tM 6", "; #define Q 1", ";#definex",
                                               "; x#define", "; zeta;", "; Alpha;"};
    EXPECT_EQ(WatchedLines(source), expected);
    for (size_t window : kWindows) {
        auto reader = TTextReader::Open(dir / "src", window);
        std::vector<std::string> lines;
        reader->WatchLines(';', ' ', "#define", [&](std::string_view line) { lines.emplace_back(line); });
        reader->ReadToEnd(512);
        EXPECT_EQ(lines, expected) << window;
    }
}

TEST(WatchTest, LinesAreWatchedFromTheNextBytesOnWhenTheWatchBeginsLate) {
    // The watch begins after a search has read the first window: the lines
    // that the next windows bring are watched, though the search goes on
    // with the same needles.
    std::string source = "\tRSEG\t?PR?a\n";
    for (int i = 0; i < 40; ++i) source += "\tMOV  \tA,R7\n";
    source += "; char a;\n\tRSEG\t?PR?b\n; char b = 1;\n\tEND\n";
    TTempDir dir;
    testsupport::WriteFile(dir / "src", source);
    for (size_t window : {size_t{32}, size_t{64}, size_t{100}}) {
        auto reader = TTextReader::Open(dir / "src", window);
        char buffer[512];
        ASSERT_TRUE(reader->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}));
        EXPECT_STREQ(buffer, "\tRSEG\t?PR?a\n");
        std::vector<std::string> lines;
        reader->WatchLines(';', ' ', "#define", [&](std::string_view line) { lines.emplace_back(line); });
        while (reader->ReadPieceHolding(buffer, sizeof buffer, {"RSEG", "END"}) && !reader->AtEnd()) {
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"; char a;", "; char b = 1;"})) << window;
    }
}

TEST(WatchTest, NoPartOfALineSpreadOverWindowsIsTakenForALine) {
    // A line of code that runs over several windows, where what a later
    // window holds of it begins like a watched line.
    TTempDir dir;
    for (size_t blanks = 0; blanks < 48; ++blanks) {
        const std::string source = "\tNOP" + std::string(blanks, ' ') + ";#define P 9\n; char a;\n";
        testsupport::WriteFile(dir / "src", source);
        for (size_t window : kWindows) {
            auto reader = TTextReader::Open(dir / "src", window);
            std::vector<std::string> lines;
            reader->WatchLines(';', ' ', "#define", [&](std::string_view line) { lines.emplace_back(line); });
            reader->ReadToEnd(512);
            EXPECT_EQ(lines, std::vector<std::string>{"; char a;"}) << blanks << " blanks, window " << window;
        }
    }
}

TEST(WatchTest, ReadToEndSeesEveryWatchedPieceOnce) {
    // Long lines in pieces, an "extern " that straddles two pieces, CRs in
    // the word and after the last line feed.
    const std::string source = std::string(505, ' ') + "extern int cut;" + std::string(100, ' ') +
                               "extern int b;\r\nex\rtern int c;\n\r\rextern int d;\r" + std::string(600, '\r');
    TTempDir dir;
    testsupport::WriteFile(dir / "src", source);
    for (size_t window : kWindows) {
        auto reader = TTextReader::Open(dir / "src", window);
        std::vector<std::string> watched;
        reader->Watch("extern ", [&](const char* piece) { watched.emplace_back(piece); });
        reader->ReadToEnd(512);
        const std::vector<std::string> expected = {" int cut;" + std::string(100, ' ') + "extern int b;\n",
                                                   "extern int c;\n", "extern int d;"};
        EXPECT_EQ(watched, expected) << window;
    }
}

}  // namespace
