/*
 * Keeps the table of arrays in step with its name index, which stores positions in List and reads
 * the names back from there.
 */
#include "decode/Decodesrcarrayunit.h"

#include <utility>

TDecodeSrcArray* TDecodeSrcArrays::Get(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return const_cast<TDecodeSrcArray*>(&List[static_cast<size_t>(index)]);
}

TDecodeSrcArray* TDecodeSrcArrays::Add(std::unique_ptr<TDecodeSrcArray> array) {
    // The array must be in List first, as the index reads its name through the position.
    List.push_back(std::move(*array));
    FirstByName.Add(static_cast<uint32_t>(List.size() - 1));  // keeps the first of a name
    return &List.back();
}

void TDecodeSrcArrays::Clear() {
    FirstByName.Clear();
    List.clear();
    Declared.clear();
}

int TDecodeSrcArrays::TotalSize() const {
    unsigned total = 0;
    for (const TDecodeSrcArray& array : List) total += static_cast<unsigned>(array.Size);
    return static_cast<int>(total);
}

const TDecodeSrcArray* TDecodeSrcArrays::FindFirstNamed(std::string_view name) const {
    const int64_t found = FirstByName.Find(name);
    return found < 0 ? nullptr : Get(static_cast<int>(found));
}

void TDecodeSrcArrays::MoveBy(uint32_t delta) {
    for (TDecodeSrcArray& array : List) {
        // A move down comes as a wrapped delta: from 1000H to 0F00H it is 0FFFFFF00H, and the
        // unsigned sum wraps back to 0F00H.
        array.SetAddress(static_cast<int>(static_cast<uint32_t>(array.Address) + delta));
        if (!array.SymbolValues) continue;
        // A stored address moves as the whole value would: adding before or
        // after cutting it to its byte or word gives the same bits.
        unsigned char* data = array.GetData();
        for (const TSymbolValue& symbol : *array.SymbolValues) {
            unsigned char* at = data + symbol.Offset;
            if (symbol.Word) {
                // The carry must reach the high byte: 12H 34H moved by 0F0H becomes 13H 24H.
                const uint32_t moved = ((static_cast<uint32_t>(at[0]) << 8 | at[1]) + delta) & 0xFFFF;
                at[0] = static_cast<unsigned char>(moved >> 8);
                at[1] = static_cast<unsigned char>(moved & 0xFF);
            } else {
                // A carry out of the byte is dropped: 0F0H moved by 20H gives 10H.
                at[0] = static_cast<unsigned char>((at[0] + delta) & 0xFF);
            }
        }
    }
}
