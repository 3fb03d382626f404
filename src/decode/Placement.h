// Where every module of a run lies: a linker's placement of absolute and
// relocatable sections, as a pure function of the modules' extents.
//
// An absolute module (its start record gives an address) lies at that
// address. Every other module floats: floating modules are placed in command
// order, each at the lowest address at or after the cursor where it meets no
// absolute module. The cursor starts at the base's length and moves behind
// each floating module placed. Within a module the arrays lie one after
// another from its address (32-bit arithmetic).
//
// An array fits when it ends at or below the image size; one that fits and
// shares a byte with a fitting array of an earlier module overlaps it. Only
// absolute modules can meet: floating ones flow around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kImageSize = 0x8000;

struct TModuleLayout {
    bool Absolute = false;
    uint32_t Address = 0;  // an absolute module's address
    std::vector<uint32_t> ArraySizes;
};

struct TArrayPlace {
    uint32_t Module = 0;
    uint32_t Address = 0;
    uint32_t Size = 0;
    bool Fits = false;  // ends at or below kImageSize
};

// The array `Later` shares a byte with the array `Earlier` of an earlier
// module (indices into TPlacement::Arrays).
struct TOverlap {
    size_t Earlier = 0;
    size_t Later = 0;
    bool operator==(const TOverlap& other) const { return Earlier == other.Earlier && Later == other.Later; }
};

struct TPlacement {
    std::vector<uint32_t> ModuleAddresses;
    std::vector<uint32_t> ModuleSizes;  // the sum of its arrays' sizes (32-bit)
    std::vector<TArrayPlace> Arrays;    // every array, module by module in command order
    // Ordered by the later array, then by the earlier one: the order in
    // which they are reported.
    std::vector<TOverlap> Overlaps;
};

TPlacement PlaceModules(const std::vector<TModuleLayout>& modules, uint32_t baseLength);

// Which addresses of the image hold a byte of the run: those the base covers
// (its length, up to kImageSize) and those of every array that fits. The
// rest is the map's free space, which the Intel HEX leaves out.
std::vector<bool> CoveredAddresses(const TPlacement& placement, uint64_t baseLength);

// The same as the maximal runs [Start, End) of covered addresses, in
// ascending order.
struct TAddressRun {
    uint32_t Start = 0;
    uint32_t End = 0;
};
std::vector<TAddressRun> CoveredRuns(const TPlacement& placement, uint64_t baseLength);
