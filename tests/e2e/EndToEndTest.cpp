// The whole tool as a user runs it: console output byte for byte, the paths
// in the executable's directory, the command line.

#include "platform/Path.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::ConsoleText;
using testsupport::ExpectedConsole;
using testsupport::TToolRun;

// Runs the tool on small sources and compares its console text, image and header with exact
// expected bytes. Tests write their input through a TToolRun, start the tool, then read back what
// lies beside the executable. Fixture supplies ready-made sources, while other tests spell theirs
// out. Because the tool appends to an existing image, what one run leaves behind decides the
// addresses of the next run in the same TToolRun.
std::string Fixture(const std::string& name) {
    return testsupport::ReadFile(testsupport::ExecutableDir() + "fixtures" + testsupport::Sep() + name);
}

// Holds only for an old image of 0x100 bytes: the first array starts at its end, 0x0100, and the
// second follows 3 bytes later at 0x0103. The used size is those 3 bytes plus two ints of 2 bytes,
// 0x0007. CR LF is spelled out rather than passed through ConsoleText, so it is expected alike on
// every platform.
const std::string kWorkedHeader =
    "//Begin Address:0x0100\r\n"
    "//Use Memorys:0x0007\r\n"
    "\r\n"
    "#ifdef __MAIN__\r\n"
    "unsigned char xdata g_abTab[0x0003] _at_ 0x0100;\r\n"
    "unsigned int  xdata g_awLim[0x0002] _at_ 0x0103;\r\n"
    "\r\n"
    "#else          //#ifdef __MAIN__\r\n"
    "extern unsigned char xdata g_abTab[0x0003];\r\n"
    "extern unsigned int  xdata g_awLim[0x0002];\r\n"
    "\r\n"
    "#endif         //#ifdef __MAIN__\r\n";

// Since 7 is odd, i * 7 modulo 256 yields each byte value exactly once: 0, 7, 14 up to 252 at i =
// 36, then 3 at i = 37. The image therefore contains NUL, CR, LF and 1AH, and a copy that
// translates line ends or stops at a NUL would not compare equal.
std::string WorkedImage() {
    std::string old;
    for (int i = 0; i < 0x100; ++i) old += static_cast<char>(i * 7);
    return old;
}

// The worked example's source and old image beside the executable.
class WorkedExampleTest : public testing::Test {
protected:
    // gtest builds a new fixture object for each test, so the image is back at 0x100 bytes, which
    // the fixed addresses in kWorkedHeader depend on.
    void SetUp() override {
        run.Write("app.src", Fixture("worked-example.src"));
        run.Write("app.bin", WorkedImage());
    }
    TToolRun run;
};

TEST_F(WorkedExampleTest, ConsoleHeaderAndImage) {
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.ExitCode, 0);
    // The empty first argument means that no decoding messages may appear ahead of the lines for
    // the two outputs.
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(run.Read("app.h"), kWorkedHeader);
    // The old bytes come first and unchanged, then 3 bytes for g_abTab and 4 for g_awLim.
    EXPECT_EQ(run.Read("app.bin"), WorkedImage() + "\x01\x02\x03\x12\x34\x56\x78");
    // Comparing the full listing also catches a temporary file left behind.
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "app.bin\napp.h\napp.src\n" + testsupport::ExeName() + "\n");
}

TEST_F(WorkedExampleTest, StartedByARelativeNameFromAnotherDirectory) {
    const auto result = run.RunByRelativeName({"app.src", "app.bin"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    EXPECT_EQ(run.Read("app.h"), kWorkedHeader);
    EXPECT_EQ(testsupport::ListDir(run.OtherDir()), "") << "nothing is written where it was started";
}

TEST(EndToEndTest, PathsLieInTheExecutablesDirectory) {
    // A directory in the source argument is not used; the image argument is
    // taken below the executable's directory, with either slash (on POSIX a
    // backslash there becomes '/').
    TToolRun run;
    run.Write("app.src", Fixture("worked-example.src"));
    std::filesystem::create_directory(run / "out");
    for (const std::string image : {"out/app.bin", "out\\app.bin"}) {
        // Without this the second pass would append to the first one's image and find 14 bytes
        // instead of 7.
        std::filesystem::remove(run / "out" + testsupport::Sep() + "app.bin");
        // No app.src is written to the directory named here, so the run can succeed only by taking
        // the bare file name.
        const auto result = run.Run({".." + testsupport::Sep() + "elsewhere" + testsupport::Sep() + "app.src", image});
        EXPECT_EQ(result.Out, ExpectedConsole("", run / path::WithNativeSeparators(image), run / "app.h"));
        EXPECT_EQ(run.Read("out" + testsupport::Sep() + "app.bin").size(), 7u) << image;
    }
}

TEST(EndToEndTest, BundledExampleHoldsItsPointerIntoAnArray) {
    // g_abConfig holds 0A5H, the pointer "g_awBaud + 02H" and 00010H.
    TToolRun run;
    run.Write("app.src", Fixture("example-app.src"));
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    const std::string image = run.Read("app.bin");
    // ASSERT ends the test here on a wrong size, because substr below throws when its start lies
    // past the end. 0x3B is the start of g_abConfig, 0x36, plus its 5 bytes.
    ASSERT_EQ(image.size(), 0x3Bu);
    // The explicit length keeps the final NUL, which a plain literal would lose. There was no old
    // image, so file offsets equal the addresses in the header.
    EXPECT_EQ(image.substr(0x28, 8), std::string("\x04\xB0\x09\x60\x25\x80\x4B\x00", 8)) << "g_awBaud";
    // The pointer is the address of g_awBaud plus 2, 0x0028 + 2 = 0x002A, stored high byte first
    // as 00 2A.
    EXPECT_EQ(image.substr(0x36), std::string("\xA5\x00\x2A\x00\x10", 5)) << "g_abConfig";
    EXPECT_NE(run.Read("app.h").find("unsigned int xdata g_awBaud[4] _at_ 0x0028;\r\n"), std::string::npos);
}

TEST(EndToEndTest, ConsecutiveRunsAppendBehindEachOther) {
    TToolRun run;
    run.Write("app.src", Fixture("worked-example.src"));
    run.Run({"app.src", "app.bin"});
    EXPECT_EQ(run.Read("app.bin"), "\x01\x02\x03\x12\x34\x56\x78");
    run.Run({"app.src", "app.bin"});
    EXPECT_EQ(run.Read("app.bin"), "\x01\x02\x03\x12\x34\x56\x78\x01\x02\x03\x12\x34\x56\x78");
    // The second header places the data at 0x0007, the size of the image that the first run left.
    EXPECT_NE(run.Read("app.h").find("_at_ 0x0007;"), std::string::npos);
}

TEST(EndToEndTest, DecodingErrorsComeBeforeTheWriters) {
    TToolRun run;
    run.Write("app.src", "\tRSEG\t?PR?main?APP\n\tEND\n");
    // The two surplus arguments must change nothing, and a source without the wanted segment still
    // gives exit code 0.
    const auto result = run.Run({"app.src", "app.bin", "ignored", "too"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, ExpectedConsole(":File End\nError 000: Not found 'RSEG ?C_INITSEG'\n", run / "app.bin",
                                          run / "app.h"));
    EXPECT_EQ(run.Read("app.bin"), "");
}

TEST(EndToEndTest, MessagesWithoutLineEndRunIntoTheNextLine) {
    TToolRun run;
    // No app.src was written. The outputs are still attempted, and with no old image the header
    // starts at 0x0000.
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, ExpectedConsole("Error 016: File not found '" + (run / "app.src") + "'", run / "app.bin",
                                          run / "app.h"));
    EXPECT_EQ(run.Read("app.h").substr(0, 24), "//Begin Address:0x0000\r\n");
}

TEST(EndToEndTest, DiagnosticsGoToStandardErrorAtTheTokensLine) {
    // The bad value ends line 8; the reader then stands on line 9. Under the
    // option standard output keeps the progress lines alone, and the message
    // lines end as the platform's text lines do.
    TToolRun run;
    // A tab counts as one column, so tab, D, B, tab puts ZZZ at column 5. 044H announces 4 bytes
    // and only 01H is read before the fault, hence "after 1" in the first note.
    run.Write("app.src", "\tRSEG\t?C_INITSEG\r\n\tDB\t002H\r\n\tDW\tg_iStartAddress\r\n\tDW\t0FFFFH\r\n"
                         "\tDB\t044H\r\n\tDW\tg_ab\r\n\tDB\t01H\r\n\tDB\tZZZ\r\n\tEND\r\n");
    const std::string source = run / "app.src";
    for (const std::string style : {"gnu", "msvc"}) {
        const auto result = run.Run({"--diagnostics", style, "-C", run.ToolDir(), "app.src", "app.bin"});
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
        // The fault's first message is its error, the callers' ones notes.
        auto line = [&](const char* kind, const std::string& number, const std::string& text) {
            return style == "gnu" ? source + ":8:5: " + kind + ": " + text + " [" + number + "]\n"
                                  : source + "(8,5): " + kind + " " + number + ": " + text + "\n";
        };
        EXPECT_EQ(result.Err,
                  testsupport::ConsoleText(
                      line("error", "009",
                           "expected a byte value (a hex number with H, a quoted character or an earlier "
                           "array's name), found 'ZZZ'") +
                      line("note", "006", "array 'g_ab' declares 4 bytes, its byte value after 1 cannot be read") +
                      line("note", "020", "array 'g_ab' is refused: its values cannot be read")));
    }
}

// OnStdout names the stream that must carry the text; the other one must stay empty.
struct TUsageCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    bool OnStdout;
    std::string FirstLine;
};

TEST(EndToEndTest, CommandLine) {
    const std::vector<TUsageCase> cases = {
        {{}, 2, false, "usage: decodesrc [OPTION]... SOURCE IMAGE"},
        {{"app.src"}, 2, false, "usage: decodesrc [OPTION]... SOURCE IMAGE"},
        {{"--help"}, 0, true, "usage: decodesrc [OPTION]... SOURCE IMAGE"},
        {{"-h"}, 0, true, "usage: decodesrc [OPTION]... SOURCE IMAGE"},
        {{"--version"}, 0, true, "decodesrc 1.3"},
    };
    TToolRun run;
    for (const auto& c : cases) {
        const auto result = run.Run(c.Arguments);
        const std::string& shown = c.OnStdout ? result.Out : result.Err;
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.FirstLine;
        // If no line end was printed, find returns npos, adding 1 wraps to 0, and the empty
        // substring fails the comparison.
        EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), ConsoleText(c.FirstLine + "\n"));
        EXPECT_EQ(c.OnStdout ? result.Err : result.Out, "");
    }
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), testsupport::ExeName() + "\n") << "no file was touched";
}

}  // namespace
