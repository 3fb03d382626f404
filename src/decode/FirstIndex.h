// A hash table that keeps, for each key, the first entry added with it.
// Entries are small numbers whose key the owner tells through `KeyOf`
// (entry -> std::string_view); the table stores only the entry and the key's
// hash, in one flat array with open addressing, so that it stays compact for
// hundreds of thousands of keys and costs no allocation per key.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

template <typename KeyOf>
class TFirstIndex {
public:
    explicit TFirstIndex(KeyOf keyOf) : Key(keyOf) {}

    // Adds `entry` unless an entry with the same key is in already.
    void Add(uint32_t entry) {
        if ((Used + 1) * 2 > Slots.size()) Grow();
        const uint32_t hash = HashOf(Key(entry));
        TSlot& slot = Slots[SlotOf(Key(entry), hash)];
        if (slot.Entry != kEmpty) return;
        slot = {hash, entry};
        ++Used;
    }

    // The first entry added with `key`, or -1.
    int64_t Find(std::string_view key) const {
        if (Slots.empty()) return -1;
        const TSlot& slot = Slots[SlotOf(key, HashOf(key))];
        return slot.Entry == kEmpty ? -1 : static_cast<int64_t>(slot.Entry);
    }

    void Clear() {
        Slots.clear();
        Used = 0;
    }

    // Clears the table and gives its memory back.
    void Release() {
        std::vector<TSlot>().swap(Slots);
        Used = 0;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct TSlot {
        uint32_t Hash = 0;
        uint32_t Entry = kEmpty;
    };

    static uint32_t HashOf(std::string_view key) { return static_cast<uint32_t>(std::hash<std::string_view>{}(key)); }

    size_t SlotOf(std::string_view key, uint32_t hash) const {
        const size_t mask = Slots.size() - 1;
        size_t slot = hash & mask;
        while (Slots[slot].Entry != kEmpty && (Slots[slot].Hash != hash || Key(Slots[slot].Entry) != key))
            slot = (slot + 1) & mask;
        return slot;
    }

    void Grow() {
        std::vector<TSlot> old(Slots.empty() ? 64 : Slots.size() * 2);
        old.swap(Slots);
        const size_t mask = Slots.size() - 1;
        for (const TSlot& entry : old) {
            if (entry.Entry == kEmpty) continue;
            size_t slot = entry.Hash & mask;
            while (Slots[slot].Entry != kEmpty) slot = (slot + 1) & mask;
            Slots[slot] = entry;
        }
    }

    KeyOf Key;
    std::vector<TSlot> Slots;
    size_t Used = 0;
};
