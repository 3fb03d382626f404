#include "FirstTextIndex.h"

#include <functional>

// The mask stands in for a modulo, so the table's size must be a power of two and not zero. An
// empty slot must remain, or the probe for an absent name would never end.
size_t TFirstTextIndex::SlotOf(std::string_view name, size_t hash) const {
    const size_t mask = Slots.size() - 1;
    size_t slot = hash & mask;
    while (Slots[slot].Text >= 0 && (Slots[slot].Hash != hash || Slots[slot].Name != name)) slot = (slot + 1) & mask;
    return slot;
}

void TFirstTextIndex::Grow() {
    std::vector<TSlot> old(Slots.empty() ? 64 : Slots.size() * 2);
    old.swap(Slots);
    for (const TSlot& entry : old) {
        if (entry.Text >= 0) Slots[SlotOf(entry.Name, entry.Hash)] = entry;
    }
}

void TFirstTextIndex::Add(std::string_view name, int text) {
    // At most half the slots fill up: with 32 names in 64 slots, the next call doubles the table.
    if ((Used + 1) * 2 > Slots.size()) Grow();
    const size_t hash = std::hash<std::string_view>{}(name);
    TSlot& slot = Slots[SlotOf(name, hash)];
    if (slot.Text >= 0) return;  // the first text keeps the name
    slot = {name, hash, text};
    ++Used;
}

int TFirstTextIndex::Find(std::string_view name) const {
    if (Slots.empty()) return -1;
    return Slots[SlotOf(name, std::hash<std::string_view>{}(name))].Text;
}
