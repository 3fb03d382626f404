// Faults of the file system and hostile sources: the tool never crashes,
// always completes its run, and never damages the old image or header.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using testsupport::ExpectedConsole;
using testsupport::OldImage;
using testsupport::TToolRun;

// Puts the tool under file system faults, tight resource limits and malformed sources, and checks
// that the run ends in a defined way with the old files' contents intact. Several tests plant an
// old app.bin or app.h, run the tool, then compare files, directory listing and console text. Many
// sources begin with kStart, whose start value 0FFFFH makes new data go behind the old image.
// HostileSourceTest applies one set of checks to a table of sources and uses CompletedRun, which
// looks only at how the output begins and ends.
const std::string kStart = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n";

// Whether the console output is that of a whole run, banner to closing line.
bool CompletedRun(const std::string& out) {
    const std::string banner = testsupport::ConsoleText("-------------------------------\n");
    const std::string end = testsupport::ConsoleText("Done\n-------------------------------\n");
    // The size test must come before the last compare: on shorter output the unsigned subtraction
    // would wrap and compare would throw.
    return out.compare(0, banner.size(), banner) == 0 && out.size() >= end.size() &&
           out.compare(out.size() - end.size(), end.size(), end) == 0;
}

#ifndef _WIN32
TEST(FaultInjectionTest, FullDiskKeepsBothOldFilesAndLeavesNoTemporaryFile) {
    // Both new files are larger than the file-size limit, so every write
    // beyond it fails as on a full disk.
    TToolRun run;
    std::string source = kStart;
    std::string values = "\tDB\t0A5H";
    for (int i = 1; i < 16; ++i) values += ",0A5H";
    // A count byte is 040H plus the number of bytes, so 050H announces the 16 values built above.
    // 200 tables add 3200 bytes to the 0x3000 old ones, 15488 in all and well past the limit of
    // 4096.
    for (int i = 0; i < 200; ++i) source += "\tDB\t050H\n\tDW\tg_abTable" + std::to_string(i) + "\n" + values + "\n";
    run.Write("app.src", source);
    const std::string oldImage = OldImage(0x3000);
    run.Write("app.bin", oldImage);
    run.Write("app.h", "old header\r\n");
    testsupport::TRunOptions options;
    options.FileSizeLimit = 4096;
    const auto result = run.Run({"app.src", "app.bin"}, options);
    EXPECT_EQ(result.ExitCode, 0);
    // The last two arguments are the messages expected after each output's own line: a failed
    // image does not keep the header from being tried.
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h",
                                          "Error 018: Cannot write '" + (run / "app.bin") + "'\n",
                                          "Error 018: Cannot write '" + (run / "app.h") + "'\n"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing 12288 bytes of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(run.Read("app.bin") == oldImage);
    EXPECT_EQ(run.Read("app.h"), "old header\r\n");
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "app.bin\napp.h\napp.src\ndecodesrc\n");
}

TEST(FaultInjectionTest, OutOfMemorySaysSoAndKeepsTheOldFiles) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit that lets the run start";
#else
    // A million records, far more than 64 MiB of address space holds.
    TToolRun run;
    std::string source = kStart;
    char record[64];
    for (int i = 0; i < 1000000; ++i) {
        // Each record is 32 characters whatever the index, because %07d pads it, so it fits the
        // buffer with its NUL. A million of them make 32,000,000 bytes of source text, which alone
        // stays below the limit; what the tool keeps per record has to exceed it.
        std::snprintf(record, sizeof record, "\tDB\t041H\n\tDW\tg_a%07d\n\tDB\t01H\n", i);
        source += record;
    }
    run.Write("app.src", source);
    run.Write("app.h", "old header\r\n");
    testsupport::TRunOptions options;
    options.MemoryLimit = 64L << 20;
    // Both command forms use the same directory, so the second pass also relies on the first
    // having left app.h alone and created no app.bin.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link run" : "two-argument run");
        const auto result = link ? run.RunInToolDir({"-o", "app.bin", "app.src"}, options)
                                 : run.Run({"app.src", "app.bin"}, options);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Err, "decodesrc: out of memory\n");
        // Only the beginning is compared, since how far the output gets before memory runs out is
        // not fixed.
        EXPECT_EQ(result.Out.compare(0, std::strlen(testsupport::kBanner), testsupport::kBanner), 0)
            << "standard output is flushed";
        EXPECT_EQ(run.Read("app.h"), "old header\r\n");
        EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "app.h\napp.src\n" + testsupport::ExeName() + "\n");
    }
#endif
}

TEST(FaultInjectionTest, VanishedSource) {
    // A link whose file is gone: the source is reported missing.
    TToolRun run;
    std::filesystem::create_symlink(run / "gone.src", run / "app.src");
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("Error 016: File not found '" + (run / "app.src") + "'", run / "app.bin",
                                          run / "app.h"));
}
#endif

TEST(FaultInjectionTest, SourceThatIsADirectory) {
    TToolRun run;
    std::filesystem::create_directory(run / "app.src");
    run.Write("app.bin", OldImage(0x20));
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("Error 016: File not found '" + (run / "app.src") + "'", run / "app.bin",
                                          run / "app.h"));
    EXPECT_TRUE(run.Read("app.bin") == OldImage(0x20));
    // Even without a readable source the header takes its address from the old image's size, 0x20.
    EXPECT_EQ(run.Read("app.h").substr(0, 24), "//Begin Address:0x0020\r\n");
}

TEST(FaultInjectionTest, UnreadableSource) {
    TToolRun run;
    run.Write("app.src", kStart + "\tDB\t041H\n\tDW\ta\n\tDB\t1H\n");
    // Permission bits do not stop root from reading a file, so a run as root would not meet the
    // fault without these options.
    const testsupport::TRunOptions options = testsupport::UnprivilegedWhenRoot(run);
    testsupport::TRunResult result;
    {
        // The inner block limits this object's life to the run itself; result is declared outside
        // so that it can be checked afterwards.
        testsupport::TUnreadableFile unreadable(run / "app.src");
        result = run.Run({"app.src", "app.bin"}, options);
    }
    // Unlike Error 016, this message ends its own line.
    EXPECT_EQ(result.Out, ExpectedConsole("Error 017: Cannot open '" + (run / "app.src") + "'\n", run / "app.bin",
                                          run / "app.h"));
}

// A hostile source and what must hold after the run.
struct THostileCase {
    // Also becomes the test's name suffix, so it must be unique in the table and hold only
    // characters that gtest accepts in names.
    const char* Name;
    std::string Source;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// THostileCase. Without it gtest would print the struct's raw bytes.
void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

// The standard fixes the output sequence of mt19937 for a given seed, and no distribution is
// involved, so a failing case has the same bytes on every platform.
std::string Garbage(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

class HostileSourceTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileSourceTest, CompletesTheRunAndKeepsTheOldImage) {
    TToolRun run;
    run.Write("app.src", GetParam().Source);
    const std::string oldImage = OldImage(0x100);
    run.Write("app.bin", oldImage);
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(CompletedRun(result.Out)) << result.Out.substr(0, 2000);
    const std::string image = run.Read("app.bin");
    ASSERT_GE(image.size(), oldImage.size());
    // Only the old part is compared, because some of these sources still yield arrays that are
    // appended behind it.
    EXPECT_TRUE(image.compare(0, oldImage.size(), oldImage) == 0) << "the default start keeps the old bytes";
    const std::string header = run.Read("app.h");
    EXPECT_EQ(header.substr(0, 24), "//Begin Address:0x0100\r\n");
    // The closing line is 34 characters with its CR LF; finding it at the very end shows that the
    // header was written to its end.
    EXPECT_EQ(header.substr(header.size() - 34), "#endif         //#ifdef __MAIN__\r\n");
}

// Most cases break the promise of a count byte: 041H announces one byte, yet
// CountsSmallerThanTheData follows it with three words, and SegmentCutInARecord ends before any of
// its four bytes. NulBytes passes explicit lengths, since a plain literal would end at its first
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Sources, HostileSourceTest,
    testing::Values(
        THostileCase{"BinaryGarbage", Garbage(200000, 1)},
        THostileCase{"GarbageInsideTheSegment", kStart + Garbage(50000, 2)},
        THostileCase{"NulBytes", kStart + std::string(1000, '\0') + "\tDB\t041H\n\tDW\ta\n\tDB\t1H\n" +
                                     std::string("\tDB\0\t041H\n", 9)},
        THostileCase{"TenMegabyteLine", kStart + "\tDB\t041H\n\tDW\ta\n\tDB " + std::string(10 << 20, 'x') + " 1H\n"},
        THostileCase{"TenMegabyteCommentLine", kStart + ";" + std::string(10 << 20, ';') + "\n"},
        THostileCase{"CountsLargerThanTheData", kStart + "\tDB\t03FH\n\tDB\t0FFH\n\tDW\tbig\n\tDB\t1H\n\tEND\n"},
        THostileCase{"CountsSmallerThanTheData", kStart + "\tDB\t041H\n\tDW\ta\n\tDW\t1234H,5H,6H\n\tDB\t7H\n"},
        THostileCase{"SegmentCutInARecord", kStart + "\tDB\t044H\n\tDW\tw\n\tDW"},
        THostileCase{"SegmentCutAfterTheCount", kStart + "\tDB\t021H\n"},
        THostileCase{"CtrlZInTheMiddle", kStart + "\tDB\t042H\n\tDW\ta\n\tDB\t1H\x1A\n\tDB\t2H\n"},
        THostileCase{"AllOnesEverywhere", kStart + "\tDB\t0FFFFFFFFH\n\tDB\t0FFFFFFFFH\n\tDW\tx\n\tDW\t0FFFFFFFFH\n"},
        THostileCase{"WordsOfEveryLength", [] {
                         // The lambda is called on the spot to build the source. Its 90 names run
                         // from 250 to 517 characters in steps of 3, crossing both 256 and 512,
                         // and their differing lengths keep them distinct.
                         std::string source = kStart;
                         for (int length = 250; length < 520; length += 3)
                             source += "\tDB\t041H\n\tDW\t" + std::string(static_cast<size_t>(length), 'n') +
                                       "\n\tDB\t1H\n";
                         return source;
                     }()}),
    [](const testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Name); });

TEST(HostileSourceTest, HundredThousandRecords) {
    // Every array has an extern line: the table, the declaration index and
    // the header all grow with the source.
    TToolRun run;
    std::string source = "; extern unsigned char xdata a0[1];\n";
    for (int i = 1; i < 100000; ++i) source += "; extern unsigned char xdata a" + std::to_string(i) + "[1];\n";
    // The start value is given here as two zero bytes instead of 0FFFFH. 040H announces no bytes
    // at all, so 100000 arrays can share address 0x0000; with one byte each they would run past
    // 0xFFFF.
    source += "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDB\t000H,000H\n\tDB\t040H\n\tDW\ta0\n";
    for (int i = 1; i < 100000; ++i) source += "\tDB\t040H\n\tDW\ta" + std::to_string(i) + "\n";
    source += "\tEND\n";
    run.Write("app.src", source);
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    const std::string header = run.Read("app.h");
    // The last array is the one looked for, so the whole table must have reached the header. Its
    // size of 1 comes from the extern line, as the record itself holds no data.
    EXPECT_NE(header.find("unsigned char xdata a99999[1] _at_ 0x0000;\r\n"), std::string::npos);
    EXPECT_NE(header.find("extern unsigned char xdata a99999[1];\r\n"), std::string::npos);
    EXPECT_EQ(run.Read("app.bin"), "");
}

}  // namespace
