// The text-mode line read: CR removed, Ctrl-Z ends the file, pieces of at
// most 511 characters, and the end-of-file indicator.

#include "TestSupport.h"
#include "TextReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

using testsupport::TTempDir;

struct TPiece {
    std::string Text;  // the stored bytes, NULs included
    bool AtEnd;        // the indicator after the read
};

// Reads a file holding the given bytes until a read stores nothing, and returns the pieces in
// order. The checks inside hold for any input, so each case of the table tests them as well.
std::vector<TPiece> ReadAll(const std::string& bytes) {
    TTempDir dir;
    testsupport::WriteFile(dir / "src", bytes);
    auto reader = TTextReader::Open(dir / "src");
    EXPECT_TRUE(reader);
    std::vector<TPiece> pieces;
    char buffer[512];
    // The bound stops a reader that never reports its end; no case comes near 100 pieces.
    for (int guard = 0; guard < 100; ++guard) {
        // The filler is renewed before each read, so the check for a read that stores nothing can
        // tell an untouched buffer from leftovers of the previous piece.
        std::memset(buffer, '#', sizeof buffer);
        // The size includes the terminating NUL, so a buffer of 512 takes pieces of up to 511
        // characters.
        const int stored = reader->ReadPiece(buffer, sizeof buffer);
        if (stored == 0) {
            EXPECT_EQ(buffer[0], '#') << "a read that stores nothing leaves the buffer as it was";
            EXPECT_TRUE(reader->AtEnd());
            break;
        }
        EXPECT_EQ(buffer[stored], '\0');
        // Constructing from the length keeps embedded NULs, which a plain conversion of the buffer
        // would cut off.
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
    // A wrong number of pieces ends the test here, since the loop indexes the expected list by the
    // actual count.
    ASSERT_EQ(pieces.size(), GetParam().Pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].Text, GetParam().Pieces[i].Text) << "piece " << i;
        EXPECT_EQ(pieces[i].AtEnd, GetParam().Pieces[i].AtEnd) << "piece " << i;
    }
}

const std::string k511(511, 'x');

// The indicator turns true only when a read ran into the end of the file. After "b\n" the read
// stopped at the line feed, so it is still false; after "b" without one it is true. A piece of
// exactly 511 characters stops because the buffer is full, so the end isn't noticed yet. The
// 600-character line splits into 511 and 89 plus the line feed. Removed CRs take no room: 300 x,
// 300 CR, y and a line feed are 602 bytes but one piece of 302.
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
    // Each line is 19 bytes in the file. That odd length shifts the line starts against any
    // power-of-two chunk size, so over 380,000 bytes the chunk borders fall at many places within
    // a line. The digit changes from line to line, which exposes a lost or repeated line.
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

}  // namespace

namespace {

// Random sources built from pieces that stress the reader: needles, parts of
// needles, CR, NUL, Ctrl-Z, line feeds and lines longer than a piece.
std::string RandomSource(std::mt19937& random) {
    // Whole needles, fragments that may join up to one, and separators. "E" never stands alone,
    // but "EN" and "ND" or "RS" and "EG" can meet across a piece border.
    static const char* const parts[] = {"END", "EN", "ND", "RSEG", "RS", "EG", "extern ", "extern", " ", "\t", "\n",
                                        "\r", "\r\n", "x", "abc", ";", "'", ","};
    std::string source;
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
        // About one part in a hundred each is an overlong word of 500 to 1099 characters, a Ctrl-Z
        // or a NUL. They stay rare because a Ctrl-Z hides the rest of the source.
        const unsigned kind = random() % 100;
        if (kind == 0) source += std::string(500 + random() % 600, 'w');
        else if (kind == 1) source += '\x1A';
        else if (kind == 2) source += '\0';
        else source += parts[random() % (sizeof parts / sizeof parts[0])];
    }
    return source;
}

// Compares the searching read with a simple model that reads each piece and looks at it. Both
// readers then do one plain read, so a search that returns the right piece but leaves the wrong
// position is caught too.
TEST(ReadPieceHoldingTest, AgreesWithReadingEveryPiece) {
    // The fixed seed gives the same sources in each run, so the round named in a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const std::string source = RandomSource(random);
        const std::initializer_list<std::string_view> needles = {"RSEG", "END"};
        TTempDir dir;
        testsupport::WriteFile(dir / "src", source);
        // Windows smaller than a needle's surroundings, smaller than a piece and larger than one
        // put the window borders at different places in the same source.
        for (size_t window : {size_t{16}, size_t{100}, size_t{700}, TTextReader::DefaultWindow}) {
            auto fast = TTextReader::Open(dir / "src", window);
            auto slow = TTextReader::Open(dir / "src");
            // Both buffers start with the same text, so they compare equal even if neither reader
            // stores anything.
            char fastBuffer[512] = "start";
            char slowBuffer[512] = "start";
            for (int guard = 0; guard < 10000; ++guard) {
                const bool found = fast->ReadPieceHolding(fastBuffer, sizeof fastBuffer, needles);
                bool slowFound = false;
                while (slow->ReadPiece(slowBuffer, sizeof slowBuffer) > 0) {
                    // The view ends at the first NUL, so a needle behind it doesn't count.
                    const std::string_view text(slowBuffer);
                    // A piece that ran into the end of the file is returned even without a needle,
                    // and the searching read has to do the same.
                    if (slow->AtEnd() || text.find("RSEG") != text.npos || text.find("END") != text.npos) {
                        slowFound = true;
                        break;
                    }
                }
                ASSERT_EQ(found, slowFound) << "round " << round << " window " << window;
                // Only the text up to the first NUL is ever looked at.
                ASSERT_EQ(std::string(fastBuffer), std::string(slowBuffer)) << "round " << round << " window " << window;
                ASSERT_EQ(fast->AtEnd(), slow->AtEnd());
                // Plain reads go on from the same place.
                const int fastLength = fast->ReadPiece(fastBuffer, sizeof fastBuffer);
                ASSERT_EQ(fastLength, slow->ReadPiece(slowBuffer, sizeof slowBuffer));
                ASSERT_EQ(std::string(fastBuffer), std::string(slowBuffer));
                // The source is used up only when the search failed and the plain read got
                // nothing.
                if (!found && fastLength == 0) break;
            }
        }
    }
}

}  // namespace
