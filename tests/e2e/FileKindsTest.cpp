// Files that are not regular: an image, header or map that is a directory,
// FIFO or device node is never opened nor replaced (Error 018); such a
// source is missing (Error 016) and such a base unreadable (Error 017); a
// source list may be any file that reads to its end. FIFOs and device nodes
// can only be made on POSIX; a directory stands in for them on Windows.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

namespace stdfs = std::filesystem;

using testsupport::ConsoleText;
using testsupport::TToolRun;

std::string Module(const char* start, const std::string& name, const std::string& values) {
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t" + std::string(start) +
           "\n\tDB\t042H\n\tDW\t" + name + "\n\tDB\t" + values + "\n\tEND\n";
}

bool IsDirectoryNode(const std::string& path) { return stdfs::is_directory(path); }

#ifndef _WIN32
// While it lives, a run that blocks on the FIFO at `path` is let go after a
// few seconds: the guard opens the other end, so that a faulty tool fails
// the test instead of hanging it.
class TFifoGuard {
public:
    explicit TFifoGuard(std::string path) : Path(std::move(path)) {
        Guard = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!Done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (std::chrono::steady_clock::now() < deadline) continue;
                for (const int mode : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
                    const int fd = ::open(Path.c_str(), mode);
                    if (fd >= 0) ::close(fd);
                }
            }
        });
    }
    ~TFifoGuard() {
        Done = true;
        Guard.join();
    }

private:
    std::string Path;
    std::atomic<bool> Done{false};
    std::thread Guard;
};

bool IsFifo(const std::string& path) { return stdfs::is_fifo(path); }
bool IsCharacterDevice(const std::string& path) { return stdfs::is_character_file(path); }
#endif

// The kinds of node an output may meet; Make creates one at a path.
struct TNodeKind {
    const char* Name;
    void (*Make)(const std::string& path);
    bool (*Still)(const std::string& path);  // the node is as it was made
};

std::vector<TNodeKind> NodeKinds() {
    std::vector<TNodeKind> kinds = {
        {"directory", [](const std::string& path) { stdfs::create_directory(path); }, IsDirectoryNode}};
#ifndef _WIN32
    kinds.push_back({"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, IsFifo});
    if (::geteuid() == 0) {
        // A null device of our own in the test's directory: replacing it by
        // mistake harms nothing but the test.
        kinds.push_back({"device node",
                         [](const std::string& path) {
                             ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                         },
                         IsCharacterDevice});
    }
    kinds.push_back({"link to a FIFO",
                     [](const std::string& path) {
                         ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0666), 0);
                         stdfs::create_symlink(path + ".fifo", path);
                     },
                     [](const std::string& path) { return stdfs::is_symlink(path) && IsFifo(path + ".fifo"); }});
#endif
    return kinds;
}

TEST(FileKindsTest, AnOutputThatIsNoRegularFileIsLeftAloneWithError018) {
    for (const TNodeKind& kind : NodeKinds()) {
        for (const char* output : {"i.bin", "a.h", "i.map"}) {
            for (const bool link : {true, false}) {
                SCOPED_TRACE(std::string(kind.Name) + " as " + output + (link ? ", link run" : ", two-argument run"));
                TToolRun run;
                run.Write("a.src", Module("0FFFFH", "g_a", "1H,2H"));
                kind.Make(run / output);
#ifndef _WIN32
                TFifoGuard guard(run / output);
#endif
                const auto result = link ? run.RunInToolDir({"--no-strict", "-o", "i.bin", "--map", "i.map", "a.src"})
                                         : run.RunInToolDir({"--map", "i.map", "a.src", "i.bin"});
                const std::string create = "Create " + (run / output) + "...\n";
                const std::string error = "Error 018: Cannot write '" + (run / output) + "'\n";
                EXPECT_NE(result.Out.find(ConsoleText(create + error)), std::string::npos) << result.Out;
                EXPECT_EQ(result.ExitCode, 0);
                EXPECT_TRUE(kind.Still(run / output));
                // The other outputs are written.
                for (const char* other : {"i.bin", "a.h", "i.map"}) {
                    if (std::string(other) != output) {
                        EXPECT_TRUE(stdfs::is_regular_file(run / other)) << other;
                    }
                }
            }
        }
    }
}

TEST(FileKindsTest, ASourceThatIsNoRegularFileIsMissing) {
    for (const TNodeKind& kind : NodeKinds()) {
        SCOPED_TRACE(kind.Name);
        TToolRun run;
        kind.Make(run / "a.src");
#ifndef _WIN32
        TFifoGuard guard(run / "a.src");
#endif
        const auto result = run.RunInToolDir({"a.src", "i.bin"});
        EXPECT_EQ(result.Out, testsupport::ExpectedConsole("Error 016: File not found '" + (run / "a.src") + "'",
                                                           run / "i.bin", run / "a.h"));
        EXPECT_TRUE(kind.Still(run / "a.src"));
    }
}

TEST(FileKindsTest, ABaseThatIsNoRegularFileIsUnreadableAndCountsNoBytes) {
    for (const TNodeKind& kind : NodeKinds()) {
        SCOPED_TRACE(kind.Name);
        TToolRun run;
        run.Write("a.src", Module("0FFFFH", "g_a", "1H,2H"));
        kind.Make(run / "b.bin");
#ifndef _WIN32
        TFifoGuard guard(run / "b.bin");
#endif
        const auto result =
            run.RunInToolDir({"--no-strict", "-o", "i.bin", "--base", "b.bin", "--map", "i.map", "a.src"});
        EXPECT_NE(result.Out.find(ConsoleText("Create " + (run / "i.bin") + "...\nError 017: Cannot open '" +
                                              (run / "b.bin") + "'\nCreate ")),
                  std::string::npos)
            << result.Out;
        EXPECT_FALSE(stdfs::exists(run / "i.bin"));
        EXPECT_NE(run.Read("i.map").find("0x0000  0x0002  0x0002  module"), std::string::npos) << "no base bytes";
        EXPECT_EQ(run.Read("i.map").find("  base "), std::string::npos);
        EXPECT_TRUE(kind.Still(run / "b.bin"));
    }
}

// --base IMAGE that is no regular file: the base is unreadable as any other
// (Error 017 after the image's Create line): nothing placed, the image left
// alone without Error 018, the HEX not written, the map without a base.
TEST(FileKindsTest, TheImageAsBaseThatIsNoRegularFileIsUnreadable) {
    for (const TNodeKind& kind : NodeKinds()) {
        SCOPED_TRACE(kind.Name);
        TToolRun run;
        run.Write("a.src", Module("07FFFH", "g_a", "1H,2H"));
        kind.Make(run / "i.bin");
#ifndef _WIN32
        TFifoGuard guard(run / "i.bin");
#endif
        const auto result = run.RunInToolDir(
            {"--no-strict", "-o", "i.bin", "--base", "i.bin", "--map", "i.map", "--hex", "i.hex", "a.src"});
        std::string expected = testsupport::kBanner + ("Decode " + (run / "a.src") + "...\nCreate " + (run / "i.bin") +
                                                       "...\nError 017: Cannot open '" + (run / "i.bin") + "'\n");
        for (const char* name : {"a.h", "i.map", "i.hex"}) expected += "Create " + (run / name) + "...\n";
        EXPECT_EQ(result.Out, ConsoleText(expected + "Done\n" + testsupport::kRule));
        EXPECT_TRUE(kind.Still(run / "i.bin"));
        EXPECT_FALSE(stdfs::exists(run / "i.hex"));
        EXPECT_NE(run.Read("i.map").find("0x7FFF  0x8001  0x0002    g_a\r\n"), std::string::npos) << run.Read("i.map");
    }
}

#ifndef _WIN32
TEST(FileKindsTest, ALinkToADeviceIsNotReplaced) {
    // The issue's "ln -s /dev/zero z.bin", with a device node of the test's
    // own as the target.
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
    TToolRun run;
    testsupport::TTempDir devices;
    ASSERT_EQ(::mknod((devices / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    stdfs::create_symlink(devices / "zero", run / "z.bin");
    run.Write("a.src", Module("0FFFFH", "g_a", "1H,2H"));
    const auto result = run.RunInToolDir({"-o", "z.bin", "a.src"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Out.find("Error 018: Cannot write '" + (run / "z.bin") + "'"), std::string::npos);
    EXPECT_TRUE(stdfs::is_character_file(devices / "zero"));
    EXPECT_EQ(testsupport::ListDir(devices.Path()), "zero\n");
}

TEST(FileKindsTest, ASourceListMayBeAFifoAndAStreamOfNulsEndsAtOnce) {
    TToolRun run;
    run.Write("a.src", Module("0FFFFH", "g_a", "1H,2H"));
    run.Write("b.src", Module("0FFFFH", "g_b", "3H,4H"));
    const std::string fifo = run.OtherDir() + "list";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::thread writer([&fifo] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const char lines[] = "a.src\r\n\nb.src";
        if (fd >= 0 && ::write(fd, lines, sizeof lines - 1) > 0) ::close(fd);
    });
    TFifoGuard guard(fifo);
    const auto result = run.RunInToolDir({"-o", "i.bin", "@" + fifo});
    writer.join();
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(run.Read("i.bin"), "\x01\x02\x03\x04");

    const auto zeros = run.RunInToolDir({"-o", "i.bin", "@/dev/zero"});
    EXPECT_EQ(zeros.ExitCode, 2);
    EXPECT_EQ(zeros.Err, "decodesrc: line 1 of '/dev/zero' holds a NUL byte\n"
                         "Try 'decodesrc --help' for more information.\n");
}
#endif

#ifndef _WIN32
// A writer that waits on a FIFO until something opens it for reading; the
// tool must never be that something.
class TBlockedWriter {
public:
    explicit TBlockedWriter(std::string path) : Path(std::move(path)) {
        Writer = std::thread([this] {
            const int fd = ::open(Path.c_str(), O_WRONLY);
            Released = true;
            if (fd >= 0) ::close(fd);
        });
    }
    // Whether the writer was let go by now.
    bool WasReleased() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Released;
    }
    ~TBlockedWriter() {
        const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK);
        Writer.join();
        if (fd >= 0) ::close(fd);
    }

private:
    std::string Path;
    std::atomic<bool> Released{false};
    std::thread Writer;
};

// A FIFO in every role but a source list: a writer blocked on it stays
// blocked through the whole run, since nothing opens it.
TEST(FileKindsTest, AFifoIsNeverOpened) {
    const struct {
        const char* Fifo;  // made a FIFO, or a link to one ("->" before it)
        std::vector<std::string> Arguments;
    } cases[] = {
        {"a.src", {"-o", "i.bin", "a.src"}},
        {"a.src", {"--diagnostics=gnu", "a.src", "i.bin"}},
        {"a.h", {"-o", "i.bin", "a.src"}},
        {"a.h", {"a.src", "i.bin"}},
        {"->a.h", {"--no-strict", "-o", "i.bin", "a.src"}},
        {"i.map", {"--no-strict", "-o", "i.bin", "--map", "i.map", "a.src"}},
        {"i.map", {"--map", "i.map", "a.src", "i.bin"}},
        {"i.hex", {"--no-strict", "-o", "i.bin", "--hex", "i.hex", "a.src"}},
        {"i.bin", {"--no-strict", "-o", "i.bin", "a.src"}},
        {"i.bin", {"--hex", "i.hex", "a.src", "i.bin"}},
        {"b.bin", {"--no-strict", "-o", "i.bin", "--base", "b.bin", "a.src"}},
        {"i.bin", {"--no-strict", "-o", "i.bin", "--base", "i.bin", "--hex", "i.hex", "a.src"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fifo) + " in " + testing::PrintToString(c.Arguments));
        TToolRun run;
        run.Write("a.src", Module("0FFFFH", "g_a", "1H,2H"));
        std::string fifo = c.Fifo;
        if (fifo.compare(0, 2, "->") == 0) {
            fifo = fifo.substr(2);
            ASSERT_EQ(::mkfifo((run / "node").c_str(), 0666), 0);
            stdfs::create_symlink(run / "node", run / fifo);
            fifo = "node";
        } else {
            if (fifo == "a.src") stdfs::remove(run / "a.src");
            ASSERT_EQ(::mkfifo((run / fifo).c_str(), 0666), 0);
        }
        TBlockedWriter writer(run / fifo);
        const auto result = run.RunInToolDir(c.Arguments);
        EXPECT_NE(result.ExitCode, -1) << "the run ended";
        EXPECT_FALSE(writer.WasReleased());
        EXPECT_TRUE(stdfs::is_fifo(run / fifo));
    }
}
#endif

TEST(FileKindsTest, ADirectoryAsTheSourceListCannotBeRead) {
    TToolRun run;
    const auto result = run.RunInToolDir({"-o", "i.bin", "@" + run.ToolDir()});
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Err, ConsoleText("decodesrc: cannot read the list of sources '" + run.ToolDir() +
                                      "'\nTry 'decodesrc --help' for more information.\n"));
}

}  // namespace
