#include "Decodesrcarrayunit.h"

void TDecodeSrcArray::AllocData(int size) {
    if (size < 0) size = 0;
    Data = std::make_unique<unsigned char[]>(static_cast<size_t>(size));
    Size = size;
}
