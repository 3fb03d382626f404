// Runs in which every flush to disk fails (this program links a failing
// flush): no output takes its target's place, the old files stay byte for
// byte and no temporary file is left.

#include "app/Driver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TTempDir;

const std::string kSource =
    "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t00004H\n\tDB\t042H\n\tDW\tg_abTab\n"
    "\tDB\t0A1H,0A2H\n\tEND\n";

TEST(FailedFlushTest, NoOutputReplacesItsTarget) {
    // Written at once, each output reports its own failure; under --strict
    // the flush of all of them fails before any is renamed, reported once.
    struct TCase {
        std::vector<std::string> Options;
        std::string Console;  // IMAGE and HEADER stand for the outputs' paths
        int Status;
    };
    const TCase cases[] = {
        {{},
         "Create IMAGE...\nError 018: Cannot write 'IMAGE'\nCreate HEADER...\nError 018: Cannot write 'HEADER'\n"
         "Done\n",
         0},
        {{"--strict"},
         "Create IMAGE...\nCreate HEADER...\nError 018: Cannot write 'IMAGE'\nNothing written: errors above\n", 1},
    };
    for (const TCase& test : cases) {
        TTempDir dir;
        testsupport::WriteFile(dir / "app.src", kSource);
        testsupport::WriteFile(dir / "app.bin", "old image");
        testsupport::WriteFile(dir / "app.h", "old header");
        testsupport::TConsoleCapture console;
        std::vector<std::string> arguments = test.Options;
        for (const char* argument : {"-C", "", "app.src", "app.bin"}) arguments.push_back(argument);
        arguments[arguments.size() - 3] = dir.Path();
        const int status = RunDecodesrc(dir / "decodesrc", arguments, TRunLimits());
        SCOPED_TRACE(testing::PrintToString(test.Options));
        std::string expected = test.Console;
        for (const auto& [name, path] : {std::pair<std::string, std::string>{"IMAGE", dir / "app.bin"},
                                         std::pair<std::string, std::string>{"HEADER", dir / "app.h"}}) {
            for (size_t at = expected.find(name); at != std::string::npos; at = expected.find(name, at + 1)) {
                expected.replace(at, name.size(), path);
            }
        }
        EXPECT_EQ(console.Text(), testsupport::kBanner + expected + testsupport::kRule);
        EXPECT_EQ(status, test.Status);
        EXPECT_EQ(testsupport::ReadFile(dir / "app.bin"), "old image");
        EXPECT_EQ(testsupport::ReadFile(dir / "app.h"), "old header");
        EXPECT_EQ(testsupport::ListDir(dir.Path()), "app.bin\napp.h\napp.src\n");
    }
}

}  // namespace
