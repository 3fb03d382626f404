#include "Decodesrcarrayunit.h"

#include <utility>

TDecodeSrcArray* TDecodeSrcArrays::Get(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return List[static_cast<size_t>(index)].get();
}

TDecodeSrcArray* TDecodeSrcArrays::Add(std::unique_ptr<TDecodeSrcArray> array) {
    TDecodeSrcArray* added = array.get();
    List.push_back(std::move(array));
    FirstByName.Add(static_cast<uint32_t>(List.size() - 1));  // keeps the first of a name
    return added;
}

void TDecodeSrcArrays::Clear() {
    FirstByName.Clear();
    List.clear();
}

int TDecodeSrcArrays::TotalSize() const {
    unsigned total = 0;
    for (const auto& array : List) total += static_cast<unsigned>(array->Size);
    return static_cast<int>(total);
}

const TDecodeSrcArray* TDecodeSrcArrays::FindFirstNamed(std::string_view name) const {
    const int64_t found = FirstByName.Find(name);
    return found < 0 ? nullptr : Get(static_cast<int>(found));
}

void TDecodeSrcArrays::MoveBy(uint32_t delta) {
    for (const auto& array : List) {
        array->SetAddress(static_cast<int>(static_cast<uint32_t>(array->Address) + delta));
        // A stored address moves as the whole value would: adding before or
        // after cutting it to its byte or word gives the same bits.
        unsigned char* data = array->GetData();
        for (const TSymbolValue& symbol : array->SymbolValues) {
            unsigned char* at = data + symbol.Offset;
            if (symbol.Word) {
                const uint32_t moved = ((static_cast<uint32_t>(at[0]) << 8 | at[1]) + delta) & 0xFFFF;
                at[0] = static_cast<unsigned char>(moved >> 8);
                at[1] = static_cast<unsigned char>(moved & 0xFF);
            } else {
                at[0] = static_cast<unsigned char>((at[0] + delta) & 0xFF);
            }
        }
    }
}
