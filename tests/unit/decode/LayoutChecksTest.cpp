// The layout's checks: arrays beyond the image (Error 019), overlaps of
// arrays of two modules (Error 022), arrays of one name (Error 024).

#include "decode/LayoutChecks.h"
#include "PlacedModules.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TModuleCase;
using testsupport::TPlaced;

// The image ends at 0x8000 and the printed end is the address after the last byte. So fits,
// 0x7FFE..0x8000, is accepted, while over starts at 0x8000 and is not. An empty array beyond the
// end is reported too. The overlap comes last: late shares byte 0x7FFF with fits.
TEST(LayoutChecksTest, ArraysBeyondTheImageAndOverlapsInCommandOrder) {
    TPlaced placed({{"a.src", 0x7FFE, {{"fits", "\x01\x02"}, {"over", "\x03\x04"}}},
                    {"b.src", 0xFFFE, {{"far", "\x05"}, {"emptyFar", ""}}},
                    {"c.src", 0x7FFF, {{"late", "\x06"}}}},
                   0);
    // Must exist before the report runs, or the text would not be caught.
    testsupport::TConsoleCapture console;
    ReportPlacement(placed.Views, placed.Placement);
    EXPECT_EQ(console.Text(),
              "Error 019: Array 'over' 0x8000..0x8002 exceeds image size 0x8000\n"
              "Error 019: Array 'far' 0xFFFE..0xFFFF exceeds image size 0x8000\n"
              "Error 019: Array 'emptyFar' 0xFFFF..0xFFFF exceeds image size 0x8000\n"
              "Error 022: Array 'late' 0x7FFF..0x8000 of 'c.src' overlaps 'fits' 0x7FFE..0x8000 of 'a.src'\n");
}

// A name counts again within one module and even for an empty array, like the second x.
TEST(LayoutChecksTest, ArraysOfOneName) {
    TPlaced placed({{"a.src", 0, {{"x", "\x01"}, {"y", "\x02"}, {"x", ""}}}, {"b.src", 0x10, {{"y", "\x03"}}}}, 0);
    testsupport::TConsoleCapture console;
    ReportSharedNames(placed.Views);
    EXPECT_EQ(console.Text(),
              "Error 024: Array 'x' of 'a.src' has the name of an array of 'a.src'\n"
              "Error 024: Array 'y' of 'b.src' has the name of an array of 'a.src'\n");
}

}  // namespace
