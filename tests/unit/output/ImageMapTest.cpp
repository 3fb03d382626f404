// The map's text byte for byte: the base, the modules with their arrays,
// free space, the order at one start address, and the arrays not placed.

#include "decode/Decodesrcarrayunit.h"
#include "output/ImageMap.h"
#include "decode/Placement.h"

#include <gtest/gtest.h>

namespace {

// Builds modules by hand, places them and compares the map's text with literals. Add appends to
// two parallel lists, so that the same index in Modules and Layouts means the same module; Map
// places the layouts behind a base of the given length and hands the modules and the placement to
// ImageMapText. Map leaves both lists as they are, so a test can ask for several maps of one
// setup.
struct TMapRun {
    std::vector<std::unique_ptr<TDecodeSrc>> Modules;
    std::vector<TModuleLayout> Layouts;

    // The tests pass address 0 for a module that is not absolute; its place then comes from
    // PlaceModules. The size goes both to the array and to the layout, and the two must agree, or
    // rows and placement would describe different arrays.
    void Add(const std::string& source, bool absolute, uint32_t address,
             const std::vector<std::pair<std::string, int>>& arrays) {
        auto module = std::make_unique<TDecodeSrc>();
        module->SrcFileName = source;
        module->FixedStart = absolute;
        TModuleLayout layout;
        layout.Absolute = absolute;
        layout.Address = address;
        for (const auto& [name, size] : arrays) {
            auto array = std::make_unique<TDecodeSrcArray>();
            array->Name = name;
            array->AllocData(size);
            module->Arrays.Add(std::move(array));
            layout.ArraySizes.push_back(static_cast<uint32_t>(size));
        }
        Modules.push_back(std::move(module));
        Layouts.push_back(layout);
    }
    std::string Map(const std::string& image, const std::string& base, uint64_t baseLength, bool markRefused) {
        // Plain pointers into Modules, which keeps ownership; they are needed just for this call.
        std::vector<const TDecodeSrc*> views;
        for (const auto& module : Modules) views.push_back(module.get());
        return ImageMapText(image, base, baseLength, views,
                            PlaceModules(Layouts, static_cast<uint32_t>(baseLength)), markRefused);
    }
};

TEST(ImageMapTest, BaseModulesFreeSpaceAndAnArrayNotPlaced) {
    TMapRun run;
    run.Add("obj/a.src", false, 0, {{"g_a", 2}, {"g_b", 1}});
    run.Add("obj/z.src", true, 0x7FF8, {{"g_z", 0x10}});
    EXPECT_EQ(run.Map("obj/i.bin", "obj/base.bin", 0x10, true),
              "Image map of obj/i.bin\n"
              "\n"
              "Start   End     Size    Name\n"
              "0x0000  0x0010  0x0010  base obj/base.bin\n"
              "0x0010  0x0013  0x0003  module obj/a.src\n"
              "0x0010  0x0012  0x0002    g_a\n"
              "0x0012  0x0013  0x0001    g_b\n"
              "0x0013  0x8000  0x7FED  free\n"
              "0x7FF8  0x8008  0x0010  module obj/z.src (fixed)\n"
              "0x7FF8  0x8008  0x0010    g_z (not placed)\n"
              "\n"
              "Used 0x0013 of 0x8000 bytes, 0x7FED free\n"
              "Largest free 0x7FED bytes at 0x0013\n");
    // Where the image was not written, nothing is marked.
    EXPECT_EQ(run.Map("obj/i.bin", "obj/base.bin", 0x10, false).find("(not placed)"), std::string::npos);
}

TEST(ImageMapTest, OneStartAddressOrdersBaseModulesThenFree) {
    // An empty module at the end of the base, a module inside the base, free
    // space between absolute modules, and a base beyond the image size.
    TMapRun run;
    // Lies inside the base, so its byte is not counted twice: used is 0x7F00 + 0x10 = 0x7F10.
    run.Add("b.src", true, 0x0000, {{"g_first", 1}});
    // Without arrays it has size 0 and shares its start, 0x7F00, with the free block; the module's
    // row comes first.
    run.Add("a.src", false, 0, {});
    run.Add("c.src", true, 0x7FF0, {{"g_hi", 0x10}});
    EXPECT_EQ(run.Map("app.bin", "app.bin", 0x7F00, true),
              "Image map of app.bin\n"
              "\n"
              "Start   End     Size    Name\n"
              "0x0000  0x7F00  0x7F00  base app.bin\n"
              "0x0000  0x0001  0x0001  module b.src (fixed)\n"
              "0x0000  0x0001  0x0001    g_first\n"
              "0x7F00  0x7F00  0x0000  module a.src\n"
              "0x7F00  0x7FF0  0x00F0  free\n"
              "0x7FF0  0x8000  0x0010  module c.src (fixed)\n"
              "0x7FF0  0x8000  0x0010    g_hi\n"
              "\n"
              "Used 0x7F10 of 0x8000 bytes, 0x00F0 free\n"
              "Largest free 0x00F0 bytes at 0x7F00\n");
    // The base of 0x9000 bytes is shown and counted up to the image size, 0x8000.
    TMapRun full;
    EXPECT_EQ(full.Map("i.bin", "big.bin", 0x9000, true),
              "Image map of i.bin\n\nStart   End     Size    Name\n0x0000  0x8000  0x8000  base big.bin\n"
              "\nUsed 0x8000 of 0x8000 bytes, 0x0000 free\n");  // nothing free: no largest block
    // A base of length 0 gets no row, and the whole image is one free block.
    TMapRun empty;
    EXPECT_EQ(empty.Map("i.bin", "", 0, true),
              "Image map of i.bin\n\nStart   End     Size    Name\n0x0000  0x8000  0x8000  free\n"
              "\nUsed 0x0000 of 0x8000 bytes, 0x8000 free\nLargest free 0x8000 bytes at 0x0000\n");
}

// The free blocks are 0x100, 0x1E00 and 0x1E00 bytes, together 0x3D00. The later block of 0x1E00
// must not replace the earlier one, so the start reported is 0x0200. The last module ends exactly
// at 0x8000 and leaves no block behind it.
TEST(ImageMapTest, TheLargestFreeBlockIsTheLowestOfEqualOnes) {
    TMapRun run;
    run.Add("low.src", true, 0x0100, {{"g_low", 0x100}});    // free 0x0000..0x0100 before it
    run.Add("mid.src", true, 0x2000, {{"g_mid", 0x4000}});   // free 0x0200..0x2000 and 0x6000..0x7E00
    run.Add("high.src", true, 0x7E00, {{"g_high", 0x200}});
    const std::string map = run.Map("i.bin", "", 0, true);
    EXPECT_NE(map.find("\nUsed 0x4300 of 0x8000 bytes, 0x3D00 free\nLargest free 0x1E00 bytes at 0x0200\n"),
              std::string::npos)
        << map;
}

}  // namespace
