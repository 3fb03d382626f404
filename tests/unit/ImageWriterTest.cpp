// The image from placed modules, as bytes: the base's bytes, every array at
// its address with the later one winning, the arrays beyond the image left
// out, the length, and the base's tail named for copying; the messages of
// the layout (Error 019, Error 022); and reading the base.

#include "source/BaseImage.h"
#include "output/BinaryImageWriter.h"
#include "decode/Decodesrcarrayunit.h"
#include "decode/LayoutChecks.h"
#include "decode/Placement.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using testsupport::TTempDir;

// A module fixed at `address` with arrays of the given bytes.
struct TModuleCase {
    std::string Source;
    uint32_t Address;
    std::vector<std::pair<std::string, std::string>> Arrays;  // name, bytes
};

// Builds by hand what decoding and placement would deliver. Modules owns the decoded modules,
// Views points to them in the same order, and Placement is computed from layouts with matching
// indexes. The pointers stay valid when the vector grows, since the modules themselves live on the
// heap and only their owners move.
class TPlaced {
public:
    explicit TPlaced(const std::vector<TModuleCase>& modules, uint32_t baseLength) {
        std::vector<TModuleLayout> layouts;
        for (const TModuleCase& c : modules) {
            auto module = std::make_unique<TDecodeSrc>();
            module->SrcFileName = c.Source;
            // The fixed address is stored twice, here for the module and below in its layout; the
            // two must agree, because placement sees only the layout.
            module->StartAddress = static_cast<int>(c.Address);
            module->FixedStart = true;
            TModuleLayout layout;
            layout.Absolute = true;
            layout.Address = c.Address;
            // Arrays of a module follow each other without gaps. A module at 0x7FFE with two
            // arrays of two bytes puts them at 0x7FFE and 0x8000.
            uint32_t at = c.Address;
            for (const auto& [name, bytes] : c.Arrays) {
                auto array = std::make_unique<TDecodeSrcArray>();
                array->Name = name;
                // The storage must exist before the bytes are copied into it. An empty array
                // copies nothing and leaves the next address unchanged.
                array->AllocData(static_cast<int>(bytes.size()));
                std::copy(bytes.begin(), bytes.end(), array->GetData());
                array->SetAddress(static_cast<int>(at));
                at += static_cast<uint32_t>(bytes.size());
                layout.ArraySizes.push_back(static_cast<uint32_t>(bytes.size()));
                module->Arrays.Add(std::move(array));
            }
            layouts.push_back(layout);
            // The pointer is taken before the move below, after which module is null.
            Views.push_back(module.get());
            Modules.push_back(std::move(module));
        }
        // Placement needs the complete list, so it runs once after the loop.
        Placement = PlaceModules(layouts, baseLength);
    }
    std::vector<std::unique_ptr<TDecodeSrc>> Modules;
    std::vector<const TDecodeSrc*> Views;
    TPlacement Placement;
};

// One call of WriteBinary: the base's leading bytes, the modules in command order and the image
// expected from them.
struct TImageCase {
    const char* Name;
    std::string BaseHead;
    std::vector<TModuleCase> Modules;
    std::string Bytes;  // the image's head
    bool Tail;          // the base's bytes beyond the head are copied
};

void PrintTo(const TImageCase& c, std::ostream* os) { *os << c.Name; }

class WriteBinaryTest : public testing::TestWithParam<TImageCase> {};

TEST_P(WriteBinaryTest, MakesTheImagesBytes) {
    const TImageCase& c = GetParam();
    TPlaced placed(c.Modules, static_cast<uint32_t>(c.BaseHead.size()));
    const TOutputBytes image = WriteBinary(placed.Views, placed.Placement, c.BaseHead, "base.bin");
    // A plain comparison inside EXPECT_TRUE keeps a failure readable: it prints the first 64
    // bytes, where EXPECT_EQ would dump both images of up to 0x8000 bytes.
    EXPECT_TRUE(image.Bytes == c.Bytes) << testing::PrintToString(image.Bytes.substr(0, 64));
    EXPECT_EQ(image.TailFile, c.Tail ? "base.bin" : "");
    // The tail starts where the image's 0x8000 bytes end. Without a tail both the file name and
    // the offset stay empty.
    EXPECT_EQ(image.TailFrom, c.Tail ? 0x8000 : 0);
    EXPECT_FALSE(image.AsIntelHex);
}

// Pads head to length with FF, the value of free bytes, then lays the bytes of at over it from
// offset. The length is kept as long as offset plus the size of at doesn't exceed it.
std::string Filled(std::string head, size_t length, const std::string& at, size_t offset) {
    head.resize(length, '\xFF');
    return head.replace(offset, at.size(), at);
}

// In the first case a.src puts 11 12 13 at 2..5 and b.src then writes 21 at 3, so 12 is lost and
// the image reads 01 02 11 21 13. An empty array at 8 still sets the length: eight free bytes are
// written for it. In the case beyond the image, "fits" fills the last two bytes at 0x7FFE, and
// "over" at 0x8000 is left out whole. The tail is expected only when the base's head fills all
// 0x8000 bytes; a shorter base has nothing further to copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBinaryTest,
    testing::Values(
        TImageCase{"BaseThenArraysTheLaterWinning", "\x01\x02",
                   {{"a.src", 2, {{"a", "\x11\x12\x13"}}}, {"b.src", 3, {{"b", "\x21"}}}},
                   "\x01\x02\x11\x21\x13", false},
        TImageCase{"AnEmptyArrayIsAnEnd", "", {{"c.src", 8, {{"empty", ""}}}}, std::string(8, '\xFF'), false},
        TImageCase{"ALongerBaseKeepsItsLength", "\x01\x02\x03\x04\x05\x06", {{"a.src", 1, {{"a", "\xAA"}}}},
                   "\x01\xAA\x03\x04\x05\x06", false},
        TImageCase{"AGapIsFree", "", {{"a.src", 2, {{"a", "\xAA"}}}}, "\xFF\xFF\xAA", false},
        TImageCase{"ArraysBeyondTheImageAreLeftOut", "",
                   {{"a.src", 0x7FFE, {{"fits", "\x01\x02"}, {"over", "\x03\x04"}}},
                    {"b.src", 0xFFFE, {{"far", "\x05"}, {"emptyFar", ""}}},
                    {"c.src", 0x8000, {{"emptyAtEnd", ""}}}},
                   Filled("", 0x8000, "\x01\x02", 0x7FFE), false},
        TImageCase{"ABaseThatFillsTheImageHasItsTailCopied", std::string(0x8000, '\x55'),
                   {{"a.src", 0x10, {{"a", "\xAA"}}}}, Filled(std::string(0x8000, '\x55'), 0x8000, "\xAA", 0x10),
                   true}),
    [](const testing::TestParamInfo<TImageCase>& info) { return std::string(info.param.Name); });

// Ranges are printed half open, so "fits" at 0x7FFE..0x8000 ends exactly at the limit and is no
// error. "emptyFar" has no bytes but starts beyond the limit and is still reported. "late" shares
// the byte at 0x7FFF with "fits", which came earlier on the command line and is therefore named
// second in the message.
TEST(LayoutChecksTest, ArraysBeyondTheImageAndOverlapsInCommandOrder) {
    TPlaced placed({{"a.src", 0x7FFE, {{"fits", "\x01\x02"}, {"over", "\x03\x04"}}},
                    {"b.src", 0xFFFE, {{"far", "\x05"}, {"emptyFar", ""}}},
                    {"c.src", 0x7FFF, {{"late", "\x06"}}}},
                   0);
    testsupport::TConsoleCapture console;
    ReportPlacement(placed.Views, placed.Placement);
    EXPECT_EQ(console.Text(),
              "Error 019: Array 'over' 0x8000..0x8002 exceeds image size 0x8000\n"
              "Error 019: Array 'far' 0xFFFE..0xFFFF exceeds image size 0x8000\n"
              "Error 019: Array 'emptyFar' 0xFFFF..0xFFFF exceeds image size 0x8000\n"
              "Error 022: Array 'late' 0x7FFF..0x8000 of 'c.src' overlaps 'fits' 0x7FFE..0x8000 of 'a.src'\n");
}

// A repeated name is reported within one module as well as across modules, and an empty array
// counts too. The message names the later array's source first, then the source that used the name
// before.
TEST(LayoutChecksTest, ArraysOfOneName) {
    TPlaced placed({{"a.src", 0, {{"x", "\x01"}, {"y", "\x02"}, {"x", ""}}}, {"b.src", 0x10, {{"y", "\x03"}}}}, 0);
    testsupport::TConsoleCapture console;
    ReportSharedNames(placed.Views);
    EXPECT_EQ(console.Text(),
              "Error 024: Array 'x' of 'a.src' has the name of an array of 'a.src'\n"
              "Error 024: Array 'y' of 'b.src' has the name of an array of 'a.src'\n");
}

TEST(LoadImageTest, ReadsTheHeadOrSaysTheBytesAreUnknown) {
    TTempDir dir;
    testsupport::WriteFile(dir / "small.bin", "\x01\x02");
    // Five bytes more than an image holds, so that the head must stop at 0x8000.
    testsupport::WriteFile(dir / "large.bin", std::string(0x8000 + 5, 'x'));
    std::filesystem::create_directory(dir / "node");
    // Known false means the bytes couldn't be determined; Known true with an empty head means
    // there are none. A missing file is the second kind, which is why a first run can start from
    // nothing.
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
        const TBaseImage base = LoadImage(c.Path, c.OldImage, c.MayRead);
        EXPECT_EQ(base.Known, c.Known) << c.Path << " " << c.OldImage << c.MayRead;
        EXPECT_EQ(base.Head.size(), c.Head) << c.Path << " " << c.OldImage << c.MayRead;
        // The path is kept even when nothing was read.
        EXPECT_EQ(base.Path, c.Path);
    }
}

#ifndef _WIN32
TEST(LoadImageTest, ABaseThatCannotBeOpenedIsUnknown) {
    // With no descriptor left the base cannot be opened, even by root.
    TTempDir dir;
    // The file has to be written first, because that needs a descriptor too.
    testsupport::WriteFile(dir / "base.bin", "old bytes");
    TBaseImage base;
    {
        // The block returns the descriptors before the check and before the directory is removed.
        // The result is declared outside it so that it outlives the block.
        testsupport::TNoFreeDescriptors noFiles;
        base = LoadImage(dir / "base.bin", true, true);
    }
    EXPECT_FALSE(base.Known);
}
#endif

}  // namespace
