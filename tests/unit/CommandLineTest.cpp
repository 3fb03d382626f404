// The command line: each option form, each error, "--", and the first of
// help, version and a bad option deciding.

#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

using TAction = TCommandLine::TAction;

// The arguments of one call and the value expected in each checked field of the result. A case
// spells out the fields it doesn't set as well, so an option that changes an unrelated field fails
// the test.
struct TLineCase {
    std::vector<std::string> Arguments;
    TAction Action;
    std::string Problem;
    bool HasDirectory;
    std::string Directory;
    bool Strict;
    std::string Source;
    std::string Image;
};

// GoogleTest finds this overload through the argument's type and shows the argument list as the
// name of a failing case, in place of a dump of the struct.
void PrintTo(const TLineCase& c, std::ostream* os) { *os << testing::PrintToString(c.Arguments); }

class CommandLineTest : public testing::TestWithParam<TLineCase> {};

// The checks are EXPECT, not ASSERT, so one wrong parse reports all its differing fields together.
TEST_P(CommandLineTest, Parses) {
    const TLineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.Arguments);
    EXPECT_EQ(line.Action, c.Action);
    EXPECT_EQ(line.Problem, c.Problem);
    EXPECT_EQ(line.HasDirectory, c.HasDirectory);
    EXPECT_EQ(line.Directory, c.Directory);
    EXPECT_EQ(line.Strict, c.Strict);
    EXPECT_EQ(line.Source, c.Source);
    EXPECT_EQ(line.Image, c.Image);
}

// Short names keep the table's rows readable. Version occurs in one row and is written out there.
const TAction kRun = TAction::Run;
const TAction kUsage = TAction::Usage;
const TAction kHelp = TAction::Help;

// Parsing goes from left to right and keeps what it read before it stopped. With "-C proj app.src"
// the result is Usage, yet HasDirectory is true and Directory is "proj"; Source stays empty
// because one argument is too few. In the same way "--strict -C d --help" gives Help with Strict
// and Directory set. When -C is repeated the last value wins, so "/abs" gives way to "last". A
// value is taken as it stands, even one that looks like an option: "--directory=-C" names the
// directory "-C". Option names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        // Two arguments, the further ones ignored, as always.
        TLineCase{{"app.src", "app.bin"}, kRun, "", false, "", false, "app.src", "app.bin"},
        TLineCase{{"app.src", "app.bin", "--strict", "-C", "x"}, kRun, "", false, "", false, "app.src", "app.bin"},
        // The three forms of -C, --strict, and both together.
        TLineCase{{"-C", "proj", "app.src", "app.bin"}, kRun, "", true, "proj", false, "app.src", "app.bin"},
        TLineCase{{"--directory", "proj", "a.src", "a.bin"}, kRun, "", true, "proj", false, "a.src", "a.bin"},
        TLineCase{{"--directory=proj", "a.src", "a.bin"}, kRun, "", true, "proj", false, "a.src", "a.bin"},
        TLineCase{{"--directory=-C", "a.src", "a.bin"}, kRun, "", true, "-C", false, "a.src", "a.bin"},
        TLineCase{{"--strict", "a.src", "a.bin"}, kRun, "", false, "", true, "a.src", "a.bin"},
        TLineCase{{"--strict", "-C", "/abs", "-C", "last", "a.src", "a.bin"}, kRun, "", true, "last", true, "a.src",
                  "a.bin"},
        // "--" ends the options; "-" alone is an argument.
        TLineCase{{"--", "-x.src", "a.bin"}, kRun, "", false, "", false, "-x.src", "a.bin"},
        TLineCase{{"--strict", "--", "--strict", "a.bin"}, kRun, "", false, "", true, "--strict", "a.bin"},
        TLineCase{{"-", "a.bin"}, kRun, "", false, "", false, "-", "a.bin"},
        // Too few arguments after the options: the usage alone.
        TLineCase{{}, kUsage, "", false, "", false, "", ""},
        TLineCase{{"app.src"}, kUsage, "", false, "", false, "", ""},
        TLineCase{{"-C", "proj", "app.src"}, kUsage, "", true, "proj", false, "", ""},
        TLineCase{{"--strict", "--", "app.src"}, kUsage, "", false, "", true, "", ""},
        // A bad option names itself.
        TLineCase{{"-x", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '-x'", false, "", false, "", ""},
        TLineCase{{"--directory"}, kUsage, "decodesrc: option '--directory' needs a directory", false, "", false, "",
                  ""},
        TLineCase{{"-C"}, kUsage, "decodesrc: option '-C' needs a directory", false, "", false, "", ""},
        TLineCase{{"-C", "", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '-C' needs a directory, not an empty name", false, "", false, "", ""},
        TLineCase{{"--directory=", "a.src", "a.bin"}, kUsage,
                  "decodesrc: option '--directory' needs a directory, not an empty name", false, "", false, "", ""},
        TLineCase{{"-Cproj", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '-Cproj'", false, "", false, "",
                  ""},
        TLineCase{{"--STRICT", "a.src", "a.bin"}, kUsage, "decodesrc: unknown option '--STRICT'", false, "", false,
                  "", ""},
        // Help and version among the options: the first one decides.
        TLineCase{{"-h"}, kHelp, "", false, "", false, "", ""},
        TLineCase{{"--strict", "-C", "d", "--help", "a.src", "a.bin"}, kHelp, "", true, "d", true, "", ""},
        TLineCase{{"--version", "--bad"}, TAction::Version, "", false, "", false, "", ""},
        TLineCase{{"--bad", "--help"}, kUsage, "decodesrc: unknown option '--bad'", false, "", false, "", ""},
        // Options lead: after SOURCE, "--help" is the image.
        TLineCase{{"a.src", "--help"}, kRun, "", false, "", false, "a.src", "--help"}));

// The help text is checked by its first line and by keywords, so the wording of the descriptions
// can change without touching this test. A new option should get its word in the list.
TEST(CommandLineTest, UsageNamesEveryOptionAndTheExitStatus) {
    const std::string usage = UsageText();
    // The first line is compared exactly, up to but without its line feed.
    EXPECT_EQ(usage.substr(0, usage.find('\n')), "usage: decodesrc [OPTION]... SOURCE IMAGE");
    for (const char* word : {"-C DIR", "--directory DIR", "--directory=DIR", "--strict", "-h, --help", "--version",
                             "--", "SOURCE", "IMAGE", "BASE.h", "Exit status"}) {
        // The word is streamed into the failure message, because the loop would otherwise not tell
        // which one is absent.
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
