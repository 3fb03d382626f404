// The token reader: tokens of one line, and the token stream across lines.

#include "Decodesrcarrayunit.h"
#include "TestSupport.h"
#include "TextReader.h"
#include "TokenReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using testsupport::TTempDir;

// "token/result" for each token of a line, until the end of its text.
std::string ScanLine(const std::string& line) {
    // Calls GetToken until the end of the text and writes down the tokens with their results. The
    // final position is included, because a caller goes on from it.
    std::string text;
    int pos = 0;
    // GetToken leaves the view alone at the end of a line, so this start value never reaches the
    // text.
    std::string_view token = "unchanged";
    for (int guard = 0; guard < 1000; ++guard) {
        const int result = GetToken(line.c_str(), token, pos);
        if (result == EndOfLine) return text + "|EOL@" + std::to_string(pos);
        text += (text.empty() ? "" : " ") + std::string(token) + "/" + std::to_string(result);
    }
    ADD_FAILURE() << "no end of line";
    return text;
}

struct TLineCase {
    const char* Line;
    const char* Tokens;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TLineCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Line)); }

class GetTokenTest : public testing::TestWithParam<TLineCase> {};

TEST_P(GetTokenTest, SplitsTheLine) { EXPECT_EQ(ScanLine(GetParam().Line), GetParam().Tokens); }

// A result of 3 marks a word that runs straight into the end of the text, a CR, a line feed or a
// ';'; other tokens give 1. A quoted single character is complete at its closing quote and gives 1
// even when the line ends there, while the longer 'AB' is an ordinary word and gives 3. The
// position after EOL is that of the character that ended the line: in "DB 'A',';' ; comment" the
// quoted ';' doesn't start a comment, and the scan stops at the one at 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetTokenTest,
    testing::Values(
        TLineCase{"\tDB\t041H,0A5H\n", "DB/1 041H/1 ,/1 0A5H/3|EOL@13"},
        TLineCase{"DB 'A',';' ; comment\n", "DB/1 'A'/1 ,/1 ';'/1|EOL@11"},
        TLineCase{"x+1", "x/1 +/1 1/3|EOL@3"},
        TLineCase{"-5", "-/1 5/3|EOL@2"},
        TLineCase{"0A5H,7", "0A5H/1 ,/1 7/3|EOL@6"},
        TLineCase{"'AB'", "'AB'/3|EOL@4"},
        TLineCase{"DB;comment\n", "DB/3|EOL@2"},
        TLineCase{"DB 'A'\n", "DB/1 'A'/1|EOL@6"},
        TLineCase{"DB '\n", "DB/1 '/3|EOL@4"},
        TLineCase{"DB '", "DB/1 '/3|EOL@4"},
        TLineCase{"''", "''/3|EOL@2"},
        TLineCase{"' ' ','", "' '/1 ','/1|EOL@7"},
        TLineCase{"a'b'c d", "a'b'c/1 d/3|EOL@7"},
        TLineCase{"", "|EOL@0"},
        TLineCase{"   \t  \n", "|EOL@6"},
        TLineCase{"; only a comment\n", "|EOL@0"},
        TLineCase{"DB\r\n", "DB/3|EOL@2"},
        TLineCase{"\x01\x7F\xA3 x", "\x01\x7F\xA3/1 x/3|EOL@5"}),
    [](const testing::TestParamInfo<TLineCase>& info) { return "Line" + std::to_string(info.index); });

// The position moves past the blanks to the ';' although no token was found, while the caller's
// view keeps its old text.
TEST(GetTokenTest, KeepsTheLastTokenOnEndOfLine) {
    std::string_view token = "before";
    int pos = 0;
    EXPECT_EQ(GetToken("  ;x", token, pos), EndOfLine);
    EXPECT_EQ(token, "before");
    EXPECT_EQ(pos, 2);
}

// A view into the line has no length limit of its own, so 400 characters come back as one token.
TEST(GetTokenTest, HoldsLongWordsWhole) {
    const std::string word(400, 'w');
    const std::string line = word + " x";
    std::string_view token;
    int pos = 0;
    EXPECT_EQ(GetToken(line.c_str(), token, pos), TokenFound);
    EXPECT_EQ(token, word);
}

// The tokens a source delivers, each with the line buffer at that moment,
// up to and including the second "END".
struct TDelivered {
    std::vector<std::string> Tokens;
    std::vector<std::string> Lines;
};

TDelivered Deliver(const std::string& source) {
    TTempDir dir;
    testsupport::WriteFile(dir / "src", source);
    auto reader = TTextReader::Open(dir / "src");
    TTokenStream stream(*reader);
    TDecodeSrc decoder;
    TDelivered delivered;
    // Reading goes on to a second "END" to show that a used-up stream keeps delivering it. An
    // "END" written in the source counts as one of the two.
    int ends = 0;
    for (int guard = 0; guard < 100000 && ends < 2; ++guard) {
        // The token is copied into a string at once, because a view doesn't keep its characters
        // when a later call loads another line.
        delivered.Tokens.emplace_back(decoder.NextToken(stream));
        delivered.Lines.push_back(stream.Line);
        if (delivered.Tokens.back() == "END") ++ends;
    }
    return delivered;
}

// Joins the tokens with single blanks, so that an expected list can be written as one string.
std::string Joined(const std::vector<std::string>& tokens) {
    std::string text;
    for (const auto& token : tokens) text += (text.empty() ? "" : " ") + token;
    return text;
}

struct TStreamCase {
    const char* Name;
    std::string Source;
    const char* Tokens;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TStreamCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class NextTokenTest : public testing::TestWithParam<TStreamCase> {};

TEST_P(NextTokenTest, DeliversTokensThenEndForEver) {
    EXPECT_EQ(Joined(Deliver(GetParam().Source).Tokens), GetParam().Tokens);
}

// In LongLine the first piece takes 509 blanks and "ab", which makes 511 characters, and the
// second starts with "cd". In CommentEndsOnlyItsPiece the ';' and 510 blanks fill a piece exactly,
// so "after" is scanned as a line of its own. A NUL ends its line for the scanner: "b" is dropped,
// and "c" comes from the next line.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextTokenTest,
    testing::Values(
        TStreamCase{"LastLineWithLineFeed", "a b\nc\n", "a b c END END"},
        TStreamCase{"LastLineWithoutLineFeed", "a b\nc", "a b c END END"},
        TStreamCase{"CrLf", "a\r\nb\r\n", "a b END END"},
        TStreamCase{"Empty", "", "END END"},
        TStreamCase{"CommentsAndBlankLines", "; c\n\n   \n\t;x\n", "END END"},
        TStreamCase{"CtrlZ", std::string("a\x1A") + "b c\n", "a END END"},
        TStreamCase{"NulEndsTheLine", std::string("a\0b\nc\n", 6), "a c END END"},
        TStreamCase{"LowerCaseEndIsAToken", "end\n", "end END END"},
        // A 600-character line is read as two pieces; a word straddling the
        // boundary becomes two tokens, and a ';' ends only its own piece.
        TStreamCase{"LongLine", std::string(509, ' ') + "abcd" + std::string(80, ' ') + "x\n", "ab cd x END END"},
        TStreamCase{"CommentEndsOnlyItsPiece", ";" + std::string(510, ' ') + "after\n", "after END END"}),
    [](const testing::TestParamInfo<TStreamCase>& info) { return std::string(info.param.Name); });

// NextToken reads ahead when a token ended its line. Code that looks at the line after such a
// token therefore sees the following one, and this test fixes that order.
TEST(NextTokenTest, ATokenThatEndedItsLineComesWithTheNextLineLoaded) {
    const TDelivered d = Deliver("DB 01H\nDW x\n");
    ASSERT_EQ(Joined(d.Tokens), "DB 01H DW x END END");
    // "DB" is followed by a blank, so its line is still the current one.
    EXPECT_EQ(d.Lines[0], "DB 01H\n");
    EXPECT_EQ(d.Lines[1], "DW x\n") << "01H ended its line";
    EXPECT_EQ(d.Lines[2], "DW x\n");
    EXPECT_EQ(d.Lines[3], "DW x\n") << "the read after the last line delivered nothing";
}

// A read that delivers nothing must not clear the buffer, so the last line is still there after
// both "END" tokens.
TEST(NextTokenTest, ExhaustedStreamKeepsItsLastLine) {
    const TDelivered d = Deliver("a\nlast");
    EXPECT_EQ(d.Lines.back(), "last");
}

TEST(SkipToTest, FindsTheTargetOrReportsTheEnd) {
    TTempDir dir;
    testsupport::WriteFile(dir / "src", "x RSEG y\n");
    auto reader = TTextReader::Open(dir / "src");
    TTokenStream stream(*reader);
    TDecodeSrc decoder;
    testsupport::TConsoleCapture console;
    EXPECT_TRUE(decoder.SkipTo("RSEG", stream));
    // A successful search stops directly behind the target, and the next token is the one that
    // follows it on the line.
    EXPECT_EQ(decoder.NextToken(stream), "y");
    EXPECT_FALSE(decoder.SkipTo("RSEG", stream));
    EXPECT_FALSE(decoder.SkipTo("END", stream)) << "END is tested before the target";
    // Only the two failing searches print; the successful one is silent.
    EXPECT_EQ(console.Text(), ":File End\n:File End\n");
}

}  // namespace

namespace {

// SkipTo taken literally: one token after another.
bool SkipToByTokens(TDecodeSrc& decoder, const std::string& target, TTokenStream& stream) {
    // The loop needs no other exit, because a used-up stream delivers "END" for ever.
    for (;;) {
        const std::string_view token = decoder.NextToken(stream);
        // This test comes before the one for the target, so a search for "END" itself returns
        // false.
        if (token == "END") {
            console::Print(":File End\n");
            return false;
        }
        if (token == target) return true;
    }
}

// SkipTo may take a shortcut over lines that can't hold the target. The test demands that it can't
// be told from reading token by token: same result, output, line, position and next token.
TEST(SkipToTest, AgreesWithReadingEveryToken) {
    std::mt19937 random(11);
    // Beside real targets there are near misses such as "SEND", a target behind ';' and words that
    // become "RSEG" or "END" only once the reader has removed the CR inside them.
    static const char* const parts[] = {"RSEG", " RSEG ", "RSEG;", "END", "\tEND\n", "SEND", "REND", "'E'", "?C_INITSEG",
                                        " ", "\t", "\n", "\r\n", ";", ";RSEG", "x", ",", "+", "'", "\x1A",
                                        "RS\rEG", "E\rND", "\r", "\tRSEG\t?PR?f?APP\r\n", "\r\r\n"};
    // The sizes lie around a power of two and around the longest piece of 511 characters, where
    // errors at a border would show.
    const size_t windows[] = {16, 17, 33, 64, 511, 513, TTextReader::DefaultWindow};
    for (int round = 0; round < 500; ++round) {
        std::string source;
        const int count = static_cast<int>(random() % 300);
        for (int i = 0; i < count; ++i) {
            const unsigned kind = random() % 200;
            // Words of 400 to 699 characters, so that some fit into a piece and others must be
            // split.
            if (kind == 0) source += std::string(400 + random() % 300, 'w');
            else if (kind == 1) source += '\0';
            else if (kind == 2) source += std::string(1 + random() % 200, '\r');
            else source += parts[random() % (sizeof parts / sizeof parts[0])];
        }
        TTempDir dir;
        testsupport::WriteFile(dir / "src", source);
        // The window changes with the round, so 500 rounds use each of the seven sizes at least 71
        // times.
        auto fastReader = TTextReader::Open(dir / "src", windows[round % (sizeof windows / sizeof windows[0])]);
        auto slowReader = TTextReader::Open(dir / "src");
        TTokenStream fast(*fastReader);
        TTokenStream slow(*slowReader);
        // One decoder serves both sides, since the line and the position belong to the streams.
        TDecodeSrc decoder;
        // Repeated calls carry on from where the last one stopped, and go on after the source is
        // used up.
        for (int call = 0; call < 6; ++call) {
            std::string fastOut;
            std::string slowOut;
            bool fastFound = false;
            bool slowFound = false;
            {
                // Each search has its own capture in its own block, so the two outputs can be
                // compared separately.
                testsupport::TConsoleCapture console;
                fastFound = decoder.SkipTo("RSEG", fast);
                fastOut = console.Text();
            }
            {
                testsupport::TConsoleCapture console;
                slowFound = SkipToByTokens(decoder, "RSEG", slow);
                slowOut = console.Text();
            }
            ASSERT_EQ(fastFound, slowFound) << "round " << round;
            ASSERT_EQ(fastOut, slowOut);
            ASSERT_EQ(std::string(fast.Line), std::string(slow.Line)) << "round " << round;
            ASSERT_EQ(fast.Pos, slow.Pos) << "round " << round << " call " << call << " line '" << fast.Line << "' in " << testing::PrintToString(source);
            // This also moves both streams one token further, so the next search starts from a
            // place reached by a plain read.
            ASSERT_EQ(decoder.NextToken(fast), decoder.NextToken(slow)) << "round " << round;
        }
    }
}

}  // namespace
