// The two output files end to end: the image's layout and length, the
// header's lines, and what happens to the old files when one cannot be
// read or written.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>



namespace {

using testsupport::ConsoleText;
using testsupport::ExpectedConsole;
using testsupport::OldImage;
using testsupport::TToolRun;

// The segment line that comes before the records. StartRecord puts it in front, so a source is one
// StartRecord followed by its array records; the failed-decode test leaves it out on purpose.
const std::string kSeg = "\tRSEG\t?C_INITSEG\n";

// Yields the segment line and a two-byte record that holds the start address, so it has to come
// first in a source. An address of 0FFFFH selects the default, which is the end of the old image:
// with 0x200 old bytes the first array lands at 0x200. The other addresses used here are taken as
// they stand.
std::string StartRecord(const char* address) {
    return kSeg + "\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + address + "\n";
}

// A record of `size` bytes named `name`, every byte `value`.
std::string ByteRecord(const std::string& name, int size, const char* value) {
    // The size is OR-ed into the low six bits of the count byte, so it must stay below 0x40: 16
    // gives 0x50 and the text "050H", 31 gives "05FH". The leading 0 lets the number start with a
    // digit even when the hex digits do not. Longer runs of data are built from several records.
    char count[16];
    std::snprintf(count, sizeof count, "0%02XH", 0x40 | size);
    std::string record = "\tDB\t" + std::string(count) + "\n\tDW\t" + name + "\n";
    for (int i = 0; i < size; ++i) record += std::string("\tDB\t") + value + "\n";
    return record;
}

// Parentheses are needed here: with braces the two values would become a list of two characters
// instead of a count and a fill character.
std::string Bytes(size_t count, char value) { return std::string(count, value); }

// Addresses follow from the sizes: 16 bytes at 0x01A0, three words at 0x01B0, four words at 0x01B6
// and five bytes at 0x01BE end at 0x01C3. That is 0x23 bytes after the start, the number in the
// second header line.
TEST(OutputFilesTest, HeaderWorkedExample) {
    TToolRun run;
    // The fixture is stored as main.src because the header takes its name from the source, so the
    // run must produce main.h.
    run.Write("main.src", testsupport::ReadFile(testsupport::ExecutableDir() + "fixtures" + testsupport::Sep() +
                                                "header-example.src"));
    const auto result = run.Run({"main.src", "main.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "main.bin", run / "main.h"));
    EXPECT_EQ(run.Read("main.h"),
              "//Begin Address:0x01a0\r\n"
              "//Use Memorys:0x0023\r\n"
              "\r\n"
              "#ifdef __MAIN__\r\n"
              "unsigned char xdata g_abTable[0x0010] _at_ 0x01A0;\r\n"
              "unsigned int xdata g_awLimits[3] _at_ 0x01B0;\r\n"
              "unsigned int  xdata g_awTemp[0x0004] _at_ 0x01B6;\r\n"
              "unkown type  xdata g_abMixed[0x0005] _at_ 0x01BE;\r\n"
              "\r\n"
              "#else          //#ifdef __MAIN__\r\n"
              "extern unsigned char xdata g_abTable[0x0010];\r\n"
              "extern unsigned int xdata g_awLimits[3];\r\n"
              "extern unsigned int  xdata g_awTemp[0x0004];\r\n"
              "extern unkown type  xdata g_abMixed[0x0005];\r\n"
              "\r\n"
              "#endif         //#ifdef __MAIN__\r\n");
    std::string table;
    for (int i = 0; i < 16; ++i) table += static_cast<char>(i);
    // The length is passed explicitly because the data begins with a zero byte and a plain C
    // string would end there. The 19 bytes are 6 for the limits, 8 for the temperatures' array
    // g_awTemp and 5 for g_abMixed.
    const std::string data("\x00\x64\x00\xC8\x01\x2C"
                           "\xFF\xFF\x80\x00\x00\x00\x7F\xFF"
                           "\xAA\xBBx\xCC\xDD",
                           19);
    // The space below the start address is filled with 0xFF as there was no old image. Comparing
    // inside EXPECT_TRUE keeps a failure from printing both binary strings.
    EXPECT_TRUE(run.Read("main.bin") == Bytes(0x1A0, '\xFF') + table + data) << "the image differs";
}

// Without the segment line no record is decoded. The header still appears, with no declarations, a
// use of 0 and the old image's length, 0x300, as its begin address.
TEST(OutputFilesTest, FailedDecodeGivesTheEightLineHeaderAndKeepsTheImage) {
    TToolRun run;
    run.Write("app.src", "; no segment\n");
    run.Write("app.bin", OldImage(0x300));
    run.Run({"app.src", "app.bin"});
    EXPECT_EQ(run.Read("app.h"),
              "//Begin Address:0x0300\r\n//Use Memorys:0x0000\r\n\r\n#ifdef __MAIN__\r\n\r\n"
              "#else          //#ifdef __MAIN__\r\n\r\n#endif         //#ifdef __MAIN__\r\n");
    EXPECT_EQ(run.Read("app.bin"), OldImage(0x300)) << "a failed decode never cuts the image";
}

// One row of the layout table: an old image, a source and the complete file expected afterwards.
// Name also becomes part of the test's name, so it must be unique and made of letters and digits.
struct TImageCase {
    const char* Name;
    size_t OldLength;  // 0: no image file
    std::string Source;
    std::string Image;  // the expected file
};

// GoogleTest finds this overload through the namespace of TImageCase, so it must stay beside the
// type. It prints the row's name in place of the struct's raw bytes.
void PrintTo(const TImageCase& c, std::ostream* os) { *os << c.Name; }

class ImageLayoutTest : public testing::TestWithParam<TImageCase> {};

// Checks a whole file rather than only the changed range, so bytes before and after the arrays
// count too.
TEST_P(ImageLayoutTest, WritesTheImage) {
    TToolRun run;
    if (GetParam().OldLength > 0) run.Write("app.bin", OldImage(GetParam().OldLength));
    run.Write("app.src", GetParam().Source);
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    const std::string image = run.Read("app.bin");
    // The lengths are compared first because a failure then shows two readable numbers; the
    // content check below only says that the images differ.
    EXPECT_EQ(image.size(), GetParam().Image.size());
    EXPECT_TRUE(image == GetParam().Image) << "the image differs";
}

// The rows place the arrays before, across, at and beyond the old end. GapIsFilled starts at 0x300
// over 0x200 old bytes, so 0x100 bytes of 0xFF lie between. NeverShrinks replaces 0x100 to 0x10F
// and keeps the tail from 0x110. A start record alone yields an empty image, while an array of
// size zero still fills up to its address, 0x100. The last row patches two bytes of an old image
// longer than 0x8000 and expects everything above that limit to survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLayoutTest,
    testing::Values(
        TImageCase{"NoImage", 0, StartRecord("0100H") + ByteRecord("a", 3, "0A1H") + ByteRecord("b", 2, "0B2H"),
                   Bytes(0x100, '\xFF') + "\xA1\xA1\xA1\xB2\xB2"},
        TImageCase{"AppendsAtTheDefault", 0x200, StartRecord("0FFFFH") + ByteRecord("a", 16, "0A1H"),
                   OldImage(0x200) + Bytes(16, '\xA1')},
        TImageCase{"GapIsFilled", 0x200, StartRecord("0300H") + ByteRecord("a", 16, "0A1H"),
                   OldImage(0x200) + Bytes(0x100, '\xFF') + Bytes(16, '\xA1')},
        TImageCase{"OverlapsTheOldEnd", 0x200,
                   StartRecord("0180H") + ByteRecord("a", 31, "0A1H") + [] {
                       // Builds 0x100 bytes out of small records: the first 31, seven more of 31
                       // make 248, and the last one adds the remaining 8. From 0x180 they reach
                       // 0x280, past the old end at 0x200. Each record gets its own name.
                       std::string more;
                       for (int i = 0; i < 7; ++i) more += ByteRecord("m" + std::to_string(i), 31, "0A1H");
                       return more + ByteRecord("last", 0x100 - 8 * 31, "0A1H");
                   }(),
                   OldImage(0x180) + Bytes(0x100, '\xA1')},
        TImageCase{"NeverShrinks", 0x200, StartRecord("0100H") + ByteRecord("a", 16, "0A1H"),
                   OldImage(0x100) + Bytes(16, '\xA1') + OldImage(0x200).substr(0x110)},
        TImageCase{"EmptyTableNoImage", 0, StartRecord("0100H"), ""},
        TImageCase{"SizeZeroArray", 0, StartRecord("0100H") + "\tDB\t040H\n\tDW\tnone\n", Bytes(0x100, '\xFF')},
        TImageCase{"LargerThanTheBuffer", 0x8100, StartRecord("0010H") + ByteRecord("a", 2, "0A1H"),
                   OldImage(0x10) + "\xA1\xA1" + OldImage(0x8100).substr(0x12)}),
    [](const testing::TestParamInfo<TImageCase>& info) { return std::string(info.param.Name); });

// The ends in the messages are exclusive. "fits" covers 0x7FFD and 0x7FFE, "over" would start at
// 0x7FFF and cross 0x8000, and "after" follows at 0x8001, so a refused array still moves the
// address on.
TEST(OutputFilesTest, ArraysBeyondTheImageAreRefusedAndStillDeclared) {
    TToolRun run;
    run.Write("app.bin", OldImage(0x10));
    run.Write("app.src", StartRecord("07FFDH") + ByteRecord("fits", 2, "0A1H") + ByteRecord("over", 2, "0B2H") +
                             ByteRecord("after", 1, "0C3H"));
    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out,
              ExpectedConsole("", run / "app.bin", run / "app.h",
                              "Error 019: Array 'over' 0x7FFF..0x8001 exceeds image size 0x8000\n"
                              "Error 019: Array 'after' 0x8001..0x8002 exceeds image size 0x8000\n"));
    // The image stops at 0x7FFF: not even the one byte of "over" that lies below the limit is
    // written.
    EXPECT_EQ(run.Read("app.bin"), OldImage(0x10) + Bytes(0x7FFD - 0x10, '\xFF') + "\xA1\xA1");
    const std::string header = run.Read("app.h");
    EXPECT_NE(header.find("unsigned char xdata over[0x0002] _at_ 0x7FFF;"), std::string::npos);
    EXPECT_NE(header.find("extern unsigned char xdata after[0x0001];"), std::string::npos);
}

// The default start is the old length, here at or above the 0x8000 limit, so the single byte is
// refused: 0x8000..0x8001 in the first round, 0x8123..0x8124 in the second. The old file must keep
// its full length in both.
TEST(OutputFilesTest, FullImageWithDefaultStartLosesNothing) {
    for (size_t length : {size_t{0x8000}, size_t{0x8123}}) {
        TToolRun run;
        run.Write("app.bin", OldImage(length));
        run.Write("app.src", StartRecord("0FFFFH") + ByteRecord("a", 1, "0A1H"));
        const auto result = run.Run({"app.src", "app.bin"});
        char message[128];
        // The casts match %X, which takes an unsigned int where size_t can be wider.
        std::snprintf(message, sizeof message, "Error 019: Array 'a' 0x%04X..0x%04X exceeds image size 0x8000\n",
                      static_cast<unsigned>(length), static_cast<unsigned>(length + 1));
        EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h", message));
        EXPECT_TRUE(run.Read("app.bin") == OldImage(length)) << length;
    }
}

// The old image and header, and a source whose run would change both.
struct TOldFiles {
    // Image and Header are initialized before the constructor body, which writes them to disk and
    // so leaves an exact copy in memory for later comparison.
    TToolRun Run;
    const std::string Image = OldImage(0x40);
    const std::string Header = "old header\r\n";

    TOldFiles() {
        // The default start appends, so a run that succeeds turns the 0x40 bytes into 0x42.
        Run.Write("app.src", StartRecord("0FFFFH") + ByteRecord("a", 2, "0A1H"));
        Run.Write("app.bin", Image);
        Run.Write("app.h", Header);
    }
    void ExpectIntactAndNoLeftovers() const {
        EXPECT_TRUE(Run.Read("app.bin") == Image) << "the old image changed";
        EXPECT_EQ(Run.Read("app.h"), Header);
        // The full listing also catches a temporary file left by a write that failed halfway.
        EXPECT_EQ(testsupport::ListDir(Run.ToolDir()), "app.bin\napp.h\napp.src\n" + testsupport::ExeName() + "\n");
    }
};

// A failure on one output does not stop the other: the image is refused and kept, yet the header
// is replaced.
TEST(OutputFilesTest, ReadOnlyImageIsKept) {
    TOldFiles files;
    testsupport::SetWritable(files.Run / "app.bin", false);
    const auto result = files.Run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", files.Run / "app.bin", files.Run / "app.h",
                                          "Error 018: Cannot write '" + (files.Run / "app.bin") + "'\n"));
    EXPECT_TRUE(files.Run.Read("app.bin") == files.Image);
    EXPECT_NE(files.Run.Read("app.h"), files.Header) << "the header is still written";
}

TEST(OutputFilesTest, ReadOnlyHeaderIsKept) {
    TOldFiles files;
    testsupport::SetWritable(files.Run / "app.h", false);
    const auto result = files.Run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", files.Run / "app.bin", files.Run / "app.h", "",
                                          "Error 018: Cannot write '" + (files.Run / "app.h") + "'\n"));
    EXPECT_EQ(files.Run.Read("app.h"), files.Header);
    // 0x40 old bytes and the two appended ones show that the image was written although the header
    // failed.
    EXPECT_EQ(files.Run.Read("app.bin").size(), 0x42u);
}

#ifndef _WIN32
// Both files stay writable themselves; only the directory refuses new entries. The expected errors
// therefore rule out a tool that overwrites the old files in place.
TEST(OutputFilesTest, ReadOnlyDirectoryKeepsBothFiles) {
    TOldFiles files;
    testsupport::SetWritable(files.Run.ToolDir(), false);
    const auto result = files.Run.Run({"app.src", "app.bin"});
    // Write permission comes back before the checks, since POSIX needs it on the directory to
    // remove or create entries there.
    testsupport::SetWritable(files.Run.ToolDir(), true);
    EXPECT_EQ(result.Out, ExpectedConsole("", files.Run / "app.bin", files.Run / "app.h",
                                          "Error 018: Cannot write '" + (files.Run / "app.bin") + "'\n",
                                          "Error 018: Cannot write '" + (files.Run / "app.h") + "'\n"));
    files.ExpectIntactAndNoLeftovers();
}
#endif

// Neither path can become a file: "img" exists as a directory, and the parent of the other is
// absent and must be reported, not created. The header lies beside the source, so it is written in
// both rounds.
TEST(OutputFilesTest, ImageThatIsADirectoryOrInAMissingDirectory) {
    for (const std::string& image : std::vector<std::string>{"img", "missing" + testsupport::Sep() + "app.bin"}) {
        TToolRun run;
        run.Write("app.src", StartRecord("0010H") + ByteRecord("a", 2, "0A1H"));
        if (image == "img") std::filesystem::create_directory(run / "img");
        const auto result = run.Run({"app.src", image});
        EXPECT_EQ(result.Out, ExpectedConsole("", run / image, run / "app.h",
                                              "Error 018: Cannot write '" + (run / image) + "'\n"));
        EXPECT_NE(run.Read("app.h").find("_at_ 0x0010;"), std::string::npos);
    }
}

TEST(OutputFilesTest, ImageWrittenOverItsOwnSourceIsTheSourceTheHeaderReads) {
    // The image argument names the source: it would be written over it, so
    // the command line is refused and the source stays as it was.
    TToolRun run;
    // This is a complete module with a start address and an array, so the refusal cannot come from
    // a source that fails to decode.
    const std::string source = "; extern unsigned char xdata g_abTab[2];\n" + StartRecord("00002H") +
                               ByteRecord("g_abTab", 2, "041H") + "\tEND\n";
    run.Write("app.src", source);
    const auto result = run.Run({"app.src", "app.src"});
    EXPECT_EQ(result.ExitCode, 2);
    // Standard output stays empty, without even the banner, because the command line is refused
    // before the run begins.
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, ConsoleText("decodesrc: the image 'app.src' would overwrite a source or header; to link "
                                      "several modules: -o IMAGE SOURCE...\nTry 'decodesrc --help' for more "
                                      "information.\n"));
    EXPECT_EQ(run.Read("app.src"), source);
    EXPECT_FALSE(std::filesystem::exists(run / "app.h"));
}

TEST(OutputFilesTest, UnreadableImageIsNotRewritten) {
    TOldFiles files;
    // Root can read a file whatever its permission bits say, so the tool needs other options when
    // the tests run as root.
    const testsupport::TRunOptions options = testsupport::UnprivilegedWhenRoot(files.Run);
    testsupport::TRunResult result;
    {
        // The scope bounds the time the image is unreadable: it ends after the run and before the
        // checks below read the file. The result is declared outside so that it outlives the
        // scope.
        testsupport::TUnreadableFile unreadable(files.Run / "app.bin");
        result = files.Run.Run({"app.src", "app.bin"}, options);
    }
    EXPECT_EQ(result.Out, ExpectedConsole("", files.Run / "app.bin", files.Run / "app.h",
                                          "Error 017: Cannot open '" + (files.Run / "app.bin") + "'\n"));
    EXPECT_TRUE(files.Run.Read("app.bin") == files.Image);
    // The begin address is the old length, 0x40, so the default start is still found although the
    // content cannot be read.
    EXPECT_NE(files.Run.Read("app.h").find("//Begin Address:0x0040"), std::string::npos);
}

}  // namespace
