// A hash table from names to the first text that declares them: adding a
// name that is in already keeps the earlier text. Names are views into texts
// that outlive the table. Open addressing in one flat array, so that building
// it for tens of thousands of declarations costs no allocation per name.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class TFirstTextIndex {
public:
    void Add(std::string_view name, int text);
    // The text first added for `name`, or -1.
    int Find(std::string_view name) const;

private:
    struct TSlot {
        std::string_view Name;
        size_t Hash = 0;
        int Text = -1;  // -1: empty
    };
    void Grow();
    size_t SlotOf(std::string_view name, size_t hash) const;

    std::vector<TSlot> Slots;
    size_t Used = 0;
};
