// A link run as a user on PATH types it: paths are ordinary paths, below -C
// DIR or the current directory, each source read where it lies with its
// header beside it; a link run is strict unless told otherwise; and the
// two-argument run decodes its module where it will lie.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace stdfs = std::filesystem;

using testsupport::ConsoleText;
using testsupport::Sep;
using testsupport::TToolRun;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

std::string Module(const char* start, const std::string& name, const std::string& values) {
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + std::string(start) +
           "\n\tDB\t042H\n\tDW\t" + name + "\n\tDB\t" + values + "\n\tEND\n";
}

// `/` in a test's path stands for the platform's separator where the tool
// forms the path itself; a '|' stands for a '/' that stays as typed.
std::string Native(std::string path) {
    for (char& c : path) {
        // The order of these two tests matters. With '|' replaced first, the '/' it yields would
        // then become the separator as well. "obj/lib|uart.src" gives "obj\lib/uart.src" on
        // Windows and "obj/lib/uart.src" on POSIX.
        if (c == '/') c = Sep()[0];
        if (c == '|') c = '/';
    }
    return path;
}

// Arguments reach the tool exactly as written here, while the other paths pass through Native()
// before they are used or compared. Decoded and Headers stand in the order in which the tool
// prints them, which is the order of the sources on the command line.
struct TPathCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::vector<std::string> Sources;  // below the current directory, '/' separated
    std::string Image;                 // the paths printed, in Native() form
    std::vector<std::string> Decoded;
    std::vector<std::string> Headers;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.Name; }

class LinkPathsTest : public testing::TestWithParam<TPathCase> {};

// Writes the sources below the current directory, runs the link there and compares the whole
// console text, so an extra, missing or reordered line fails the case. The files are then read
// back through the printed paths, which shows that those paths lead to what was written.
TEST_P(LinkPathsTest, ReadsEachSourceWhereItLiesAndWritesItsHeaderBesideIt) {
    const TPathCase& c = GetParam();
    TToolRun run;  // started from OtherDir, the current directory
    const std::string cwd = run.OtherDir();
    for (const std::string& source : c.Sources) {
        const std::string path = cwd + Native(source);
        stdfs::create_directories(stdfs::path(path).parent_path());
        // Every module floats and names its array after its file: main.src declares g_main. The
        // names within a case must differ, since a link run reports two arrays of one name as an
        // error and, being strict, would write nothing.
        testsupport::WriteFile(path, Module("0FFFFH", "g_" + stdfs::path(path).stem().string(), "1H,2H"));
    }
    // The image's directory may hold no source. In ASourceOutsideTheDirectory nothing else creates
    // obj, and on POSIX "obj/../fw/src/main.src" resolves only when obj exists.
    stdfs::create_directories(stdfs::path(cwd + Native(c.Image)).parent_path());
    const auto result = run.Run(c.Arguments);
    std::string expected = testsupport::kBanner;
    for (const std::string& source : c.Decoded) expected += "Decode " + Native(source) + "...\n";
    expected += "Create " + Native(c.Image) + "...\n";
    for (const std::string& header : c.Headers) expected += "Create " + Native(header) + "...\n";
    EXPECT_EQ(result.Out, ConsoleText(expected + "Done\n" + testsupport::kRule));
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
    // Two bytes a module, placed from address 0 without gaps since there is no base and nothing is
    // fixed: three sources give an image of 6 bytes.
    EXPECT_EQ(testsupport::ReadFile(cwd + Native(c.Image)).size(), 2 * c.Sources.size());
    for (const std::string& header : c.Headers) {
        // An "_at_" address is found only in a header that declares a placed array, so an empty or
        // leftover file would not pass.
        EXPECT_NE(testsupport::ReadFile(cwd + Native(header)).find("_at_ 0x"), std::string::npos) << header;
    }
    // The run starts in another directory than the program's, so a path wrongly taken from the
    // program's own directory would leave a file here.
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), testsupport::ExeName() + "\n") << "nothing beside the program";
}

// Expected paths use '/' where the tool puts a separator itself, as between the -C directory and
// the source, and '|' where a typed slash is kept. Typed backslashes are expected as '/', because
// they print as the platform's separator on both systems.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkPathsTest,
    testing::Values(
        // Installed on PATH and started in the object directory.
        TPathCase{"NoDirectoryIsTheCurrentOne",
                  {"-o", "image.bin", "main.src", "tables.src"},
                  {"main.src", "tables.src"},
                  "image.bin",
                  {"main.src", "tables.src"},
                  {"main.h", "tables.h"}},
        TPathCase{"ASourceInASubdirectory",
                  {"-C", "obj", "-o", "image.bin", "main.src", "lib/uart.src"},
                  {"obj/main.src", "obj/lib/uart.src"},
                  "obj/image.bin",
                  {"obj/main.src", "obj/lib|uart.src"},
                  {"obj/main.h", "obj/lib|uart.h"}},
        // Backslashes: separators on POSIX as on Windows.
        TPathCase{"BackslashesInDirectorySourceAndImage",
                  {"-C", "obj\\", "-o", "out\\i.bin", "lib\\uart.src"},
                  {"obj/lib/uart.src"},
                  "obj/out/i.bin",
                  {"obj/lib/uart.src"},
                  {"obj/lib/uart.h"}},
        TPathCase{"ASourceOutsideTheDirectory",
                  {"-C", "obj", "-o", "image.bin", "../fw/src/main.src"},
                  {"fw/src/main.src"},
                  "obj/image.bin",
                  {"obj/..|fw|src|main.src"},
                  {"obj/..|fw|src|main.h"}},
        // The header's name: up to the file name's last '.', or the whole
        // name.
        TPathCase{"FileNamesWithManyDotsOrNone",
                  {"-o", "image.bin", "x.a51.a51", "main", "v1.2/m.src"},
                  {"x.a51.a51", "main", "v1.2/m.src"},
                  "image.bin",
                  {"x.a51.a51", "main", "v1.2|m.src"},
                  {"x.a51.h", "main.h", "v1.2|m.h"}}));

// Mixes a relative source, which gets the -C directory in front, with an absolute source, image
// and map, which must not. The absolute ones lie in a temporary directory of their own, so a
// wrongly joined path could not hit them by chance.
TEST(LinkPathsTest, AbsolutePathsStayAsGiven) {
    TToolRun run;
    testsupport::TTempDir elsewhere;
    testsupport::WriteFile(elsewhere / "uart.src", Module("0FFFFH", "g_uart", "1H,2H"));
    stdfs::create_directory(run.OtherDir() + "obj");
    testsupport::WriteFile(run.OtherDir() + "obj" + Sep() + "main.src", Module("0FFFFH", "g_main", "3H,4H"));
    const auto result = run.Run({"-C", "obj", "-o", elsewhere / "i.bin", "--map", elsewhere / "i.map", "main.src",
                                 elsewhere / "uart.src"});
    const std::string obj = "obj" + Sep();
    EXPECT_EQ(result.Out, ConsoleText(testsupport::kBanner + ("Decode " + obj + "main.src...\nDecode " +
                                                              (elsewhere / "uart.src") + "...\nCreate " +
                                                              (elsewhere / "i.bin") + "...\nCreate " + obj +
                                                              "main.h...\nCreate " + (elsewhere / "uart.h") +
                                                              "...\nCreate " + (elsewhere / "i.map") + "...\nDone\n") +
                                      testsupport::kRule));
    // Modules are placed in argument order: main's bytes 3 and 4 at address 0, then uart's 1 and
    // 2.
    EXPECT_EQ(testsupport::ReadFile(elsewhere / "i.bin"), "\x03\x04\x01\x02");
    // Each header follows its source and not the image: uart.h is here, main.h stays in obj, and
    // obj receives neither image nor map.
    EXPECT_EQ(testsupport::ListDir(elsewhere.Path()), "i.bin\ni.map\nuart.h\nuart.src\n");
    EXPECT_EQ(testsupport::ListDir(run.OtherDir() + "obj"), "main.h\nmain.src\n");
}

TEST(LinkPathsTest, MessagesShowThePathsAsFormed) {
    // A missing source and a diagnostic name the path the run formed.
    TToolRun run;
    stdfs::create_directories(run.OtherDir() + "obj" + Sep() + "lib");
    testsupport::WriteFile(run.OtherDir() + "obj" + Sep() + "lib" + Sep() + "bad.src",
                           Module("0FFFFH", "g_bad", "1H,12h"));
    const auto result = run.Run({"--diagnostics=gnu", "-C", "obj", "-o", "i.bin", "lib\\bad.src", "gone.src"});
    const std::string bad = "obj" + Sep() + "lib" + Sep() + "bad.src";
    const std::string gone = "obj" + Sep() + "gone.src";
    EXPECT_EQ(result.ExitCode, 1);
    // Diagnostics come in argument order. The one for gone.src carries no line or column, as there
    // is no text to point into.
    EXPECT_EQ(result.Err, ConsoleText(bad + ":7:8: error: expected a byte value (a hex number with H, a quoted "
                                            "character or an earlier array's name), found '12h' [009]\n" +
                                      bad + ":7:8: note: array 'g_bad' declares 2 bytes, its byte value after 1 "
                                            "cannot be read [006]\n" +
                                      bad + ":7:8: note: array 'g_bad' is refused: its values cannot be read [020]\n" +
                                      gone + ": error: source file not found [016]\n"));
}

#ifdef _WIN32
TEST(LinkPathsTest, AWindowsPathWithForwardSlashesIsPrintedAsFormed) {
    TToolRun run;
    stdfs::create_directories(run.OtherDir() + "obj\\lib");
    testsupport::WriteFile(run.OtherDir() + "obj\\lib\\uart.src", Module("0FFFFH", "g_uart", "1H,2H"));
    const auto result = run.Run({"-C", "obj", "-o", "i.bin", "lib/uart.src"});
    // Only the joint after obj is a backslash; the slash typed in the argument stays, in the
    // header's path too. The output is compared raw, hence the "\r\n".
    EXPECT_NE(result.Out.find("Create obj\\lib/uart.h...\r\n"), std::string::npos) << result.Out;
}
#endif

// A link run is strict unless --no-strict is given; the two-argument run
// only with --strict. Of the two options the last one counts.
struct TStrictCase {
    // Link selects the form of the command line, Options go in front of its file names, and Strict
    // is the behaviour expected, not an argument.
    bool Link;
    std::vector<std::string> Options;
    bool Strict;
};

void PrintTo(const TStrictCase& c, std::ostream* os) {
    *os << (c.Link ? "link" : "two-argument") << testing::PrintToString(c.Options);
}

class StrictDefaultTest : public testing::TestWithParam<TStrictCase> {};

// Both forms meet the same broken module. The link form adds a good one, so its strict cases also
// show that a single bad module holds back the whole image.
TEST_P(StrictDefaultTest, DecidesWhetherAnErrorFailsTheRun) {
    const TStrictCase& c = GetParam();
    TToolRun run;
    run.Write("good.src", Module("0FFFFH", "g_good", "1H,2H"));
    run.Write("bad.src", Module("0FFFFH", "g_bad", "1H,12h"));
    std::vector<std::string> arguments = c.Options;
    if (c.Link) {
        arguments.insert(arguments.end(), {"-o", "i.bin", "good.src", "bad.src"});
    } else {
        arguments.insert(arguments.end(), {"bad.src", "i.bin"});
    }
    const auto result = run.RunInToolDir(arguments);
    const std::string last = c.Strict ? "Nothing written: errors above\n" : "Done\n";
    EXPECT_EQ(result.ExitCode, c.Strict ? 1 : 0);
    // Guards the subtraction below: with output shorter than the expected tail the unsigned
    // difference would wrap and substr would throw.
    ASSERT_GE(result.Out.size(), ConsoleText(last + testsupport::kRule).size());
    EXPECT_EQ(result.Out.substr(result.Out.size() - ConsoleText(last + testsupport::kRule).size()),
              ConsoleText(last + testsupport::kRule));
    // Without strict the outputs are written in spite of the error, and the exit code is 0; with
    // it neither file appears.
    EXPECT_EQ(stdfs::exists(run / "bad.h"), !c.Strict);
    EXPECT_EQ(stdfs::exists(run / "i.bin"), !c.Strict);
}

// Giving both options in both orders tells "the last one counts" apart from a rule in which one of
// them wins wherever it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictDefaultTest,
    testing::Values(TStrictCase{true, {}, true}, TStrictCase{true, {"--no-strict"}, false},
                    TStrictCase{true, {"--strict", "--no-strict"}, false},
                    TStrictCase{true, {"--no-strict", "--strict"}, true}, TStrictCase{false, {}, false},
                    TStrictCase{false, {"--no-strict"}, false}, TStrictCase{false, {"--strict"}, true},
                    TStrictCase{false, {"--strict", "--no-strict"}, false},
                    TStrictCase{false, {"--no-strict", "--strict"}, true}));

// A count written as an array's name is that array's address as the module
// is decoded. The two-argument run decodes a floating module behind the old
// image, where it lies; a link run decodes it at 0 and moves it.
const std::string kSymbolCount =
    "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n"
    "\tDB\t041H\n\tDW\tg_a\n\tDB\t011H\n"
    "\tDB\tg_a\n\tDW\tg_b\n\tDB\t022H,033H\n\tEND\n";

// The old image holds 2 bytes, so the module starts at 0x0002 and g_a lies there. "DB g_a"
// therefore reads as a count of 2, and g_b takes 022H and 033H at 0x0003. The run is started from
// another directory, yet it finds its files beside the program.
TEST(DecodeWhereItLiesTest, TheTwoArgumentRunTakesASymbolCountAtTheModulesAddress) {
    TToolRun run;
    run.Write("app.src", kSymbolCount);
    run.Write("app.bin", "\xAA\xBB");
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, testsupport::ExpectedConsole("", run / "app.bin", run / "app.h"));
    EXPECT_EQ(run.Read("app.bin"), "\xAA\xBB\x11\x22\x33");
    EXPECT_EQ(run.Read("app.h"),
              "//Begin Address:0x0002\r\n"
              "//Use Memorys:0x0003\r\n"
              "\r\n"
              "#ifdef __MAIN__\r\n"
              "unsigned char xdata g_a[0x0001] _at_ 0x0002;\r\n"
              "unsigned char xdata g_b[0x0002] _at_ 0x0003;\r\n"
              "\r\n"
              "#else          //#ifdef __MAIN__\r\n"
              "extern unsigned char xdata g_a[0x0001];\r\n"
              "extern unsigned char xdata g_b[0x0002];\r\n"
              "\r\n"
              "#endif         //#ifdef __MAIN__\r\n");
}

TEST(DecodeWhereItLiesTest, ALinkRunOfOneModuleStillDecodesItAtZero) {
    // g_a is 0 there, so g_b counts 0 bytes and "DB 022H" opens a long count.
    TToolRun run;
    run.Write("app.src", kSymbolCount);
    run.Write("base.bin", "\xAA\xBB");
    // --no-strict is needed because the count causes an error, and a strict run would leave no
    // image or header to look at.
    const auto result = run.RunInToolDir({"--no-strict", "-o", "app.bin", "--base", "base.bin", "app.src"});
    EXPECT_NE(result.Out.find("Error 003: Check count invalidate"), std::string::npos) << result.Out;
    EXPECT_EQ(run.Read("app.bin"), "\xAA\xBB\x11");
    // Decoded at 0, g_b lies at 1 behind g_a's single byte; moving the module behind the 2 base
    // bytes makes that 0x0003. Its count stays 0 as decoded, so the image ends after g_a's 0x11.
    EXPECT_NE(run.Read("app.h").find("g_b[0x0000] _at_ 0x0003;"), std::string::npos);
}

}  // namespace
