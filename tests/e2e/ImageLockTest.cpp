// The image's lock: one lock for one directory however its path is spelled,
// and no refusal of an image that the run may write.

#include "store/ImageLock.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace stdfs = std::filesystem;
using testsupport::ExpectedConsole;
using testsupport::Sep;
using testsupport::TTempDir;
using testsupport::TToolRun;

// Whether another thread takes the lock of `image` within `timeout`. (A
// Windows mutex may be taken again by the thread that holds it.)
bool AcquiredElsewhere(const std::string& image, std::chrono::milliseconds timeout) {
    bool held = false;
    std::thread([&] {
        TImageLock lock;
        held = lock.Acquire(image, timeout);
    }).join();
    return held;
}

struct TSpelling {
    std::string What;
    std::string Held;   // the image's path as the holder gave it
    std::string Other;  // the same image, or one in the same directory, spelled otherwise
};

// Ways of naming one image directory that the platform has.
std::vector<TSpelling> Spellings(const TTempDir& dir) {
    std::vector<TSpelling> spellings;
    const std::string real = dir / "Long Directory Name";
    stdfs::create_directories(real);
#ifdef _WIN32
    std::string upper = real + Sep() + "APP.BIN";
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    spellings.push_back({"letter case", real + Sep() + "app.bin", upper});
    char shortName[MAX_PATH];
    const DWORD length = GetShortPathNameA(real.c_str(), shortName, MAX_PATH);
    if (length > 0 && length < MAX_PATH && std::string(shortName) != real) {
        spellings.push_back({"8.3 name", real + Sep() + "app.bin", std::string(shortName) + Sep() + "app.bin"});
    }
    // A second drive letter for one folder, mapped by the test's set-up.
    const char* drive = std::getenv("DECODESRC_SECOND_DRIVE");
    const char* folder = std::getenv("DECODESRC_SECOND_DRIVE_DIR");
    if (drive && folder) {
        spellings.push_back({"second drive letter", std::string(folder) + "\\app.bin", std::string(drive) + "\\app.bin"});
    }
#else
    stdfs::create_directory_symlink(real, dir / "link");
    spellings.push_back({"link to the directory", dir / "link/app.bin", real + "/app.bin"});
    spellings.push_back({"dot and dot-dot", real + "/./app.bin", dir / "link/../Long Directory Name/app.bin"});
    // A link to the image in another directory: the image is written where
    // the link leads, so that is the directory to lock.
    stdfs::create_directories(dir / "elsewhere");
    testsupport::WriteFile(real + "/app.bin", "old");
    stdfs::create_symlink(real + "/app.bin", dir / "elsewhere/app.bin");
    spellings.push_back({"link to the image", dir / "elsewhere/app.bin", real + "/other.bin"});
#endif
    return spellings;
}

TEST(ImageLockTest, EverySpellingOfTheDirectoryTakesOneLock) {
    TTempDir dir;
    for (const TSpelling& spelling : Spellings(dir)) {
        SCOPED_TRACE(spelling.What + ": " + spelling.Held + " against " + spelling.Other);
        for (const bool reversed : {false, true}) {
            const std::string& first = reversed ? spelling.Other : spelling.Held;
            const std::string& second = reversed ? spelling.Held : spelling.Other;
            TImageLock held;
            ASSERT_TRUE(held.Acquire(first, std::chrono::seconds(5)));
            EXPECT_FALSE(AcquiredElsewhere(second, std::chrono::milliseconds(150))) << "the second must wait";
            held.Release();
            EXPECT_TRUE(AcquiredElsewhere(second, std::chrono::milliseconds(150)));
        }
    }
}

TEST(ImageLockTest, ImagesInOtherDirectoriesDoNotWait) {
    TTempDir dir;
    stdfs::create_directories(dir / "a");
    stdfs::create_directories(dir / "b");
    TImageLock held;
    ASSERT_TRUE(held.Acquire(dir / "a" + Sep() + "app.bin", std::chrono::seconds(5)));
    EXPECT_TRUE(AcquiredElsewhere(dir / "b" + Sep() + "app.bin", std::chrono::milliseconds(150)));
}

#ifndef _WIN32
TEST(ImageLockTest, TheRightsOnTheImageDirectoryDecideTheWriteNotTheLock) {
    // As a user who is not root (the test gives the run to "nobody" when it
    // is root itself): a directory it may write but not read is locked
    // through its parent, and the image is written; directories it may not
    // search or write give the image's Error 018, never Error 021.
    struct TCase {
        std::string What;
        std::string ImageDir;  // relative to the tool's directory
        mode_t Mode;           // of the last directory of ImageDir
        mode_t ParentMode;     // of the directory above it, when it is not the tool's
        bool Written;
    };
    const TCase cases[] = {
        {"write and search, no read (0333)", "out", 0333, 0, true},
        {"read and write, no search (0666)", "out", 0666, 0, false},
        {"read and search, no write (0555)", "out", 0555, 0, false},
        {"inside a directory of mode 0600", "inner/out", 0755, 0600, false},
    };
    const bool root = ::geteuid() == 0;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        TToolRun run;
        run.Write("app.src", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t00010H\n\tDB\t042H\n"
                             "\tDW\tg_abTab\n\tDB\t0A1H,0A2H\n\tEND\n");
        const std::string imageDir = run / test.ImageDir;
        stdfs::create_directories(imageDir);
        testsupport::TRunOptions options;
        if (root) {
            options.UserId = options.GroupId = 65534;  // nobody, nogroup
            for (const auto& entry : stdfs::recursive_directory_iterator(run.ToolDir())) {
                ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
            }
            ASSERT_EQ(::chown(run.ToolDir().c_str(), 65534, 65534), 0);
        }
        ::chmod(imageDir.c_str(), test.Mode);
        const std::string parent = imageDir.substr(0, imageDir.find_last_of('/'));
        if (test.ParentMode != 0) ::chmod(parent.c_str(), test.ParentMode);

        const std::string image = test.ImageDir + "/app.bin";
        const auto result = run.Run({"--strict", "-C", run.ToolDir(), "app.src", image}, options);
        ::chmod(parent.c_str(), 0755);
        ::chmod(imageDir.c_str(), 0755);

        if (test.Written) {
            EXPECT_EQ(result.ExitCode, 0);
            EXPECT_EQ(result.Out, ExpectedConsole("", run / image, run / "app.h"));
            EXPECT_EQ(run.Read(image), std::string(16, '\xFF') + "\xA1\xA2");
        } else {
            EXPECT_EQ(result.ExitCode, 1);
            std::string expected = ExpectedConsole("", run / image, run / "app.h",
                                                   "Error 018: Cannot write '" + (run / image) + "'\n");
            expected.replace(expected.find("Done\n"), 5, "Nothing written: errors above\n");
            EXPECT_EQ(result.Out, expected);
            EXPECT_FALSE(stdfs::exists(run / image));
        }
    }
}
#endif

}  // namespace
