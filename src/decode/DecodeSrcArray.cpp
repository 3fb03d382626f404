/*
 * Gives an array zeroed storage: up to 7 bytes inline, more on the heap.
 */
#include "decode/Decodesrcarrayunit.h"

#include <algorithm>

void TDecodeSrcArray::AllocData(int size) {
    if (size < 0) size = 0;
    Size = size;
    Allocated = true;
    std::fill(Inline, Inline + kInline, 0);
    Data = size <= kInline ? nullptr : std::make_unique<unsigned char[]>(static_cast<size_t>(size));
}
