#include "decode/Placement.h"

#include <algorithm>

namespace {

// Half-open: End is the first address behind the range. 64 bits keep a 32-bit address plus a size
// from wrapping.
struct TRange {
    uint64_t Begin = 0;
    uint64_t End = 0;
};

// Ranges that only touch, such as 0x100..0x200 and 0x200..0x300, do not meet. An empty range
// inside another would count as meeting it, so callers keep empty ones out.
bool Meet(const TRange& a, const TRange& b) { return a.Begin < b.End && b.Begin < a.End; }

// The lowest address at or after `cursor` where `size` bytes meet none of
// the absolute modules' ranges.
uint64_t LowestFreeAddress(uint64_t cursor, uint64_t size, const std::vector<TRange>& absolute) {
    if (size == 0) return cursor;  // an empty module meets nothing
    // The ranges are unsorted, so a jump behind one can land in another already passed; the scan
    // repeats until nothing moves. With size 0x10, cursor 0 and the ranges 0x20..0x40 and 0..0x18,
    // the cursor goes to 0x18, then to 0x40. Each jump goes forward, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const TRange& range : absolute) {
            if (Meet({cursor, cursor + size}, range)) {
                cursor = range.End;
                moved = true;
            }
        }
    }
    return cursor;
}

}  // namespace

TPlacement PlaceModules(const std::vector<TModuleLayout>& modules, uint32_t baseLength) {
    TPlacement placement;
    placement.ModuleAddresses.resize(modules.size());
    placement.ModuleSizes.resize(modules.size());

    std::vector<TRange> absolute;
    // Collects the absolute ranges of the whole run before any module floats, so that a floating
    // module also avoids absolute ones that come later in command order.
    for (size_t m = 0; m < modules.size(); ++m) {
        uint32_t size = 0;
        for (uint32_t arraySize : modules[m].ArraySizes) size += arraySize;
        placement.ModuleSizes[m] = size;
        if (modules[m].Absolute && size > 0) {
            absolute.push_back({modules[m].Address, static_cast<uint64_t>(modules[m].Address) + size});
        }
    }
    uint64_t cursor = baseLength;
    for (size_t m = 0; m < modules.size(); ++m) {
        if (modules[m].Absolute) {
            placement.ModuleAddresses[m] = modules[m].Address;
            continue;
        }
        const uint64_t address = LowestFreeAddress(cursor, placement.ModuleSizes[m], absolute);
        placement.ModuleAddresses[m] = static_cast<uint32_t>(address);
        // A gap that was jumped over is not filled later. With base length 0x100 and an absolute
        // module at 0x180..0x200, a floating module of 0x100 bytes goes to 0x200, and the next
        // starts at 0x300 even if it would fit at 0x100.
        cursor = address + placement.ModuleSizes[m];
    }

    // Each module's fitting arrays that hold a byte, in address order (one
    // module's arrays never meet one another), and the range they cover.
    std::vector<std::vector<size_t>> filled(modules.size());
    std::vector<TRange> covered(modules.size());
    for (size_t m = 0; m < modules.size(); ++m) {
        uint32_t address = placement.ModuleAddresses[m];
        for (uint32_t size : modules[m].ArraySizes) {
            TArrayPlace place;
            place.Module = static_cast<uint32_t>(m);
            place.Address = address;
            place.Size = size;
            place.Fits = static_cast<uint64_t>(address) + size <= kImageSize;
            if (place.Fits && size > 0) {
                // Starts the range at the first array; from the default Begin of 0 the minimum
                // below would stay 0.
                if (filled[m].empty()) covered[m] = {address, address};
                covered[m].Begin = std::min<uint64_t>(covered[m].Begin, address);
                covered[m].End = std::max<uint64_t>(covered[m].End, static_cast<uint64_t>(address) + size);
                // The index this array is about to get, so this must precede the push into Arrays.
                filled[m].push_back(placement.Arrays.size());
            }
            placement.Arrays.push_back(place);
            address += size;
        }
        std::sort(filled[m].begin(), filled[m].end(), [&placement](size_t a, size_t b) {
            return placement.Arrays[a].Address < placement.Arrays[b].Address;
        });
    }

    // Every later module against the earlier ones whose ranges it meets.
    for (size_t m = 1; m < modules.size(); ++m) {
        if (filled[m].empty()) continue;
        std::vector<size_t> met;
        for (size_t k = 0; k < m; ++k) {
            if (!filled[k].empty() && Meet(covered[k], covered[m])) met.push_back(k);
        }
        if (met.empty()) continue;
        // Back from address order to index order, which Overlaps has to follow.
        std::vector<size_t> laterArrays = filled[m];
        std::sort(laterArrays.begin(), laterArrays.end());
        for (size_t later : laterArrays) {
            const TArrayPlace& array = placement.Arrays[later];
            const uint64_t begin = array.Address;
            const uint64_t end = begin + array.Size;
            const size_t first = placement.Overlaps.size();
            for (size_t k : met) {
                // The first array of k that ends after `begin`, then on while
                // they start before `end`.
                auto it = std::partition_point(filled[k].begin(), filled[k].end(), [&](size_t index) {
                    const TArrayPlace& other = placement.Arrays[index];
                    return static_cast<uint64_t>(other.Address) + other.Size <= begin;
                });
                for (; it != filled[k].end() && placement.Arrays[*it].Address < end; ++it) {
                    placement.Overlaps.push_back({*it, later});
                }
            }
            // Sorts only the entries added for this later array; those before `first` are already
            // in their final order.
            std::sort(placement.Overlaps.begin() + static_cast<std::ptrdiff_t>(first), placement.Overlaps.end(),
                      [](const TOverlap& a, const TOverlap& b) { return a.Earlier < b.Earlier; });
        }
    }
    return placement;
}

std::vector<TAddressRun> CoveredRuns(const TPlacement& placement, uint64_t baseLength) {
    // The base and every array that fits, by their starts, then merged where
    // they touch or overlap.
    std::vector<TAddressRun> pieces;
    if (baseLength > 0) pieces.push_back({0, static_cast<uint32_t>(std::min<uint64_t>(baseLength, kImageSize))});
    for (const TArrayPlace& place : placement.Arrays) {
        if (place.Fits && place.Size > 0) pieces.push_back({place.Address, place.Address + place.Size});
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const TAddressRun& a, const TAddressRun& b) { return a.Start < b.Start; });
    std::vector<TAddressRun> runs;
    for (const TAddressRun& piece : pieces) {
        if (!runs.empty() && piece.Start <= runs.back().End) {
            runs.back().End = std::max(runs.back().End, piece.End);
        } else {
            runs.push_back(piece);
        }
    }
    return runs;
}

std::vector<bool> CoveredAddresses(const TPlacement& placement, uint64_t baseLength) {
    std::vector<bool> covered(kImageSize, false);
    for (const TAddressRun& run : CoveredRuns(placement, baseLength)) {
        std::fill(covered.begin() + run.Start, covered.begin() + run.End, true);
    }
    return covered;
}
