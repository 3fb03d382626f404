#include "output/ImageMap.h"

#include "decode/Decodesrcarrayunit.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// The end is exclusive: 0x10 and 0x13 give a size of 0x0003.
std::string Line(uint32_t start, uint32_t end, const std::string& name) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "0x%04X  0x%04X  0x%04X  ", start, end, end - start);
    return numbers + name + "\n";
}

struct TEntry {
    uint32_t Start;
    int Rank;  // base, module, free
    size_t Order;
    std::string Text;
};

}  // namespace

std::string ImageMapText(const std::string& imagePath, const std::string& basePath, uint64_t baseLength,
                         const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                         bool markRefused) {
    std::vector<TEntry> entries;
    const uint32_t baseEnd = static_cast<uint32_t>(std::min<uint64_t>(baseLength, kImageSize));
    if (baseLength > 0) entries.push_back({0, 0, 0, Line(0, baseEnd, "base " + basePath)});
    size_t index = 0;
    for (size_t m = 0; m < modules.size(); ++m) {
        const uint32_t address = placement.ModuleAddresses[m];
        std::string text = Line(address, address + placement.ModuleSizes[m],
                                "module " + modules[m]->SrcFileName + (modules[m]->FixedStart ? " (fixed)" : ""));
        for (int i = 0; i < modules[m]->Arrays.Count(); ++i, ++index) {
            const TArrayPlace& place = placement.Arrays[index];
            std::string name = "  " + modules[m]->Arrays.Get(i)->Name;
            if (!place.Fits && markRefused) name += " (not placed)";
            text += Line(place.Address, place.Address + place.Size, name);
        }
        entries.push_back({address, 1, m, std::move(text)});
    }
    uint32_t used = 0;
    uint32_t largestFree = 0;  // the longest free run, the lowest of equal ones
    uint32_t largestFreeAt = 0;
    // Free space is every gap between the covered runs.
    uint32_t at = 0;
    auto freeUpTo = [&](uint32_t end) {
        if (end <= at) return;
        entries.push_back({at, 2, 0, Line(at, end, "free")});
        if (end - at > largestFree) {
            largestFree = end - at;
            largestFreeAt = at;
        }
    };
    for (const TAddressRun& run : CoveredRuns(placement, baseLength)) {
        freeUpTo(run.Start);
        used += run.End - run.Start;
        at = run.End;
    }
    freeUpTo(kImageSize);
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return std::tie(a.Start, a.Rank, a.Order) < std::tie(b.Start, b.Rank, b.Order);
    });

    std::string map = "Image map of " + imagePath + "\n\nStart   End     Size    Name\n";
    for (const TEntry& entry : entries) map += entry.Text;
    char summary[128];
    std::snprintf(summary, sizeof summary, "\nUsed 0x%04X of 0x8000 bytes, 0x%04X free\n", used, kImageSize - used);
    map += summary;
    // With first-fit placement the largest free block decides whether a new
    // module fits.
    if (largestFree > 0) {
        std::snprintf(summary, sizeof summary, "Largest free 0x%04X bytes at 0x%04X\n", largestFree, largestFreeAt);
        map += summary;
    }
    return map;
}
