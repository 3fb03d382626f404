// The replacement of one file: why a target could not be written stays the
// first reason found, whatever step is tried after it.

#include "store/FileReplacer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FileReplacerTest, TheFirstReasonStays) {
    testsupport::TTempDir dir;
    testsupport::WriteFile(dir / "i.bin", "old");
    testsupport::SetWritable(dir / "i.bin", false);
    TFileReplacer replacer(dir / "i.bin");
    EXPECT_FALSE(replacer.Open());
    EXPECT_EQ(replacer.Why(), "the file is read-only");
    EXPECT_FALSE(replacer.Write("x", 1));
    EXPECT_FALSE(replacer.Commit());
    EXPECT_EQ(replacer.Why(), "the file is read-only");
    testsupport::SetWritable(dir / "i.bin", true);
    EXPECT_EQ(testsupport::ReadFile(dir / "i.bin"), "old");
}

}  // namespace
