// The declaration index: which texts the source yields, and which text
// declares a name, checked against a literal scan of the definition too.

#include "decode/Decodesrcarrayunit.h"
#include "TestSupport.h"
#include "source/TextReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <vector>

namespace {

using testsupport::TTempDir;

// The index takes a path, so the source goes through a real file. The texts are returned by value
// and outlive both the index and the directory object.
std::vector<std::string> TextsOf(const std::string& source) {
    TTempDir dir;
    testsupport::WriteFile(dir / "app.src", source);
    TSearchVariable index(dir / "app.src");
    return index.GetDeclarations();
}

// Texts lists the expected declarations in source order, duplicates included; an empty list means
// that no line yields a text.
struct TLoadCase {
    const char* Name;
    // A std::string rather than a C string, since one case has a NUL in the middle and gives its
    // length explicitly.
    std::string Source;
    std::vector<std::string> Texts;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TLoadCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class LoadDeclarationsTest : public testing::TestWithParam<TLoadCase> {};

// Compares the whole list, so a surplus text, a missing one or a wrong order fails the case.
TEST_P(LoadDeclarationsTest, CollectsTheTexts) { EXPECT_EQ(TextsOf(GetParam().Source), GetParam().Texts); }

// A piece holds at most 511 characters. In LongLineInPieces, 505 blanks and the 6 letters of
// "extern" fill the first piece, so the blank after the word opens the second and "int cut" is not
// found; the later "extern int b" lies whole in the second piece. In CtrlZEndsTheFile the literal
// is split after \x1A because the "e" of "extern" is a hexadecimal digit and would become part of
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDeclarationsTest,
    testing::Values(
        TLoadCase{"InComment", "; extern unsigned char xdata buf[16];\n", {"unsigned char xdata buf[16]"}},
        TLoadCase{"FirstExternLastSemicolon", "extern int a; extern int b;\n", {"int a; extern int b"}},
        TLoadCase{"NoSemicolonKeepsTheLineFeed", "extern char c[2]\n", {"char c[2]\n"}},
        TLoadCase{"EmptyText", "extern ;\n", {""}},
        TLoadCase{"NoBlankOrWrongCase", "extern;\nextern\tx;\nEXTERN x;\nExtern y;\n", {}},
        TLoadCase{"BlanksKept", "extern   int  x ;  \n", {"  int  x "}},
        TLoadCase{"CrLfNeverReachesAText", "extern int x\r\nextern int\ry;\r\n", {"int x\n", "inty"}},
        TLoadCase{"LastLineWithoutLineFeed", "a\nextern int z;", {"int z"}},
        TLoadCase{"LastLineWithLineFeedOnce", "extern int z;\n", {"int z"}},
        TLoadCase{"SourceOrderAndDuplicates", "extern int a;\nx\nextern int a;\n", {"int a", "int a"}},
        TLoadCase{"LongLineInPieces",
                  std::string(505, ' ') + "extern int cut;" + std::string(100, ' ') + "extern int b;\n",
                  {"int b"}},
        TLoadCase{"SecondPieceFound", std::string(511, ' ') + "extern int c;\n", {"int c"}},
        TLoadCase{"CtrlZEndsTheFile", std::string("extern int a;\n\x1A") + "extern int b;\n", {"int a"}},
        TLoadCase{"NulEndsThePiece", std::string("extern int a\0;\n", 15), {"int a"}}),
    [](const testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.Name); });

// A source that cannot be opened is no failure of the constructor: the index is just empty, and a
// search in it leaves the caller's string as it was.
TEST(LoadDeclarationsTest, MissingSourceGivesAnEmptyIndex) {
    TTempDir dir;
    TSearchVariable index(dir / "missing.src");
    std::string declaration = "unchanged";
    EXPECT_TRUE(index.GetDeclarations().empty());
    EXPECT_FALSE(index.Find("a", declaration));
    EXPECT_EQ(declaration, "unchanged");
}

// Find over an index whose texts come from "extern " lines.
struct TFindCase {
    const char* Name;
    // A line without ';' yields a text that still ends in the line feed, which the
    // LineFeedDoesNotEndAName case needs.
    std::vector<std::string> Lines;  // each written as "extern " + line + "\n"
    std::string Query;
    bool Found;
    // Compared only when Found is true; on a miss the caller's string must keep its old value.
    std::string Declaration;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TFindCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

// The case's lines as a source, indexed (matching whole words or not) and
// asked for its query.
void ExpectFound(const TFindCase& c, bool wholeWords) {
    std::string source;
    for (const auto& line : c.Lines) source += "extern " + line + "\n";
    TTempDir dir;
    testsupport::WriteFile(dir / "app.src", source);
    TSearchVariable index(dir / "app.src");
    // Set after the index has read its source, so the choice affects how Find matches, not which
    // texts were collected.
    index.SetWholeWords(wholeWords);
    // A marker value that none of the cases expects, so that a write to the string on a miss is
    // noticed.
    std::string declaration = "unchanged";
    EXPECT_EQ(index.Find(c.Query, declaration), c.Found);
    EXPECT_EQ(declaration, c.Found ? c.Declaration : "unchanged");
}

class FindTest : public testing::TestWithParam<TFindCase> {};

// Without whole words, a name may match the tail of a longer one, so "buf" is found in "mybuf[4]".
TEST_P(FindTest, FindsTheDeclaringText) { ExpectFound(GetParam(), false); }

// Only the first occurrence in a text is judged, up to the next blank, ';', '[', '(' or the end.
// In "unsigned char a[2]" the first "a" is the one in "char", which reads as "ar" and fails the
// text, though "a[2]" follows. In "int f,x" the comma does not end the name, so "f,x" is compared
// with "f".
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    testing::Values(
        TFindCase{"Bracket", {"unsigned char xdata buf[16];"}, "buf", true, "unsigned char xdata buf[16]"},
        TFindCase{"InsideALongerName", {"unsigned char mybuf[4];"}, "buf", true, "unsigned char mybuf[4]"},
        TFindCase{"FirstTextWins", {"unsigned char mybuf[4];", "unsigned char buf[8];"}, "buf", true,
                  "unsigned char mybuf[4]"},
        TFindCase{"OnlyTheFirstOccurrenceCounts", {"unsigned char a[2];"}, "a", false, ""},
        TFindCase{"FailedTextIsPassedOver", {"char xy x;", "char x;"}, "x", true, "char x"},
        TFindCase{"EndOfText", {"char x;"}, "x", true, "char x"},
        TFindCase{"LineFeedDoesNotEndAName", {"char x"}, "x", false, ""},
        TFindCase{"TabDoesNotEndAName", {"char x\t[2];"}, "x", false, ""},
        TFindCase{"OtherCharactersDoNotEndAName", {"int f,x;", "int g=x;"}, "f", false, ""},
        TFindCase{"Parenthesis", {"void f(void);"}, "f", true, "void f(void)"},
        TFindCase{"Semicolon", {"int a; extern int b;"}, "a", true, "int a; extern int b"},
        TFindCase{"Blank", {"int zz [3];"}, "zz", true, "int zz [3]"},
        TFindCase{"NameWithATerminatorNeverMatches", {"int a[2];"}, "a[2", false, ""},
        TFindCase{"EmptyName", {"int a;"}, "", false, ""},
        TFindCase{"EmptyText", {";"}, "a", false, ""},
        TFindCase{"CaseCounts", {"int Tab[2];"}, "tab", false, ""},
        TFindCase{"Miss", {"int a[2];"}, "b", false, ""}),
    [](const testing::TestParamInfo<TFindCase>& info) { return std::string(info.param.Name); });

// A link run's index matches whole words: a name inside a longer word
// declares nothing.
class FindWholeWordTest : public testing::TestWithParam<TFindCase> {};

// Uses the same sources and checks as FindTest; the difference is that an occurrence inside a
// longer word is skipped instead of deciding the text.
TEST_P(FindWholeWordTest, FindsTheDeclaringText) { ExpectFound(GetParam(), true); }

// In "unsigned char mybuf[2], buf[4]" the first "buf" follows a "y" and is skipped, and the second
// one matches. In "char buf, buf[2]" the first "buf" is already a whole word, so it decides: a
// comma follows it, and the text fails without a look at the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindWholeWordTest,
    testing::Values(
        TFindCase{"Bracket", {"unsigned char xdata buf[16];"}, "buf", true, "unsigned char xdata buf[16]"},
        TFindCase{"InsideALongerName", {"unsigned char mybuf[4];"}, "buf", false, ""},
        TFindCase{"BeforeADigitOrAnUnderscore", {"char buf2[2];", "char buf_[2];", "char _buf[2];"}, "buf", false,
                  ""},
        TFindCase{"TheTextThatHoldsTheWord", {"unsigned char mybuf[4];", "unsigned char buf[8];"}, "buf", true,
                  "unsigned char buf[8]"},
        TFindCase{"AfterALongerNameInOneText", {"unsigned char mybuf[2], buf[4];"}, "buf", true,
                  "unsigned char mybuf[2], buf[4]"},
        TFindCase{"OnlyTheFirstWholeWordCounts", {"char buf, buf[2];"}, "buf", false, ""},
        TFindCase{"EndOfText", {"char x;"}, "x", true, "char x"}),
    [](const testing::TestParamInfo<TFindCase>& info) { return std::string(info.param.Name); });

// Find taken literally: 1-based positions, the first occurrence, and the
// scan to the first blank, ';', '[' or '('.
bool FindByScan(const std::vector<std::string>& texts, const std::string& name, std::string& declaration) {
    // Texts are tried in source order and the first that passes wins; a text whose first
    // occurrence fails does not end the search.
    for (const std::string& text : texts) {
        // The empty name needs its own test, because find would report it at position 0 of any
        // text.
        const size_t found = name.empty() ? std::string::npos : text.find(name);
        if (found == std::string::npos) continue;
        // From here p and q count from 1, so the character at q is text[q - 1]. For "zz" in "int
        // zz [3]", found is 4, p is 5 and q stops at 7, the blank.
        const size_t p = found + 1;
        size_t q = p;
        while (q <= text.size()) {
            const char c = text[q - 1];
            if (c == ' ' || c == ';' || c == '[' || c == '(') break;
            ++q;
        }
        // The q - p characters from p are the word as it stands in the text. A name that itself
        // contains a terminator cannot be equal to it: for "a[2" the scan stops at '[' and yields
        // "a".
        if (text.substr(p - 1, q - p) == name) {
            declaration = text;
            return true;
        }
    }
    return false;
}

// With whole words: the first occurrence with no letter, digit or '_' on
// either side, followed by a blank, ';', '[', '(' or the end.
bool FindWholeWordByScan(const std::vector<std::string>& texts, const std::string& name, std::string& declaration) {
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // have.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const std::string& text : texts) {
        if (name.empty()) continue;
        size_t at = text.find(name);
        // Skips occurrences with a word character on either side. The tests of the position come
        // first, so that nothing is read before the text's start, and its end counts as a
        // boundary.
        while (at != std::string::npos &&
               ((at > 0 && word(text[at - 1])) || (at + name.size() < text.size() && word(text[at + name.size()])))) {
            // Goes on one character further rather than past the whole name, so that occurrences
            // overlapping the rejected one are also tried.
            at = text.find(name, at + 1);
        }
        if (at == std::string::npos) continue;
        const size_t end = at + name.size();
        // This version compares no scanned word, so names containing a terminator must be refused
        // explicitly to agree with the rule of FindByScan.
        if (name.find_first_of(" ;[(") != std::string::npos) continue;
        // A whole word followed by something else, such as a comma or a tab, fails this text, and
        // the search goes on with the next text, not with a later occurrence.
        if (end == text.size() || std::strchr(" ;[(", text[end])) {
            declaration = text;
            return true;
        }
    }
    return false;
}

// Both sides search the texts the index itself collected, so a difference here lies in Find and
// not in the reading of the source.
TEST(FindDifferentialTest, AgreesWithTheLiteralScan) {
    // Small alphabets make names that are substrings of one another, repeat,
    // straddle name ends and miss.
    std::mt19937 random(20261220);
    // The order matters, since pick draws from the first letters of this string. The first four
    // are word characters, and the comma at the end is left out when only size() - 1 letters are
    // allowed.
    const std::string alphabet = "ab_x [;(\t\n,";
    auto pick = [&](size_t length, size_t letters) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % letters];
        return text;
    };
    for (int round = 0; round < 60; ++round) {
        std::string source;
        const int lines = 1 + static_cast<int>(random() % 30);
        // The "x " in front shows that "extern " need not begin its line. A picked text may
        // contain a line feed, which ends the declaration early, and may be empty.
        for (int i = 0; i < lines; ++i) source += "x extern " + pick(random() % 24, alphabet.size() - 1) + "\n";
        TTempDir dir;
        testsupport::WriteFile(dir / "app.src", source);
        TSearchVariable index(dir / "app.src");
        // One index answers in both modes, so switching must leave nothing behind from the earlier
        // searches.
        for (const bool wholeWords : {false, true}) {
            index.SetWholeWords(wholeWords);
            for (int query = 0; query < 200; ++query) {
                // Names have 0 to 4 characters, so the empty name is asked for too. Two thirds of
                // the queries use just a, b, _ and x, which makes hits and names within names
                // frequent.
                const std::string name = pick(random() % 5, query % 3 == 0 ? alphabet.size() : 4);
                // Both strings start equal, so after a miss they agree only if Find left its
                // string alone.
                std::string fast = "none";
                std::string slow = "none";
                const bool fastFound = index.Find(name, fast);
                const bool slowFound = wholeWords ? FindWholeWordByScan(index.GetDeclarations(), name, slow)
                                                  : FindByScan(index.GetDeclarations(), name, slow);
                ASSERT_EQ(fastFound, slowFound) << "name '" << name << "' in\n" << source << wholeWords;
                ASSERT_EQ(fast, slow) << "name '" << name << "' in\n" << source;
            }
        }
    }
}

}  // namespace

namespace {

// The texts of a source taken literally: every piece read one after another,
// the text after its first "extern " cut at its last ';'.
std::vector<std::string> TextsByEveryPiece(const std::string& path) {
    // Serves as the reference for both ways of collecting texts in the test below. The file must
    // exist, since the reader is used without a test.
    std::vector<std::string> texts;
    auto reader = TTextReader::Open(path);
    // Room for 511 characters and the closing NUL, the same piece length the load cases above are
    // built around.
    char piece[512];
    while (reader->ReadPiece(piece, sizeof piece) > 0) {
        // strstr stops at the first NUL, so an "extern " behind a NUL in the piece is not seen.
        const char* found = std::strstr(piece, "extern ");
        if (!found) continue;
        // 7 is the length of "extern " with its blank. Any further blanks stay in the text.
        std::string text(found + 7);
        // The last semicolon counts, so "int a; extern int b;" becomes "int a; extern int b".
        // Without one, the text runs to the end of the piece, line feed included.
        const auto semicolon = text.rfind(';');
        if (semicolon != std::string::npos) text.resize(semicolon);
        texts.push_back(text);
    }
    return texts;
}

// The index can be filled by its own read of the file or by the decoder while it decodes. Both
// must give the same texts in the same order as the literal reading, wherever the segment lies and
// even if there is none.
TEST(DeclarationsInOnePassTest, DecodingCollectsWhatAReadOfItsOwnFinds) {
    // Sources with "extern " lines before, inside and after the segment, in
    // comments, split by CRs, in long lines, after a NUL, and cut by Ctrl-Z.
    std::mt19937 random(31);
    static const char* const parts[] = {
        "; extern unsigned char xdata a[2];\r\n", "extern int b;\n", "ext\rern int c;\n", "\textern\tx;\n",
        "\tRSEG\t?PR?main?APP\r\n", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n",
        "\tDB\t041H\n\tDW\ta\n\tDB\t1H ; extern char a[1];\n", "\tDB\t042H,DW,b,DB\n", "\tEND\n", "\r\r\n", "\n",
        "\tMOV\tA,#1\n"};
    for (int round = 0; round < 200; ++round) {
        std::string source;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            const unsigned kind = random() % 40;
            // Four of the 40 kinds are special. The long run of 400 to 799 letters moves "extern "
            // to or over the end of a piece, and as no line feed follows, the next part continues
            // the same line. The NUL literal needs its length of 21, or the string would end after
            // the "x".
            if (kind == 0) source += std::string(400 + random() % 400, 'w') + "extern long z;";
            else if (kind == 1) source += std::string("x\0extern int hidden;\n", 21);
            else if (kind == 2) source += "\x1A";
            else if (kind == 3) source += std::string(1 + random() % 600, '\r');
            else source += parts[random() % (sizeof parts / sizeof parts[0])];
        }
        TTempDir dir;
        testsupport::WriteFile(dir / "app.src", source);
        const std::vector<std::string> literal = TextsByEveryPiece(dir / "app.src");
        // The first of the two comparisons: an index that reads the file on its own.
        EXPECT_EQ(TSearchVariable(dir / "app.src").GetDeclarations(), literal) << testing::PrintToString(source);

        // Holds what Decode prints for these random sources, many of which have no init segment.
        testsupport::TConsoleCapture console;
        TDecodeSrc decoder;
        decoder.SrcFileName = dir / "app.src";
        decoder.Decode();
        // An ASSERT because the next line dereferences Declarations. The decoder must provide the
        // index for every source here, including an empty one.
        ASSERT_TRUE(decoder.Declarations) << testing::PrintToString(source);
        EXPECT_EQ(decoder.Declarations->GetDeclarations(), literal) << testing::PrintToString(source);
    }
}

}  // namespace
