// The command line: each option form, options anywhere before "--", each
// error, and --help winning over everything.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using TAction = TCommandLine::TAction;

// What a parsed line says, in one text: the options set and the positional
// arguments of its run.
std::string Describe(const TCommandLine& line) {
    // The pieces come out in a fixed order, whatever the order on the command line: a.src
    // --diagnostics msvc -o i.bin is described as "o=i.bin diagnostics=msvc [a.src]". The expected
    // texts in the tables below depend on that order and on the space that ends each option's
    // piece.
    std::string text;
    // The flag tells a given option from an absent one. The value is shown as it stands: -C=obj
    // reads "C==obj", because an attached short value keeps its equals sign.
    if (line.HasDirectory) text += "C=" + line.Directory + " ";
    // Strict has three states: on, off and not mentioned. The last prints nothing, so a plain link
    // run shows no word here although IsStrict gives true for it.
    if (line.Strict) text += *line.Strict ? "strict " : "no-strict ";
    if (line.Link) text += "o=" + line.Output + " ";
    if (line.HasMap) text += "map=" + line.Map + " ";
    if (line.HasHex) text += "hex=" + line.Hex + " ";
    if (line.HasBase) text += "base=" + line.Base + " ";
    // Diagnostics has no flag of its own: empty means not given. The parser refuses an empty
    // style, so a run cannot confuse the two.
    if (!line.Diagnostics.empty()) text += "diagnostics=" + line.Diagnostics + " ";
    // Symbols appear in the order the parser stored them, not sorted: b=2, a=1, b=0x2 gives
    // "defsym b=0002 defsym a=0001", where the repeated name with an equal value adds no second
    // entry.
    for (const TDefinedSymbol& symbol : line.Defsyms) {
        char value[8];
        // Four hex digits make 1184, 0x04a0 and 04a0H all read 04A0, so the cases compare values
        // and not spellings. The largest accepted value, 0xFFFF, fits the buffer with its
        // terminator.
        std::snprintf(value, sizeof value, "%04X", symbol.Value);
        text += "defsym " + symbol.Name + "=" + value + " ";
    }
    if (line.Quiet) text += "quiet ";
    if (line.Action != TAction::Run) return text;
    // A link run keeps all its positional arguments in Sources, even when there are two; without
    // -o the first is the Source and the second the Image. The brackets show where each argument
    // begins and ends.
    if (line.Link) {
        for (const std::string& source : line.Sources) text += "[" + source + "]";
    } else {
        text += "[" + line.Source + "][" + line.Image + "]";
        // Ignored names the first surplus argument alone: a.src a.bin -- -x -y gives " ignored
        // -x".
        if (!line.Ignored.empty()) text += " ignored " + line.Ignored;
    }
    return text;
}

// One row of the tables, written as a brace list, so the order of the fields matters to every
// case. The arguments start after the program's name. For Help and Version the Parsed text is not
// compared, and the rows leave it empty.
struct TLineCase {
    std::vector<std::string> Arguments;
    TAction Action;
    std::string Parsed;   // Describe() of the line, for Run; the problem otherwise
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TLineCase. It names a failing case by its arguments; without it the struct would be printed as
// raw bytes.
void PrintTo(const TLineCase& c, std::ostream* os) { *os << testing::PrintToString(c.Arguments); }

// The fixture holds no state and only carries the parameter. Each instantiation forms a suite with
// its own prefix, such as Cases/CommandLineTest, apart from the plain tests of the same name at
// the end.
class CommandLineTest : public testing::TestWithParam<TLineCase> {};

// Runs once for each row, numbered from 0 within its instantiation, as in
// Cases/CommandLineTest.Parses/0. A row put in the middle shifts the numbers of the rows after it.
TEST_P(CommandLineTest, Parses) {
    const TLineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.Arguments);
    // EXPECT and not ASSERT, so that after a wrong action the text is still compared and shows
    // what the parser made of the line. The branches go by the expected action, not the parsed
    // one.
    EXPECT_EQ(line.Action, c.Action);
    if (c.Action == TAction::Run) {
        EXPECT_EQ(Describe(line), c.Parsed);
        EXPECT_EQ(line.Problem, "");
    } else if (c.Action == TAction::Usage) {
        // The whole message is compared, so new wording needs new rows. An empty text is an
        // expectation too: app.src alone is too few arguments, and no message goes with the usage.
        EXPECT_EQ(line.Problem, c.Parsed);
    }
}

const TAction kRun = TAction::Run;
const TAction kUsage = TAction::Usage;
const TAction kHelp = TAction::Help;
const TAction kVersion = TAction::Version;

// The rows settle an order of precedence: --help among the options, then a bad option or value,
// then --version, then the checks of the run itself. So --version with --base and no -o is still
// Version, while --version --bad is Usage. An option's separate value may look like an option: in
// -o --help the output is named --help, no help is asked for, and the line fails for want of a
// SOURCE.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        // Two arguments; further positional ones are ignored.
        TLineCase{{"app.src", "app.bin"}, kRun, "[app.src][app.bin]"},
        TLineCase{{"app.src", "app.bin", "extra"}, kRun, "[app.src][app.bin] ignored extra"},
        TLineCase{{"a.src", "a.bin", "--", "-x", "-y"}, kRun, "[a.src][a.bin] ignored -x"},
        // Options anywhere before "--", in each form; the last one counts.
        TLineCase{{"app.src", "app.bin", "--strict", "-C", "x"}, kRun, "C=x strict [app.src][app.bin]"},
        TLineCase{{"-C", "proj", "app.src", "app.bin"}, kRun, "C=proj [app.src][app.bin]"},
        TLineCase{{"a.src", "--directory", "proj", "a.bin"}, kRun, "C=proj [a.src][a.bin]"},
        TLineCase{{"--directory=proj", "a.src", "a.bin"}, kRun, "C=proj [a.src][a.bin]"},
        TLineCase{{"--directory=-C", "a.src", "a.bin"}, kRun, "C=-C [a.src][a.bin]"},
        TLineCase{{"--strict", "-C", "/abs", "-C", "last", "a.src", "a.bin"}, kRun, "C=last strict [a.src][a.bin]"},
        TLineCase{{"a.src", "a.bin", "--map", "a.map"}, kRun, "map=a.map [a.src][a.bin]"},
        TLineCase{{"--hex=x.hex", "a.src", "a.bin", "--hex", "a.hex"}, kRun, "hex=a.hex [a.src][a.bin]"},
        TLineCase{{"-o", "i.bin", "--hex", "i.hex", "a.src"}, kRun, "o=i.bin hex=i.hex [a.src]"},
        TLineCase{{"-o", "i.bin", "a.src", "--hex"}, kUsage, "decodesrc: option '--hex' needs a file name"},
        TLineCase{{"--hex=", "a.src", "a.bin"}, kUsage, "decodesrc: option '--hex' needs a file name, not an empty name"},
        // --strict and --no-strict set one switch: the last one counts.
        TLineCase{{"--no-strict", "a.src", "a.bin"}, kRun, "no-strict [a.src][a.bin]"},
        TLineCase{{"--strict", "a.src", "a.bin", "--no-strict"}, kRun, "no-strict [a.src][a.bin]"},
        TLineCase{{"--no-strict", "-o", "i.bin", "--strict", "a.src"}, kRun, "strict o=i.bin [a.src]"},
        TLineCase{{"--no-strict=x", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '--no-strict=x'"},
        // The style of the messages, in both forms, in both runs; the last
        // one counts. Only "gnu" and "msvc", in that case, are styles.
        TLineCase{{"--diagnostics=gnu", "a.src", "a.bin"}, kRun, "diagnostics=gnu [a.src][a.bin]"},
        TLineCase{{"a.src", "--diagnostics", "msvc", "-o", "i.bin"}, kRun, "o=i.bin diagnostics=msvc [a.src]"},
        TLineCase{{"--diagnostics=msvc", "a.src", "a.bin", "--diagnostics=gnu"}, kRun, "diagnostics=gnu [a.src][a.bin]"},
        TLineCase{{"--diagnostics=GNU", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--diagnostics' needs a style, gnu or msvc, not 'GNU'"},
        TLineCase{{"--diagnostics", "clang", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--diagnostics' needs a style, gnu or msvc, not 'clang'"},
        TLineCase{{"--diagnostics=", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--diagnostics' needs a style, gnu or msvc, not ''"},
        TLineCase{{"a.src", "a.bin", "--diagnostics"}, kUsage,
                  "decodesrc: option '--diagnostics' needs a style, gnu or msvc"},
        TLineCase{{"--diagnostics=gnu", "--diagnostics=Msvc", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--diagnostics' needs a style, gnu or msvc, not 'Msvc'"},
        // "--" ends the options; "-" alone is an argument.
        TLineCase{{"--", "-x.src", "a.bin"}, kRun, "[-x.src][a.bin]"},
        TLineCase{{"--strict", "--", "--strict", "a.bin"}, kRun, "strict [--strict][a.bin]"},
        TLineCase{{"-", "a.bin"}, kRun, "[-][a.bin]"},
        // The link run: every positional argument is a SOURCE.
        TLineCase{{"-o", "i.bin", "a.src"}, kRun, "o=i.bin [a.src]"},
        TLineCase{{"a.src", "b.src", "-o", "image.bin"}, kRun, "o=image.bin [a.src][b.src]"},
        TLineCase{{"--output=i.bin", "--map=i.map", "--base", "b.bin", "@list", "c.src"}, kRun,
                  "o=i.bin map=i.map base=b.bin [@list][c.src]"},
        TLineCase{{"--output", "x.bin", "a.src", "-o", "i.bin", "--", "-b.src"}, kRun, "o=i.bin [a.src][-b.src]"},
        // Too few arguments for the two-argument run: the usage alone.
        TLineCase{{}, kUsage, ""},
        TLineCase{{"app.src"}, kUsage, ""},
        TLineCase{{"-C", "proj", "app.src"}, kUsage, ""},
        TLineCase{{"--strict", "--", "app.src"}, kUsage, ""},
        // A bad option, or a missing value, names itself.
        TLineCase{{"-x", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '-x'"},
        TLineCase{{"a.src", "a.bin", "-x"}, kUsage, "decodesrc: unknown option '-x'"},
        TLineCase{{"--directory"}, kUsage, "decodesrc: option '--directory' needs a directory"},
        TLineCase{{"-C"}, kUsage, "decodesrc: option '-C' needs a directory"},
        TLineCase{{"-C", "", "a.src", "a.bin"}, kUsage, "decodesrc: option '-C' needs a directory, not an empty name"},
        TLineCase{{"--directory=", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--directory' needs a directory, not an empty name"},
        // A short option's value may be attached, as it stands; short
        // options are never combined.
        TLineCase{{"-Cproj", "a.src", "a.bin"}, kRun, "C=proj [a.src][a.bin]"},
        TLineCase{{"-C=obj", "a.src", "a.bin"}, kRun, "C==obj [a.src][a.bin]"},
        TLineCase{{"-Cq", "a.src", "a.bin"}, kRun, "C=q [a.src][a.bin]"},
        TLineCase{{"-oimage.bin", "a.src"}, kRun, "o=image.bin [a.src]"},
        TLineCase{{"-o-x.bin", "a.src"}, kRun, "o=-x.bin [a.src]"},
        TLineCase{{"-qC", "obj", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '-qC'"},
        TLineCase{{"-hC", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '-hC'"},
        // Quiet, in both runs; no other spelling.
        TLineCase{{"-q", "a.src", "a.bin"}, kRun, "quiet [a.src][a.bin]"},
        TLineCase{{"-o", "i.bin", "--quiet", "a.src"}, kRun, "o=i.bin quiet [a.src]"},
        TLineCase{{"-qq", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '-qq'"},
        TLineCase{{"--quiet=1", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '--quiet=1'"},
        TLineCase{{"--STRICT", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '--STRICT'"},
        TLineCase{{"a.src", "-o"}, kUsage, "decodesrc: option '-o' needs a file name"},
        TLineCase{{"--output=", "a.src"}, kUsage, "decodesrc: option '--output' needs a file name, not an empty name"},
        TLineCase{{"-o", "i.bin", "a.src", "--map"}, kUsage, "decodesrc: option '--map' needs a file name"},
        TLineCase{{"-o", "i.bin", "a.src", "--base="}, kUsage,
                  "decodesrc: option '--base' needs a file name, not an empty name"},
        // What only the link run takes, and the link run without a SOURCE.
        TLineCase{{"--base", "b.bin", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--base' needs a link run (-o IMAGE)"},
        TLineCase{{"-o", "i.bin"}, kUsage, "decodesrc: no SOURCE to link into the image"},
        TLineCase{{"-o", "i.bin", "--"}, kUsage, "decodesrc: no SOURCE to link into the image"},
        // --help anywhere among the options wins; otherwise the first of
        // --version and a bad option decides.
        TLineCase{{"-h"}, kHelp, ""},
        TLineCase{{"--strict", "-C", "d", "--help", "a.src", "a.bin"}, kHelp, ""},
        TLineCase{{"--version", "--help"}, kHelp, ""},
        TLineCase{{"--bad", "--help"}, kHelp, ""},
        TLineCase{{"a.src", "--help"}, kHelp, ""},
        TLineCase{{"-o", "--help"}, kUsage, "decodesrc: no SOURCE to link into the image"},
        TLineCase{{"--", "--help", "a.bin"}, kRun, "[--help][a.bin]"},
        // A bad option wins over --version, which wins over the checks of
        // the run's arguments.
        TLineCase{{"--version", "--bad"}, kUsage, "decodesrc: unknown option '--bad'"},
        TLineCase{{"--bad", "--version"}, kUsage, "decodesrc: unknown option '--bad'"},
        TLineCase{{"--version", "-o"}, kUsage, "decodesrc: option '-o' needs a file name"},
        TLineCase{{"--version", "--diagnostics"}, kUsage, "decodesrc: option '--diagnostics' needs a style, gnu or msvc"},
        TLineCase{{"--version", "-o", "i.bin"}, kVersion, ""},
        TLineCase{{"--version", "--base", "b.bin", "a.src", "a.bin"}, kVersion, ""},
        TLineCase{{"--version", "-o", "a.h", "a.src"}, kVersion, ""}));

// The tail of the message for a bad value. It starts with the quote that closes the user's text,
// so a row supplies the opening quote and the text: 'x=65536 with this added reads 'x=65536':
// NAME=VALUE and so on. The rows below mark the edges: 65535 and 0FFFFH pass, but 65536, 0x10000
// and 10000H do not, and A0H fails for want of a leading digit.
const std::string kBadDefsym = "': NAME=VALUE, VALUE from 0 to 0xFFFF";

// --defsym NAME=VALUE: a link run's, repeatable, each value form; one name
// with two values, and anything else, is a bad option value.
INSTANTIATE_TEST_SUITE_P(
    Defsyms, CommandLineTest,
    testing::Values(
        TLineCase{{"-o", "i.bin", "--defsym", "ext=0x04a0", "a.src"}, kRun, "o=i.bin defsym ext=04A0 [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym=ext=0X04A0", "a.src"}, kRun, "o=i.bin defsym ext=04A0 [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym", "ext=04a0H", "a.src"}, kRun, "o=i.bin defsym ext=04A0 [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym", "ext=0FFFFH", "a.src"}, kRun, "o=i.bin defsym ext=FFFF [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym", "ext=1184", "a.src"}, kRun, "o=i.bin defsym ext=04A0 [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym", "ext=0", "a.src"}, kRun, "o=i.bin defsym ext=0000 [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym", "_?x9=65535", "a.src"}, kRun, "o=i.bin defsym _?x9=FFFF [a.src]"},
        TLineCase{{"--defsym", "b=2", "-o", "i.bin", "--defsym", "a=1", "--defsym", "b=0x2", "a.src"}, kRun,
                  "o=i.bin defsym b=0002 defsym a=0001 [a.src]"},
        TLineCase{{"-o", "i.bin", "--defsym", "a=1", "--defsym", "a=2", "a.src"}, kUsage,
                  "decodesrc: --defsym 'a' given twice"},
        TLineCase{{"--defsym", "a=1", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--defsym' needs a link run (-o IMAGE)"},
        TLineCase{{"-o", "i.bin", "a.src", "--defsym"}, kUsage, "decodesrc: option '--defsym' needs NAME=VALUE"},
        TLineCase{{"--version", "--defsym", "x=0400h"}, kUsage, "decodesrc: bad --defsym 'x=0400h" + kBadDefsym},
        TLineCase{{"--version", "--defsym", "x=1", "--defsym", "x=2"}, kUsage, "decodesrc: --defsym 'x' given twice"},
        TLineCase{{"-o", "i.bin", "--defsym=", "a.src"}, kUsage, "decodesrc: bad --defsym '" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "=1", "a.src"}, kUsage, "decodesrc: bad --defsym '=1" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=", "a.src"}, kUsage, "decodesrc: bad --defsym 'x=" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x", "a.src"}, kUsage, "decodesrc: bad --defsym 'x" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "1x=1", "a.src"}, kUsage, "decodesrc: bad --defsym '1x=1" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x-y=1", "a.src"}, kUsage, "decodesrc: bad --defsym 'x-y=1" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=65536", "a.src"}, kUsage,
                  "decodesrc: bad --defsym 'x=65536" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=0x10000", "a.src"}, kUsage,
                  "decodesrc: bad --defsym 'x=0x10000" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=10000H", "a.src"}, kUsage,
                  "decodesrc: bad --defsym 'x=10000H" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=0x", "a.src"}, kUsage, "decodesrc: bad --defsym 'x=0x" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=H", "a.src"}, kUsage, "decodesrc: bad --defsym 'x=H" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=A0H", "a.src"}, kUsage, "decodesrc: bad --defsym 'x=A0H" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=0x1g", "a.src"}, kUsage,
                  "decodesrc: bad --defsym 'x=0x1g" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=-1", "a.src"}, kUsage, "decodesrc: bad --defsym 'x=-1" + kBadDefsym},
        TLineCase{{"-o", "i.bin", "--defsym", "x=1=2", "a.src"}, kUsage,
                  "decodesrc: bad --defsym 'x=1=2" + kBadDefsym}));

// The list of forms is kept by hand, so an option added to the parser is covered here only once
// its forms are added too.
TEST(CommandLineTest, UsageNamesEveryOptionBothRunsAndTheExitStatus) {
    const std::string usage = UsageText();
    EXPECT_EQ(usage.substr(0, usage.find('\n')), "usage: decodesrc [OPTION]... SOURCE IMAGE");
    // Each entry is searched for as one unbroken string, spaces included, so the usage must not
    // wrap a form such as "--defsym NAME=VALUE" over two lines. Where it stands in the text does
    // not matter.
    for (const char* word : {"-o IMAGE SOURCE...", "-C DIR", "--directory DIR", "--directory=DIR", "-o IMAGE",
                             "--output IMAGE", "--output=IMAGE", "@FILE", "--map FILE", "--map=FILE", "--base FILE",
                             "--base=FILE", "--defsym NAME=VALUE", "--defsym=NAME=VALUE", "--hex FILE", "--hex=FILE", "--strict", "--no-strict", "-q, --quiet",
                             "-Cobj", "FILE:LINE:COL: error:", "FILE(LINE,COL): error", "-h, --help", "--version",
                             "--", "SOURCE", "IMAGE", "BASE.h", "current directory",
                             "Exit status"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    // Converting to std::string compares the characters, also where HintText gives a plain
    // pointer. The final line break is part of the expected text.
    EXPECT_EQ(std::string(HintText()), "Try 'decodesrc --help' for more information.\n");
}

TEST(CommandLineTest, ALinkRunIsStrictUnlessToldOtherwise) {
    const struct {
        std::vector<std::string> Arguments;
        bool Strict;
    } cases[] = {
        {{"-o", "i.bin", "a.src"}, true},
        {{"--no-strict", "-o", "i.bin", "a.src"}, false},
        {{"--strict", "--no-strict", "-o", "i.bin", "a.src"}, false},
        {{"a.src", "a.bin"}, false},
        {{"--strict", "a.src", "a.bin"}, true},
        {{"--strict", "a.src", "a.bin", "--no-strict"}, false},
    };
    // The arguments are printed on failure, since true against false alone would not tell which
    // row went wrong.
    for (const auto& c : cases) EXPECT_EQ(IsStrict(ParseCommandLine(c.Arguments)), c.Strict) << testing::PrintToString(c.Arguments);
}

}  // namespace
