// How the two output files take their new bytes: any name the file system
// takes can be written, links lead to the file that is replaced, and what
// belongs to the old file (mode, owner, group) stays with it.

#include "store/FileReplacer.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace stdfs = std::filesystem;

using testsupport::ExpectedConsole;
using testsupport::OldImage;
using testsupport::TToolRun;

const std::string kSource =
    "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\tDB\t042H\n\tDW\tg_abTab\n"
    "\tDB\t0A1H,0A2H\n";

// A source of 250 characters plus ".src" and an image of 254 characters
// (its header's name is 252): names of the longest length most file systems
// take, beside an old image.
class LongNamesTest : public testing::Test {
protected:
    void SetUp() override {
        run.Write(base + ".src", kSource);
        run.Write(image, OldImage(0x10));
    }
    std::string Listing() const {
        return testsupport::ExeName() + "\n" + image + "\n" + base + ".h\n" + base + ".src\n";
    }
    TToolRun run;
    const std::string base = std::string(250, 'm');
    const std::string image = std::string(254, 'i');
};

TEST_F(LongNamesTest, AreWritten) {
    const auto result = run.Run({base + ".src", image});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / image, run / (base + ".h")));
    EXPECT_TRUE(run.Read(image) == OldImage(0x10) + "\xA1\xA2");
    EXPECT_NE(run.Read(base + ".h").find("g_abTab[0x0002] _at_ 0x0010;"), std::string::npos);
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), Listing());
}

TEST_F(LongNamesTest, LeaveNoTemporaryFileOnFailure) {
    run.Write(base + ".h", "old header\r\n");
    testsupport::SetWritable(run / image, false);
    testsupport::SetWritable(run / (base + ".h"), false);
    const auto result = run.Run({base + ".src", image});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / image, run / (base + ".h"),
                                          "Error 018: Cannot write '" + (run / image) + "'\n",
                                          "Error 018: Cannot write '" + (run / (base + ".h")) + "'\n"));
    EXPECT_TRUE(run.Read(image) == OldImage(0x10));
    EXPECT_EQ(run.Read(base + ".h"), "old header\r\n");
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), Listing());
}

#ifndef _WIN32
// The image and the header kept in a store directory and linked into the
// tool's directory: relative and absolute links, a chain of two, and a link
// whose file does not exist yet.
// A file of several names is never split: an output that has other hard
// links is not replaced (Error 018), in both runs; one whose bytes would not
// change is left alone, without a word.
TEST(FileReplacementTest, AFileOfSeveralNamesIsNeverSplit) {
    TToolRun run;
    run.Write("app.src", kSource);
    run.Write("x.bin", std::string(16, '\0'));
    stdfs::create_hard_link(run / "x.bin", run / "hard.bin");
    const auto link = run.RunInToolDir({"-q", "-o", "hard.bin", "app.src"});
    EXPECT_EQ(link.ExitCode, 1);
    EXPECT_EQ(link.Out, "Error 018: Cannot write '" + (run / "hard.bin") + "'\nNothing written: errors above\n");
    EXPECT_EQ(run.Read("x.bin"), std::string(16, '\0'));
    EXPECT_EQ(stdfs::hard_link_count(run / "x.bin"), 2u);

    const auto loose = run.RunInToolDir({"-q", "--no-strict", "--diagnostics=gnu", "-o", "hard.bin", "app.src"});
    EXPECT_EQ(loose.ExitCode, 0);
    EXPECT_EQ(loose.Err, run / "hard.bin: error: cannot be written: it has other hard links, which replacing it "
                                "would split; the old file is kept as it was [018]\n");
    EXPECT_EQ(run.Read("x.bin"), std::string(16, '\0'));
    EXPECT_EQ(run.Read("hard.bin"), std::string(16, '\0'));

    // The header of the two-argument run too.
    run.Write("app.h", "old");
    stdfs::create_hard_link(run / "app.h", run / "copy.h");
    const auto twoArguments = run.Run({"-q", "app.src", "two.bin"});
    EXPECT_EQ(twoArguments.Out, "Error 018: Cannot write '" + (run / "app.h") + "'\n");
    EXPECT_EQ(run.Read("copy.h"), "old");
    EXPECT_EQ(run.Read("app.h"), "old");

    // Bytes that would not change: nothing to split, nothing said.
    stdfs::remove(run / "copy.h");
    stdfs::remove(run / "app.h");
    run.Write("two.bin", "");
    ASSERT_EQ(run.Run({"-q", "app.src", "two.bin"}).Out, "");
    const std::string header = run.Read("app.h");
    stdfs::create_hard_link(run / "app.h", run / "copy.h");
    run.Write("two.bin", "");
    const auto unchanged = run.Run({"-q", "app.src", "two.bin"});
    EXPECT_EQ(unchanged.Out, "");
    EXPECT_EQ(stdfs::hard_link_count(run / "app.h"), 2u);
    EXPECT_EQ(run.Read("copy.h"), header);
}

TEST(FileReplacementTest, LinksAreFollowedAndKept) {
    TToolRun run;
    testsupport::TTempDir store;
    run.Write("app.src", kSource);
    testsupport::WriteFile(store / "app.bin", OldImage(0x10));
    testsupport::WriteFile(store / "app.h", "old header\r\n");
    stdfs::create_symlink(store / "app.bin", run / "hop.bin");
    stdfs::create_symlink("hop.bin", run / "app.bin");           // a relative link to a link
    stdfs::create_symlink(store / "app.h", run / "app.h");       // absolute
    stdfs::create_symlink(store / "later.bin", run / "new.bin"); // to a file yet to come

    const auto result = run.Run({"app.src", "app.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h"));
    EXPECT_TRUE(testsupport::ReadFile(store / "app.bin") == OldImage(0x10) + "\xA1\xA2");
    EXPECT_NE(testsupport::ReadFile(store / "app.h").find("_at_ 0x0010;"), std::string::npos);
    EXPECT_TRUE(stdfs::is_symlink(run / "app.bin"));
    EXPECT_TRUE(stdfs::is_symlink(run / "hop.bin"));
    EXPECT_TRUE(stdfs::is_symlink(run / "app.h"));

    run.Run({"app.src", "new.bin"});
    EXPECT_TRUE(stdfs::is_symlink(run / "new.bin"));
    EXPECT_EQ(testsupport::ReadFile(store / "later.bin"), "\xA1\xA2");
    EXPECT_EQ(testsupport::ListDir(store.Path()), "app.bin\napp.h\nlater.bin\n") << "no temporary file is left";
    EXPECT_EQ(testsupport::ListDir(run.ToolDir()), "app.bin\napp.h\napp.src\ndecodesrc\nhop.bin\nnew.bin\n");
}

TEST(FileReplacementTest, LinkIntoAReadOnlyDirectoryKeepsTheFile) {
    TToolRun run;
    testsupport::TTempDir store;
    run.Write("app.src", kSource);
    testsupport::WriteFile(store / "app.bin", OldImage(0x10));
    stdfs::create_symlink(store / "app.bin", run / "app.bin");
    testsupport::SetWritable(store.Path(), false);
    const auto result = run.Run({"app.src", "app.bin"});
    testsupport::SetWritable(store.Path(), true);
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "app.bin", run / "app.h",
                                          "Error 018: Cannot write '" + (run / "app.bin") + "'\n"));
    EXPECT_TRUE(testsupport::ReadFile(store / "app.bin") == OldImage(0x10));
    EXPECT_TRUE(stdfs::is_symlink(run / "app.bin"));
}

TEST(FileReplacementTest, LoopOfLinksIsNotWritten) {
    TToolRun run;
    run.Write("app.src", kSource);
    stdfs::create_symlink("b.bin", run / "a.bin");
    stdfs::create_symlink("a.bin", run / "b.bin");
    const auto result = run.Run({"app.src", "a.bin"});
    EXPECT_EQ(result.Out, ExpectedConsole("", run / "a.bin", run / "app.h",
                                          "Error 018: Cannot write '" + (run / "a.bin") + "'\n"));
    EXPECT_TRUE(stdfs::is_symlink(run / "a.bin"));
}

TEST(FileReplacementTest, ModeOwnerAndGroupAreKept) {
    TToolRun run;
    run.Write("app.src", kSource);
    run.Write("app.bin", OldImage(0x10));
    run.Write("app.h", "old header\r\n");
    const bool root = geteuid() == 0;
    for (const char* name : {"app.bin", "app.h"}) {
        ASSERT_EQ(chmod((run / name).c_str(), 0640), 0);
        if (root) {
            ASSERT_EQ(chown((run / name).c_str(), 4321, 8765), 0);
        }
    }
    run.Run({"app.src", "app.bin"});
    for (const char* name : {"app.bin", "app.h"}) {
        struct stat info;
        ASSERT_EQ(stat((run / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
        if (root) {
            EXPECT_EQ(info.st_uid, 4321u) << name;
            EXPECT_EQ(info.st_gid, 8765u) << name;
        }
    }
    EXPECT_TRUE(run.Read("app.bin") == OldImage(0x10) + "\xA1\xA2") << "the files were replaced";
}
#endif

}  // namespace

namespace {

// Why an output could not be written, in the words of --diagnostics: each
// cause of a failed write, with "the old file is kept" only where there was
// one. The classic message stays "Error 018: Cannot write 'PATH'".
struct TWhyCase {
    const char* Name;
    // Prepares the run's directory and gives the image's path in it and the
    // text after "cannot be written: "; `options` may be set for the run.
    std::function<std::pair<std::string, std::string>(const TToolRun&, testsupport::TRunOptions&)> Setup;
};

void PrintTo(const TWhyCase& c, std::ostream* os) { *os << c.Name; }

class WhyNotWrittenTest : public testing::TestWithParam<TWhyCase> {};

TEST_P(WhyNotWrittenTest, SaysWhy) {
    TToolRun run;
    run.Write("app.src", kSource);
    testsupport::TRunOptions options;
    const auto [image, why] = GetParam().Setup(run, options);
    const auto result = run.Run({"--diagnostics=gnu", "-C", run.ToolDir(), "-o", image, "app.src"}, options);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, testsupport::ConsoleText(run / image + ": error: cannot be written: " + why + " [018]\n"));
}

std::vector<TWhyCase> WhyCases() {
    std::vector<TWhyCase> cases = {
        {"MissingDirectory",
         [](const TToolRun& run, testsupport::TRunOptions&) {
             return std::make_pair(std::string("nodir/i.bin"),
                                   "the directory '" + (run / "nodir/") + "' does not exist");
         }},
        {"AFileWhereTheDirectoryShouldBe",
         [](const TToolRun& run, testsupport::TRunOptions&) {
             run.Write("plain.txt", "text");
             return std::make_pair(std::string("plain.txt/i.bin"),
                                   "the directory '" + (run / "plain.txt/") + "' does not exist");
         }},
        {"NotARegularFile",
         [](const TToolRun& run, testsupport::TRunOptions&) {
             stdfs::create_directory(run / "i.bin");
             return std::make_pair(std::string("i.bin"),
                                   std::string("it is not a regular file (a directory, FIFO or device), which is "
                                               "left alone"));
         }},
        {"ReadOnlyFile",
         [](const TToolRun& run, testsupport::TRunOptions&) {
             run.Write("i.bin", "old");
             testsupport::SetWritable(run / "i.bin", false);
             return std::make_pair(std::string("i.bin"),
                                   std::string("the file is read-only; the old file is kept as it was"));
         }},
    };
#ifndef _WIN32
    cases.push_back({"ReadOnlyDirectory", [](const TToolRun& run, testsupport::TRunOptions&) {
                         stdfs::create_directory(run / "ro");
                         ::chmod((run / "ro").c_str(), 0555);
                         return std::make_pair(std::string("ro/i.bin"),
                                               "the directory '" + (run / "ro/") + "' is read-only");
                     }});
    cases.push_back({"LargerThanTheProcessMayWrite", [](const TToolRun& run, testsupport::TRunOptions& options) {
                         // An image of 0x7002 bytes beyond a limit that the header and the
                         // messages stay below.
                         run.Write("app.src", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n"
                                              "\tDW\t07000H\n\tDB\t042H\n\tDW\tg_abTab\n\tDB\t0A1H,0A2H\n");
                         run.Write("i.bin", "old");
                         options.FileSizeLimit = 4096;
                         return std::make_pair(std::string("i.bin"),
                                               std::string("the file would be larger than the process may write; "
                                                           "the old file is kept as it was"));
                     }});
    cases.push_back({"LoopOfLinks", [](const TToolRun& run, testsupport::TRunOptions&) {
                         stdfs::create_symlink("i.bin", run / "i.bin");
                         return std::make_pair(std::string("i.bin"),
                                               std::string("its symbolic links form a loop, or more than 40 follow "
                                                           "one another"));
                     }});
    if (::geteuid() == 0) {
        // Root passes over permissions: the run is made another user's.
        cases.push_back({"NoPermission", [](const TToolRun& run, testsupport::TRunOptions& options) {
                             stdfs::create_directory(run / "theirs");
                             ::chmod((run / "theirs").c_str(), 0755);
                             ::chmod(run.ToolDir().c_str(), 0777);  // the header may be written
                             options.UserId = 65534;
                             options.GroupId = 65534;
                             return std::make_pair(std::string("theirs/i.bin"), std::string("no permission"));
                         }});
    }
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Causes, WhyNotWrittenTest, testing::ValuesIn(WhyCases()),
                         [](const testing::TestParamInfo<TWhyCase>& info) { return std::string(info.param.Name); });

#ifndef _WIN32
// A path that a diagnostic's words quote shows every byte below 0x20 and
// from 0x7F as \xNN, as the rest of the words do, in every role of a file;
// the FILE part shows only the control bytes so.
TEST(WhyNotWrittenTest, TheWordsAreAlwaysPrintable) {
    TToolRun run;
    const std::string odd = "pr\xE9og\x01";
    const std::string oddShown = "pr\xE9og\\x01";   // as FILE shows it
    const std::string oddWords = "pr\\xE9og\\x01";  // as the words show it
    stdfs::create_directory(run / odd);
    run.Write(odd + "/a.src", kSource);
    run.Write(odd + "/b.src", kSource);
    const struct {
        std::vector<std::string> Options;
        std::string Err;
    } cases[] = {
        {{"-o", odd + "/sub/i.bin", odd + "/a.src"},
         run / oddShown + "/sub/i.bin: error: cannot be written: the directory '" + run.ToolDir() + oddWords +
             "/sub/' does not exist [018]\n"},
        {{"-o", "i.bin", "--map", odd + "/no/i.map", odd + "/a.src"},
         run / oddShown + "/no/i.map: error: cannot be written: the directory '" + run.ToolDir() + oddWords +
             "/no/' does not exist [018]\n"},
        {{"-o", "i.bin", odd + "/gone.src"}, run / oddShown + "/gone.src: error: source file not found [016]\n"},
        {{"-o", "i.bin", odd}, run / oddShown + ": error: the source is a directory, not a file [016]\n"},
        {{"-o", "i.bin", "--base", odd, odd + "/a.src"},
         run / oddShown + ": error: cannot be opened for reading, so no array is placed [017]\n"},
        {{"-o", "i.bin", odd + "/a.src", odd + "/b.src"},
         run / oddShown + "/b.src:6:5: error: array 'g_abTab' has the name of an array of '" + run.ToolDir() +
             oddWords + "/a.src' [024]\n" + run / oddShown + "/a.src:6:5: note: the first array named 'g_abTab'\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--diagnostics=gnu", "-q", "-C", run.ToolDir()};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const auto result = run.Run(arguments);
        EXPECT_EQ(result.Err, c.Err) << testing::PrintToString(c.Options);
    }
}
#endif

TEST(WhyNotWrittenTest, TheCommonCausesInPlainWords) {
    EXPECT_EQ(WhyOf(ENOSPC), "no space left on the device");
    EXPECT_EQ(WhyOf(EACCES), "no permission");
    EXPECT_EQ(WhyOf(EROFS), "the file system is read-only");
    EXPECT_EQ(WhyOf(0), "the system gave no reason");
    EXPECT_EQ(WhyOf(EIO), std::strerror(EIO)) << "every other one as the system words it";
}

}  // namespace

namespace {

// Temporary files left by killed runs (whatever process they had, this one's
// too) never stand in the way of a run, and a run adds none.
TEST(TemporaryFileTest, LeftoversNeverBlockARun) {
    testsupport::TTempDir dir;
#ifdef _WIN32
    const long process = static_cast<long>(::GetCurrentProcessId());
#else
    const long process = static_cast<long>(::getpid());
#endif
    for (int n = 0; n < 1100; ++n) {
        testsupport::WriteFile(dir / (".decodesrc-" + std::to_string(process) + "-" + std::to_string(n) + ".tmp"), "");
    }
    const std::string leftovers = testsupport::ListDir(dir.Path());
    for (int file = 0; file < 3; ++file) {
        TFileReplacer replacer(dir / ("out" + std::to_string(file) + ".bin"));
        ASSERT_TRUE(replacer.Open()) << replacer.Why();
        const std::string name = replacer.Temporary.substr(dir.Path().size());
        EXPECT_EQ(name.size(), std::string(".decodesrc-0123456789abcdef.tmp").size()) << name;
        EXPECT_EQ(name.compare(0, 11, ".decodesrc-"), 0) << name;
        EXPECT_EQ(name.compare(name.size() - 4, 4, ".tmp"), 0) << name;
        ASSERT_TRUE(replacer.Write("x", 1));
        ASSERT_TRUE(replacer.Commit());
    }
    EXPECT_EQ(testsupport::ListDir(dir.Path()), leftovers + "out0.bin\nout1.bin\nout2.bin\n");
}

}  // namespace
