// The run sequence in-process: a run that cannot take the image's lock, and
// the exit status with --strict.

#include "Driver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TTempDir;

// A smallest complete source: one segment with one array, g_abTab, whose single byte is 0A1H. The
// tests below show that the array lands behind the bytes the image already has, at address 3 after
// the three bytes "old".
const std::string kSource =
    "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\tDB\t041H\n\tDW\tg_abTab\n\tDB\t0A1H\n";

using testsupport::THeldLock;

TEST(DriverTest, ARunThatCannotLockTheImageLeavesItAndWritesTheHeaderUnlessStrict) {
    // Without --strict the header is still written; with it nothing is.
    for (const bool strict : {false, true}) {
        // Each round gets a fresh directory, so the header written without --strict can't turn up
        // in the listing of the strict round.
        TTempDir dir;
        testsupport::WriteFile(dir / "app.src", kSource);
        testsupport::WriteFile(dir / "app.bin", "old");
        testsupport::TConsoleCapture console;
        int status = -1;
        {
            // The lock is held during the whole run and given up at the end of this block, before
            // the files are read back.
            THeldLock other(dir / "app.bin");
            ASSERT_TRUE(other.Held);
            TRunLimits limits;
            // The run waits for the lock before it gives up; 200 ms keeps that wait short in the
            // test.
            limits.LockTimeout = std::chrono::milliseconds(200);
            std::vector<std::string> arguments{"-C", dir.Path(), "app.src", "app.bin"};
            // The option has to come first, since "--strict" after the two file names would be
            // ignored.
            if (strict) arguments.insert(arguments.begin(), "--strict");
            status = RunDecodesrc(dir / "decodesrc", arguments, limits);
        }
        EXPECT_EQ(status, strict ? 1 : 0);
        const std::string lines = "Error 021: Cannot lock '" + (dir / "app.bin") + "'\nCreate " + (dir / "app.bin") +
                                  "...\nCreate " + (dir / "app.h") + "...\n";
        EXPECT_EQ(console.Text(), testsupport::kBanner + lines +
                                      (strict ? "Nothing written: errors above\n" : "Done\n") + testsupport::kRule);
        EXPECT_EQ(testsupport::ReadFile(dir / "app.bin"), "old");
        if (strict) {
            // The full listing also proves that the run leaves no temporary or lock file behind.
            EXPECT_EQ(testsupport::ListDir(dir.Path()), "app.bin\napp.src\n");
        } else {
            EXPECT_NE(testsupport::ReadFile(dir / "app.h").find("g_abTab[0x0001] _at_ 0x0003;"), std::string::npos);
            EXPECT_EQ(testsupport::ListDir(dir.Path()), "app.bin\napp.h\napp.src\n");
        }
    }
}

TEST(DriverTest, TheLockIsFreeAgainAfterARun) {
    TTempDir dir;
    testsupport::WriteFile(dir / "app.src", kSource);
    testsupport::TConsoleCapture console;
    // The second run can only succeed if the first released its lock. Each run appends the array's
    // one byte: the first makes the image A1, the second A1 A1, which is the content checked
    // below.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"--strict", "-C", dir.Path(), "app.src", "app.bin"}), 0);
    }
    THeldLock after(dir / "app.bin");
    EXPECT_TRUE(after.Held);
    EXPECT_EQ(testsupport::ReadFile(dir / "app.bin"), "\xA1\xA1");
}

TEST(DriverTest, StrictCountsOnlyThisRunsErrors) {
    TTempDir dir;
    testsupport::TConsoleCapture console;
    // The missing source makes this strict run fail. The next strict run in the same process must
    // still return 0, so an error count carried over from here would show. The last call repeats
    // the missing source without --strict, where errors leave the status at 0.
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"--strict", "-C", dir.Path(), "gone.src", "app.bin"}), 1);
    testsupport::WriteFile(dir / "app.src", kSource);
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"--strict", "-C", dir.Path(), "app.src", "app.bin"}), 0);
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"-C", dir.Path(), "gone.src", "app.bin"}), 0);
}

}  // namespace
