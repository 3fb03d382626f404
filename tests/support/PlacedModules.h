// Modules made in memory, fixed at their addresses, with arrays of given
// bytes, and their placement: what the writers and the layout's checks take.
#pragma once

#include "decode/Decodesrcarrayunit.h"
#include "decode/Placement.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A module fixed at `address` with arrays of the given bytes.
struct TModuleCase {
    std::string Source;
    uint32_t Address;
    std::vector<std::pair<std::string, std::string>> Arrays;  // name, bytes
};

// Modules fixed at their addresses, placed as a run places them.
class TPlaced {
public:
    explicit TPlaced(const std::vector<TModuleCase>& modules, uint32_t baseLength) {
        std::vector<TModuleLayout> layouts;
        for (const TModuleCase& c : modules) {
            auto module = std::make_unique<TDecodeSrc>();
            module->SrcFileName = c.Source;
            module->StartAddress = static_cast<int>(c.Address);
            module->FixedStart = true;
            TModuleLayout layout;
            layout.Absolute = true;
            layout.Address = c.Address;
            uint32_t at = c.Address;
            for (const auto& [name, bytes] : c.Arrays) {
                auto array = std::make_unique<TDecodeSrcArray>();
                array->Name = name;
                array->AllocData(static_cast<int>(bytes.size()));
                std::copy(bytes.begin(), bytes.end(), array->GetData());
                array->SetAddress(static_cast<int>(at));
                at += static_cast<uint32_t>(bytes.size());
                layout.ArraySizes.push_back(static_cast<uint32_t>(bytes.size()));
                module->Arrays.Add(std::move(array));
            }
            layouts.push_back(layout);
            Views.push_back(module.get());
            Modules.push_back(std::move(module));
        }
        Placement = PlaceModules(layouts, baseLength);
    }
    std::vector<std::unique_ptr<TDecodeSrc>> Modules;
    std::vector<const TDecodeSrc*> Views;
    TPlacement Placement;
};

}  // namespace testsupport
