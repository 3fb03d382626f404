// The run sequence in-process: a run that cannot take the image's lock, and
// the exit status with --strict.

#include "app/Driver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using testsupport::TTempDir;

// The 0FFFFH in the start record fixes no address, so g_abTab goes right behind the bytes the
// image already has: at 0x0003 after a three-byte image, at 0x0000 when there is none. Its count
// 041H stands for one byte, 0A1H.
const std::string kSource =
    "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\tDB\t041H\n\tDW\tg_abTab\n\tDB\t0A1H\n";

using testsupport::THeldLock;

TEST(DriverTest, ARunThatCannotLockTheImageLeavesItAndWritesTheHeaderUnlessStrict) {
    // Without --strict the header is still written; with it nothing is.
    for (const bool strict : {false, true}) {
        TTempDir dir;
        testsupport::WriteFile(dir / "app.src", kSource);
        testsupport::WriteFile(dir / "app.bin", "old");
        testsupport::TConsoleCapture console;
        int status = -1;
        {
            // The lock is held for this block only. It has to outlive the run and is given back
            // before the files are read and listed below.
            THeldLock other(dir / "app.bin");
            // Without the lock the run would write the image and the checks below would test
            // something else, so the test stops here.
            ASSERT_TRUE(other.Held);
            TRunLimits limits;
            // The lock is not released until the run has returned, so waiting longer could not
            // help; a short limit keeps the test quick.
            limits.LockTimeout = std::chrono::milliseconds(200);
            std::vector<std::string> arguments{"-C", dir.Path(), "app.src", "app.bin"};
            if (strict) arguments.insert(arguments.begin(), "--strict");
            status = RunDecodesrc(dir / "decodesrc", arguments, limits);
        }
        // In the two-argument form an error alone leaves the status at 0; --strict turns it into
        // 1.
        EXPECT_EQ(status, strict ? 1 : 0);
        // The Create lines come in both modes, even where nothing is written afterwards. They
        // prove nothing about the files, which is why contents and directory are checked
        // separately.
        const std::string lines = "Error 021: Cannot lock '" + (dir / "app.bin") + "'\nCreate " + (dir / "app.bin") +
                                  "...\nCreate " + (dir / "app.h") + "...\n";
        EXPECT_EQ(console.Text(), testsupport::kBanner + lines +
                                      (strict ? "Nothing written: errors above\n" : "Done\n") + testsupport::kRule);
        EXPECT_EQ(testsupport::ReadFile(dir / "app.bin"), "old");
        if (strict) {
            EXPECT_EQ(testsupport::ListDir(dir.Path()), "app.bin\napp.src\n");
        } else {
            // The address 0x0003 follows from the three bytes of "old": the image is still read
            // for the layout although it cannot be locked.
            EXPECT_NE(testsupport::ReadFile(dir / "app.h").find("g_abTab[0x0001] _at_ 0x0003;"), std::string::npos);
            EXPECT_EQ(testsupport::ListDir(dir.Path()), "app.bin\napp.h\napp.src\n");
        }
    }
}

TEST(DriverTest, AHeldLockHidesNoneOfTheLayoutsErrors) {
    // Error 021 keeps the image from being written, nothing more: Error 019
    // and Error 022 are printed and the map shows the layout, as unlocked.
    const std::string start = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t";
    for (const bool strict : {true, false}) {
        TTempDir dir;
        // With count 042H the array g_a takes two bytes from 0x0010, so its end, which is
        // exclusive, is 0x0012. The one byte of g_b at 0x0011 falls inside it, and g_c at 0x7FFF
        // would end at 0x8001, one past the image size 0x8000.
        testsupport::WriteFile(dir / "a.src", start + "00010H\n\tDB\t042H\n\tDW\tg_a\n\tDB\t1H,2H\n");
        testsupport::WriteFile(dir / "b.src", start + "00011H\n\tDB\t041H\n\tDW\tg_b\n\tDB\t3H\n");
        testsupport::WriteFile(dir / "c.src", start + "07FFFH\n\tDB\t042H\n\tDW\tg_c\n\tDB\t4H,5H\n");
        testsupport::WriteFile(dir / "i.bin", "old");
        testsupport::TConsoleCapture console;
        int status = -1;
        {
            THeldLock other(dir / "i.bin");
            ASSERT_TRUE(other.Held);
            TRunLimits limits;
            limits.LockTimeout = std::chrono::milliseconds(100);
            std::vector<std::string> arguments{"-C", dir.Path(), "-o", "i.bin", "--map", "i.map", "--hex", "i.hex",
                                               "a.src", "b.src", "c.src"};
            // A run with -o is strict unless told otherwise, the reverse of the two-argument form,
            // so here the flag goes with the lenient pass.
            if (!strict) arguments.insert(arguments.begin(), "--no-strict");
            status = RunDecodesrc(dir / "decodesrc", arguments, limits);
        }
        EXPECT_EQ(status, strict ? 1 : 0);
        std::string expected = testsupport::kBanner + ("Error 021: Cannot lock '" + (dir / "i.bin") + "'\n");
        for (const char* name : {"a", "b", "c"}) expected += "Decode " + (dir / name) + ".src...\n";
        // The layout is judged once all sources are decoded, after the image's Create line, and
        // the overlap is reported before the array that is too high.
        expected += "Create " + (dir / "i.bin") + "...\n" +
                    "Error 022: Array 'g_b' 0x0011..0x0012 of '" + (dir / "b.src") + "' overlaps 'g_a' 0x0010..0x0012 of '" +
                    (dir / "a.src") + "'\n" +
                    "Error 019: Array 'g_c' 0x7FFF..0x8001 exceeds image size 0x8000\n";
        // The image's bytes are not known: the HEX has its Create line alone.
        for (const char* name : {"a.h", "b.h", "c.h", "i.map", "i.hex"}) expected += "Create " + (dir / name) + "...\n";
        expected += strict ? "Nothing written: errors above\n" : "Done\n";
        EXPECT_EQ(console.Text(), expected + testsupport::kRule);
        EXPECT_EQ(testsupport::ReadFile(dir / "i.bin"), "old");
        if (strict) {
            EXPECT_EQ(testsupport::ListDir(dir.Path()), "a.src\nb.src\nc.src\ni.bin\n");
        } else {
            const std::string map = testsupport::ReadFile(dir / "i.map");
            // An array that does not fit keeps its line in the map, with its address range and
            // size, and is marked there. The overlapping g_b counts as placed and has no mark.
            EXPECT_NE(map.find("0x7FFF  0x8001  0x0002    g_c (not placed)\r\n"), std::string::npos) << map;
            EXPECT_NE(map.find("0x0011  0x0012  0x0001    g_b\r\n"), std::string::npos) << map;
            // The map is written and i.hex is not, though both had a Create line.
            EXPECT_EQ(testsupport::ListDir(dir.Path()), "a.h\na.src\nb.h\nb.src\nc.h\nc.src\ni.bin\ni.map\n");
        }
    }
}

// A link run's base is an input: without the lock its faults are still
// said (Error 017 after Error 021), and nothing is placed.
TEST(DriverTest, AHeldLockStillReportsABaseThatCannotBeRead) {
    const std::string start = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t";
    for (const bool unreadable : {false, true}) {
        // Where a file cannot be made unreadable, the directory case alone is run.
        if (unreadable && !testsupport::TUnreadableFile::Possible()) continue;
        SCOPED_TRACE(unreadable ? "an unreadable base" : "a directory as base");
        TTempDir dir;
        // Two bytes at 0x7FFF would give Error 019 if the layout were made. Its absence from the
        // output below shows that the run stopped short of placing anything.
        testsupport::WriteFile(dir / "a.src", start + "07FFFH\n\tDB\t042H\n\tDW\tg_a\n\tDB\t1H,2H\n");
        if (unreadable) {
            testsupport::WriteFile(dir / "b.bin", "base");
        } else {
            std::filesystem::create_directory(dir / "b.bin");
        }
        testsupport::TConsoleCapture console;
        {
            // Declared outside the condition so that the base stays unreadable until the block
            // ends, after the run.
            std::unique_ptr<testsupport::TUnreadableFile> locked;
            if (unreadable) locked = std::make_unique<testsupport::TUnreadableFile>(dir / "b.bin");
            THeldLock other(dir / "i.bin");
            ASSERT_TRUE(other.Held);
            TRunLimits limits;
            limits.LockTimeout = std::chrono::milliseconds(100);
            EXPECT_EQ(RunDecodesrc(dir / "decodesrc",
                                   {"--no-strict", "-C", dir.Path(), "-o", "i.bin", "--base", "b.bin", "--map",
                                    "i.map", "a.src"},
                                   limits),
                      0);
        }
        EXPECT_EQ(console.Text(), testsupport::kBanner + ("Error 021: Cannot lock '" + (dir / "i.bin") +
                                                          "'\nDecode " + (dir / "a.src") + "...\nCreate " +
                                                          (dir / "i.bin") + "...\nError 017: Cannot open '" +
                                                          (dir / "b.bin") + "'\nCreate " + (dir / "a.h") +
                                                          "...\nCreate " + (dir / "i.map") + "...\nDone\n") +
                                      testsupport::kRule)
            << "nothing placed: no Error 019";
        // Neither the run nor the lock held on this path leaves an image behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "i.bin"));
    }
}

TEST(DriverTest, TheLockIsFreeAgainAfterARun) {
    TTempDir dir;
    testsupport::WriteFile(dir / "app.src", kSource);
    testsupport::TConsoleCapture console;
    for (int run = 0; run < 2; ++run) {
        // The first run makes the image with 0A1H at 0x0000. The second finds one byte there and
        // puts its own behind it, giving the two bytes compared below. It could not do so if the
        // first had kept the lock.
        EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"--strict", "-C", dir.Path(), "app.src", "app.bin"}), 0);
    }
    THeldLock after(dir / "app.bin");
    EXPECT_TRUE(after.Held);
    EXPECT_EQ(testsupport::ReadFile(dir / "app.bin"), "\xA1\xA1");
}

// Two runs in one process (as the fuzz target makes them) on one file name
// with other contents: the second run's fault is found at its own line and
// column, not at what the first run learnt of the file.
TEST(DriverTest, EachRunFindsItsOwnLines) {
    TTempDir dir;
    testsupport::TConsoleCapture console;
    testsupport::WriteFile(dir / "a.src", kSource + "\tDB\t041H\n\tDW\tg_x\n\tDB\t12h\n");
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"-q", "--diagnostics=gnu", "-C", dir.Path(), "-o", "i.bin", "a.src"}), 1);
    testsupport::WriteFile(dir / "a.src", "\n\n\n" + kSource + "\tDB\t041H\n\tDW\tg_x\n\t\tDB\t12h\n");
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"-q", "--diagnostics=gnu", "-C", dir.Path(), "-o", "i.bin", "a.src"}), 1);
    const std::string errors = console.ErrorText();
    // Error 020 is the last one the first run prints; what follows its tag, six characters with
    // the line break, belongs to the second run.
    const std::string second = errors.substr(errors.find("[020]\n") + 6);
    EXPECT_EQ(second.substr(0, second.find(": error:")), dir / "a.src:13:6") << errors;
}

TEST(DriverTest, StrictCountsOnlyThisRunsErrors) {
    TTempDir dir;
    testsupport::TConsoleCapture console;
    // Leaves an error behind in the process; the next run, strict as well, must still end with 0.
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"--strict", "-C", dir.Path(), "gone.src", "app.bin"}), 1);
    testsupport::WriteFile(dir / "app.src", kSource);
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"--strict", "-C", dir.Path(), "app.src", "app.bin"}), 0);
    // The same missing source without --strict: the error does not change the status.
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"-C", dir.Path(), "gone.src", "app.bin"}), 0);
}

}  // namespace
