// The header: its lines, number forms and CR LF line ends.

#include "decode/Decodesrcarrayunit.h"
#include "output/HeaderWriter.h"
#include "store/OutputSet.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TTempDir;

// Fills a decoder by hand, without decoding, and checks the header text made from it. The
// constructor puts the source on disk, Add appends to the array table, and Write resolves the
// declarations, forms the text, sends the header through the output set and compares the file with
// the text. Add must come before Write, and so must a change of SrcFileName, because the
// declarations are resolved in Write. The tests then compare the returned text, or a part of it,
// with literals.
struct THeaderRun {
    TTempDir Dir;
    TDecodeSrc Decoder;

    explicit THeaderRun(const std::string& source, int startAddress) {
        testsupport::WriteFile(Dir / "app.src", source);
        Decoder.SrcFileName = Dir / "app.src";
        Decoder.StartAddress = startAddress;
    }
    // The size is in bytes, not elements: kind 2 with size 8 gives [0x0004] in the header.
    // Ownership goes to the decoder's table, and the header lists the arrays in the order they
    // were added.
    void Add(const std::string& name, unsigned char kind, int size, int address) {
        auto array = std::make_unique<TDecodeSrcArray>();
        array->Name = name;
        array->Kind = kind;
        array->AllocData(size);
        array->SetAddress(address);
        Decoder.Arrays.Add(std::move(array));
    }
    // The header's bytes, as the writer makes them and as they reach the
    // disk through the output set (CR LF on every platform).
    std::string Write() {
        // Made before the declarations are resolved, so that the check for silence below covers
        // that step too, also where the source is missing.
        testsupport::TConsoleCapture console;
        // Has to run before the text is formed: a declaration found in the source replaces the
        // synthesised one.
        Decoder.ResolveDeclarations();
        const std::string text = HeaderText(Decoder);
        TOutputSet outputs(false);
        outputs.Write(Dir / "app.h", WriteHeader(Decoder));
        EXPECT_EQ(console.Text(), "");
        // The text and the written header come from two separate calls, so this also holds the two
        // to the same bytes.
        EXPECT_EQ(testsupport::ReadFile(Dir / "app.h"), text);
        return text;
    }
};

// Expects bare line feeds. A text that already has CR LF would come out with two CRs before the
// line feed.
std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The memory used is the sum of the sizes: 16 + 6 + 8 + 5 = 35 = 0x0023. g_awLimits takes its text
// from the source and keeps [3]; g_awTemp has no declaration there, so its 8 bytes become 0x0004
// words.
TEST(HeaderWriterTest, WorkedExample) {
    THeaderRun run("; extern unsigned int xdata g_awLimits[3];\n", 0x01A0);
    run.Add("g_abTable", 1, 16, 0x01A0);
    run.Add("g_awLimits", 2, 6, 0x01B0);
    run.Add("g_awTemp", 2, 8, 0x01B6);
    run.Add("g_abMixed", 3, 5, 0x01BE);
    EXPECT_EQ(run.Write(), CrLf("//Begin Address:0x01a0\n"
                                "//Use Memorys:0x0023\n"
                                "\n"
                                "#ifdef __MAIN__\n"
                                "unsigned char xdata g_abTable[0x0010] _at_ 0x01A0;\n"
                                "unsigned int xdata g_awLimits[3] _at_ 0x01B0;\n"
                                "unsigned int  xdata g_awTemp[0x0004] _at_ 0x01B6;\n"
                                "unkown type  xdata g_abMixed[0x0005] _at_ 0x01BE;\n"
                                "\n"
                                "#else          //#ifdef __MAIN__\n"
                                "extern unsigned char xdata g_abTable[0x0010];\n"
                                "extern unsigned int xdata g_awLimits[3];\n"
                                "extern unsigned int  xdata g_awTemp[0x0004];\n"
                                "extern unkown type  xdata g_abMixed[0x0005];\n"
                                "\n"
                                "#endif         //#ifdef __MAIN__\n"));
}

// With no arrays, both branches keep the blank line that closes their list, which makes eight
// lines.
TEST(HeaderWriterTest, EmptyTableGivesEightLines) {
    THeaderRun run("", 0);
    EXPECT_EQ(run.Write(), CrLf("//Begin Address:0x0000\n//Use Memorys:0x0000\n\n#ifdef __MAIN__\n\n"
                                "#else          //#ifdef __MAIN__\n\n#endif         //#ifdef __MAIN__\n"));
}

// The constructor still writes an empty app.src; pointing SrcFileName elsewhere is what makes the
// source missing.
TEST(HeaderWriterTest, MissingSourceSynthesisesEveryDeclaration) {
    THeaderRun run("", 0x10);
    run.Decoder.SrcFileName = run.Dir / "missing.src";
    run.Add("a", 1, 2, 0x10);
    const std::string header = run.Write();
    EXPECT_NE(header.find("unsigned char xdata a[0x0002] _at_ 0x0010;\r\n"), std::string::npos) << header;
}

struct TLineCase {
    const char* Name;
    unsigned char Kind;
    int Size;
    int Address;
    const char* Definition;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TLineCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class DefinitionLineTest : public testing::TestWithParam<TLineCase> {};

TEST_P(DefinitionLineTest, FormsTheDefinition) {
    THeaderRun run("", 0);
    run.Add("v", GetParam().Kind, GetParam().Size, GetParam().Address);
    const std::string header = run.Write();
    // The marker is 15 characters and its CR LF two more, so this is the start of the first
    // definition. If the marker were absent, the sum would wrap to 16 and the comparison would
    // fail, with the header printed.
    const size_t at = header.find("#ifdef __MAIN__\r\n") + 17;
    EXPECT_EQ(header.substr(at, header.find("\r\n", at) - at), GetParam().Definition) << header;
}

// A word count is the size halved and rounded down, so 5 bytes give 2. Kinds other than 1 and 2
// count bytes. Four hex digits are a minimum: 0x12345 keeps five, and -2 is shown as its 32-bit
// pattern 0xFFFFFFFE.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionLineTest,
    testing::Values(TLineCase{"OddWordSize", 2, 5, 0x100, "unsigned int  xdata v[0x0002] _at_ 0x0100;"},
                    TLineCase{"KindZero", 0, 3, 0x100, "unkown type  xdata v[0x0003] _at_ 0x0100;"},
                    TLineCase{"KindThree", 3, 7, 0x100, "unkown type  xdata v[0x0007] _at_ 0x0100;"},
                    TLineCase{"SizeZero", 1, 0, 0x100, "unsigned char xdata v[0x0000] _at_ 0x0100;"},
                    TLineCase{"WideAddress", 1, 1, 0x12345, "unsigned char xdata v[0x0001] _at_ 0x12345;"},
                    TLineCase{"NegativeAddress", 1, 1, -2, "unsigned char xdata v[0x0001] _at_ 0xFFFFFFFE;"},
                    TLineCase{"LargeCount", 1, 0x1FFF, 0xA, "unsigned char xdata v[0x1FFF] _at_ 0x000A;"}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

TEST(HeaderWriterTest, CommentLinesUseLowerCaseHex) {
    THeaderRun run("", 0x1ABCD);
    run.Add("v", 1, 0xAB, 0x1ABCD);
    const std::string header = run.Write();
    EXPECT_EQ(header.substr(0, 49), "//Begin Address:0x1abcd\r\n//Use Memorys:0x00ab\r\n\r\n");
}

TEST(HeaderWriterTest, SourceDeclarationsAreUsedUnchanged) {
    // The same name twice takes the same text; a text kept whole for lack of
    // ';' brings its line feed, which is written as CR LF.
    THeaderRun run("; extern char twice[2];\n; extern int open (void)\n", 0);
    run.Add("twice", 1, 2, 0x10);
    run.Add("twice", 1, 2, 0x12);
    run.Add("open", 2, 2, 0x14);
    // The definition drops "extern" and the final ';' before the address is added. The text of
    // "open" had no ';', so its line feed stands before the address and, in the other branch,
    // before the ';'.
    EXPECT_EQ(run.Write(), CrLf("//Begin Address:0x0000\n//Use Memorys:0x0006\n\n#ifdef __MAIN__\n"
                                "char twice[2] _at_ 0x0010;\n"
                                "char twice[2] _at_ 0x0012;\n"
                                "int open (void)\n _at_ 0x0014;\n"
                                "\n#else          //#ifdef __MAIN__\n"
                                "extern char twice[2];\n"
                                "extern char twice[2];\n"
                                "extern int open (void)\n;\n"
                                "\n#endif         //#ifdef __MAIN__\n"));
}

TEST(HeaderWriterTest, ReplacesAnExistingHeaderWhole) {
    THeaderRun run("", 0);
    testsupport::WriteFile(run.Dir / "app.h", std::string(5000, 'x'));
    // Eight line ends of two bytes, then the lengths of the five lines that are not blank: 137
    // bytes. Any rest of the old 5000 would show here.
    EXPECT_EQ(run.Write().size(), 8u * 2 + 22 + 20 + 15 + 32 + 32);
    // The listing also shows that no temporary file stays behind.
    EXPECT_EQ(testsupport::ListDir(run.Dir.Path()), "app.h\napp.src\n");
}

}  // namespace
