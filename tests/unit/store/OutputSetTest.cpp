// The output set: where the bytes of an output stand once written, and a HEX
// streamed from them, so that it holds the image's bytes even when the base
// they came from changes afterwards.

#include "output/IntelHex.h"
#include "store/OutputSet.h"
#include "decode/Placement.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TTempDir;

TOutputBytes Raw(const std::string& bytes) {
    TOutputBytes content;
    content.Bytes = bytes;
    return content;
}

TEST(OutputSetTest, AnOutputIsHeldWhereItWasWritten) {
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "at once");
        TTempDir dir;
        testsupport::TConsoleCapture console;
        TOutputSet outputs(deferred);
        std::string heldAt;
        ASSERT_TRUE(outputs.Write(dir / "a.bin", Raw("\x01\x02"), &heldAt));
        EXPECT_EQ(testsupport::ReadFile(heldAt), "\x01\x02");
        if (deferred) {
            EXPECT_NE(heldAt, dir / "a.bin") << "the prepared file until the commit";
            bool failed = true;
            EXPECT_EQ(outputs.Commit(failed), 1u);
            EXPECT_FALSE(failed);
        } else {
            EXPECT_EQ(heldAt, dir / "a.bin");
        }
        // Unchanged: held by the target itself.
        TOutputSet again(deferred);
        ASSERT_TRUE(again.Write(dir / "a.bin", Raw("\x01\x02"), &heldAt));
        EXPECT_EQ(heldAt, dir / "a.bin");
        // Not written: held nowhere.
        ASSERT_FALSE(again.Write(dir / "missing/a.bin", Raw("\x01"), &heldAt));
        EXPECT_EQ(heldAt, "");
    }
}

TEST(OutputSetTest, TheHexOfAnImageWithATailComesFromTheImagesBytes) {
    TTempDir dir;
    std::string base(0x8000 + 0x20, '\x11');
    testsupport::WriteFile(dir / "base.bin", base);
    TOutputBytes image;
    image.Bytes = base.substr(0, 0x8000);
    image.TailFile = dir / "base.bin";
    image.TailFrom = 0x8000;
    testsupport::TConsoleCapture console;
    TOutputSet outputs(true);
    std::string heldAt;
    ASSERT_TRUE(outputs.Write(dir / "i.bin", image, &heldAt));
    // The base changes after the image was made from it.
    testsupport::WriteFile(dir / "base.bin", std::string(0x8000 + 0x20, '\x22'));
    TOutputBytes hex = IntelHexOf(image, std::vector<bool>(kImageSize, true));
    hex.TailFile = heldAt;
    ASSERT_TRUE(outputs.Write(dir / "i.hex", hex));
    bool failed = true;
    EXPECT_EQ(outputs.Commit(failed), 2u);
    EXPECT_EQ(testsupport::ReadFile(dir / "i.hex"), IntelHexText(base, std::vector<bool>(kImageSize, true)));
    EXPECT_EQ(testsupport::ReadFile(dir / "i.bin"), base);
}

}  // namespace
