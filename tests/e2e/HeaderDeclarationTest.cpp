// A link run's header declares each array as its source does: its extern
// line, else the C definition that the compiler copied into the source as a
// comment line, else a declaration made from its values, always C. Each row
// is a module of one array: the header's bytes, and its extern block
// compiled by the host's C compiler with code that uses the array as its C
// type.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::TToolRun;

// Links one generated module per table row and compares the header with the expected text, byte
// for byte. ModuleOf puts a row's C comment lines in front of a segment whose array data Record
// makes, and HeaderOf builds the header from the row's declaration and size. The test then has the
// host's C compiler, if CCompiler finds one, check a small function that uses the array through
// that header. The tables at the end hold the rules for choosing a declaration, so a changed rule
// shows up as a changed row.
std::string Hex(int value, int digits) {
    char text[16];
    // The width is a minimum, filled with zeros: Hex(5, 2) gives "05", but a larger value is not
    // cut to fit.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A record of `size` bytes: byte values, word values, or one byte and then
// words (a mixture).
enum class TValues { Bytes, Words, Mixed, None };
// The size has to suit the kind of values: even for Words, odd for Mixed, and 0 for None.
// Otherwise the last word goes one byte past the count, as 3 bytes of Words would store 4.
std::string Record(const std::string& name, int size, TValues values) {
    // Below 32 the count fits into one byte with 040H: 4 gives 044H. From 32 on it takes two
    // bytes, the upper part with 060H: 300 is 12CH and gives 061H, 02CH. The 0 in front keeps a
    // number such as 0FFH from beginning with a letter.
    std::string text = size < 32 ? "\tDB\t0" + Hex(0x40 | size, 2) + "H\n"
                                 : "\tDB\t0" + Hex(0x60 | (size >> 8), 2) + "H\n\tDB\t0" + Hex(size & 0xFF, 2) + "H\n";
    text += "\tDW\t" + name + "\n";
    int stored = 0;
    if (values == TValues::Mixed) {
        text += "\tDB\t001H\n";
        // The first byte is counted, so a Mixed record of 3 goes on with a single word.
        stored = 1;
    }
    while (stored < size) {
        if (values == TValues::Bytes) {
            text += "\tDB\t0" + Hex(stored & 0xFF, 2) + "H\n";
            stored += 1;
        } else {
            // The values rise with the offset: 7E00H, 7E02H and so on, or from 7E01H after the
            // single byte of a mixture.
            text += "\tDW\t0" + Hex(0x7E00 + stored, 4) + "H\n";
            stored += 2;
        }
    }
    return text;
}

// Name becomes part of the test's name, so it may hold only letters and digits and must be unique
// within its table.
struct TDeclarationCase {
    const char* Name;
    std::string CLines;  // comment lines of the source, before the segment
    std::string Array;
    // The number of bytes the record really holds. Some rows make it differ from what the C line
    // says, to force the declaration made from the values.
    int Size;
    // Also decides that declaration: words give an unsigned int array counted in words, while
    // bytes and mixtures give unsigned char counted in bytes.
    TValues Values;
    std::string Declaration;  // what the header declares
    std::string Use;          // an expression that uses it as its C type
};

// GoogleTest finds this by its name and argument type. Without it, a failing row would be printed
// as the raw bytes of the struct.
void PrintTo(const TDeclarationCase& c, std::ostream* os) { *os << c.Name; }

std::string ModuleOf(const TDeclarationCase& c) {
    // With the start 0FFFFH and no other module or base image, the array lands at address 0, which
    // HeaderOf writes as a fixed value.
    return "; m.SRC generated from: m.c\n\n" + c.CLines +
           "\n\tRSEG  ?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\n" +
           Record(c.Array, c.Size, c.Values) + "\n\tEND\n";
}

std::string HeaderOf(const std::string& declaration, int size) {
    char used[8];
    std::snprintf(used, sizeof used, "%04x", size);  // the comment lines' lower case
    // The declaration stands twice, once with its address and once as extern, and both must agree.
    // A size of 23 gives "0x0017" in the second comment line.
    return "//Begin Address:0x0000\r\n//Use Memorys:0x" + std::string(used) + "\r\n\r\n#ifdef __MAIN__\r\n" +
           declaration + " _at_ 0x0000;\r\n\r\n#else          //#ifdef __MAIN__\r\nextern " + declaration +
           ";\r\n\r\n#endif         //#ifdef __MAIN__\r\n";
}

// The host's C compiler, or empty where there is none.
std::string CCompiler() {
#ifdef _WIN32
    return std::string();  // the Windows build is tested under wine, without one
#else
    const char* path = std::getenv("PATH");
    // An unset PATH becomes an empty text, and the search ends without a result.
    std::string dirs = path ? path : "";
    // The name is the outer loop, so a cc in the last directory is preferred to a gcc in the
    // first.
    for (const char* name : {"cc", "gcc", "clang"}) {
        size_t from = 0;
        while (from <= dirs.size()) {
            // For "/bin:/usr/bin" the first part ends at 4. The next search finds no colon, so min
            // turns npos into the length 13, and `from` becomes 14 and ends the loop.
            const size_t to = std::min(dirs.find(':', from), dirs.size());
            const std::string candidate = dirs.substr(from, to - from) + "/" + name;
            // An empty part of PATH is passed over, as it would give "/cc" in the root directory.
            if (to > from && std::filesystem::exists(candidate)) return candidate;
            from = to + 1;
        }
    }
    return std::string();
#endif
}

class HeaderDeclarationTest : public testing::TestWithParam<TDeclarationCase> {};

TEST_P(HeaderDeclarationTest, DeclaresTheArrayAsItsSourceDoes) {
    const TDeclarationCase& c = GetParam();
    TToolRun run;
    // -q silences the console, which the check of Out below relies on.
    const auto result = run.LinkModules({{"m.SRC", ModuleOf(c)}}, "", {"-q", "-o", "i.bin"});
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_EQ(result.Out, "");
    const std::string header = run.Read("m.h");
    EXPECT_EQ(header, HeaderOf(c.Declaration, c.Size));

    // Has to come before the compile step, as the row without values has no expression to use
    // either.
    if (c.Size == 0) return;  // ISO C has no arrays of size 0
    const std::string compiler = CCompiler();
    // The header's bytes have been compared by now, so a skip loses only the compile step.
    if (compiler.empty()) GTEST_SKIP() << "no C compiler (cc, gcc or clang) on PATH: the header is not compiled";
    // The cast to void keeps a value that nothing uses from causing a warning, which -Werror would
    // turn into a failure.
    run.Write("use.c", "#include \"m.h\"\nvoid use(void);\nvoid use(void) { (void)(" + c.Use + "); }\n");
    testsupport::TRunOptions options;
    // use.c is given without a directory, so the compiler has to run where it was written.
    options.WorkingDir = run.ToolDir();
    // The empty macros remove the memory words, so "char xdata m2[2][3]" is read as "char
    // m2[2][3]". __MAIN__ stays undefined: the extern line is the one compiled, since _at_ is not
    // C. -fsyntax-only writes no output file.
    const auto compiled =
        testsupport::RunProgram(compiler,
                                {"-std=c99", "-pedantic-errors", "-Wall", "-Werror", "-fsyntax-only", "-Dxdata=",
                                 "-Dcode=", "-Ddata=", "-Didata=", "-Dpdata=", "-Dbdata=", "-Dfar=", "use.c"},
                                options);
    EXPECT_EQ(compiled.ExitCode, 0) << compiled.Out << compiled.Err << header;
}

using V = TValues;

// The message's length comes from the record: 22 characters with the line break and a NUL make 23.
// In the next row the two names are replaced by their numbers, 5 * 6 = 30 bytes. Where the C line
// names no memory space, xdata is put before the array's name.
INSTANTIATE_TEST_SUITE_P(
    CorpusShapes, HeaderDeclarationTest,
    testing::Values(
        TDeclarationCase{"AFloat", "; float xdata speed = 0;\n", "speed", 4, V::Bytes, "float xdata speed",
                         "speed * 2.0f"},
        TDeclarationCase{"AStringOfUnstatedLength",
                         "; char xdata uartStartMsg[] = \"/8051MeterUARTStart;\\r\\n\";\n", "uartStartMsg", 23,
                         V::Bytes, "char xdata uartStartMsg[23]", "uartStartMsg[22]"},
        TDeclarationCase{"DefinedDimensionsInTheLargeModel",
                         "; #define NOOFGPSPATTERN 5\n; #define LENGTHOFGPSPATTERN \t\t6 // the letters and a NUL\n"
                         "; char GPSPattern[NOOFGPSPATTERN][LENGTHOFGPSPATTERN] =\n"
                         "; {\"GPGGA\", \"GPGLL\", \"GPGSA\", \"GPGSV\", \"GPRMC\"};\n",
                         "GPSPattern", 30, V::Bytes, "char xdata GPSPattern[5][6]", "GPSPattern[4][5]"},
        TDeclarationCase{"AGenericPointerOfMixedValues", "; char* xdata receiveStrPtr = receiveStr;\n",
                         "receiveStrPtr", 3, V::Mixed, "char* xdata receiveStrPtr", "*receiveStrPtr"},
        TDeclarationCase{"ATabAndNoBlankBeforeTheEquals",
                         "; unsigned char\tKeypad[12]= {'1','2','3','4','5','6','7','8','9','*','0','#'};\n",
                         "Keypad", 12, V::Bytes, "unsigned char xdata Keypad[12]", "Keypad[11]"}),
    [](const testing::TestParamInfo<TDeclarationCase>& info) { return std::string(info.param.Name); });

// Sizes are those of the 8051 compiler, not the host's: 2 bytes for int, 4 for long, float and
// double. `static` is dropped, since the header declares the array for other files, while const
// and volatile stay. A type name that is not plain C, or a space other than xdata, leads to the
// declaration made from the values.
INSTANTIATE_TEST_SUITE_P(
    Types, HeaderDeclarationTest,
    testing::Values(
        TDeclarationCase{"SignedChar", "; signed char xdata sc[2] = {-1, 1};\n", "sc", 2, V::Bytes,
                         "signed char xdata sc[2]", "sc[1] < 0"},
        TDeclarationCase{"UnsignedAlone", "; unsigned u[2] = {1, 2};\n", "u", 4, V::Words, "unsigned xdata u[2]",
                         "u[1] + 1u"},
        TDeclarationCase{"UnsignedLongInt", "; unsigned long int ul[2] = {1, 2};\n", "ul", 8, V::Words,
                         "unsigned long int xdata ul[2]", "ul[1]"},
        TDeclarationCase{"ShortInt", "; short int si = 3;\n", "si", 2, V::Words, "short int xdata si", "si + 1"},
        TDeclarationCase{"Double", "; double d = 1.5;\n", "d", 4, V::Bytes, "double xdata d", "d * 2.0"},
        TDeclarationCase{"StaticAndConst", "; static const unsigned char xdata t[3] = {1, 2, 3};\n", "t", 3,
                         V::Bytes, "const unsigned char xdata t[3]", "t[2]"},
        TDeclarationCase{"StaticBetweenWords", "; const static  int ci[2] = {1, 2};\n", "ci", 4, V::Words,
                         "const int xdata ci[2]", "ci[1]"},
        TDeclarationCase{"Volatile", "; volatile long vl = 1;\n", "vl", 4, V::Words, "volatile long xdata vl",
                         "vl + 1"},
        // A type the includer may not know: made from the values.
        TDeclarationCase{"ATypedefName", "; uchar xdata tn[4] = {1, 2, 3, 4};\n", "tn", 4, V::Bytes,
                         "unsigned char xdata tn[0x0004]", "tn[3]"},
        TDeclarationCase{"AStructArray", "; struct pt xdata pts[2] = {{1, 2}, {3, 4}};\n", "pts", 4, V::Bytes,
                         "unsigned char xdata pts[0x0004]", "pts[3]"},
        TDeclarationCase{"AnotherMemorySpace", "; char code cs[2] = {1, 2};\n", "cs", 2, V::Bytes,
                         "unsigned char xdata cs[0x0002]", "cs[1]"}),
    [](const testing::TestParamInfo<TDeclarationCase>& info) { return std::string(info.param.Name); });

// A pointer's size depends on the space it points to: 2 bytes for xdata, 1 for data, 3 where none
// is named. The record must match it, so the last row, with 3 bytes for a pointer to xdata, falls
// back to unsigned char. So does a pointer that itself lies outside xdata, with unsigned int if
// its values are words.
INSTANTIATE_TEST_SUITE_P(
    Pointers, HeaderDeclarationTest,
    testing::Values(
        TDeclarationCase{"ToExternalData", "; char xdata * xp = 0;\n", "xp", 2, V::Words, "char xdata * xdata xp",
                         "*xp"},
        TDeclarationCase{"ToInternalData", "; char data * xdata pd = 0;\n", "pd", 1, V::Bytes,
                         "char data * xdata pd", "*pd"},
        TDeclarationCase{"GenericWithoutAnySpace", "; char *gp = 0;\n", "gp", 3, V::Mixed, "char *xdata gp", "*gp"},
        TDeclarationCase{"ToAPointer", "; int * xdata * xdata pp = 0;\n", "pp", 2, V::Words,
                         "int * xdata * xdata pp", "**pp"},
        TDeclarationCase{"ItselfInInternalData", "; char xdata * data dp = 0;\n", "dp", 2, V::Words,
                         "unsigned int  xdata dp[0x0001]", "dp[0]"},
        TDeclarationCase{"ItselfFar", "; char * far fp = 0;\n", "fp", 3, V::Mixed, "unsigned char xdata fp[0x0003]",
                         "fp[2]"},
        TDeclarationCase{"OfTheWrongSize", "; char xdata * ws = 0;\n", "ws", 3, V::Mixed,
                         "unsigned char xdata ws[0x0003]", "ws[2]"}),
    [](const testing::TestParamInfo<TDeclarationCase>& info) { return std::string(info.param.Name); });

// A plain number keeps its spelling, as in [010] for 8, while a defined name is replaced by its
// value. An empty first dimension is worked out by division: 6 bytes of int give 3, and 6 bytes in
// rows of 3 give 2. Five bytes of int do not divide, so that row falls back, as does a stated size
// that differs from the record's.
INSTANTIATE_TEST_SUITE_P(
    Dimensions, HeaderDeclarationTest,
    testing::Values(
        TDeclarationCase{"Octal", "; char oc[010] = \"1234567\";\n", "oc", 8, V::Bytes, "char xdata oc[010]", "oc[7]"},
        TDeclarationCase{"NoOctalNumber", "; char o8[08] = \"1234567\";\n", "o8", 8, V::Bytes,
                         "unsigned char xdata o8[0x0008]", "o8[7]"},
        TDeclarationCase{"HexWithASuffix", "; char hx[ 0x4U ] = \"abc\";\n", "hx", 4, V::Bytes,
                         "char xdata hx[ 0x4U ]", "hx[3]"},
        TDeclarationCase{"AnUndefinedName", "; char um[M] = \"abc\";\n", "um", 4, V::Bytes,
                         "unsigned char xdata um[0x0004]", "um[3]"},
        TDeclarationCase{"AnExpression", "; #define N 2\n; char ex[N+1] = \"ab\";\n", "ex", 3, V::Bytes,
                         "unsigned char xdata ex[0x0003]", "ex[2]"},
        TDeclarationCase{"ADefineThatIsNoNumber", "; #define P (4)\n; char np[P] = \"abc\";\n", "np", 4, V::Bytes,
                         "unsigned char xdata np[0x0004]", "np[3]"},
        TDeclarationCase{"TheFirstDefineCounts", "; #define Q 2\n; #define Q 4\n; char fq[Q] = \"a\";\n", "fq", 2,
                         V::Bytes, "char xdata fq[2]", "fq[1]"},
        TDeclarationCase{"EmptyWithInts", "; int iw[] = {1, 2, 3};\n", "iw", 6, V::Words, "int xdata iw[3]", "iw[2]"},
        TDeclarationCase{"EmptyThatDoesNotDivide", "; int odd[] = {1, 2};\n", "odd", 5, V::Bytes,
                         "unsigned char xdata odd[0x0005]", "odd[4]"},
        TDeclarationCase{"EmptyWithStructs", "; struct pt sp[] = {{1, 2}};\n", "sp", 2, V::Bytes,
                         "unsigned char xdata sp[0x0002]", "sp[1]"},
        TDeclarationCase{"EmptyFirstOfTwo", "; char m2[][3] = {\"ab\", \"cd\"};\n", "m2", 6, V::Bytes,
                         "char xdata m2[2][3]", "m2[1][2]"},
        TDeclarationCase{"EmptySecond", "; char m3[2][] = {\"a\", \"b\"};\n", "m3", 4, V::Bytes,
                         "unsigned char xdata m3[0x0004]", "m3[3]"},
        TDeclarationCase{"ASizeThatDiffers", "; char sm[4] = \"abc\";\n", "sm", 5, V::Bytes,
                         "unsigned char xdata sm[0x0005]", "sm[4]"}),
    [](const testing::TestParamInfo<TDeclarationCase>& info) { return std::string(info.param.Name); });

// A definition counts only if it starts right after the "; ", which keeps the indented local
// buf[4] out. Two definitions must agree apart from their blanks; if they differ, neither is used,
// even if one fits the size. An extern line has to match the whole name, so mybuf says nothing
// about buf, and it goes before a definition with another type.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderDeclarationTest,
    testing::Values(
        TDeclarationCase{"TheFirstDeclarator", "; char a2[2] = {1, 2}, b2[3] = {3, 4, 5};\n", "a2", 2, V::Bytes,
                         "char xdata a2[2]", "a2[1]"},
        TDeclarationCase{"ASecondDeclarator", "; char a2[2] = {1, 2}, b2[3] = {3, 4, 5};\n", "b2", 3, V::Bytes,
                         "unsigned char xdata b2[0x0003]", "b2[2]"},
        TDeclarationCase{"AfterALocalArrayAndAUse",
                         "; void f(void) {\n; \tchar buf[4];\n; buf[0] = 1;\n; }\n; char xdata buf[2] = {1, 2};\n",
                         "buf", 2, V::Bytes, "char xdata buf[2]", "buf[1]"},
        TDeclarationCase{"IndentedIsNoDefinition", ";  char ind[2] = {1, 2};\n", "ind", 2, V::Bytes,
                         "unsigned char xdata ind[0x0002]", "ind[1]"},
        TDeclarationCase{"TwoThatDisagree", "; int dl[1] = {0};\n; char dl[2] = {1, 2};\n", "dl", 2, V::Bytes,
                         "unsigned char xdata dl[0x0002]", "dl[1]"},
        TDeclarationCase{"TwoThatAgree", "; char da[2] = {1, 2};\n; char  da[2] = {1, 2};\n", "da", 2, V::Bytes,
                         "char xdata da[2]", "da[1]"},
        TDeclarationCase{"ATypedef", "; typedef char td[2];\n", "td", 2, V::Bytes, "unsigned char xdata td[0x0002]",
                         "td[1]"},
        TDeclarationCase{"AnExternOfALongerName", "; extern unsigned char mybuf[4];\n", "buf", 4, V::Bytes,
                         "unsigned char xdata buf[0x0004]", "buf[3]"},
        TDeclarationCase{"TheExternWins", "; extern char xdata ew[2];\n; unsigned char xdata ew[2] = {1, 2};\n", "ew",
                         2, V::Bytes, "char xdata ew[2]", "ew[1]"},
        TDeclarationCase{"MixedValuesWithoutADefinition", "", "mx", 3, V::Mixed, "unsigned char xdata mx[0x0003]",
                         "mx[2]"},
        TDeclarationCase{"NoValues", "", "z0", 0, V::None, "unsigned char xdata z0[0x0000]", ""}),
    [](const testing::TestParamInfo<TDeclarationCase>& info) { return std::string(info.param.Name); });

}  // namespace
