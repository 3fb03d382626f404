#include "Decodesrcarrayunit.h"

#include <utility>

TDecodeSrcArray* TDecodeSrcArrays::Get(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return List[static_cast<size_t>(index)].get();
}

TDecodeSrcArray* TDecodeSrcArrays::Add(std::unique_ptr<TDecodeSrcArray> array) {
    TDecodeSrcArray* added = array.get();
    FirstIndexByName.emplace(added->Name, Count());  // keeps the first of a name
    List.push_back(std::move(array));
    return added;
}

void TDecodeSrcArrays::Clear() {
    FirstIndexByName.clear();
    List.clear();
}

int TDecodeSrcArrays::TotalSize() const {
    unsigned total = 0;
    for (const auto& array : List) total += static_cast<unsigned>(array->Size);
    return static_cast<int>(total);
}

const TDecodeSrcArray* TDecodeSrcArrays::FindFirstNamed(const std::string& name) const {
    const auto found = FirstIndexByName.find(name);
    return found == FirstIndexByName.end() ? nullptr : Get(found->second);
}
