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
