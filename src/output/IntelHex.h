// The image as Intel HEX, as device programmers and boot loaders take it.
//
// Every byte of the image that the run covers (the base, and every array
// that fits; everything the base holds beyond kImageSize) is written, in
// ascending address order; the map's free space is left out. Each maximal
// covered run is cut into data records (type 00) of 16 bytes from its start,
// the last one shorter, and no record crosses a multiple of 0x10000. An
// extended linear address record (type 04) comes before the first record of
// each 64 KiB segment from 0x10000 on; there is none below, and no start
// address record. The end record ":00000001FF" closes the file. Hex digits
// are upper case; every line ends in CR LF.
#pragma once

#include <string>
#include <vector>

// `image` holds the image's bytes from address 0; `covered` tells, for each
// address below kImageSize, whether the run covers it (addresses from there
// on are the base's, and covered).
std::string IntelHexText(const std::string& image, const std::vector<bool>& covered);
