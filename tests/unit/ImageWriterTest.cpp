// Placing the arrays into the image buffer.

#include "Decodesrcarrayunit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Add(TDecodeSrcArrays& table, const std::string& name, int address, const std::vector<unsigned char>& bytes) {
    auto array = std::make_unique<TDecodeSrcArray>();
    array->Name = name;
    array->AllocData(static_cast<int>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) array->GetData()[i] = bytes[i];
    array->SetAddress(address);
    table.Add(std::move(array));
}

TEST(PlaceInImageTest, LaterArrayWinsAndSizeZeroCountsAsAnEnd) {
    TDecodeSrcArrays table;
    Add(table, "a", 2, {1, 2, 3});
    Add(table, "b", 3, {9});
    Add(table, "empty", 8, {});
    std::vector<unsigned char> buffer(16, 0xFF);
    int highestEnd = -1;
    testsupport::TConsoleCapture console;
    table.PlaceInImage(buffer.data(), 16, highestEnd);
    EXPECT_EQ(highestEnd, 8);
    EXPECT_EQ(buffer, (std::vector<unsigned char>{0xFF, 0xFF, 1, 9, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(console.Text(), "");
}

TEST(PlaceInImageTest, RefusesArraysBeyondTheImage) {
    TDecodeSrcArrays table;
    Add(table, "fits", 0x7FFE, {1, 2});
    Add(table, "over", 0x7FFF, {3, 4});
    Add(table, "far", 0x12345, {5});
    Add(table, "negative", -1, {6});
    Add(table, "emptyAtEnd", 0x8000, {});
    std::vector<unsigned char> buffer(0x8000, 0xFF);
    int highestEnd = 0;
    testsupport::TConsoleCapture console;
    table.PlaceInImage(buffer.data(), 0x8000, highestEnd);
    EXPECT_EQ(highestEnd, 0x8000);
    EXPECT_EQ(buffer[0x7FFE], 1);
    EXPECT_EQ(buffer[0x7FFF], 2);
    EXPECT_EQ(console.Text(),
              "Error 019: Array 'over' 0x7FFF..0x8001 exceeds image size 0x8000\n"
              "Error 019: Array 'far' 0x12345..0x12346 exceeds image size 0x8000\n"
              "Error 019: Array 'negative' 0xFFFFFFFF..0x0000 exceeds image size 0x8000\n");
}

TEST(PlaceInImageTest, EmptyTable) {
    TDecodeSrcArrays table;
    std::vector<unsigned char> buffer(4, 0xFF);
    int highestEnd = 7;
    table.PlaceInImage(buffer.data(), 4, highestEnd);
    EXPECT_EQ(highestEnd, 0);
}

}  // namespace

#ifndef _WIN32

namespace {

TEST(WriteBinaryTest, ImageThatCannotBeReadIsLeftAlone) {
    // With no descriptor left the existing image cannot be opened, even by
    // root: its bytes could not be carried over, so nothing is written.
    testsupport::TTempDir dir;
    const std::string image = dir / "app.bin";
    testsupport::WriteFile(image, "old bytes");
    TDecodeSrc decoder;
    auto array = std::make_unique<TDecodeSrcArray>();
    array->Name = "a";
    array->AllocData(1);
    decoder.Arrays.Add(std::move(array));
    testsupport::TConsoleCapture console;
    {
        testsupport::TNoFreeDescriptors noFiles;
        decoder.WriteBinary(image);
    }
    EXPECT_EQ(console.Text(), "Error 017: Cannot open '" + image + "'\n");
    EXPECT_EQ(testsupport::ReadFile(image), "old bytes");
    EXPECT_EQ(testsupport::ListDir(dir.Path()), "app.bin\n");
}

}  // namespace
#endif
