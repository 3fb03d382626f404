// Reading the base an image starts from: its head, or that its bytes are
// not known.

#include "decode/Placement.h"
#include "source/BaseImage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::TTempDir;

TEST(LoadImageTest, ReadsTheHeadOrSaysTheBytesAreUnknown) {
    TTempDir dir;
    testsupport::WriteFile(dir / "small.bin", "\x01\x02");
    testsupport::WriteFile(dir / "large.bin", std::string(0x8000 + 5, 'x'));
    std::filesystem::create_directory(dir / "node");
    const struct {
        std::string Path;
        bool OldImage;
        bool MayRead;
        bool Known;
        size_t Head;
    } cases[] = {
        {"", false, true, true, 0},
        {dir / "small.bin", false, true, true, 2},
        {dir / "large.bin", false, true, true, 0x8000},
        {dir / "missing.bin", false, true, true, 0},
        {dir / "node", false, true, false, 0},   // a base that is no regular file is unreadable
        {dir / "node", true, true, true, 0},     // an old image that is none carries no bytes
        {dir / "small.bin", true, false, true, 0},  // an old image without the lock is not read
        {dir / "node", false, false, false, 0},  // a link run's base is read without the lock too
    };
    for (const auto& c : cases) {
        const TBaseImage base = LoadImage(c.Path, kImageSize, c.OldImage, c.MayRead);
        EXPECT_EQ(base.Known, c.Known) << c.Path << " " << c.OldImage << c.MayRead;
        EXPECT_EQ(base.Head.size(), c.Head) << c.Path << " " << c.OldImage << c.MayRead;
        EXPECT_EQ(base.Path, c.Path);
    }
}

#ifndef _WIN32
// Only a base that is not there has no bytes: one that cannot be looked at
// is unreadable, however it comes out.
TEST(LoadImageTest, OnlyAMissingBaseHasNoBytes) {
    TTempDir dir;
    testsupport::WriteFile(dir / "plain.txt", "x");
    std::filesystem::create_symlink("loop2", dir / "loop1");
    std::filesystem::create_symlink("loop1", dir / "loop2");
    const struct {
        std::string Path;
        bool Known;
    } cases[] = {
        {dir / "missing.bin", true},
        {dir / "nodir/base.bin", true},
        {dir / "plain.txt/base.bin", true},  // ENOTDIR: a file where a directory would be
        {dir / "loop1", false},
        {dir / std::string(5000, 'n'), false},  // ENAMETOOLONG
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadImage(c.Path, kImageSize, false, true).Known, c.Known) << c.Path.substr(0, 80);
    }
}

TEST(LoadImageTest, ABaseThatCannotBeOpenedIsUnknown) {
    // With no descriptor left the base cannot be opened, even by root.
    TTempDir dir;
    testsupport::WriteFile(dir / "base.bin", "old bytes");
    TBaseImage base;
    {
        testsupport::TNoFreeDescriptors noFiles;
        base = LoadImage(dir / "base.bin", kImageSize, true, true);
    }
    EXPECT_FALSE(base.Known);
}
#endif

}  // namespace
