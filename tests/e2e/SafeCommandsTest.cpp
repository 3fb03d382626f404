// Command lines as a new user types them, with the tool on PATH: none of them
// destroys a file or is silently ignored. Each row runs the tool in a
// directory of modules and compares the exit status, both streams and the
// files before and after; a refused command line changes no file.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace stdfs = std::filesystem;

using testsupport::ConsoleText;
using testsupport::TToolRun;

// A complete module with the default start and one array of two bytes, 042H being 0x40 plus the
// size. The rows use it for main.src and tables.src alike, so linking both unchanged would meet
// the name g_abMain twice.
const std::string kModule =
    "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\tDB\t042H\n\tDW\tg_abMain\n"
    "\tDB\t0A1H,0A2H\n\tEND\n";
const std::string kBanner = testsupport::kBanner;
const std::string kRule = testsupport::kRule;
const std::string kHint = "Try 'decodesrc --help' for more information.\n";
const std::string kToLink = "to link several modules: -o IMAGE SOURCE...";

std::string Refused(const std::string& image) {
    return "decodesrc: the image '" + image + "' would overwrite a source or header; " + kToLink + "\n" + kHint;
}
std::string Ignored(const std::string& argument) {
    return "decodesrc: '" + argument + "' ignored: a two-argument run takes SOURCE IMAGE; " + kToLink + "\n";
}
// The line of a two-argument run that does not read the file typed.
std::string ReadAs(const std::string& typed, const std::string& formed) {
    return "decodesrc: '" + typed + "' is read as '" + formed +
           "': a two-argument run takes only its file name, in 'DIR/'; to link it where it lies: decodesrc -o IMAGE "
           "SOURCE\n";
}
void WriteSubModule(const TToolRun& run) {
    std::filesystem::create_directory(run / "sub");
    run.Write("sub" + testsupport::Sep() + "game.SRC", kModule);
}
const std::string kLinkRefused = "would overwrite a source or header\n" + kHint;

// What a two-argument run prints that writes i.bin and main.h ("DIR/" is
// the directory of the tool, where its files lie).
const std::string kTwoArgumentRun = kBanner + "Create DIR/i.bin...\nCreate DIR/main.h...\nDone\n" + kRule;
const std::string kLinkRun = kBanner + "Decode main.src...\nCreate i.bin...\nCreate main.h...\nDone\n" + kRule;

// One command line and all it may change. An exit status of 2 marks a refused command line, 1 a
// link that failed and wrote nothing. A two-argument run ends with 0 even when its source is
// missing.
struct TCommandCase {
    const char* Name;
    std::vector<std::string> Arguments;  // "DIR/" stands for the tool's directory
    // May be null when the two standard modules are enough. It runs before the first snapshot, so
    // what it creates counts as already there.
    std::function<void(const TToolRun&)> Setup;  // beside main.src and tables.src
    int Exit;
    std::string Out;  // "DIR/" stands for the tool's directory
    std::string Err;
    // The files of the directory after the run, beside the tool; empty: every
    // file as it was, byte for byte.
    std::string After;
};

// Has to stay in the namespace of TCommandCase, where GoogleTest looks it up; a failed row is then
// shown by its name.
void PrintTo(const TCommandCase& c, std::ostream* os) { *os << c.Name; }

// The directory's files and what they hold, links as links.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    // A map sorts by name, so the result does not depend on the order in which the directory is
    // read, which is unspecified.
    std::map<std::string, std::string> files;
    for (const auto& entry : stdfs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == testsupport::ExeName()) continue;
        // The status of the link itself is asked for, not that of its target. A dangling link or a
        // loop of links is thus recorded as text such as "-> main.h" and causes no error, and a
        // link replaced by a regular file shows up as a change.
        if (stdfs::is_symlink(entry.symlink_status())) {
            files[name] = "-> " + stdfs::read_symlink(entry.path()).string();
        } else if (stdfs::is_regular_file(entry.symlink_status())) {
            files[name] = testsupport::ReadFile(entry.path().string());
        } else {
            // Directories are not entered, so a change inside one such as "sub" does not show in
            // the comparison.
            files[name] = "(directory)";
        }
    }
    return files;
}

// Gives the form that After uses: one name per line in byte order, each with a newline, which puts
// ".h" before "i.bin".
std::string Names(const std::map<std::string, std::string>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += name + "\n";
    return names;
}

// The slash is replaced as well, so the directory has to end with its own separator: "-CDIR/"
// becomes "-C" and the path, and "DIR/i.bin" the path of i.bin.
std::string InDir(std::string text, const std::string& dir) {
    // The search resumes behind the inserted path. A directory whose own name contains "DIR/"
    // would otherwise be replaced again and again without end.
    for (size_t at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/", at + dir.size())) {
        text.replace(at, 4, dir);
    }
    return text;
}

class SafeCommandsTest : public testing::TestWithParam<TCommandCase> {};

// Prepares the directory, takes a snapshot, runs the tool and takes another. The first snapshot
// must follow Setup, or the files made there would count as changes by the tool.
TEST_P(SafeCommandsTest, RunsAsTyped) {
    const TCommandCase& c = GetParam();
    TToolRun run;
    run.Write("main.src", kModule);
    run.Write("tables.src", kModule);
    if (c.Setup) c.Setup(run);
    const auto before = Snapshot(run.ToolDir());
    std::vector<std::string> arguments;
    for (const std::string& argument : c.Arguments) arguments.push_back(InDir(argument, run.ToolDir()));
    testsupport::TRunOptions options;
    // The working directory is the tool's own, so relative names given with -o and names that a
    // two-argument run places beside the tool end up in the one directory that is compared.
    options.WorkingDir = run.ToolDir();
    const auto result = run.Run(arguments, options);
    EXPECT_EQ(result.ExitCode, c.Exit);
    EXPECT_EQ(result.Out, ConsoleText(InDir(c.Out, run.ToolDir())));
    EXPECT_EQ(result.Err, ConsoleText(InDir(c.Err, run.ToolDir())));
    const auto after = Snapshot(run.ToolDir());
    if (c.After.empty()) {
        // Links, contents and names must all be equal. On failure only the names are printed, as
        // the contents may be binary.
        EXPECT_TRUE(after == before) << Names(after);
    } else {
        EXPECT_EQ(Names(after), c.After);
        // For a run that writes files, the sources that existed before must still hold the same
        // bytes. Outputs are checked by name only.
        for (const auto& [name, bytes] : before) {
            // A name that has vanished was already reported by the comparison of names; the count
            // keeps at() from throwing on it.
            if (after.count(name) && name.find(".src") != std::string::npos) {
                EXPECT_EQ(after.at(name), bytes) << name;
            }
        }
    }
}

std::vector<TCommandCase> Cases() {
    const auto link = [](const char* from, const char* to) {
        return [=](const TToolRun& run) { stdfs::create_symlink(to, run / from); };
    };
    std::vector<TCommandCase> cases = {
        // The image would be written over a source or the header.
        {"ForgottenDashO", {"main.src", "tables.src"}, nullptr, 2, "", Refused("tables.src"), ""},
        {"SourceExtensionInOtherCase", {"main.src", "tables.SRC"}, nullptr, 2, "", Refused("tables.SRC"), ""},
        {"ImageIsTheSource", {"main.src", "main.src"}, nullptr, 2, "", Refused("main.src"), ""},
        {"ImageIsTheHeader", {"main.src", "main.h"}, nullptr, 2, "", Refused("main.h"), ""},
        {"ImageIsTheOldHeader", {"main.src", "./main.h"}, [](const TToolRun& run) { run.Write("main.h", "old"); }, 2,
         "", Refused("./main.h"), ""},
        {"BeforeTheMapCheck", {"--map", "main.h", "main.src", "main.src"}, nullptr, 2, "", Refused("main.src"), ""},
        {"AnImageThatIsTheExtensionAlone", {"main.src", ".src"}, nullptr, 2, "", Refused(".src"), ""},
        // A source that is a directory is named as one.
        {"ASourceThatIsADirectory", {"-q", "--diagnostics=gnu", "-o", "i.bin", "d.src"},
         [](const TToolRun& run) { stdfs::create_directory(run / "d.src"); }, 1, "Nothing written: errors above\n",
         "d.src: error: the source is a directory, not a file [016]\n", ""},
        // A source without an extension refuses no image name; the run then
        // finds no source, as a name without extension leaves no base name,
        // and says what it read instead of the file typed.
        {"ASourceWithoutExtension", {"main", "i.bin"}, [](const TToolRun& run) { run.Write("main", kModule); }, 0,
         kBanner + "Error 016: File not found 'DIR/'Create DIR/i.bin...\nCreate DIR/.h...\nDone\n" + kRule,
         "decodesrc: 'main' is read as 'DIR/': a two-argument run takes only its file name, in 'DIR/'; to link it "
         "where it lies: decodesrc -o IMAGE SOURCE\n",
         ".h\ni.bin\nmain\nmain.src\ntables.src\n"},
        {"AnImageNamedLikeNoSource", {"main.src", "i.src.bin"}, nullptr, 0,
         kBanner + "Create DIR/i.src.bin...\nCreate DIR/main.h...\nDone\n" + kRule, "",
         "i.src.bin\nmain.h\nmain.src\ntables.src\n"},
        // Typed from elsewhere: the run reads its file name in its own
        // directory, says so first, and runs as it always did.
        {"TypedFromTheProject", {"sub/game.SRC", "i.bin"}, WriteSubModule, 0,
         kBanner + "Error 016: File not found 'DIR/game.SRC'Create DIR/i.bin...\nCreate DIR/game.h...\nDone\n" +
             kRule,
         ReadAs("sub/game.SRC", "DIR/game.SRC"), "game.h\ni.bin\nmain.src\nsub\ntables.src\n"},
        {"TypedFromTheProjectQuiet", {"-q", "sub/game.SRC", "i.bin"}, WriteSubModule, 0,
         "Error 016: File not found 'DIR/game.SRC'", ReadAs("sub/game.SRC", "DIR/game.SRC"),
         "game.h\ni.bin\nmain.src\nsub\ntables.src\n"},
        {"TypedWithAnEmptyThirdArgument", {"sub/game.SRC", "i.bin", ""}, WriteSubModule, 0,
         kBanner + "Error 016: File not found 'DIR/game.SRC'Create DIR/i.bin...\nCreate DIR/game.h...\nDone\n" +
             kRule,
         Ignored("") + ReadAs("sub/game.SRC", "DIR/game.SRC"), "game.h\ni.bin\nmain.src\nsub\ntables.src\n"},
        {"TypedWithBackslashes", {"sub\\game.SRC", "i.bin"}, WriteSubModule, 0,
         kBanner + "Error 016: File not found 'DIR/game.SRC'Create DIR/i.bin...\nCreate DIR/game.h...\nDone\n" +
             kRule,
         ReadAs("sub\\game.SRC", "DIR/game.SRC"), "game.h\ni.bin\nmain.src\nsub\ntables.src\n"},
        {"TypedWhereItLies", {"DIR/main.src", "i.bin"}, nullptr, 0, kTwoArgumentRun, "",
         "i.bin\nmain.h\nmain.src\ntables.src\n"},
        {"AnEmptyThirdArgument", {"main.src", "i.bin", ""}, nullptr, 0, kTwoArgumentRun, Ignored(""),
         "i.bin\nmain.h\nmain.src\ntables.src\n"},
        // Positionals the two-argument run ignores are named, first thing on
        // standard error; after "--" everything is positional.
        {"ThirdPositional", {"main.src", "i.bin", "uart.src", "x.src"}, nullptr, 0, kTwoArgumentRun,
         Ignored("uart.src"), "i.bin\nmain.h\nmain.src\ntables.src\n"},
        {"ThirdPositionalQuiet", {"-q", "main.src", "i.bin", "uart.src"}, nullptr, 0, "", Ignored("uart.src"),
         "i.bin\nmain.h\nmain.src\ntables.src\n"},
        {"ThirdPositionalBeforeTheDiagnostics", {"--diagnostics=gnu", "gone.src", "i.bin", "uart.src"}, nullptr, 0,
         kBanner + "Create DIR/i.bin...\nCreate DIR/gone.h...\nDone\n" + kRule,
         Ignored("uart.src") + "DIR/gone.src: error: source file not found [016]\n",
         "gone.h\ni.bin\nmain.src\ntables.src\n"},
        {"AfterDoubleDash", {"--", "main.src", "i.bin", "-q"}, nullptr, 0, kTwoArgumentRun, Ignored("-q"),
         "i.bin\nmain.h\nmain.src\ntables.src\n"},
        // Where the directory is missing, the paths as formed decide.
        {"ImageIsTheHeaderInAMissingDirectory", {"-o", "nodir/a.h", "nodir/a.src"}, nullptr, 2, "",
         "decodesrc: the image 'nodir/a.h' is the header of 'nodir/a.src'\n" + kHint, ""},
        // Outputs that meet through symbolic links to files not there yet.
        {"ImageLinkedToAFutureHeader", {"-o", "l.bin", "main.src"}, link("l.bin", "main.h"), 2, "",
         "decodesrc: the image 'l.bin' is the header of 'main.src'\n" + kHint, ""},
        {"MapLinkedToAFutureHeader", {"--map", "m", "main.src", "i.bin"}, link("m", "main.h"), 2, "",
         "decodesrc: --map 'DIR/m' is the header of 'DIR/main.src'\n" + kHint, ""},
        {"ChainOfLinks", {"-o", "l1", "main.src"},
         [](const TToolRun& run) {
             stdfs::create_symlink("l2", run / "l1");
             stdfs::create_symlink("l3", run / "l2");
             stdfs::create_symlink("main.h", run / "l3");
         },
         2, "", "decodesrc: the image 'l1' is the header of 'main.src'\n" + kHint, ""},
        {"RelativeLinkFromItsOwnDirectory", {"--hex", "sub/h.hex", "-o", "i.bin", "main.src"},
         [](const TToolRun& run) {
             stdfs::create_directory(run / "sub");
             stdfs::create_symlink("../i.bin", run / "sub/h.hex");
         },
         2, "", "decodesrc: --hex 'sub/h.hex' is the image 'i.bin'\n" + kHint, ""},
        // A base that cannot be looked at is no empty base.
        {"ABaseThatIsALoopOfLinks", {"-q", "-o", "i.bin", "--base", "b1", "main.src"},
         [](const TToolRun& run) {
             stdfs::create_symlink("b1", run / "b2");
             stdfs::create_symlink("b2", run / "b1");
         },
         1, "Error 017: Cannot open 'b1'\nNothing written: errors above\n", "", ""},
        // Of two sources that are one file, the first is named.
        {"ImageHardLinkedToTwoSources", {"-o", "b.src", "main.src", "b.src"},
         [](const TToolRun& run) { stdfs::create_hard_link(run / "main.src", run / "b.src"); }, 2, "",
         "decodesrc: the image 'b.src' is the source 'main.src'\n" + kHint, ""},
        {"LinkToAnotherFileIsFine", {"-o", "l.bin", "main.src"}, link("l.bin", "elsewhere.bin"), 0,
         kBanner + "Decode main.src...\nCreate l.bin...\nCreate main.h...\nDone\n" + kRule, "",
         "elsewhere.bin\nl.bin\nmain.h\nmain.src\ntables.src\n"},
        {"LoopOfLinksIsLeftToTheWriter", {"-o", "l1", "main.src"},
         [](const TToolRun& run) {
             stdfs::create_symlink("l2", run / "l1");
             stdfs::create_symlink("l1", run / "l2");
         },
         1,
         kBanner + "Decode main.src...\nCreate l1...\nError 018: Cannot write 'l1'\nCreate main.h...\n"
                   "Nothing written: errors above\n" + kRule,
         "", ""},
        // No output of a link run is named like a source or a header of the
        // build, whether or not it exists, as typed or where its links lead;
        // the same-file checks come first, then the image, the map, the HEX.
        {"TheImageNamedLikeACompilerOutput", {"-o", "game/main.SRC", "main.src"}, nullptr, 2, "",
         "decodesrc: the image 'game/main.SRC' " + kLinkRefused, ""},
        {"WithBackslashes", {"-o", "obj\\x.SRC", "main.src"}, nullptr, 2, "",
         "decodesrc: the image 'obj\\x.SRC' " + kLinkRefused, ""},
        {"TheImageNamedLikeASource", {"-o", "x.src", "main.src"}, nullptr, 2, "",
         "decodesrc: the image 'x.src' " + kLinkRefused, ""},
        {"TheImageNamedLikeAHeader", {"-o", "x.h", "main.src"}, nullptr, 2, "",
         "decodesrc: the image 'x.h' " + kLinkRefused, ""},
        {"TheOtherExtensions", {"-o", "x.A51", "--map", "x.asm", "--hex", "x.C", "main.src"}, nullptr, 2, "",
         "decodesrc: the image 'x.A51' " + kLinkRefused, ""},
        {"TheMapNamedLikeASource", {"-o", "i.bin", "--map", "x.SRC", "--hex", "x.h", "main.src"}, nullptr, 2, "",
         "decodesrc: --map 'x.SRC' " + kLinkRefused, ""},
        {"TheHexNamedLikeASource", {"-o", "i.bin", "--map", "i.map", "--hex", "x.c", "main.src"}, nullptr, 2, "",
         "decodesrc: --hex 'x.c' " + kLinkRefused, ""},
        {"AnUnusualExtensionOfASource", {"-o", "image.INC", "m.inc"},
         [](const TToolRun& run) { run.Write("m.inc", kModule); }, 2, "",
         "decodesrc: the image 'image.INC' " + kLinkRefused, ""},
        {"TheSameFileRuleFirst", {"--map", "main.h", "-o", "x.src", "main.src"}, nullptr, 2, "",
         "decodesrc: --map 'main.h' is the header of 'main.src'\n" + kHint, ""},
        {"AnImageLinkedToASourceOutsideTheRun", {"-o", "kbd.bin", "main.src"}, link("kbd.bin", "tables.src"), 2, "",
         "decodesrc: the image 'kbd.bin' " + kLinkRefused, ""},
        {"AMapLinkedToAFutureCompilerOutput", {"-o", "i.bin", "--map", "m.map", "main.src"},
         link("m.map", "later/x.SRC"), 2, "", "decodesrc: --map 'm.map' " + kLinkRefused, ""},
        {"AnImageNamedLikeNoSourceIsFine", {"-q", "-o", "main.src.bin", "main.src"}, nullptr, 0, "", "",
         "main.h\nmain.src\nmain.src.bin\ntables.src\n"},
        // Attached values and quiet runs.
        {"AttachedDirectory", {"-CDIR/", "-oi.bin", "main.src"}, nullptr, 0,
         kBanner + "Decode DIR/main.src...\nCreate DIR/i.bin...\nCreate DIR/main.h...\nDone\n" + kRule, "",
         "i.bin\nmain.h\nmain.src\ntables.src\n"},
        {"AttachedOutput", {"-oi.bin", "main.src"}, nullptr, 0, kLinkRun, "", "i.bin\nmain.h\nmain.src\ntables.src\n"},
        {"QuietLinkThatSucceeds", {"-q", "-o", "i.bin", "main.src", "tables.src"},
         [](const TToolRun& run) {
             std::string tables = kModule;
             tables.replace(tables.find("g_abMain"), 8, "g_abTabl");
             run.Write("tables.src", tables);
         },
         0, "", "", "i.bin\nmain.h\nmain.src\ntables.h\ntables.src\n"},
        {"QuietLinkThatFails", {"--quiet", "-o", "i.bin", "gone.src", "main.src"}, nullptr, 1,
         "Error 016: File not found 'gone.src'\nNothing written: errors above\n", "", ""},
        {"QuietTwoArgumentRunKeepsTheOpenLine", {"-q", "gone.src", "i.bin"}, nullptr, 0,
         "Error 016: File not found 'DIR/gone.src'", "", "gone.h\ni.bin\nmain.src\ntables.src\n"},
        {"QuietWithDiagnostics", {"-q", "--diagnostics=gnu", "-o", "i.bin", "main.src", "gone.src"}, nullptr, 1,
         "Nothing written: errors above\n", "gone.src: error: source file not found [016]\n", ""},
        {"CombinedShortOptionsAreUnknown", {"-qC", "DIR/", "-o", "i.bin", "main.src"}, nullptr, 2, "",
         "decodesrc: unknown option '-qC'\n" + kHint, ""},
    };
#ifdef _WIN32
    // Links are a POSIX matter here; the backslashes are Windows'.
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const TCommandCase& c) { return std::string(c.Name).find("Link") != std::string::npos; }),
                cases.end());
    cases.push_back({"AttachedWindowsDirectoryAndBackslashesInTheText",
                     {"--diagnostics=gnu", "-CDIR/", "-o", "i.bin", "sub\\a.src", "sub\\b.src"},
                     [](const TToolRun& run) {
                         stdfs::create_directory(run / "sub");
                         run.Write("sub\\a.src", kModule);
                         run.Write("sub\\b.src", kModule);
                     },
                     1,
                     kBanner + "Decode DIR/sub\\a.src...\nDecode DIR/sub\\b.src...\nCreate DIR/i.bin...\n"
                               "Create DIR/sub\\a.h...\nCreate DIR/sub\\b.h...\nNothing written: errors above\n" + kRule,
                     "DIR/sub\\b.src:6:5: error: array 'g_abMain' has the name of an array of 'DIR/sub\\a.src' [024]\n"
                     "DIR/sub\\a.src:6:5: note: the first array named 'g_abMain'\n",
                     ""});
#endif
    return cases;
}

// Each row's Name becomes the test's name, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SafeCommandsTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCommandCase>& info) { return std::string(info.param.Name); });

}  // namespace
