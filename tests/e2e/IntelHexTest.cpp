// --hex FILE: the image as Intel HEX, byte for byte against golden files
// (only they catch a record of 32 bytes or a type 04 record below 64 KiB,
// which readers accept), where its Create line stands, when it is left out,
// and its usage errors.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace stdfs = std::filesystem;

using testsupport::ConsoleText;
using testsupport::TToolRun;

std::string Start(const char* address) {
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + std::string(address) + "\n";
}

// A record of `count` byte values from `first` on, one a line.
std::string Record(const std::string& name, int count, int first) {
    char head[32];
    std::snprintf(head, sizeof head, "\tDB\t0%02XH\n", count < 32 ? 0x40 | count : 0x60);
    std::string record = head;
    if (count >= 32) {
        std::snprintf(head, sizeof head, "\tDB\t0%02XH\n", count);
        record += head;
    }
    record += "\tDW\t" + name + "\n";
    for (int i = 0; i < count; ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "\tDB\t0%02XH\n", (first + i) & 0xFF);
        record += value;
    }
    return record;
}

std::string Golden(const std::string& name) {
    return testsupport::ReadFile(testsupport::ExecutableDir() + "golden" + testsupport::Sep() + name);
}

struct THexCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Modules;
    std::string Base;  // no --base when empty
    const char* Golden;
};

void PrintTo(const THexCase& c, std::ostream* os) { *os << c.Name; }

class IntelHexTest : public testing::TestWithParam<THexCase> {};

TEST_P(IntelHexTest, IsTheGoldenFile) {
    const THexCase& c = GetParam();
    TToolRun run;
    const auto result = run.LinkModules(c.Modules, c.Base, {"-o", "i.bin", "--hex", "i.hex"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out;
    EXPECT_TRUE(run.Read("i.hex") == Golden(c.Golden)) << run.Read("i.hex").substr(0, 400);
}

std::string PatternBase(size_t length) {
    std::string base;
    for (size_t k = 0; k < length; ++k) base += static_cast<char>((k * 7) & 0xFF);
    return base;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntelHexTest,
    testing::Values(
        THexCase{"BaseAndFloatingModule",
                 {{"a.src", Start("0FFFFH") + "\tDB\t043H\n\tDW\tg_a\n\tDB\t01H,02H,03H\n\tEND\n"}},
                 "\xAA\xBB",
                 "hex-base-and-floating.hex"},
        // 20 bytes at 0x0100: a record of 16 and one of 4; nothing below.
        THexCase{"FixedAt0100", {{"b.src", Start("00100H") + Record("g_b", 20, 1) + "\tEND\n"}}, "",
                 "hex-fixed-at-0100.hex"},
        THexCase{"EmptyImage", {{"c.src", Start("0FFFFH") + "\tEND\n"}}, "", "hex-empty-image.hex"},
        // A run of 32 bytes that ends at 0x0030, then one odd byte.
        THexCase{"RunEndingAtASixteenByteBoundary",
                 {{"d1.src", Start("00010H") + Record("g_d", 32, 0xA0) + "\tEND\n"},
                  {"d2.src", Start("00041H") + "\tDB\t041H\n\tDW\tg_e\n\tDB\t077H\n\tEND\n"}},
                 "",
                 "hex-run-ends-at-16.hex"},
        // A base beyond 64 KiB: a type 04 record before the bytes from
        // 0x10000 on, none below; a fixed module patched into the base.
        THexCase{"BaseBeyond64KiB", {{"f.src", Start("00100H") + "\tDB\t043H\n\tDW\tg_f\n\tDB\t0F1H,0F2H,0F3H\n\tEND\n"}},
                 PatternBase(0x10005), "hex-base-beyond-64k.hex"}));

std::string Module(const char* start, const std::string& name, const std::string& values) {
    return Start(start) + "\tDB\t042H\n\tDW\t" + name + "\n\tDB\t" + values + "\n\tEND\n";
}

TEST(IntelHexRunTest, ComesAfterTheMapInBothRuns) {
    TToolRun run;
    run.Write("a.src", Module("00010H", "g_a", "01H,02H"));
    for (const bool link : {true, false}) {
        // (The two-argument run's base is the old image: none.)
        stdfs::remove(run / "i.bin");
        const auto result = link ? run.RunInToolDir({"-o", "i.bin", "--map", "i.map", "--hex=i.hex", "a.src"})
                                 : run.RunInToolDir({"a.src", "i.bin", "--hex", "i.hex"});
        std::string expected = testsupport::kBanner;
        if (link) expected += "Decode " + (run / "a.src") + "...\n";
        expected += "Create " + (run / "i.bin") + "...\nCreate " + (run / "a.h") + "...\n";
        if (link) expected += "Create " + (run / "i.map") + "...\n";
        expected += "Create " + (run / "i.hex") + "...\nDone\n" + testsupport::kRule;
        EXPECT_EQ(result.Out, ConsoleText(expected));
        EXPECT_EQ(run.Read("i.hex"), ":020010000102EB\r\n:00000001FF\r\n");
    }
}

TEST(IntelHexRunTest, NoHexWhereTheImagesBytesAreUnknownOneWhereItCouldNotBeWritten) {
    // The base is no regular file (Error 017): the image's bytes are
    // unknown, the HEX is not written, its Create line stands alone.
    {
        TToolRun run;
        run.Write("a.src", Module("00010H", "g_a", "01H,02H"));
        stdfs::create_directory(run / "base.bin");
        const auto result = run.RunInToolDir({"--no-strict", "-o", "i.bin", "--base", "base.bin", "--hex", "i.hex",
                                              "a.src"});
        EXPECT_NE(result.Out.find(ConsoleText("Create " + (run / "i.hex") + "...\nDone\n")), std::string::npos)
            << result.Out;
        EXPECT_FALSE(stdfs::exists(run / "i.hex"));
    }
    // The image is a directory (Error 018): its bytes are known, and the
    // HEX holds them.
    {
        TToolRun run;
        run.Write("a.src", Module("00010H", "g_a", "01H,02H"));
        stdfs::create_directory(run / "i.bin");
        const auto result = run.RunInToolDir({"--no-strict", "-o", "i.bin", "--hex", "i.hex", "a.src"});
        EXPECT_NE(result.Out.find("Error 018: Cannot write '" + (run / "i.bin") + "'"), std::string::npos);
        EXPECT_EQ(run.Read("i.hex"), ":020010000102EB\r\n:00000001FF\r\n");
    }
}

TEST(IntelHexRunTest, UsageErrors) {
    TToolRun run;
    run.Write("a.src", Module("00010H", "g_a", "01H,02H"));
    const std::string dir = run.ToolDir();
    const struct {
        std::vector<std::string> Arguments;
        std::string Problem;
    } cases[] = {
        {{"-o", "i.bin", "a.src", "--hex"}, "option '--hex' needs a file name"},
        {{"-o", "i.bin", "--hex=", "a.src"}, "option '--hex' needs a file name, not an empty name"},
        {{"-o", "i.bin", "--hex", "a.src", "a.src"}, "--hex '" + dir + "a.src' is the source '" + dir + "a.src'"},
        {{"-o", "i.bin", "--hex", "a.h", "a.src"}, "--hex '" + dir + "a.h' is the header of '" + dir + "a.src'"},
        {{"-o", "i.bin", "--hex", "i.bin", "a.src"}, "--hex '" + dir + "i.bin' is the image '" + dir + "i.bin'"},
        {{"-o", "i.bin", "--map", "x", "--hex", "x", "a.src"}, "--hex '" + dir + "x' is --map '" + dir + "x'"},
        {{"-o", "i.bin", "--base", "b", "--hex", "b", "a.src"}, "--hex '" + dir + "b' is --base '" + dir + "b'"},
        {{"a.src", "i.bin", "--hex", "i.bin"}, "--hex '" + dir + "i.bin' is the image '" + dir + "i.bin'"},
        {{"a.src", "i.bin", "--map", "m", "--hex", "m"}, "--hex '" + dir + "m' is --map '" + dir + "m'"},
    };
    for (const auto& c : cases) {
        const auto result = run.RunInToolDir(c.Arguments);
        EXPECT_EQ(result.ExitCode, 2) << c.Problem;
        EXPECT_EQ(result.Err, ConsoleText("decodesrc: " + c.Problem + "\nTry 'decodesrc --help' for more information.\n"));
    }
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "a.src\n" + testsupport::ExeName() + "\n");
}

}  // namespace
