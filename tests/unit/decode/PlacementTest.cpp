// Placement as a table: absolute and floating modules in many orders, a
// base, floating modules flowing around several absolute ones, empty
// modules, arrays beyond the image, and the overlap pairs.

#include "decode/Placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Leaves the other fields of the layout at their defaults, so the module has no address of its own
// and PlaceModules chooses one. Floating({2, 3}) is one module with two arrays, 5 bytes in total.
TModuleLayout Floating(std::vector<uint32_t> sizes) {
    TModuleLayout layout;
    layout.ArraySizes = std::move(sizes);
    return layout;
}

// An empty list makes a module without arrays, while a size of 0 makes an array without bytes. The
// cases below use both, and both keep the given address without blocking other modules.
TModuleLayout Absolute(uint32_t address, std::vector<uint32_t> sizes) {
    TModuleLayout layout;
    layout.Absolute = true;
    layout.Address = address;
    layout.ArraySizes = std::move(sizes);
    return layout;
}

// Addresses has one entry per module in the order of Modules, but the pairs in Overlaps count
// arrays across all modules. With modules {2, 2} and {2}, the second module's array is therefore
// number 2, not 1.
struct TPlaceCase {
    const char* Name;
    std::vector<TModuleLayout> Modules;
    // Floating modules start here at the earliest; an absolute module may lie below it without an
    // overlap being expected.
    uint32_t BaseLength;
    std::vector<uint32_t> Addresses;
    std::vector<TOverlap> Overlaps;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.Name; }

class PlacementTest : public testing::TestWithParam<TPlaceCase> {};

// Checks the addresses and overlap pairs against the table, then derives each array's address and
// each module's size from the case's own sizes.
TEST_P(PlacementTest, PlacesEveryModule) {
    const TPlaceCase& c = GetParam();
    const TPlacement placement = PlaceModules(c.Modules, c.BaseLength);
    EXPECT_EQ(placement.ModuleAddresses, c.Addresses);
    EXPECT_EQ(placement.Overlaps.size(), c.Overlaps.size());
    // Runs to the shorter of the two lists: the size check above is an EXPECT and does not stop
    // the test, so a missing pair would otherwise be read past the end.
    for (size_t i = 0; i < std::min(placement.Overlaps.size(), c.Overlaps.size()); ++i) {
        EXPECT_EQ(placement.Overlaps[i].Earlier, c.Overlaps[i].Earlier) << i;
        EXPECT_EQ(placement.Overlaps[i].Later, c.Overlaps[i].Later) << i;
    }
    // Within a module the arrays follow one another from its address.
    size_t index = 0;
    // The index is not reset between modules, because placement.Arrays is one flat list in the
    // order of the modules and their arrays.
    for (size_t m = 0; m < c.Modules.size(); ++m) {
        uint32_t address = placement.ModuleAddresses[m];
        uint32_t size = 0;
        for (uint32_t arraySize : c.Modules[m].ArraySizes) {
            EXPECT_EQ(placement.Arrays[index].Module, m);
            // The index moves on in this line, so the check of Module has to come before it.
            EXPECT_EQ(placement.Arrays[index++].Address, address);
            address += arraySize;
            size += arraySize;
        }
        EXPECT_EQ(placement.ModuleSizes[m], size);
    }
}

// Ends are exclusive, so modules that touch do not meet. In FloatingPassesSeveralAbsolutes, 6
// bytes from 4 would meet 0x08..0x0C, from 0x0C they meet 0x0E..0x10, from 0x10 they meet
// 0x12..0x18, and 0x18 is free. The next floating module goes to 0x1E although 2 bytes would fit
// at 4: floating modules keep their order and do not go back to a gap already passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    testing::Values(
        TPlaceCase{"FloatingOneAfterAnotherFromTheBase", {Floating({2, 3}), Floating({4}), Floating({1})}, 0x10,
                   {0x10, 0x15, 0x19}, {}},
        TPlaceCase{"AbsoluteLiesWhereItSays", {Absolute(0x7F00, {8}), Absolute(0x0000, {4})}, 0x100, {0x7F00, 0}, {}},
        // The worked example: b lies at 0x10, a cannot start at 0 since
        // [0, 0x14) would meet b, c follows a.
        TPlaceCase{"FloatingFlowsAroundAnAbsoluteNamedLater", {Floating({0x14}), Absolute(0x10, {8}), Floating({4})},
                   0, {0x18, 0x10, 0x2C}, {}},
        TPlaceCase{"FloatingFitsTheGapBeforeAnAbsolute", {Absolute(0x10, {8}), Floating({0x10}), Floating({1})}, 0,
                   {0x10, 0, 0x18}, {}},
        TPlaceCase{"FloatingPassesSeveralAbsolutes",
                   {Absolute(0x08, {4}), Absolute(0x0E, {2}), Absolute(0x12, {6}), Floating({6}), Floating({2})}, 4,
                   {0x08, 0x0E, 0x12, 0x18, 0x1E}, {}},
        TPlaceCase{"AbsolutesInReverseOrderOfAddress", {Absolute(0x30, {0x10}), Absolute(0x08, {0x20}), Floating({8})},
                   0, {0x30, 0x08, 0}, {}},
        TPlaceCase{"AnAbsoluteHighInTheImagePushesNothing", {Absolute(0x7F00, {0x80}), Floating({0x10})}, 0x20,
                   {0x7F00, 0x20}, {}},
        TPlaceCase{"ExactFitBetweenTwoAbsolutes", {Absolute(0, {4}), Absolute(8, {4}), Floating({4})}, 0,
                   {0, 8, 4}, {}},
        TPlaceCase{"EmptyModulesMeetNothingAndMoveNothing",
                   {Floating({}), Absolute(0x10, {}), Floating({0, 0}), Absolute(0x10, {4}), Floating({2})}, 0x10,
                   {0x10, 0x10, 0x10, 0x10, 0x14}, {}},
        TPlaceCase{"AnAbsoluteInsideTheBaseIsNoError", {Absolute(0x02, {2}), Floating({1})}, 0x10, {0x02, 0x10}, {}},
        TPlaceCase{"FloatingBeyondTheImage", {Floating({0x10}), Floating({1})}, 0x7FF8, {0x7FF8, 0x8008}, {}},
        // Overlaps: one line per pair, by the later array, then the earlier.
        TPlaceCase{"TwoAbsolutesAtOneAddress", {Absolute(0x10, {2, 2}), Absolute(0x11, {2})}, 0, {0x10, 0x11},
                   {{0, 2}, {1, 2}}},
        TPlaceCase{"AChainOfThree", {Absolute(0x10, {4}), Absolute(0x12, {4}), Absolute(0x13, {4})}, 0,
                   {0x10, 0x12, 0x13}, {{0, 1}, {0, 2}, {1, 2}}},
        TPlaceCase{"TouchingIsNoOverlap", {Absolute(0x10, {4}), Absolute(0x14, {4}), Absolute(0x0C, {4})}, 0,
                   {0x10, 0x14, 0x0C}, {}},
        TPlaceCase{"ZeroSizeSharesNoByte", {Absolute(0x10, {4}), Absolute(0x12, {0, 1})}, 0, {0x10, 0x12},
                   {{0, 2}}},
        TPlaceCase{"ALaterModuleCoversManyArrays", {Absolute(0x10, {1, 1, 1, 1}), Absolute(0x11, {2}),
                                                   Absolute(0x00, {0x20})},
                   0, {0x10, 0x11, 0x00}, {{1, 4}, {2, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        TPlaceCase{"ArraysBeyondTheImageNeverOverlap", {Absolute(0x7FFE, {4}), Absolute(0x7FFF, {4})}, 0,
                   {0x7FFE, 0x7FFF}, {}},
        TPlaceCase{"ArraysOfOneModuleNeverPair", {Absolute(0x10, {2, 2, 2})}, 0, {0x10}, {}}));

// The second array ends at 0x7FFE + 2 = 0x8000, exactly the image size, and still fits. The third
// would end at 0x8001. The empty arrays at 0x8001 and 0xFFFE do not fit either, since address plus
// size is compared even when the size is 0.
TEST(PlacementTest, ArraysFitUpToTheImageSize) {
    const TPlacement placement = PlaceModules({Absolute(0x7FFC, {2, 2, 1, 0}), Absolute(0xFFFE, {0})}, 0);
    std::vector<bool> fits;
    for (const TArrayPlace& place : placement.Arrays) fits.push_back(place.Fits);
    EXPECT_EQ(fits, (std::vector<bool>{true, true, false, false, false}));
}

// The covered runs are the runs of covered addresses: arrays that touch,
// overlap, lie inside one another or beyond the image, of size 0, and a base
// of any length.
TEST(PlacementTest, CoveredRunsAreTheRunsOfCoveredAddresses) {
    // The fixed seed gives the same 200 rounds in each run, so a reported round number can be
    // reproduced.
    std::mt19937 random(31);
    for (int round = 0; round < 200; ++round) {
        TPlacement placement;
        for (int a = static_cast<int>(random() % 12); a > 0; --a) {
            TArrayPlace place;
            // About a third of the arrays lie around the end of the image, 0x7FF0..0x800F; the
            // others crowd below 0x200, where they often touch or overlap.
            place.Address = random() % 3 == 0 ? 0x7FF0 + random() % 0x20 : random() % 0x200;
            place.Size = random() % 5 == 0 ? 0 : random() % 0x40;
            // The placement is built by hand without PlaceModules, so Fits must be set here by the
            // same rule, with an end equal to kImageSize still fitting.
            place.Fits = place.Address + place.Size <= kImageSize;
            placement.Arrays.push_back(place);
        }
        // Half of the bases are below 0x100, a quarter are 0 and a quarter are 0x9000, which is
        // longer than the whole image.
        const uint64_t base = random() % 2 ? random() % 0x100 : (random() % 2 ? 0 : 0x9000);
        // Address by address: the base, then every array that fits.
        std::vector<bool> covered(kImageSize, false);
        // The cap is needed for the base of 0x9000, which would otherwise write past the vector's
        // kImageSize entries.
        for (uint64_t at = 0; at < std::min<uint64_t>(base, kImageSize); ++at) covered[at] = true;
        for (const TArrayPlace& place : placement.Arrays) {
            // An array that does not fit covers nothing at all, not even its part inside the
            // image. Testing Fits in the loop condition also keeps the index within the vector.
            for (uint32_t at = place.Address; place.Fits && at < place.Address + place.Size; ++at) covered[at] = true;
        }
        EXPECT_EQ(CoveredAddresses(placement, base), covered);
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        for (uint32_t at = 0; at < kImageSize; ++at) {
            if (!covered[at]) continue;
            // A run's end is exclusive, so an address equal to the last end extends that run.
            // Covered addresses 3 and 4 give {3, 4} and then {3, 5}; if 5 is free and 6 is
            // covered, a new run {6, 7} begins.
            if (!expected.empty() && expected.back().second == at) {
                ++expected.back().second;
            } else {
                expected.emplace_back(at, at + 1);
            }
        }
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        // Turned into pairs so that the two lists can be compared and printed as a whole.
        for (const TAddressRun& run : CoveredRuns(placement, base)) runs.emplace_back(run.Start, run.End);
        ASSERT_EQ(runs, expected) << "round " << round;
    }
}

}  // namespace
