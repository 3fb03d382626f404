// The image from placed modules: the base's bytes, every array at its
// address with the later one winning, the arrays refused beyond the image,
// the overlaps reported, and a base that cannot be read.

#include "BinaryImageWriter.h"
#include "Decodesrcarrayunit.h"
#include "OutputSet.h"
#include "Placement.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::TTempDir;

// An absolute module at `address` with arrays of the given bytes.
std::unique_ptr<TDecodeSrc> Module(const std::string& source, int address,
                                   const std::vector<std::pair<std::string, std::string>>& arrays) {
    auto module = std::make_unique<TDecodeSrc>();
    module->SrcFileName = source;
    module->StartAddress = address;
    module->FixedStart = true;
    int at = address;
    for (const auto& [name, bytes] : arrays) {
        auto array = std::make_unique<TDecodeSrcArray>();
        array->Name = name;
        array->AllocData(static_cast<int>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), array->GetData());
        array->SetAddress(at);
        at += static_cast<int>(bytes.size());
        module->Arrays.Add(std::move(array));
    }
    return module;
}

struct TImageRun {
    TTempDir Dir;
    std::vector<std::unique_ptr<TDecodeSrc>> Modules;
    std::string Console;

    bool Write(const std::string& base) {
        std::vector<TModuleLayout> layouts;
        std::vector<const TDecodeSrc*> views;
        for (const auto& module : Modules) {
            TModuleLayout layout;
            layout.Absolute = true;
            layout.Address = static_cast<uint32_t>(module->StartAddress);
            for (int i = 0; i < module->Arrays.Count(); ++i) layout.ArraySizes.push_back(module->Arrays.Get(i)->Size);
            layouts.push_back(layout);
            views.push_back(module.get());
        }
        const uint32_t baseLength = base.empty() ? 0 : static_cast<uint32_t>(testsupport::ReadFile(base).size());
        testsupport::TConsoleCapture capture;
        TOutputSet outputs(false);
        TOutputBytes image;
        const bool placed = WriteBinary(views, PlaceModules(layouts, baseLength), Dir / "i.bin", base, false, true, outputs, image);
        Console = capture.Text();
        return placed;
    }
};

TEST(WriteBinaryTest, BaseBytesThenArraysLaterWinningAndSizeZeroCountsAsAnEnd) {
    TImageRun run;
    testsupport::WriteFile(run.Dir / "base.bin", "\x01\x02");
    run.Modules.push_back(Module("a.src", 2, {{"a", "\x11\x12\x13"}}));
    run.Modules.push_back(Module("b.src", 3, {{"b", "\x21"}}));
    run.Modules.push_back(Module("c.src", 8, {{"empty", ""}}));
    EXPECT_TRUE(run.Write(run.Dir / "base.bin"));
    EXPECT_EQ(testsupport::ReadFile(run.Dir / "i.bin"), std::string("\x01\x02\x11\x21\x13\xFF\xFF\xFF", 8));
    EXPECT_EQ(run.Console,
              "Error 022: Array 'b' 0x0003..0x0004 of 'b.src' overlaps 'a' 0x0002..0x0005 of 'a.src'\n");
}

TEST(WriteBinaryTest, RefusesArraysBeyondTheImage) {
    TImageRun run;
    run.Modules.push_back(Module("a.src", 0x7FFE, {{"fits", "\x01\x02"}, {"over", "\x03\x04"}}));
    run.Modules.push_back(Module("b.src", 0xFFFE, {{"far", "\x05"}, {"emptyFar", ""}}));
    run.Modules.push_back(Module("c.src", 0x8000, {{"emptyAtEnd", ""}}));
    EXPECT_TRUE(run.Write(""));
    const std::string image = testsupport::ReadFile(run.Dir / "i.bin");
    ASSERT_EQ(image.size(), 0x8000u);
    EXPECT_EQ(image.substr(0x7FFE), "\x01\x02");
    EXPECT_EQ(run.Console,
              "Error 019: Array 'over' 0x8000..0x8002 exceeds image size 0x8000\n"
              "Error 019: Array 'far' 0xFFFE..0xFFFF exceeds image size 0x8000\n"
              "Error 019: Array 'emptyFar' 0xFFFF..0xFFFF exceeds image size 0x8000\n");
}

TEST(WriteBinaryTest, ABaseBeyondTheImageSizeIsCopiedWhole) {
    TImageRun run;
    const std::string base = testsupport::OldImage(0x8000 + 70000);
    testsupport::WriteFile(run.Dir / "base.bin", base);
    run.Modules.push_back(Module("a.src", 0x10, {{"a", "\xAA"}}));
    EXPECT_TRUE(run.Write(run.Dir / "base.bin"));
    std::string expected = base;
    expected[0x10] = '\xAA';
    EXPECT_EQ(testsupport::ReadFile(run.Dir / "i.bin"), expected);
}

}  // namespace

#ifndef _WIN32

namespace {

TEST(WriteBinaryTest, BaseThatCannotBeReadGivesNoImage) {
    // With no descriptor left the base cannot be opened, even by root: its
    // bytes could not be carried over, so nothing is written.
    TImageRun run;
    const std::string image = run.Dir / "i.bin";
    testsupport::WriteFile(image, "old bytes");
    run.Modules.push_back(Module("a.src", 0x7FFF, {{"a", "\x01\x02"}}));
    std::string console;
    {
        testsupport::TConsoleCapture capture;
        TOutputSet outputs(false);
        std::vector<const TDecodeSrc*> views{run.Modules[0].get()};
        TModuleLayout layout;
        layout.Absolute = true;
        layout.Address = 0x7FFF;
        layout.ArraySizes = {2};
        TOutputBytes bytes;
        testsupport::TNoFreeDescriptors noFiles;
        EXPECT_FALSE(WriteBinary(views, PlaceModules({layout}, 9), image, image, true, true, outputs, bytes));
        console = capture.Text();
    }
    EXPECT_EQ(console, "Error 017: Cannot open '" + image + "'\n") << "no Error 019 either";
    EXPECT_EQ(testsupport::ReadFile(image), "old bytes");
    EXPECT_EQ(testsupport::ListDir(run.Dir.Path()), "i.bin\n");
}

}  // namespace
#endif
