/*
 * Fills the buffer with the base's bytes first and the arrays' data second, so that arrays
 * override the base, then cuts it at the highest end PlaceInImage gives back.
 */
#include "output/BinaryImageWriter.h"

#include "decode/Decodesrcarrayunit.h"

#include <algorithm>
#include <cstring>

void PlaceInImage(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement, std::string& buffer,
                  size_t& highestEnd) {
    highestEnd = 0;
    size_t index = 0;
    for (const TDecodeSrc* module : modules) {
        for (int i = 0; i < module->Arrays.Count(); ++i, ++index) {
            // The index runs on across modules and also counts arrays that do not fit, so
            // placement.Arrays must list the arrays in this same order.
            const TArrayPlace& place = placement.Arrays[index];
            if (!place.Fits) continue;
            if (place.Size > 0) std::memcpy(&buffer[place.Address], module->Arrays.Get(i)->GetData(), place.Size);
            highestEnd = std::max<size_t>(highestEnd, place.Address + place.Size);
        }
    }
}

TOutputBytes WriteBinary(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                         const std::string& baseHead, const std::string& basePath) {
    TOutputBytes image;
    image.Bytes.assign(kImageSize, '\xFF');
    std::copy(baseHead.begin(), baseHead.begin() + std::min<size_t>(baseHead.size(), kImageSize), image.Bytes.begin());
    size_t highestEnd = 0;
    PlaceInImage(modules, placement, image.Bytes, highestEnd);
    // With a base of 0x10 bytes and arrays ending at 0x13 the image is 0x13 bytes long; gaps keep
    // 0xFF.
    image.Bytes.resize(std::max(highestEnd, baseHead.size()));
    // A base that fills the buffer may go on beyond it: those bytes are
    // copied over unchanged.
    if (baseHead.size() >= kImageSize) {
        image.TailFile = basePath;
        image.TailFrom = kImageSize;
    }
    return image;
}
