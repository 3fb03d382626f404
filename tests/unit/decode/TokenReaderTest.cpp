// The token reader: tokens of one line, and the token stream across lines.

#include "decode/CDefinitions.h"
#include "decode/Decodesrcarrayunit.h"
#include "TestSupport.h"
#include "source/TextReader.h"
#include "decode/TokenReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using testsupport::TTempDir;

// "token/result" for each token of a line, until the end of its text.
std::string ScanLine(const std::string& line) {
    std::string text;
    int pos = 0;
    std::string_view token = "unchanged";
    // Bounds the loop, so that a GetToken that stops advancing fails the test instead of hanging
    // it.
    for (int guard = 0; guard < 1000; ++guard) {
        // The position is carried from call to call; each call goes on where the one before
        // stopped.
        const int result = GetToken(line.c_str(), token, pos);
        // The position at the end of the line is part of the result, because it shows where the
        // text ended: at a comment, a line break or the terminator.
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

// Result 3 marks a token that ran up to the end of the line's text, 1 one that ended before it.
// "x+1" gives 1 for "x" and "+" and 3 for the last "1". A quoted character such as 'A' is complete
// at its closing quote and gives 1 even at the end of the line. A ';' within quotes starts no
// comment: in the second case the text ends at 11, where the real comment begins.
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

// The position stops on the ';' at 2, not behind the comment, and the token keeps its old value,
// so a caller has to look at the result before using the token.
TEST(GetTokenTest, KeepsTheLastTokenOnEndOfLine) {
    std::string_view token = "before";
    int pos = 0;
    EXPECT_EQ(GetToken("  ;x", token, pos), EndOfLine);
    EXPECT_EQ(token, "before");
    EXPECT_EQ(pos, 2);
}

// No fixed buffer limits a token: all 400 characters come back as one.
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
    // Tokens and Lines run in step: entry i of Lines is the buffer right after token i was
    // delivered.
    std::vector<std::string> Tokens;
    std::vector<std::string> Lines;
};

TDelivered Deliver(const std::string& source) {
    TTempDir dir;
    testsupport::WriteFile(dir / "src", source);
    auto reader = TTextReader::Open(dir / "src");
    // The stream works on the reader, which is declared first and therefore outlives it.
    TTokenStream stream(*reader);
    TDecodeSrc decoder;
    TDelivered delivered;
    int ends = 0;
    // Runs to the second "END" to show that an exhausted stream goes on delivering it. An "END"
    // written in the source counts too. The guard ends the loop if none comes.
    for (int guard = 0; guard < 100000 && ends < 2; ++guard) {
        delivered.Tokens.emplace_back(decoder.NextToken(stream));
        // Read after NextToken and copied, since the call may already have loaded another line and
        // a later one may overwrite the buffer.
        delivered.Lines.push_back(stream.Line);
        if (delivered.Tokens.back() == "END") ++ends;
    }
    return delivered;
}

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

// Every expected list closes with two "END" tokens that the end of the source supplies, not its
// text.
TEST_P(NextTokenTest, DeliversTokensThenEndForEver) {
    EXPECT_EQ(Joined(Deliver(GetParam().Source).Tokens), GetParam().Tokens);
}

// In LongLine 509 blanks and "ab" make up the 511 characters of the first piece, so "cd" opens the
// next. In CommentEndsOnlyItsPiece the ';' and 510 blanks fill the first piece, and "after" is
// read as if on a line of its own. After a NUL the rest of the line is lost, but the next line is
// read as usual.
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

// When a token runs up to the end of its line, NextToken loads the next line before returning it.
// stream.Line is then no longer the line the token came from, so code must not take one for the
// other.
TEST(NextTokenTest, ATokenThatEndedItsLineComesWithTheNextLineLoaded) {
    const TDelivered d = Deliver("DB 01H\nDW x\n");
    // Stops the test on a mismatch, because the checks below index the first four lines.
    ASSERT_EQ(Joined(d.Tokens), "DB 01H DW x END END");
    EXPECT_EQ(d.Lines[0], "DB 01H\n");
    EXPECT_EQ(d.Lines[1], "DW x\n") << "01H ended its line";
    EXPECT_EQ(d.Lines[2], "DW x\n");
    EXPECT_EQ(d.Lines[3], "DW x\n") << "the read after the last line delivered nothing";
}

TEST(NextTokenTest, ExhaustedStreamKeepsItsLastLine) {
    const TDelivered d = Deliver("a\nlast");
    EXPECT_EQ(d.Lines.back(), "last");
}

// The first call stops behind "RSEG", so "y" is still there to read. The two failing calls each
// print the message, also when the stream was already at its end.
TEST(SkipToTest, FindsTheTargetOrReportsTheEnd) {
    TTempDir dir;
    testsupport::WriteFile(dir / "src", "x RSEG y\n");
    auto reader = TTextReader::Open(dir / "src");
    TTokenStream stream(*reader);
    TDecodeSrc decoder;
    testsupport::TConsoleCapture console;
    EXPECT_TRUE(decoder.SkipTo("RSEG", stream));
    EXPECT_EQ(decoder.NextToken(stream), "y");
    EXPECT_FALSE(decoder.SkipTo("RSEG", stream));
    EXPECT_FALSE(decoder.SkipTo("END", stream)) << "END is tested before the target";
    EXPECT_EQ(console.Text(), ":File End\n:File End\n");
}

}  // namespace

namespace {

// SkipTo taken literally: one token after another.
bool SkipToByTokens(TDecodeSrc& decoder, const std::string& target, TTokenStream& stream) {
    for (;;) {
        const std::string_view token = decoder.NextToken(stream);
        // Tested before the target, so a search for "END" itself fails. The order must stay as in
        // SkipTo, with which this is compared.
        if (token == "END") {
            // Prints the same message as SkipTo, since the comparison covers the console output
            // too.
            console::Print(":File End\n");
            return false;
        }
        if (token == target) return true;
    }
}

TEST(SkipToTest, AgreesWithReadingEveryToken) {
    std::mt19937 random(11);
    // Joined without separators, the parts form whole words, longer words that contain a sought
    // one, such as "SEND", and words that appear only once a CR is dropped, such as "RS\rEG".
    static const char* const parts[] = {"RSEG", " RSEG ", "RSEG;", "END", "\tEND\n", "SEND", "REND", "'E'", "?C_INITSEG",
                                        " ", "\t", "\n", "\r\n", ";", ";RSEG", "x", ",", "+", "'", "\x1A",
                                        "RS\rEG", "E\rND", "\r", "\tRSEG\t?PR?f?APP\r\n", "\r\r\n"};
    // Small windows, and sizes close to the 512 of a piece, make the reader's buffer end at many
    // different places in the text. The rounds take them in turn.
    const size_t windows[] = {16, 17, 33, 64, 511, 513, TTextReader::DefaultWindow};
    for (int round = 0; round < 500; ++round) {
        std::string source;
        const int count = static_cast<int>(random() % 300);
        for (int i = 0; i < count; ++i) {
            const unsigned kind = random() % 200;
            if (kind == 0) source += std::string(400 + random() % 300, 'w');
            else if (kind == 1) source += '\0';
            else if (kind == 2) source += std::string(1 + random() % 200, '\r');
            else source += parts[random() % (sizeof parts / sizeof parts[0])];
        }
        TTempDir dir;
        testsupport::WriteFile(dir / "src", source);
        auto fastReader = TTextReader::Open(dir / "src", windows[round % (sizeof windows / sizeof windows[0])]);
        // The literal side keeps the default window, so a difference can come from the search as
        // well as from the window size.
        auto slowReader = TTextReader::Open(dir / "src");
        TTokenStream fast(*fastReader);
        TTokenStream slow(*slowReader);
        // One decoder serves both streams, which works only as long as the place in the text is
        // kept in the stream.
        TDecodeSrc decoder;
        // Repeated calls start from wherever the last one stopped, often in the middle of a line,
        // and go on after the end has been reached.
        for (int call = 0; call < 6; ++call) {
            std::string fastOut;
            std::string slowOut;
            bool fastFound = false;
            bool slowFound = false;
            {
                // Each capture has its own block, so that it ends before the other begins and the
                // two outputs stay apart.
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
            // Line and position must agree too, not just the result: whatever is read next depends
            // on both. The strings are built to compare contents instead of addresses.
            ASSERT_EQ(std::string(fast.Line), std::string(slow.Line)) << "round " << round;
            ASSERT_EQ(fast.Pos, slow.Pos) << "round " << round << " call " << call << " line '" << fast.Line << "' in " << testing::PrintToString(source);
            // Also moves both streams one token on, past the name after "RSEG", before the next
            // call.
            ASSERT_EQ(decoder.NextToken(fast), decoder.NextToken(slow)) << "round " << round;
        }
    }
}

}  // namespace

namespace {

// The search for the init segment taken literally: every token read, the
// way the search always read them.
bool FindInitSegByTokens(TDecodeSrc& decoder, TTokenStream& stream) {
    for (;;) {
        if (!SkipToByTokens(decoder, "RSEG", stream)) return false;
        // The token after "RSEG" is used up whatever it is. In "RSEG RSEG ?C_INITSEG" the second
        // "RSEG" counts as the name and the segment behind it is missed, and in "RSEG END" the
        // "END" does not stop the search.
        if (decoder.NextToken(stream) == "?C_INITSEG") return true;
    }
}

// What the decoder sees after the search: whether it found the segment,
// what it printed, the line it stands on, and every token after it with its
// place, up to the end.
// The search's outcome does not change when the reader watches the
// definition lines as well, as a link run's does.
std::string SearchOutcome(const std::string& path, size_t window, bool literal, bool watchLines = false) {
    auto reader = TTextReader::Open(path, window);
    if (watchLines) reader->WatchLines(';', ' ', "#define", [](std::string_view) {}, &TCDefinitions::MayBeKept);
    TTokenStream stream(*reader);
    TDecodeSrc decoder;
    std::string outcome;
    {
        testsupport::TConsoleCapture console;
        const bool found = literal ? FindInitSegByTokens(decoder, stream) : decoder.FindInitSeg(stream);
        outcome = (found ? "found" : "not found") + std::string(" [") + console.Text() + "]";
        if (!found && !literal) outcome.erase(outcome.find("Error 000"));  // the literal search prints no number
        if (!found) return outcome.substr(0, outcome.find(":File End") + 9);
    }
    outcome += " line '" + std::string(stream.Line) + "' at " + std::to_string(stream.Pos);
    for (int guard = 0; guard < 200; ++guard) {
        const std::string token(decoder.NextToken(stream));
        outcome += " " + token + "@" + std::to_string(stream.TokenPlace.PieceOffset) + "+" +
                   std::to_string(stream.TokenPlace.Index);
        if (token == "END") break;
    }
    return outcome;
}

// Sizes on both sides of 16, 32 and 512, with some in between, so that a word or a name is cut by
// the buffer's end at different points.
const size_t kSearchWindows[] = {16, 17, 23, 31, 32, 33, 64, 100, 511, 512, 513, 700, 4096, TTextReader::DefaultWindow};

// Lines that open other segments are passed over without being read; what
// the decoder then sees is what it saw when every token was read.
TEST(FindInitSegTest, PassesOverOtherSegmentsAsIfItReadThem) {
    const std::string segment = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tEND\n";
    const std::string piece510(500, 'w');
    struct TCase {
        const char* Name;
        std::string Source;
        const char* Found;  // the token after the search, or "" when not found
    };
    const std::vector<TCase> cases = {
        {"separators after RSEG", "\tRSEG ?PR?a?M\n RSEG\t?PR?b?M\nRSEG,?PR?c?M\nRSEG+x\nRSEG-x\nRSEG'x'\n" + segment, "DB"},
        // The name is the next line's first token: the segment is found
        // there, and the decoder goes on with the line after it.
        {"a comment after RSEG", "\tRSEG ;?C_INITSEG\n\t?C_INITSEG\n" + segment, "RSEG"},
        {"RSEG ending its line", "\tRSEG\n?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"RSEG before a CR LF", "\tRSEG\r\n?C_INITSEG\r\n\tDB\t001H\r\n" + segment, "DB"},
        {"a stray CR in the name", "\tRSEG\t?C_INIT\rSEG\n\tDB\t001H\n" + segment, "DB"},
        {"a NUL after RSEG", std::string("\tRSEG\0?C_INITSEG\n", 17) + "\tDB\t001H\n" + segment, "DB"},
        {"a Ctrl-Z after RSEG", "\tRSEG\x1A ?C_INITSEG\n" + segment, ""},
        {"RSEG at the end of the file", "\tRSEG ?PR?a?M\n\tRSEG", ""},
        {"the segment on the file's last line", "\tRSEG ?PR?a?M\n\tRSEG ?C_INITSEG", "END"},
        {"RSEG at the end of a piece", piece510 + "RSEG ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"RSEG ending a piece", std::string(506, 'w') + " RSEG ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"a passed line that fills a piece", "\tRSEG ?PR?" + std::string(499, 'x') + "\n" + segment, "DB"},
        {"a line one longer than a piece", "\tRSEG ?PR?" + std::string(500, 'x') + "\n" + segment, "DB"},
        {"RSEG across a piece's end", std::string(508, 'w') + " RSEG ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"RSEG inside a longer word", "\tXRSEG ?C_INITSEG\n\tRSEGX ?C_INITSEG\n\tDB\t009H\n" + segment, "DB"},
        {"rseg in lower case", "\trseg ?C_INITSEG\n\tDB\t009H\n" + segment, "DB"},
        {"RSEG RSEG ?C_INITSEG", "\tRSEG RSEG ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"?C_INITSEG followed by a comma", "\tRSEG ?C_INITSEG,\n\tDB\t001H\n" + segment, ","},
        {"?C_INITSEGX", "\tRSEG ?C_INITSEGX\n\tDB\t009H\n" + segment, "DB"},
        {"END after a segment's name", "\tRSEG ?PR?a?M END\n" + segment, ""},
        {"END as a segment's name", "\tRSEG END\n" + segment, "DB"},
        {"a needle in the name", "\tRSEG ?PR?SEND?M\n\tRSEG ?PR?RSEG?M\n" + segment, "DB"},
        {"the name on the next line after a passed line", "\tRSEG ?PR?a?M\n\tRSEG\n\t?C_INITSEG\n" + segment, "RSEG"},
        {"a watched word in a passed line", "\tRSEG ?PR?a?M ; extern int x;\n" + segment, "DB"},
        // The occurrences of RSEG that are passed over where they stand, and
        // those next to them that are not.
        {"one or two blanks before another segment's name",
         "\tRSEG  ?PR?a?M\n\tRSEG\t\t?PR?b?M\nRSEG \t?CO?c\n" + segment, "DB"},
        {"three blanks before the name", "\tRSEG   ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"a name that begins with ?C_", "\tRSEG ?C_LIB_CODE\n\tRSEG ?C_INITSEGS\n" + segment, "DB"},
        {"a stray CR after the ?", "\tRSEG ?\rC_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"a stray CR after ?C", "\tRSEG ?C\r_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"a lone ? as the name", "\tRSEG ?\n?C_INITSEG\n" + segment, "DB"},
        {"another RSEG ending the line", "\tRSEG ?PR?a RSEG\n?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"the segment after another on one line", "\tRSEG ?PR?a, RSEG ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"RSEG after other tokens", "\tMOV RSEG ?PR?a\n\tMOV RSEG ?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"RSEG in a comment", "; RSEG ?PR?a\n; RSEG ?C_INITSEG\n" + segment, "DB"},
        {"a comment right after RSEG", "\tRSEG;?PR?a\n?C_INITSEG\n\tDB\t001H\n" + segment, "DB"},
        {"an operator right after RSEG", "\tRSEG,?PR?a\n\tRSEG-?C_INITSEG\n" + segment, "DB"},
        {"END after a name that begins with ?", "\tRSEG  ?PR?a END\n" + segment, ""},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        testsupport::WriteFile(dir / "src", c.Source);
        const std::string expected = SearchOutcome(dir / "src", TTextReader::DefaultWindow, true);
        EXPECT_EQ(expected.rfind("found", 0) == 0, *c.Found != '\0') << c.Name << ": " << expected;
        if (*c.Found) {
            // The first token the decoder reads after the search.
            const size_t first = expected.find(' ', expected.find("' at ") + 5) + 1;
            EXPECT_EQ(expected.substr(first, expected.find('@', first) - first), c.Found) << c.Name << ": " << expected;
        }
        for (size_t window : kSearchWindows) {
            EXPECT_EQ(SearchOutcome(dir / "src", window, false), expected) << c.Name << ", window " << window;
            EXPECT_EQ(SearchOutcome(dir / "src", window, false, true), expected) << c.Name << ", window " << window;
        }
    }
}

TEST(FindInitSegTest, AgreesWithReadingEveryTokenOnRandomSources) {
    std::mt19937 random(13);
    static const char* const parts[] = {"RSEG", " RSEG ", "\tRSEG\t", "RSEG;", "END", "\tEND\n", "SEND", "?C_INITSEG",
                                        "?C_INITSEGX", "?PR?f?APP", " ", "\t", "\n", "\r\n", ";", "x", ",", "+", "'",
                                        "\x1A", "RS\rEG", "\r", "\tRSEG\t?PR?f?APP\r\n", "\tRSEG\t?PR?g?APP\n",
                                        "extern ", "\tRSEG\t?C_INITSEG\n", "RSEG  ?PR?x", "RSEG\t\t?C_", "?C_", "?",
                                        "RSEG ?", "?CO?t", "RSEG \t?PR?y END", "\tRSEG\t?PR?z?APP\r\n", "RSEG;?x",
                                        "RSEG,?x", "\tRSEG\t?C\r_INITSEG\n", "RSEG\t?C", "RSEG\t?", "RSEG\t?\r\n",
                                        // The compiler's own lines: labels (of its own, "?C_" too),
                                        // segments opened with two blanks, the init segment declared,
                                        // comments that name it, C lines, instructions.
                                        "\n?C0001:", "\n?C_STARTUP:", "\n?C_INITSEG:", "\tRSEG  ?PR?main?MAIN\n",
                                        "?C_INITSEG\tSEGMENT CODE\n", "?C_INITSEG SEGMENT CODE\r\n",
                                        "; RSEG ?C_INITSEG\n", ";\tRSEG  ?C_INITSEG END\n", "; END OF main\n",
                                        "\n; SOURCE LINE # 12\n", "\n; char xdata t[2] = {1, 2};\n",
                                        "\tMOV  \tA,R7\n", "\tPUBLIC\tmain\n", "\tEND\n",
                                        // The bytes of a shape of RSEG after other words.
                                        "\tEND\t\t?PR?x\n", "\tEND  \t?PR\n", "; Alpha = 1;\n"};
    for (int round = 0; round < 400; ++round) {
        std::string source;
        const int count = static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) {
            const unsigned kind = random() % 150;
            if (kind == 0) source += std::string(400 + random() % 300, 'w');
            else if (kind == 1) source += '\0';
            else source += parts[random() % (sizeof parts / sizeof parts[0])];
        }
        TTempDir dir;
        testsupport::WriteFile(dir / "src", source);
        const std::string expected = SearchOutcome(dir / "src", TTextReader::DefaultWindow, true);
        const size_t window = kSearchWindows[round % (sizeof kSearchWindows / sizeof kSearchWindows[0])];
        ASSERT_EQ(SearchOutcome(dir / "src", window, false, round % 2 == 0), expected)
            << "round " << round << " window " << window << " in " << testing::PrintToString(source);
    }
}

TEST(FindInitSegTest, AgreesWithReadingEveryTokenOnPeriodicText) {
    // Lines that repeat in 128 bytes (ten instructions of 12 bytes and one of
    // 8), so that every block of the search meets the same bytes at the same
    // place; here and there a line of the compiler's between them, the
    // segment at the end or not at all.
    const std::string period = [] {
        std::string lines;
        for (int i = 0; i < 10; ++i) lines += "\tMOV   A,R7\n";
        return lines + "\tNOP   \n";
    }();
    ASSERT_EQ(period.size(), 128u);
    static const char* const between[] = {"\tRSEG  ?PR?main?MAIN\n", "; RSEG ?C_INITSEG\n", "?C0001:\n",
                                          "?C_INITSEG\tSEGMENT CODE\n", "; END OF main\n", "\tRSEG\t?C_INITSEG\n",
                                          "x\r\n", "\tEND\n"};
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        std::string source;
        const int periods = 4 + static_cast<int>(random() % 200);
        for (int i = 0; i < periods; ++i) {
            source += period;
            if (random() % 16 == 0) source += between[random() % (sizeof between / sizeof between[0])];
        }
        if (round % 2 == 0) source += "\tRSEG\t?C_INITSEG\n\tDB\t041H\n\tDW\tg_x\n\tDB\t001H\n\tEND\n";
        TTempDir dir;
        testsupport::WriteFile(dir / "src", source);
        const std::string expected = SearchOutcome(dir / "src", TTextReader::DefaultWindow, true);
        for (size_t window : kSearchWindows) {
            ASSERT_EQ(SearchOutcome(dir / "src", window, false, round % 2 == 0), expected)
                << "round " << round << " window " << window;
        }
    }
}

// The judgement of one RSEG where it stands: it passes over a name that
// begins with '?' but not "?C_", and never reads at or beyond the end of the
// text it is given (the byte there is an 'x' below, which would make a name
// like "?Cx" pass).
TEST(NamesAnotherSegmentTest, JudgesTheNameWithinTheText) {
    struct TCase {
        const char* Text;
        // Set apart from the length of the string, so a text can go on behind the limit and show
        // whether the judgement reads there.
        size_t Length;  // of the text the judgement may read
        bool Passed;
    };
    // False means only that the occurrence is not passed over, not that it names the init segment:
    // three blanks before "?PR" or a name without '?' give false as well. One or two blanks are
    // accepted. With "RSEG\t?Cx" and length 7 the text ends after "?C", which could still become
    // "?C_", so the answer is false; with "?Cxx" and length 8 the first 'x' may be read and
    // settles it.
    const TCase cases[] = {
        {"RSEG\t?PR?f?M\n", 13, true}, {"RSEG ?CO?t\n", 11, true},   {"RSEG \t?PR\n", 10, true},
        {"RSEG\t?C_INITSEG\n", 16, false}, {"RSEG\t?C_LIB\n", 12, false}, {"RSEG\t\t\t?PR\n", 11, false},
        {"RSEG\tPR?f\n", 10, false},   {"RSEG?PR?f\n", 10, false},     {"RSEGX ?PR\n", 10, false},
        {"RSEG\t?Cx", 7, false},       {"RSEG\t?Cxx", 8, true},         {"RSEG\t\t?Cx", 8, false},
        {"RSEG\t\t?Cxx", 9, true},
    };
    for (const TCase& c : cases) {
        // The second pointer is one past the last character that may be read.
        EXPECT_EQ(NamesAnotherSegment(c.Text, c.Text + c.Length), c.Passed) << testing::PrintToString(c.Text);
    }
    // Its shape for the vector search is one the search takes.
    TWordScan scan;
    scan.Add("RSEG");
    scan.Add("END");
    // The words are added first, as in a real search, and the result says whether the scan
    // accepted the shape.
    EXPECT_TRUE(scan.PassOver(OtherSegments()));
}

}  // namespace
