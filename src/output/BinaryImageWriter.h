// The binary image writer: file offset k holds the byte for address k.
//
// The image starts as kImageSize bytes of 0xFF and takes the base's bytes;
// then every array that fits is patched in at its address, in command order
// (a later array wins where two overlap). It is as long as the highest array
// end or the base, whichever is longer, with the base's bytes beyond
// kImageSize copied from its file.
#pragma once

#include "output/OutputBytes.h"
#include "decode/Placement.h"

#include <cstddef>
#include <string>
#include <vector>

class TDecodeSrc;

// Copies the data of every array that fits into `buffer` (kImageSize bytes)
// at its address, in command order, and gives the highest end among them.
void PlaceInImage(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement, std::string& buffer,
                  size_t& highestEnd);

// The image's bytes: `baseHead` (the base's first kImageSize bytes at most),
// the arrays placed over them, and, where the base fills them, the rest of
// the base from `basePath`.
TOutputBytes WriteBinary(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                         const std::string& baseHead, const std::string& basePath);
