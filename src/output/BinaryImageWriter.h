// The binary image writer: file offset k holds the byte for address k.
//
// The image starts as kImageSize bytes of 0xFF and takes the base's bytes;
// then every array that fits is patched in at its address, in command order
// (a later array wins where two overlap). It is written as long as the
// highest array end or the base, whichever is longer, with the base's bytes
// beyond kImageSize copied over, and replaces the old image as a whole. An
// image that already holds exactly these bytes is not written at all.
#pragma once

#include "Placement.h"

#include <string>
#include <vector>

class TDecodeSrc;
class TOutputSet;
struct TOutputBytes;

// Prints, array by array in command order, Error 019 for an array that does
// not fit and Error 022 for each earlier array it overlaps, then writes the
// image into `outputs`. A base that exists but cannot be read, or is no
// regular file, gives Error 017: then nothing is placed and the image is not
// written. `basePath` may be empty (no base). `baseIsOldImage`: the base is
// the image itself (the two-argument run), which carries no bytes when it is
// no regular file. Without `mayWrite` (the image's lock was not taken) the
// image is not written and an old image as base is not read; the layout's
// messages are printed all the same. False when the arrays were not placed.
// `image` receives the image's bytes when they are known: the arrays were
// placed and the base was read.
bool WriteBinary(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                 const std::string& imagePath, const std::string& basePath, bool baseIsOldImage, bool mayWrite,
                 TOutputSet& outputs, TOutputBytes& image);
