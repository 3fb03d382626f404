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

#include "output/OutputBytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Turns the image's bytes, given from address 0 on in pieces of any size,
// into the records, so that an image of any length is encoded without being
// held whole.
class TIntelHexEncoder {
public:
    // `covered` tells, for each address below kImageSize, whether the run
    // covers it; addresses from there on are the base's, and covered.
    explicit TIntelHexEncoder(std::vector<bool> covered);
    // Appends to `out` the records that the next `size` bytes complete.
    void Add(const unsigned char* data, size_t size, std::string& out);
    // Appends the last data record and the end record.
    void Finish(std::string& out);

private:
    void Flush(std::string& out);

    std::vector<bool> Covered;
    uint64_t Address = 0;      // of the next byte
    uint64_t Segment = 0;      // the upper 16 bits the records stand in
    uint64_t RecordStart = 0;  // of the record being filled
    unsigned char Record[16] = {};
    size_t RecordCount = 0;
};

// The whole text for `image`, which holds the image's bytes from address 0.
std::string IntelHexText(const std::string& image, const std::vector<bool>& covered);

// The HEX of `image` (the image's bytes as the image writer made them, its
// tail too), streamed from those bytes when it is written.
TOutputBytes IntelHexOf(const TOutputBytes& image, std::vector<bool> covered);
