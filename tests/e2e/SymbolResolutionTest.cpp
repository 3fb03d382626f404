// A link run resolves its symbols as a linker does: a value may name an
// array of any module, before or after it, or a --defsym; the start record
// may be one of the data classes. Each case checks the image, the header of
// the module that holds the references, what the run printed on both
// streams, and its exit status.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::ConsoleText;
using testsupport::TToolRun;

std::string Module(const std::string& start, const std::string& records) {
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + start + "\n" + records + "\tEND\n";
}

// A record of `count` bytes named `name` with the given value lines.
std::string Record(const char* count, const std::string& name, const std::string& values) {
    // The count is not derived from the values, so the caller must keep the two in step. The
    // counts passed here are 040H plus the number of bytes: 046H goes with three DW lines, or with
    // two DW and two DB lines. `values` brings its own line ends and may be empty, as for the
    // array of size zero with 040H.
    return "\tDB\t" + std::string(count) + "\n\tDW\t" + name + "\n" + values;
}

// The table of a: three bytes 11 22 33.
std::string TableA(const std::string& start = "0FFFFH") { return Module(start, Record("043H", "g_a", "\tDB\t011H,022H,033H\n")); }

using testsupport::HeaderText;

// An aggregate filled by position. Several neighbouring fields are strings, so two values given in
// the wrong order still compile and show up only as a failing comparison.
struct TResolveCase {
    // Also the suffix of the test's name, through the lambda at the end of each suite, so
    // GoogleTest needs it to be unique within its suite and made of letters, digits or
    // underscores.
    const char* Name;
    // The order is that of the command: it decides where floating modules land and which of two
    // arrays with one name is the first.
    std::vector<std::pair<std::string, std::string>> Modules;  // file name, source
    std::vector<std::string> Options;                          // after -q -o i.bin
    int ExitCode;
    std::string Image;                   // empty: no image written
    // A name relative to the run's directory, such as b.h for the module b.src. It is needed even
    // where no header is expected, because the check then is that this file has no content.
    std::string HeaderOf;                // the module whose header is checked
    std::string Header;                  // empty: none written
    // The whole of standard output, compared exactly. The runs pass -q, so the Decode and Create
    // lines are absent and only errors and the closing message remain.
    std::string Out;                     // with the run's paths as "<dir>"
    // The whole of standard error. It stays empty unless the case passes --diagnostics, which
    // moves the located errors here and leaves the closing message on standard output.
    std::string Err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TResolveCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const TResolveCase& c, std::ostream* os) { *os << c.Name; }

// Works on its own copy of the text. Nothing is put between the directory and the file name, so
// `dir` must end with its separator: with "/t/", '<dir>b.src' becomes '/t/b.src'.
std::string Replaced(std::string text, const std::string& dir) {
    // The search resumes behind the inserted directory, so a directory that itself held the
    // placeholder would not be replaced again and the loop ends.
    for (size_t at = text.find("<dir>"); at != std::string::npos; at = text.find("<dir>", at + dir.size())) {
        // 5 is the length of "<dir>".
        text.replace(at, 5, dir);
    }
    return text;
}

// A missing file and an empty one both give an empty string. That lets one comparison serve the
// cases that expect a file and those that expect none, but it cannot tell an empty file from an
// absent one.
std::string ReadIfThere(const TToolRun& run, const std::string& name) {
    return std::filesystem::exists(run / name) ? run.Read(name) : std::string();
}

// Holds no state: each test makes its own TToolRun. The suites below share this one test body and
// differ only in their cases.
class SymbolResolutionTest : public testing::TestWithParam<TResolveCase> {};

TEST_P(SymbolResolutionTest, ResolvesAfterPlacement) {
    const TResolveCase& c = GetParam();
    TToolRun run;
    run.Write("base.bin", "base!");  // for the cases that pass it
    // These come first and the case's own options follow, so a case lists only what is special to
    // it. The name i.bin is the one read back below.
    std::vector<std::string> options = {"-q", "-o", "i.bin"};
    options.insert(options.end(), c.Options.begin(), c.Options.end());
    const auto result = run.LinkModules(c.Modules, "", options);
    // The checks are EXPECT and not ASSERT, so a wrong exit status still shows the output, which
    // usually tells why.
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    // The directory differs from run to run, so it can be filled in only here, after the run
    // exists, and not in the table of cases.
    EXPECT_EQ(result.Out, ConsoleText(Replaced(c.Out, run.ToolDir())));
    EXPECT_EQ(result.Err, ConsoleText(Replaced(c.Err, run.ToolDir())));
    // For a case that fails, Image is empty, and this then checks that the run left no image
    // content behind.
    EXPECT_EQ(ReadIfThere(run, "i.bin"), c.Image);
    EXPECT_EQ(ReadIfThere(run, c.HeaderOf), c.Header);
}

// Builds the string byte by byte because a plain literal turned into a string ends at its first
// zero: Bytes({0x00, 0x02}) has two characters, while "\x00\x02" would give none. Images here
// often begin with a zero byte.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    // The cast is needed for values above 0x7F, such as 0xBB, where char is signed.
    for (const int b : bytes) text += static_cast<char>(b);
    return text;
}

// The last line of a strict run that had errors. It goes to standard output even when
// --diagnostics sends the errors to standard error.
const std::string kNothingWritten = "Nothing written: errors above\n";

// Words are stored high byte first and gaps are filled with FF. With g_a at 0x0123, DW g_a + 0FFH
// gives 02 22, while DB g_a + 1 keeps only the low byte of 0x0124, 24. In the case with a base, b
// lands at 5 + 3 = 8, its four bytes of pointers put g_t at 0x000C, and 0x100 - 0x0D = 0xF3 filler
// bytes lead up to f. In ANameDefinedTwice g_x stands before g_p in b, so it is already known and
// gives 0x0200, not the 0x0100 of a.
INSTANTIATE_TEST_SUITE_P(
    Arrays, SymbolResolutionTest,
    testing::Values(
        // b's pointer at 0 names its own later table, at 2.
        TResolveCase{"ALaterArrayOfItsModule",
                     {{"b.src", Module("0FFFFH", Record("042H", "g_p", "\tDW\tg_t + 1\n") +
                                                     Record("042H", "g_t", "\tDB\t001H,002H\n"))}},
                     {},
                     0,
                     Bytes({0x00, 0x03, 0x01, 0x02}),
                     "b.h",
                     HeaderText("0000", "0004", {"unsigned int  xdata g_p[0x0001] _at_ 0x0000",
                                             "unsigned char xdata g_t[0x0002] _at_ 0x0002"}),
                     "",
                     ""},
        TResolveCase{"AnEarlierModule",
                     {{"a.src", TableA()}, {"b.src", Module("0FFFFH", Record("042H", "g_p", "\tDW\tg_a + 02H\n"))}},
                     {},
                     0,
                     Bytes({0x11, 0x22, 0x33, 0x00, 0x02}),
                     "b.h",
                     HeaderText("0003", "0002", {"unsigned int  xdata g_p[0x0001] _at_ 0x0003"}),
                     "",
                     ""},
        TResolveCase{"ALaterModule",
                     {{"b.src", Module("0FFFFH", Record("042H", "g_p", "\tDW\tg_a\n"))}, {"a.src", TableA()}},
                     {},
                     0,
                     Bytes({0x00, 0x02, 0x11, 0x22, 0x33}),
                     "b.h",
                     HeaderText("0000", "0002", {"unsigned int  xdata g_p[0x0001] _at_ 0x0000"}),
                     "",
                     ""},
        // Below a fixed module: offsets of both signs, words and bytes.
        TResolveCase{"OffsetsOfBothSignsInWordsAndBytes",
                     {{"b.src", Module("0FFFFH", Record("046H", "g_w", "\tDW\tg_a - 1\n\tDW\tg_a - 02H\n\tDW\tg_a + 0FFH\n") +
                                                     Record("042H", "g_c", "\tDB\tg_a + 1\n\tDB\tg_a - 1\n"))},
                      {"a.src", TableA("00123H")}},
                     {},
                     0,
                     Bytes({0x01, 0x22, 0x01, 0x21, 0x02, 0x22, 0x24, 0x22}) + std::string(0x123 - 8, '\xFF') +
                         Bytes({0x11, 0x22, 0x33}),
                     "b.h",
                     HeaderText("0000", "0008", {"unsigned int  xdata g_w[0x0003] _at_ 0x0000",
                                             "unsigned char xdata g_c[0x0002] _at_ 0x0006"}),
                     "",
                     ""},
        // Placement moves the arrays first: b floats behind a base of five
        // bytes and behind a, and each value follows its array.
        TResolveCase{"ValuesFollowTheirArraysWhenModulesMove",
                     {{"a.src", TableA()},
                      {"b.src", Module("0FFFFH", Record("044H", "g_p", "\tDW\tg_t\n\tDW\tg_f\n") +
                                                     Record("041H", "g_t", "\tDB\t0EEH\n"))},
                      {"f.src", Module("00100H", Record("041H", "g_f", "\tDB\t0DDH\n"))}},
                     {"--base", "base.bin"},
                     0,
                     "base!" + Bytes({0x11, 0x22, 0x33, 0x00, 0x0C, 0x01, 0x00, 0xEE}) + std::string(0xF3, '\xFF') +
                         "\xDD",
                     "b.h",
                     HeaderText("0008", "0005", {"unsigned int  xdata g_p[0x0002] _at_ 0x0008",
                                             "unsigned char xdata g_t[0x0001] _at_ 0x000C"}),
                     "",
                     ""},
        TResolveCase{"AnArrayOfSizeZero",
                     {{"a.src", Module("00040H", Record("040H", "g_z", "") + Record("041H", "g_y", "\tDB\t077H\n"))},
                      {"b.src", Module("00010H", Record("042H", "g_p", "\tDW\tg_z + 0\n"))}},
                     {},
                     0,
                     std::string(0x10, '\xFF') + Bytes({0x00, 0x40}) + std::string(0x2E, '\xFF') + "\x77",
                     "b.h",
                     HeaderText("0010", "0002", {"unsigned int  xdata g_p[0x0001] _at_ 0x0010"}),
                     "",
                     ""},
        // An array beyond the image keeps the address the header declares.
        TResolveCase{"AnArrayRefusedByError019",
                     {{"a.src", Module("07FFEH", Record("044H", "g_big", "\tDB\t1H,2H,3H,4H\n"))},
                      {"b.src", Module("0FFFFH", Record("042H", "g_p", "\tDW\tg_big + 1\n"))}},
                     {"--no-strict"},
                     0,
                     Bytes({0x7F, 0xFF}),
                     "b.h",
                     HeaderText("0000", "0002", {"unsigned int  xdata g_p[0x0001] _at_ 0x0000"}),
                     "Error 019: Array 'g_big' 0x7FFE..0x8002 exceeds image size 0x8000\n",
                     ""},
        // Two arrays of one name: a reference resolved while decoding keeps
        // its own module's; a deferred one takes the first of the run.
        TResolveCase{"ANameDefinedTwice",
                     {{"a.src", Module("00100H", Record("041H", "g_x", "\tDB\t0AAH\n"))},
                      {"b.src", Module("00200H", Record("041H", "g_x", "\tDB\t0BBH\n") +
                                                     Record("044H", "g_p", "\tDW\tg_x\n\tDW\tg_y\n"))},
                      {"c.src", Module("00300H", Record("041H", "g_y", "\tDB\t0CCH\n"))}},
                     {"--no-strict"},
                     0,
                     std::string(0x100, '\xFF') + "\xAA" + std::string(0xFF, '\xFF') +
                         Bytes({0xBB, 0x02, 0x00, 0x03, 0x00}) + std::string(0xFB, '\xFF') + "\xCC",
                     "b.h",
                     HeaderText("0200", "0005", {"unsigned char xdata g_x[0x0001] _at_ 0x0200",
                                             "unsigned int  xdata g_p[0x0002] _at_ 0x0201"}),
                     "Error 024: Array 'g_x' of '<dir>b.src' has the name of an array of '<dir>a.src'\n",
                     ""},
        TResolveCase{"ADeferredNameTakesTheFirstArrayOfTheRun",
                     {{"b.src", Module("00200H", Record("042H", "g_p", "\tDW\tg_x\n"))},
                      {"a.src", Module("00100H", Record("041H", "g_x", "\tDB\t0AAH\n"))},
                      {"c.src", Module("00300H", Record("041H", "g_x", "\tDB\t0CCH\n"))}},
                     {"--no-strict"},
                     0,
                     std::string(0x100, '\xFF') + "\xAA" + std::string(0xFF, '\xFF') + Bytes({0x01, 0x00}) +
                         std::string(0xFE, '\xFF') + "\xCC",
                     "b.h",
                     HeaderText("0200", "0002", {"unsigned int  xdata g_p[0x0001] _at_ 0x0200"}),
                     "Error 024: Array 'g_x' of '<dir>c.src' has the name of an array of '<dir>a.src'\n",
                     ""},
        // The references of a refused record report nothing.
        TResolveCase{"ARefusedRecordsReferencesAreDropped",
                     {{"b.src", Module("0FFFFH", Record("041H", "g_t", "\tDB\t001H\n") +
                                                     Record("043H", "g_p", "\tDW\tnowhere\n\tDB\t12h\n"))}},
                     {"--no-strict"},
                     0,
                     Bytes({0x01}),
                     "b.h",
                     HeaderText("0000", "0001", {"unsigned char xdata g_t[0x0001] _at_ 0x0000"}),
                     "Error 009: format error ' \tEND\n '\nError 006: Scan data ' \tEND\n '\n"
                     "           Scan data number 2,total number 3\nError 020 : Scan g_p\n",
                     ""}),
    [](const testing::TestParamInfo<TResolveCase>& info) { return std::string(info.param.Name); });

// No module defines ext, so only a --defsym can give it a value. The offset of 1 shows that the
// addend is applied to that value as well. The module floats and comes to lie at 0 where it is
// first in the command and there is no base.
const std::string kExternalPointer = Module("0FFFFH", Record("042H", "g_p", "\tDW\text + 1\n"));
// A header declares the place and size of an array and not its value, so one text fits every case
// where b holds only a one-word g_p at 0, whatever the pointer resolves to.
const std::string kPointerHeader = HeaderText("0000", "0002", {"unsigned int  xdata g_p[0x0001] _at_ 0x0000"});

INSTANTIATE_TEST_SUITE_P(
    Defsyms, SymbolResolutionTest,
    testing::Values(
        TResolveCase{"HexWithAPrefix", {{"b.src", kExternalPointer}}, {"--defsym", "ext=0x04a0"}, 0,
                     Bytes({0x04, 0xA1}), "b.h", kPointerHeader, "", ""},
        TResolveCase{"HexWithAnUpperCasePrefix", {{"b.src", kExternalPointer}}, {"--defsym=ext=0X04A0"}, 0,
                     Bytes({0x04, 0xA1}), "b.h", kPointerHeader, "", ""},
        TResolveCase{"HexAsTheSourceWritesIt", {{"b.src", kExternalPointer}}, {"--defsym", "ext=04a0H"}, 0,
                     Bytes({0x04, 0xA1}), "b.h", kPointerHeader, "", ""},
        TResolveCase{"Decimal", {{"b.src", kExternalPointer}}, {"--defsym", "ext=1184"}, 0, Bytes({0x04, 0xA1}),
                     "b.h", kPointerHeader, "", ""},
        TResolveCase{"TheLargest", {{"b.src", kExternalPointer}}, {"--defsym", "ext=0xFFFF"}, 0, Bytes({0x00, 0x00}),
                     "b.h", kPointerHeader, "", ""},
        TResolveCase{"GivenTwiceWithOneValue", {{"b.src", kExternalPointer}},
                     {"--defsym", "ext=0x0010", "--defsym=ext=16"}, 0, Bytes({0x00, 0x11}), "b.h", kPointerHeader, "",
                     ""},
        TResolveCase{"OnesThatNoValueUsesAreNoError", {{"b.src", kExternalPointer}},
                     {"--defsym", "ext=0x0010", "--defsym", "unused=0x0020"}, 0, Bytes({0x00, 0x11}), "b.h",
                     kPointerHeader, "", ""},
        // A --defsym of an array's name is an error; references take the
        // array.
        TResolveCase{"NamingAnArray", {{"b.src", kExternalPointer}, {"a.src", TableA()}},
                     {"--defsym", "g_a=0x0100", "--defsym", "ext=0x0100"}, 1, "", "b.h", "",
                     "Error 026: --defsym 'g_a' is the name of an array of '<dir>a.src'\n" + kNothingWritten, ""},
        // So it is where no value of the run names anything.
        TResolveCase{"NamingAnArrayThatNoValueUses", {{"a.src", TableA()}}, {"--defsym", "g_a=0x0100"}, 1, "", "a.h",
                     "", "Error 026: --defsym 'g_a' is the name of an array of '<dir>a.src'\n" + kNothingWritten, ""},
        TResolveCase{"NamingAnArrayNotStrict", {{"b.src", Module("0FFFFH", Record("042H", "g_p", "\tDW\tg_a\n"))},
                                                {"a.src", TableA()}},
                     {"--no-strict", "--defsym", "g_a=0x0100"}, 0, Bytes({0x00, 0x02, 0x11, 0x22, 0x33}), "b.h",
                     kPointerHeader, "Error 026: --defsym 'g_a' is the name of an array of '<dir>a.src'\n", ""},
        TResolveCase{"NamingAnArrayWithDiagnostics", {{"a.src", "\n" + TableA()}, {"b.src", kExternalPointer}},
                     {"--diagnostics=gnu", "--defsym", "ext=0", "--defsym", "g_a=0"}, 1, "", "b.h", "",
                     kNothingWritten,
                     "<dir>a.src:7:5: error: --defsym 'g_a' names this array too; references to it take the array "
                     "[026]\n"}),
    [](const testing::TestParamInfo<TResolveCase>& info) { return std::string(info.param.Name); });

// Fits only the array g_p of b.src and the name ext; other names are spelled out in their case. It
// holds the placeholder for the directory, so it must pass through Replaced before it is compared,
// and it ends its own line so that several can be joined.
const std::string kError025 =
    "Error 025: Array 'g_p' of '<dir>b.src' uses 'ext', which names no array of this link and no --defsym\n";

// Without strictness an unresolved value becomes 0 as a whole: ext + 1 gives 00 00 and not 00 01,
// and third + 2 gives 00. The bytes keep their places, so in the case with two modules g_p is 00
// 00, 00, 01, 00 00 and g_q follows at 6. An error is reported for each reference and not once for
// each name, which is why the text for ext appears twice there, with the one for second between.
INSTANTIATE_TEST_SUITE_P(
    Unresolved, SymbolResolutionTest,
    testing::Values(
        TResolveCase{"Strict", {{"b.src", kExternalPointer}}, {}, 1, "", "b.h", "", kError025 + kNothingWritten, ""},
        TResolveCase{"NotStrictTheValueIsZero", {{"b.src", kExternalPointer}}, {"--no-strict"}, 0, Bytes({0, 0}),
                     "b.h", kPointerHeader, kError025, ""},
        TResolveCase{"EachReferenceInCommandAndTableOrder",
                     {{"b.src", Module("0FFFFH", Record("046H", "g_p", "\tDW\text\n\tDB\tsecond\n\tDB\t1H\n\tDW\text\n"))},
                      {"c.src", Module("0FFFFH", Record("041H", "g_q", "\tDB\tthird + 2\n"))}},
                     {"--no-strict"},
                     0,
                     Bytes({0, 0, 0, 1, 0, 0, 0}),
                     "c.h",
                     HeaderText("0006", "0001", {"unsigned char xdata g_q[0x0001] _at_ 0x0006"}),
                     kError025 +
                         "Error 025: Array 'g_p' of '<dir>b.src' uses 'second', which names no array of this link "
                         "and no --defsym\n" + kError025 +
                         "Error 025: Array 'g_q' of '<dir>c.src' uses 'third', which names no array of this link "
                         "and no --defsym\n",
                     ""},
        TResolveCase{"WithDiagnostics", {{"b.src", kExternalPointer}}, {"--diagnostics=msvc"}, 1, "", "b.h", "",
                     kNothingWritten,
                     "<dir>b.src(7,5): error 025: array 'g_p' uses 'ext', which names no array of this link and no "
                     "--defsym\n"}),
    [](const testing::TestParamInfo<TResolveCase>& info) { return std::string(info.param.Name); });

// The start record in each memory class; one of the data classes only
// before the start record.
std::string Segment(const std::string& start) {
    // Unlike Module, this leaves the whole start record to the caller, who may also put other
    // records before it. The array behind it is the same each time, so a start record read wrongly
    // shows as a wrong place or a missing array.
    return "\tRSEG\t?C_INITSEG\n" + start + Record("042H", "g_s", "\tDB\t05AH,0A5H\n") + "\tEND\n";
}
// For the cases that start at 00100H; the floating one needs a header of its own.
const std::string kStartHeader = HeaderText("0100", "0002", {"unsigned char xdata g_s[0x0002] _at_ 0x0100"});
// The image begins at address 0, so a module fixed at 0x100 has that many filler bytes before its
// two own.
const std::string kStartImage = std::string(0x100, '\xFF') + "\x5A\xA5";

INSTANTIATE_TEST_SUITE_P(
    StartRecords, SymbolResolutionTest,
    testing::Values(
        TResolveCase{"ExternalData", {{"s.src", Segment("\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t00100H\n")}}, {}, 0,
                     kStartImage, "s.h", kStartHeader, "", ""},
        TResolveCase{"InternalData", {{"s.src", Segment("\tDB\t002H\n\tDB\tg_iStartAddress\n\tDW\t00100H\n")}}, {}, 0,
                     kStartImage, "s.h", kStartHeader, "", ""},
        TResolveCase{"PagedData", {{"s.src", Segment("\tDB\t082H\n\tDB\tLOW (g_iStartAddress)\n\tDW\t00100H\n")}}, {},
                     0, kStartImage, "s.h", kStartHeader, "", ""},
        TResolveCase{"InternalDataFloating",
                     {{"a.src", TableA()}, {"s.src", Segment("\tDB\t002H\n\tDB\tg_iStartAddress\n\tDW\t0FFFFH\n")}},
                     {}, 0, Bytes({0x11, 0x22, 0x33, 0x5A, 0xA5}), "s.h",
                     HeaderText("0003", "0002", {"unsigned char xdata g_s[0x0002] _at_ 0x0003"}), "", ""},
        TResolveCase{"AfterOtherRecordsPassedOver",
                     {{"s.src", Segment("\tDB\t001H\n\tDB\tcmdtype\n\tDB\t001H\n\tDB\t0C1H, flag + 000H\n"
                                        "\tDB\t002H\n\tDB\tg_iStartAddress\n\tDW\t00100H\n")}},
                     {}, 0, kStartImage, "s.h", kStartHeader, "", ""},
        TResolveCase{"OneByteIsTooFew",
                     {{"s.src", Segment("\tDB\t001H\n\tDB\tLOW (g_iStartAddress)\n\tDB\t001H\n")}},
                     {"--diagnostics=gnu"}, 1, "", "s.h", "", kNothingWritten,
                     "<dir>s.src:3:10: error: start record 'g_iStartAddress' holds 1 of the 2 bytes it needs [014]\n"}),
    [](const testing::TestParamInfo<TResolveCase>& info) { return std::string(info.param.Name); });

// Errors 024, 026 and 025 come after the last Decode line, in that order,
// before the image's Create line.
TEST(SymbolResolutionOrderTest, TheLinkErrorsComeBetweenDecodingAndTheImage) {
    TToolRun run;
    // One run with three errors, spread so that neither the order of the files nor that of the
    // options could give the expected text by chance: the duplicate array is in c, the last
    // module, yet its error comes before the two that concern b. There is no -q, so the progress
    // lines are printed too, and no --no-strict, so the run fails.
    const auto result = run.LinkModules(
        {{"a.src", TableA("00100H")},
         {"b.src", Module("0FFFFH", Record("044H", "g_p", "\tDW\text\n\tDW\tg_a\n"))},
         {"c.src", Module("00200H", Record("043H", "g_a", "\tDB\t1H,2H,3H\n"))}},
        "", {"-o", "i.bin", "--defsym", "g_p=1"});
    // The expected text is put together after the run, so the real directory goes straight in and
    // no placeholder is needed.
    const std::string dir = run.ToolDir();
    EXPECT_EQ(result.ExitCode, 1);
    // One comparison of the complete output, since the order of the lines is what is tested. The
    // Create lines for the image and the headers appear even though the run ends by saying that
    // nothing was written.
    EXPECT_EQ(result.Out, ConsoleText(std::string(testsupport::kBanner) + "Decode " + dir + "a.src...\nDecode " + dir +
                                      "b.src...\nDecode " + dir + "c.src...\n"
                                      "Error 024: Array 'g_a' of '" + dir + "c.src' has the name of an array of '" +
                                      dir + "a.src'\n"
                                      "Error 026: --defsym 'g_p' is the name of an array of '" + dir + "b.src'\n"
                                      "Error 025: Array 'g_p' of '" + dir + "b.src' uses 'ext', which names no array "
                                      "of this link and no --defsym\n"
                                      "Create " + dir + "i.bin...\nCreate " + dir + "a.h...\nCreate " + dir +
                                      "b.h...\nCreate " + dir + "c.h...\n" + kNothingWritten + testsupport::kRule));
}

// The pointer that the corpus's speed meter initialises, char* xdata
// receiveStrPtr = receiveStr: a generic pointer of three bytes (its memory
// type 01, then the address high byte first) to a buffer that only the
// firmware's linker places, given with --defsym.
TEST(SymbolResolutionOrderTest, AGenericPointerToABufferPlacedElsewhere) {
    TToolRun run;
    // Written out in full because Module and Record cannot make this form: lines ending in CR LF,
    // a comment line before the segment, a trailing comment, blank lines, and further records
    // behind the array. The count 043H covers the one DB and the one DW of the pointer.
    const std::string source =
        "; char* xdata receiveStrPtr = receiveStr;\r\n\tRSEG  ?C_INITSEG\r\n\tDB\t002H\r\n\tDW\tg_iStartAddress\r\n"
        "\tDW\t0FFFFH\r\n\tDB\t043H\r\n\tDW\treceiveStrPtr\r\n\tDB\t001H\r\n\tDW\treceiveStr + 0\r\n\r\n"
        "\tDB\t0C1H, shouldProcess + 000H\t; bit-init\r\n\r\n\tDB\t001H\r\n\tDB\tcmdtype\r\n\tDB\t001H\r\n\r\n\tEND\r\n";
    // The module's name has its extension in capitals, and the run must accept it as it does a
    // lower-case one.
    const auto result = run.LinkModules({{"main.SRC", source}}, "", {"-q", "-o", "i.bin", "--defsym", "receiveStr=0x0400"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "");
    // The type byte 01 comes first, then 0x0400 + 0 as 04 00. The module floats to address 0, and
    // these three bytes are the whole image, so the records behind the pointer add nothing to it.
    EXPECT_EQ(run.Read("i.bin"), Bytes({0x01, 0x04, 0x00}));
}

}  // namespace
