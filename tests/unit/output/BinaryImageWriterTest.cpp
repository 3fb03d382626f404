// The image from placed modules, as bytes: the base's bytes, every array at
// its address with the later one winning, the arrays beyond the image left
// out, the length, and the base's tail named for copying.

#include "output/BinaryImageWriter.h"
#include "PlacedModules.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TModuleCase;
using testsupport::TPlaced;

// Runs WriteBinary on small sets of modules and compares the bytes and tail fields it returns with
// literal expectations. A case gives the base's head and the modules; the test turns them into a
// TPlaced, whose views and placement go to the writer with the same head. The placement must be
// made with that head's length, or the two would disagree on where the base ends. Filled makes the
// expected bytes of the cases that fill the whole image of 0x8000 bytes.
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
    // Compared inside EXPECT_TRUE so that a mismatch prints at most the first 64 bytes, not an
    // image of 32 KiB twice.
    EXPECT_TRUE(image.Bytes == c.Bytes) << testing::PrintToString(image.Bytes.substr(0, 64));
    EXPECT_EQ(image.TailFile, c.Tail ? "base.bin" : "");
    EXPECT_EQ(image.TailFrom, c.Tail ? 0x8000 : 0);
    EXPECT_FALSE(image.AsIntelHex);
}

// Pads the head with 0xFF to the length, then overwrites as many bytes as the patch has, so the
// length stays as long as the patch ends within it. An offset beyond the length throws.
std::string Filled(std::string head, size_t length, const std::string& at, size_t offset) {
    head.resize(length, '\xFF');
    return head.replace(offset, at.size(), at);
}

// In the first case a.src puts 11 12 13 at 2 to 4, then b.src's 21 replaces the byte at 3. In the
// case beyond the image, "fits" takes 0x7FFE and 0x7FFF, so "over" would start at 0x8000 and is
// dropped.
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

}  // namespace
