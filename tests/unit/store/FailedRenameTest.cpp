// A strict run whose commit fails part way (this program links a rename that
// fails for targets named "...no-rename..."): the outputs are renamed in the
// order of their Create lines up to the first that fails, which gets Error
// 018; every later one keeps its old file, and no temporary file is left.

#include "app/Driver.h"
#include "FailingFileRename.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using testsupport::TTempDir;

std::string Module(const std::string& name, const char* values) {
    return "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\tDB\t042H\n\tDW\t" + name +
           "\n\tDB\t" + values + "\n\tEND\n";
}

struct TCase {
    const char* Name;
    std::string Image;
    std::string Second;          // the second module's source
    std::string ImageBefore;     // "" for "old"
    std::string Failing;         // the output that cannot be renamed
    std::vector<std::string> Replaced;
    const char* Last;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class FailedRenameTest : public testing::TestWithParam<TCase> {};

TEST_P(FailedRenameTest, RenamesInOrderUpToTheFirstFailureAndKeepsTheRest) {
    const TCase& c = GetParam();
    TTempDir dir;
    testsupport::WriteFile(dir / "a.src", Module("g_a", "01H,02H"));
    testsupport::WriteFile(dir / c.Second, Module("g_b", "03H,04H"));
    const std::string secondHeader = c.Second.substr(0, c.Second.rfind('.')) + ".h";
    const std::vector<std::string> outputs{c.Image, "a.h", secondHeader, "i.map"};
    for (const std::string& name : outputs) testsupport::WriteFile(dir / name, "old " + name);
    if (!c.ImageBefore.empty()) testsupport::WriteFile(dir / c.Image, c.ImageBefore);
    const std::map<std::string, std::string> before = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& name : outputs) files[name] = testsupport::ReadFile(dir / name);
        return files;
    }();
    const std::string listing = testsupport::ListDir(dir.Path());

    testsupport::TConsoleCapture console;
    const int status = RunDecodesrc(dir / "decodesrc", {"-C", dir.Path(), "-o", c.Image, "--map", "i.map", "a.src",
                                                        c.Second});
    EXPECT_EQ(status, 1);
    std::string expected = testsupport::kBanner + ("Decode " + (dir / "a.src") + "...\nDecode " + (dir / c.Second) +
                                                   "...\n");
    for (const std::string& name : outputs) expected += "Create " + (dir / name) + "...\n";
    expected += "Error 018: Cannot write '" + (dir / c.Failing) + "'\n" + c.Last + testsupport::kRule;
    EXPECT_EQ(console.Text(), expected);
    for (const std::string& name : outputs) {
        const bool replaced = std::find(c.Replaced.begin(), c.Replaced.end(), name) != c.Replaced.end();
        if (replaced) {
            EXPECT_NE(testsupport::ReadFile(dir / name), before.at(name)) << name;
        } else {
            EXPECT_EQ(testsupport::ReadFile(dir / name), before.at(name)) << name;
        }
    }
    EXPECT_EQ(testsupport::ListDir(dir.Path()), listing) << "no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRenameTest,
    testing::Values(
        // The image, renamed first, fails: nothing was replaced.
        TCase{"TheFirst", "i.no-rename.bin", "b.src", "", "i.no-rename.bin", {}, "Nothing written: errors above\n"},
        // The second header fails: the image and a.h were replaced.
        TCase{"ALaterOne", "i.bin", "b.no-rename.src", "", "b.no-rename.h", {"i.bin", "a.h"}, "Done\n"},
        // The image already holds its bytes and is left alone: a.h is the
        // first output renamed, the second header fails.
        TCase{"AfterAnUnchangedImage", "i.bin", "b.no-rename.src", std::string("\x01\x02\x03\x04", 4),
              "b.no-rename.h", {"a.h"}, "Done\n"}));

TEST(FailedRenameTest, AnUnchangedOutputIsNoReplacement) {
    // Only the header that fails needs writing: nothing took its target's
    // place, so the run ends with "Nothing written".
    TTempDir dir;
    testsupport::WriteFile(dir / "b.no-rename.src", Module("g_b", "03H,04H"));
    testsupport::TConsoleCapture first;
    RunDecodesrc(dir / "decodesrc", {"--no-strict", "-C", dir.Path(), "-o", "i.bin", "b.no-rename.src"});
    ASSERT_EQ(testsupport::ReadFile(dir / "i.bin"), "\x03\x04");
    testsupport::WriteFile(dir / "b.no-rename.h", "old");
    testsupport::TConsoleCapture console;
    EXPECT_EQ(RunDecodesrc(dir / "decodesrc", {"-C", dir.Path(), "-o", "i.bin", "b.no-rename.src"}), 1);
    EXPECT_EQ(console.Text(), testsupport::kBanner + ("Decode " + (dir / "b.no-rename.src") + "...\nCreate " +
                                                      (dir / "i.bin") + "...\nCreate " + (dir / "b.no-rename.h") +
                                                      "...\nError 018: Cannot write '" + (dir / "b.no-rename.h") +
                                                      "'\nNothing written: errors above\n") +
                                  testsupport::kRule);
    EXPECT_EQ(testsupport::ReadFile(dir / "b.no-rename.h"), "old");
    EXPECT_EQ(testsupport::ListDir(dir.Path()), "b.no-rename.h\nb.no-rename.src\ni.bin\n");
}

// The HEX is made from the bytes the image was written with: a base that
// another process rewrites after the image took its place (a run that is
// not strict renames each output as soon as it is written) changes neither.
TEST(HeldBetweenRenamesTest, TheHexHoldsTheImagesBytesWhenTheBaseChanges) {
    TTempDir dir;
    testsupport::WriteFile(dir / "a.src", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t00000H\n"
                                          "\tDB\t042H\n\tDW\tg_a\n\tDB\t01H,02H\n\tEND\n");
    testsupport::WriteFile(dir / "base.bin", std::string(0x8100, '\x11'));
    filerename::AfterRename = [&](const std::string& to) {
        if (to == dir / "i.bin") testsupport::WriteFile(dir / "base.bin", std::string(0x8100, '\x22'));
    };
    testsupport::TConsoleCapture console;
    const int status = RunDecodesrc(dir / "decodesrc", {"--no-strict", "-q", "-C", dir.Path(), "-o", "i.bin", "--base",
                                                        "base.bin", "--hex", "i.hex", "a.src"});
    filerename::AfterRename = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(console.Text(), "");
    const std::string image = testsupport::ReadFile(dir / "i.bin");
    ASSERT_EQ(image.size(), 0x8100u);
    EXPECT_EQ(image.substr(0x8000), std::string(0x100, '\x11'));
    const std::string hex = testsupport::ReadFile(dir / "i.hex");
    const size_t at = hex.find(":10800000");
    ASSERT_NE(at, std::string::npos) << hex.substr(0, 200);
    EXPECT_EQ(hex.substr(at + 9, 32), std::string(32, '1'));
}

}  // namespace
