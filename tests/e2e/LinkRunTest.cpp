// The link run as a firmware build uses it: every module placed in one
// process, byte for byte (console, image, headers, map), the same image from
// the same sources, overlaps reported, @FILE lists, and --strict leaving
// every old file as it was after any error, in both runs.

#include "output/CrLf.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

namespace {

namespace stdfs = std::filesystem;

using testsupport::ConsoleText;
using testsupport::TToolRun;

using testsupport::kBanner;
using testsupport::kRule;

// The lines that open a module. A start of 0FFFFH lets the module float; the other values used
// here fix it at that address. Records are appended by the caller.
std::string Start(const char* start) {
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + std::string(start) + "\n";
}

// a floats: a table of 16 bytes and pointers into it (a word with an
// offset, the low byte of a byte pointer).
std::string ModuleA() {
    // 050H is 0x40 | 16, the count of the table. The loop must therefore give exactly 16 values,
    // 001H to 010H.
    std::string source = "; module a\n" + Start("0FFFFH") + "\tDB\t050H\n\tDW\tg_aTab\n";
    for (int i = 1; i <= 16; ++i) source += "\tDB\t0" + std::string(1, "0123456789ABCDEF"[i / 16]) +
                                            std::string(1, "0123456789ABCDEF"[i % 16]) + "H\n";
    // Four bytes (044H) from three kinds of value. With g_aTab at 0x0018 the word is 00 1A, high
    // byte first, the low byte of g_aTab + 1 is 19, and 07 is a plain value that one test edits.
    return source + "\tDB\t044H\n\tDW\tg_aPtr\n\tDW\tg_aTab + 02H\n\tDB\tg_aTab + 1\n\tDB\t07H\n\tEND\n";
}
// b lies at 0x0010 and points into itself.
const std::string kModuleB = Start("00010H") +
                             "\tDB\t044H\n\tDW\tg_b1\n\tDB\t0B1H,0B2H,0B3H,0B4H\n"
                             "\tDB\t044H\n\tDW\tg_b2\n\tDW\tg_b1\n\tDW\tg_b1 + 3\n\tEND\n";
// c floats, and the count of its second record is a symbol: g_c1 + 2,
// taken as the module is decoded, from address 0.
const std::string kModuleC = Start("0FFFFH") +
                             "\tDB\t042H\n\tDW\tg_c1\n\tDB\t0C1H,0C2H\n"
                             "\tDB\tg_c1 + 2\n\tDW\tg_c2\n\tDB\t0C3H,0C4H\n\tEND\n";

// a needs 0x14 bytes and does not fit into the 0x10 before b, so it goes behind b at 0x18. c would
// fit into that gap but, listed after a, follows it at 0x2C; the gap stays filled with FF. The
// pieces holding a zero byte need their explicit length, or the string would end there.
const std::string kImage = std::string(16, '\xFF') +
                           std::string("\xB1\xB2\xB3\xB4\x00\x10\x00\x13", 8) +  // b at 0x10
                           "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10" +  // a at 0x18
                           std::string("\x00\x1A\x19\x07", 4) +
                           "\xC1\xC2\xC3\xC4";  // c at 0x2C

using testsupport::HeaderText;

// Gives each test the three modules a, b and c as sources in a TToolRun of its own; no link has
// run when the test body starts.
class LinkRunTest : public testing::Test {
protected:
    void SetUp() override {
        run.Write("a.src", ModuleA());
        run.Write("b.src", kModuleB);
        run.Write("c.src", kModuleC);
    }
    // Puts together the console text of a link run. `messages` stands directly after the image's
    // Create line, where errors of placing appear, and must bring its own line ends. Errors of
    // decoding come between the Decode lines, so tests that expect them build their text
    // themselves.
    std::string Console(const std::vector<std::string>& decoded, const std::string& messages,
                        const std::vector<std::string>& created, const std::string& last = "Done\n") const {
        std::string text = kBanner;
        for (const std::string& name : decoded) text += "Decode " + (run / name) + "...\n";
        text += "Create " + (run / "i.bin") + "...\n" + messages;
        for (const std::string& name : created) text += "Create " + (run / name) + "...\n";
        return ConsoleText(text + last + kRule);
    }
    // GoogleTest makes a new fixture object for each test, so no test sees the files of another
    // through this member.
    TToolRun run;
};

TEST_F(LinkRunTest, PlacesRelocatesAndMapsEveryModule) {
    const auto result = run.RunInToolDir({"a.src", "b.src", "c.src", "-o", "i.bin", "--map=i.map"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, Console({"a.src", "b.src", "c.src"}, "", {"a.h", "b.h", "c.h", "i.map"}));
    EXPECT_EQ(run.Read("i.bin"), kImage);
    EXPECT_EQ(run.Read("a.h"), HeaderText("0018", "0014", {"unsigned char xdata g_aTab[0x0010] _at_ 0x0018",
                                                       "unsigned char xdata g_aPtr[0x0004] _at_ 0x0028"}));
    EXPECT_EQ(run.Read("b.h"), HeaderText("0010", "0008", {"unsigned char xdata g_b1[0x0004] _at_ 0x0010",
                                                       "unsigned int  xdata g_b2[0x0002] _at_ 0x0014"}));
    EXPECT_EQ(run.Read("c.h"), HeaderText("002c", "0004", {"unsigned char xdata g_c1[0x0002] _at_ 0x002C",
                                                       "unsigned char xdata g_c2[0x0002] _at_ 0x002E"}));
    EXPECT_EQ(run.Read("i.map"), WithCrLf("Image map of " + (run / "i.bin") +
                                      "\n\n"
                                      "Start   End     Size    Name\n"
                                      "0x0000  0x0010  0x0010  free\n"
                                      "0x0010  0x0018  0x0008  module " + (run / "b.src") + " (fixed)\n"
                                      "0x0010  0x0014  0x0004    g_b1\n"
                                      "0x0014  0x0018  0x0004    g_b2\n"
                                      "0x0018  0x002C  0x0014  module " + (run / "a.src") + "\n"
                                      "0x0018  0x0028  0x0010    g_aTab\n"
                                      "0x0028  0x002C  0x0004    g_aPtr\n"
                                      "0x002C  0x0030  0x0004  module " + (run / "c.src") + "\n"
                                      "0x002C  0x002E  0x0002    g_c1\n"
                                      "0x002E  0x0030  0x0002    g_c2\n"
                                      "0x0030  0x8000  0x7FD0  free\n"
                                      "\n"
                                      "Used 0x0020 of 0x8000 bytes, 0x7FE0 free\n"
                                      "Largest free 0x7FD0 bytes at 0x0030\n"));
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()),
              "a.h\na.src\nb.h\nb.src\nc.h\nc.src\n" + testsupport::ExeName() + "\ni.bin\ni.map\n");
}

// Three steps on one set of files: garbage in the old image has no effect, an edit that keeps all
// sizes touches the image alone, and a link without any change leaves every time stamp as it is.
TEST_F(LinkRunTest, TheSameSourcesGiveTheSameImageWhateverItHeldAndAnUnchangedLinkWritesNothing) {
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "a.src", "b.src", "c.src"}).ExitCode, 0);
    run.Write("i.bin", testsupport::OldImage(0x9000));  // garbage from some other build
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "a.src", "b.src", "c.src"}).ExitCode, 0);
    EXPECT_EQ(run.Read("i.bin"), kImage);

    // The outputs are dated well back, so that a rewritten file shows a clearly newer time even
    // where the file system keeps coarse time stamps.
    const auto past = stdfs::file_time_type::clock::now() - std::chrono::hours(30);
    std::map<std::string, stdfs::file_time_type> times;
    for (const char* name : {"i.bin", "a.h", "b.h", "c.h"}) {
        stdfs::last_write_time(run / name, past);
        // Read back instead of using `past`, since the file system may round the time it stores.
        times[name] = stdfs::last_write_time(run / name);
    }
    // An edit of a value that keeps every size: only the image changes.
    std::string edited = ModuleA();
    // The pattern has seven characters. It cannot hit the table, whose entries have three digits
    // (007H), so it changes the last byte of g_aPtr.
    edited.replace(edited.find("\tDB\t07H"), 7, "\tDB\t08H");
    run.Write("a.src", edited);
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "a.src", "b.src", "c.src"}).ExitCode, 0);
    for (const char* name : {"a.h", "b.h", "c.h"}) EXPECT_EQ(stdfs::last_write_time(run / name), times[name]) << name;
    std::string image = kImage;
    // g_aPtr begins at 0x28, and its fourth byte lies at 0x2B.
    image[0x2B] = '\x08';
    EXPECT_EQ(run.Read("i.bin"), image);
    // The edit has just rewritten the image, so it must be dated back again before the run that
    // should leave it alone.
    stdfs::last_write_time(run / "i.bin", past);
    times["i.bin"] = stdfs::last_write_time(run / "i.bin");
    const auto again = run.RunInToolDir({"-o", "i.bin", "a.src", "b.src", "c.src"});
    // The Create lines are printed as usual even though no file is written; the console does not
    // tell the two apart.
    EXPECT_EQ(again.Out, Console({"a.src", "b.src", "c.src"}, "", {"a.h", "b.h", "c.h"}));
    for (const auto& [name, time] : times) EXPECT_EQ(stdfs::last_write_time(run / name), time) << name;
}

// Lists the floating c first, so that it is placed right behind the base, then makes it one byte
// longer and checks what moves.
TEST_F(LinkRunTest, ABaseComesFirstAndAGrownModuleMovesOnlyTheFloatingOnesBehindIt) {
    run.Write("base.bin", "\x55\x66\x77");
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "--base", "base.bin", "c.src", "b.src", "a.src"}).ExitCode, 0);
    // c follows the base; a does not fit between c and b, so it follows b.
    EXPECT_NE(run.Read("c.h").find("//Begin Address:0x0003"), std::string::npos);
    // c ends at 7, and 7 + 0x14 = 0x1B would run into b at 0x10, so a goes behind b's end at 0x18.
    EXPECT_NE(run.Read("a.h").find("//Begin Address:0x0018"), std::string::npos);
    EXPECT_EQ(run.Read("i.bin").substr(0, 7), "\x55\x66\x77\xC1\xC2\xC3\xC4");
    const std::string cHeader = run.Read("c.h");
    run.Write("c.src", kModuleC + "; grown\n");
    std::string grown = kModuleC;
    const std::string record = "\tDB\t042H\n\tDW\tg_c1\n\tDB\t0C1H,0C2H";
    // g_c1 grows from two to three bytes. The count of g_c2 is still 2, because g_c1 + 2 is taken
    // with the module at 0. c now covers 0x03..0x08 and still ends before b.
    grown.replace(grown.find(record), record.size(), "\tDB\t043H\n\tDW\tg_c1\n\tDB\t0C1H,0C2H,0C0H");
    run.Write("c.src", grown);
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "--base", "base.bin", "c.src", "b.src", "a.src"}).ExitCode, 0);
    EXPECT_NE(run.Read("c.h").find("//Begin Address:0x0003"), std::string::npos);
    EXPECT_NE(run.Read("b.h").find("//Begin Address:0x0010"), std::string::npos);
    EXPECT_NE(run.Read("a.h").find("//Begin Address:0x0018"), std::string::npos) << "still behind b";
    // c keeps its address, so the difference lies in the sizes: the header must follow the new
    // source.
    EXPECT_NE(run.Read("c.h"), cHeader);
}

// Placements that take a second look: a floating module passes absolute
// ranges given out of address order, and an empty fixed module does not
// push it.
struct TPlaceCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Modules;  // name, source
    std::string Base;                                           // no --base when empty
    std::string Image;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.Name; }

class PlacementRunTest : public testing::TestWithParam<TPlaceCase> {};

// Appends `count` values to a record whose text already ends in "\tDB\t", all on one line. The
// count byte inside `record` must match, for example 050H for 16. Values are not masked, so first
// + count - 1 must stay within 0xFF.
std::string Bytes(const char* record, int count, int first) {
    std::string values;
    for (int i = 0; i < count; ++i) {
        char value[8];
        std::snprintf(value, sizeof value, "%s0%02XH", i ? "," : "", first + i);
        values += value;
    }
    return std::string(record) + values + "\n";
}

// Links the modules of the case in their listed order and compares the whole image, so a module at
// a wrong address shows as shifted bytes.
TEST_P(PlacementRunTest, PlacesTheFloatingModule) {
    const TPlaceCase& c = GetParam();
    TToolRun run;
    const auto result = run.LinkModules(c.Modules, c.Base, {"-o", "i.bin"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out;
    EXPECT_EQ(result.Out.find("Error"), std::string::npos) << result.Out;
    EXPECT_EQ(run.Read("i.bin"), c.Image);
}

// In the second case the base ends at 0x10 and f covers 0x10..0x14. That range includes 0x12, the
// address of e, but e has no bytes there, so f need not move.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementRunTest,
    testing::Values(
        // f meets a at 0 and moves to 0x10, where it meets z, listed before
        // a: it must look at every range again and lie at 0x20.
        TPlaceCase{"PassesAbsoluteRangesOutOfAddressOrder",
                   {{"z.src", Start("00010H") + Bytes("\tDB\t050H\n\tDW\tg_z\n\tDB\t", 16, 0x20)},
                    {"a.src", Start("00000H") + Bytes("\tDB\t050H\n\tDW\tg_a\n\tDB\t", 16, 0x00)},
                    {"f.src", Start("0FFFFH") + Bytes("\tDB\t048H\n\tDW\tg_f\n\tDB\t", 8, 0x40)}},
                   "",
                   [] {
                       // Built byte by byte because the first value is zero, which would end a
                       // plain literal. The three loops are a at 0x00, z at 0x10 and f at 0x20:
                       // address order, not listed order.
                       std::string image;
                       for (int i = 0; i < 16; ++i) image += static_cast<char>(i);
                       for (int i = 0; i < 16; ++i) image += static_cast<char>(0x20 + i);
                       for (int i = 0; i < 8; ++i) image += static_cast<char>(0x40 + i);
                       return image;
                   }()},
        TPlaceCase{"AnEmptyFixedModuleDoesNotPush",
                   {{"e.src", Start("00012H") + "\tEND\n"},
                    {"f.src", Start("0FFFFH") + Bytes("\tDB\t044H\n\tDW\tg_f\n\tDB\t", 4, 0x40)}},
                   std::string(16, '\x55'), std::string(16, '\x55') + "\x40\x41\x42\x43"}));

TEST_F(LinkRunTest, ALongerOldImageIsCutToTheNewLength) {
    // The old image begins with the new bytes and goes on: the link run's
    // image is made from the sources alone, so it is shortened.
    run.Write("i.bin", kImage + "\x99\x99\x99");
    // The tool leaves an unchanged image alone, so this tests the other side: an equal beginning
    // must not count as unchanged.
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "a.src", "b.src", "c.src"}).ExitCode, 0);
    EXPECT_EQ(run.Read("i.bin"), kImage);
}

TEST_F(LinkRunTest, OverlapsOfFixedModulesAreErrorsAndTheLaterArrayWins) {
    run.Write("d.src", Start("00012H") + "\tDB\t046H\n\tDW\tg_d\n\tDB\t0D1H,0D2H,0D3H,0D4H,0D5H,0D6H\n");
    const auto result = run.RunInToolDir({"--no-strict", "-o", "i.bin", "b.src", "d.src"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "") << "the notes of Error 022 belong to the styles alone";
    EXPECT_EQ(result.Out,
              Console({"b.src", "d.src"},
                      "Error 022: Array 'g_d' 0x0012..0x0018 of '" + (run / "d.src") + "' overlaps 'g_b1' "
                      "0x0010..0x0014 of '" + (run / "b.src") + "'\n"
                      "Error 022: Array 'g_d' 0x0012..0x0018 of '" + (run / "d.src") + "' overlaps 'g_b2' "
                      "0x0014..0x0018 of '" + (run / "b.src") + "'\n",
                      {"b.h", "d.h"}));
    EXPECT_EQ(run.Read("i.bin"), std::string(16, '\xFF') + "\xB1\xB2\xD1\xD2\xD3\xD4\xD5\xD6");
}

// Two arrays of one name would give the C compiler two declarations: a link
// run reports each later one after the last Decode line, across modules and
// within one, also an empty array and one that does not fit. Strict, it
// writes nothing; with --no-strict every array is placed.
#ifndef _WIN32
// A message with a line reads its source again, and lets it go before the
// next source's: thirty modules that share a name give twenty-nine errors,
// each with its line, in a process that may hold sixteen files open.
TEST(LinkRunFilesTest, EveryMessageFindsItsLineWithFewFilesOpen) {
    TToolRun run;
    std::vector<std::pair<std::string, std::string>> modules;
    for (int m = 0; m < 30; ++m) {
        modules.emplace_back("m" + std::to_string(m) + ".src",
                             Start("0FFFFH") + "\tDB\t041H\n\tDW\tg_same\n\tDB\t01H\n\tEND\n");
    }
    for (const auto& [name, source] : modules) run.Write(name, source);
    std::vector<std::string> arguments = {"-q", "--diagnostics=gnu", "-C", run.ToolDir(), "-o", "i.bin"};
    for (const auto& module : modules) arguments.push_back(module.first);
    testsupport::TRunOptions options;
    options.OpenFileLimit = 16;
    const auto result = run.Run(arguments, options);
    EXPECT_EQ(result.ExitCode, 1);
    std::string expected;
    for (int m = 1; m < 30; ++m) {
        expected += run / ("m" + std::to_string(m) + ".src:6:5: error: array 'g_same' has the name of an array of '") +
                    (run / "m0.src") + "' [024]\n" + (run / "m0.src") + ":6:5: note: the first array named 'g_same'\n";
    }
    EXPECT_EQ(result.Err, expected);
}
#endif

// Two arrays of one name would give the C compiler two declarations: a link
// run reports each later one after the last Decode line, across modules and
// within one, also an empty array and one that does not fit. Strict, it
// writes nothing; with --no-strict every array is placed.
TEST_F(LinkRunTest, ArraysOfOneNameAreErrors) {
    // From 0x7FFB on: g_b2 with one byte, g_e twice with none (040H), and g_c1 with five bytes at
    // 0x7FFC..0x8001, one past the image size. Each repeated name is thus a different case:
    // another module, the same module, and an array that does not fit.
    run.Write("d.src", Start("07FFBH") + "\tDB\t041H\n\tDW\tg_b2\n\tDB\t09H\n\tDB\t040H\n\tDW\tg_e\n"
                       "\tDB\t040H\n\tDW\tg_e\n\tDB\t045H\n\tDW\tg_c1\n\tDB\t01H,02H,03H,04H,05H\n");
    // In the order of the arrays in d.src. For g_e both paths are the same file, and just its
    // second array is reported.
    const std::string errors =
        "Error 024: Array 'g_b2' of '" + (run / "d.src") + "' has the name of an array of '" + (run / "b.src") +
        "'\nError 024: Array 'g_e' of '" + (run / "d.src") + "' has the name of an array of '" + (run / "d.src") +
        "'\nError 024: Array 'g_c1' of '" + (run / "d.src") + "' has the name of an array of '" + (run / "c.src") +
        "'\n";
    const std::string decoded = std::string(kBanner) + "Decode " + (run / "b.src") + "...\nDecode " +
                                (run / "c.src") + "...\nDecode " + (run / "d.src") + "...\n";
    // An array that does not fit is found when the image is made, so Error 019 follows the image's
    // Create line, while the name errors come before it.
    const std::string created = "Create " + (run / "i.bin") + "...\nError 019: Array 'g_c1' 0x7FFC..0x8001 exceeds "
                                "image size 0x8000\nCreate " + (run / "b.h") + "...\nCreate " + (run / "c.h") +
                                "...\nCreate " + (run / "d.h") + "...\n";
    // Strict by default. The run still prints all Create lines and differs from the loose one in
    // its last message and in the files.
    const auto strict = run.RunInToolDir({"-o", "i.bin", "b.src", "c.src", "d.src"});
    EXPECT_EQ(strict.ExitCode, 1);
    EXPECT_EQ(strict.Out, ConsoleText(decoded + errors + created + "Nothing written: errors above\n" + kRule));
    EXPECT_FALSE(stdfs::exists(run / "i.bin"));
    EXPECT_FALSE(stdfs::exists(run / "d.h"));

    const auto loose = run.RunInToolDir({"--no-strict", "-o", "i.bin", "b.src", "c.src", "d.src"});
    EXPECT_EQ(loose.ExitCode, 0);
    EXPECT_EQ(loose.Out, ConsoleText(decoded + errors + created + "Done\n" + kRule));
    const std::string image = run.Read("i.bin");
    // g_c1 of d.src is left out as a whole, also its four bytes below 0x8000, so the image ends
    // behind the byte at 0x7FFB.
    ASSERT_EQ(image.size(), 0x7FFCu);
    EXPECT_EQ(image.substr(0x10, 8), std::string("\xB1\xB2\xB3\xB4\x00\x10\x00\x13", 8)) << "b's g_b2 placed";
    EXPECT_EQ(image.substr(0, 4), "\xC1\xC2\xC3\xC4") << "c's g_c1 placed, before b";
    EXPECT_EQ(image[0x7FFB], '\x09') << "d's g_b2 placed";

    // The two-argument run has no other module to compare with; it places both.
    run.Write("e.src", Start("00010H") + "\tDB\t041H\n\tDW\tg_e\n\tDB\t0E1H\n\tDB\t041H\n\tDW\tg_e\n\tDB\t0E2H\n");
    // Both arrays are called g_e and lie one behind the other at 0x10 and 0x11, and no error is
    // expected.
    const auto single = run.RunInToolDir({"e.src", "e.bin"});
    EXPECT_EQ(single.Out, testsupport::ExpectedConsole("", run / "e.bin", run / "e.h"));
    EXPECT_EQ(run.Read("e.bin"), std::string(16, '\xFF') + "\xE1\xE2");
}

// An image that holds the bytes of the run and more is no image of the run:
// it is written again, to its length.
TEST_F(LinkRunTest, AnImageWithBytesBeyondItsEndIsRewritten) {
    // The base already has the full 0x8000 bytes and b is patched into it, so the image keeps the
    // base's length and the added bytes lie exactly behind its end.
    run.Write("base.bin", testsupport::OldImage(0x8000));
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "--base", "base.bin", "b.src"}).ExitCode, 0);
    const std::string image = run.Read("i.bin");
    ASSERT_EQ(image.size(), 0x8000u);
    run.Write("i.bin", image + "JUNK");
    ASSERT_EQ(run.RunInToolDir({"-o", "i.bin", "--base", "base.bin", "b.src"}).ExitCode, 0);
    // Compared with == inside EXPECT_TRUE, so that a failure does not print two strings of 32 KiB.
    EXPECT_TRUE(run.Read("i.bin") == image);
}

// A name longer than the file system takes: the rename fails, which is an
// Error 018 like any other (the outputs renamed before it stay), and no
// temporary file is left.
TEST_F(LinkRunTest, AnOutputNameTooLongForTheFileSystem) {
    // Common file systems allow at most 255 bytes or characters in one name.
    const std::string map(300, 'm');
    const auto result = run.RunInToolDir({"-o", "i.bin", "--map", map, "a.src"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Out.find(ConsoleText("Error 018: Cannot write '" + (run / map) + "'\n")), std::string::npos)
        << result.Out;
    // a.h and the image remain although the run is strict: this error arises after decoding and
    // placing, when those outputs already have their names. b.src and c.src are there from SetUp
    // and take no part.
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "a.h\na.src\nb.src\nc.src\n" + testsupport::ExeName() + "\ni.bin\n");
}

TEST_F(LinkRunTest, SourcesFromAListFileWithCrLfAndBlankLines) {
    // The list lies in OtherDir, while the names in it are found in the tool's directory, like
    // names typed as arguments. Its last entry begins with '@' and must be taken as a file name,
    // not as another list.
    testsupport::WriteFile(run.OtherDir() + "modules.txt", "a.src\r\n\r\n\n@b.src\r\n");
    run.Write("@b.src", kModuleB);
    // The list is expanded where it stands, before c.src. That gives the order a, b, c, so the
    // image can be compared with kImage.
    const auto result = run.RunInToolDir({"-o", "i.bin", "@modules.txt", "c.src"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, Console({"a.src", "@b.src", "c.src"}, "", {"a.h", "@b.h", "c.h"}));
    EXPECT_EQ(run.Read("i.bin"), kImage);
}

// The two messages that the two-argument run prints without a line end end
// their lines in a link run, so that each Decode line stands on its own.
TEST_F(LinkRunTest, Errors015And016EndTheirLines) {
    // The word after 002H should name g_iStartAddress; with another name there the tool finds no
    // start address.
    run.Write("bad.src", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_other\n\tDW\t0H\n");
    // With --no-strict the run goes on past both faulty modules, so the Decode lines behind their
    // messages can be checked.
    const auto result = run.RunInToolDir({"--no-strict", "-o", "i.bin", "missing.src", "bad.src", "c.src"});
    EXPECT_EQ(result.Out, ConsoleText(std::string(kBanner) + "Decode " + (run / "missing.src") +
                                      "...\nError 016: File not found '" + (run / "missing.src") + "'\nDecode " +
                                      (run / "bad.src") + "...\nError 015: g_iStartAddress not found\nDecode " +
                                      (run / "c.src") + "...\nCreate " + (run / "i.bin") + "...\nCreate " +
                                      (run / "missing.h") + "...\nCreate " + (run / "bad.h") + "...\nCreate " +
                                      (run / "c.h") + "...\nDone\n" + kRule));
    // The two faulty modules add no bytes, so c floats to address 0.
    EXPECT_EQ(run.Read("i.bin"), "\xC1\xC2\xC3\xC4");
}

// --strict after any error leaves every old file byte for byte, with its
// time stamp, and no temporary file, in both runs.
struct TStrictCase {
    const char* Name;
    bool Link;
    // Holds a faulty source for most cases; the cases with a read-only header use kGood, so that
    // the header is the one cause of the error.
    const char* Broken;       // the source of the module "x"
    bool ReadOnlyHeader;      // x.h may not be written
    const char* Message;      // the start of the numbered error
};

void PrintTo(const TStrictCase& c, std::ostream* os) { *os << c.Name; }

class StrictRunTest : public testing::TestWithParam<TStrictCase> {};

// Fills every output with old text and an old time, runs the tool into an error, then compares
// contents, time stamps and the directory listing with what was noted before.
TEST_P(StrictRunTest, LeavesEveryFileAsItWas) {
    const TStrictCase& c = GetParam();
    TToolRun run;
    run.Write("a.src", ModuleA());
    run.Write("b.src", kModuleB);
    run.Write("x.src", c.Broken);
    // --strict is given in both kinds of run because the two-argument run is not strict by itself.
    // The map is requested so that it, too, has an old file to protect.
    std::vector<std::string> arguments{"--strict", "--map", "i.map"};
    if (c.Link) {
        // x.src comes last, so in the overlap case it is the later module and its array g_x is the
        // one named first in the message.
        arguments.insert(arguments.end(), {"-o", "i.bin", "a.src", "b.src", "x.src"});
    } else {
        // In this run a.h and b.h are no outputs at all; they are still checked with the rest.
        arguments.insert(arguments.end(), {"x.src", "i.bin"});
    }
    const std::vector<std::string> files{"i.bin", "i.map", "a.h", "b.h", "x.h"};
    const auto past = stdfs::file_time_type::clock::now() - std::chrono::hours(30);
    std::map<std::string, std::pair<std::string, stdfs::file_time_type>> before;
    for (const std::string& name : files) {
        run.Write(name, "old " + name);
        stdfs::last_write_time(run / name, past);
        before[name] = {run.Read(name), stdfs::last_write_time(run / name)};
    }
    // Done after the file got its old text and time, as neither could be set on a file that may
    // not be written.
    if (c.ReadOnlyHeader) testsupport::SetWritable(run / "x.h", false);
    const std::string listing = testsupport::ListDir(run.ToolDir());

    const auto result = run.RunInToolDir(arguments);
    // Restored before the first check, since a failing ASSERT leaves the test at once and would
    // leave the file read-only.
    if (c.ReadOnlyHeader) testsupport::SetWritable(run / "x.h", true);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Out.find(ConsoleText(c.Message)), std::string::npos) << result.Out;
    const std::string last = ConsoleText(std::string("Nothing written: errors above\n") + kRule);
    // Keeps the subtraction in the next line from wrapping around when the output is too short.
    ASSERT_GE(result.Out.size(), last.size());
    EXPECT_EQ(result.Out.substr(result.Out.size() - last.size()), last);
    // The run goes through all its Create lines, the map's included, before it reports that
    // nothing was written.
    EXPECT_NE(result.Out.find(ConsoleText("Create " + (run / "i.map") + "...\n")), std::string::npos);
    for (const std::string& name : files) {
        EXPECT_EQ(run.Read(name), before[name].first) << name;
        EXPECT_EQ(stdfs::last_write_time(run / name), before[name].second) << name;
    }
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), listing) << "no temporary file";
}

const char kDecodingError[] = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n"
                              "\tDB\t041H\n\tDW\tg_x\n\tDB\t12h\n";
// Four bytes from 0x7FFE end at 0x8002, two past the image size of 0x8000.
const char kBeyondTheImage[] = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t07FFEH\n"
                               "\tDB\t044H\n\tDW\tg_x\n\tDB\t1H,2H,3H,4H\n";
// Two bytes at 0x17..0x19: the first hits the last byte of g_b2, which ends at 0x18. This source
// overlaps b alone, so it is of use just where b is linked.
const char kOverB[] = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t00017H\n"
                      "\tDB\t042H\n\tDW\tg_x\n\tDB\t1H,2H\n";
// Lies at 0x100..0x102, clear of b at 0x10..0x18 and of a behind it, so neither decoding nor
// placing gives an error.
const char kGood[] = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t00100H\n"
                     "\tDB\t042H\n\tDW\tg_x\n\tDB\t1H,2H\n";

// The overlap has no counterpart among the two-argument cases, because that run has no second
// module to overlap with.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictRunTest,
    testing::Values(TStrictCase{"LinkDecodingError", true, kDecodingError, false, "Error 009: format error"},
                    TStrictCase{"LinkOverlap", true, kOverB, false, "Error 022: Array 'g_x' 0x0017..0x0019"},
                    TStrictCase{"LinkBeyondTheImage", true, kBeyondTheImage, false, "Error 019: Array 'g_x'"},
                    TStrictCase{"LinkReadOnlyHeader", true, kGood, true, "Error 018: Cannot write"},
                    TStrictCase{"OneModuleDecodingError", false, kDecodingError, false, "Error 009: format error"},
                    TStrictCase{"OneModuleBeyondTheImage", false, kBeyondTheImage, false, "Error 019: Array 'g_x'"},
                    TStrictCase{"OneModuleReadOnlyHeader", false, kGood, true, "Error 018: Cannot write"}));

// A run without errors and with many outputs: each module must get its own place and header, and
// no temporary file may stay behind.
TEST(LinkRunManyModulesTest, ThreeHundredModulesIntoOneDirectoryUnderStrict) {
    TToolRun run;
    std::vector<std::string> arguments{"--strict", "-o", "i.bin", "--map", "i.map"};
    std::string expected;
    for (int m = 0; m < 300; ++m) {
        const std::string name = "m" + std::to_string(m);
        char byte[8];
        // The value starts again at 0 with module 256, so it stays a byte; the names, not the
        // values, tell the modules apart.
        std::snprintf(byte, sizeof byte, "0%02XH", m % 256);
        run.Write(name + ".src", Start("0FFFFH") + "\tDB\t042H\n\tDW\tg_" + name + "\n\tDB\t" + byte + "," + byte +
                                     "\n\tEND\n");
        arguments.push_back(name + ".src");
        // Two equal bytes for each module in the order of the arguments. The constructor with a
        // count also takes the zero bytes of modules 0 and 256.
        expected += std::string(2, static_cast<char>(m % 256));
    }
    const auto result = run.RunInToolDir(arguments);
    // Shows just the last 400 characters on failure; the test of the size keeps the subtraction
    // from wrapping around on a short output.
    EXPECT_EQ(result.ExitCode, 0) << result.Out.substr(result.Out.size() > 400 ? result.Out.size() - 400 : 0);
    EXPECT_EQ(result.Out.find("Error"), std::string::npos);
    EXPECT_EQ(run.Read("i.bin"), expected);
    // 299 modules of two bytes lie before this one: 598, which is 0x256.
    EXPECT_NE(run.Read("m299.h").find("g_m299[0x0002] _at_ 0x0256;"), std::string::npos);
    EXPECT_NE(run.Read("i.map").find("0x0256  0x0258  0x0002    g_m299\r\n"), std::string::npos);
    const std::string listing = testsupport::ListDir(run.ToolDir());
    EXPECT_EQ(listing.find(".tmp"), std::string::npos);
    // One line for each name: 300 sources, 300 headers, and the program, the image and the map,
    // 603 in all.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 300 * 2 + 3);
}

}  // namespace
