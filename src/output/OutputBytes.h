// What an output holds, as the writers make it and the output set writes it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Bytes, then, when TailFile is not empty, the bytes of that file from offset
// TailFrom to its end (an image's base beyond what a writer keeps in
// memory). With AsIntelHex the output is not these bytes but their Intel HEX
// records, the image's addresses below kImageSize covered where Covered
// says; so a HEX is streamed from the very bytes of an image, however long.
// A writer's bytes made piece by piece, again each time they are asked for:
// each piece goes to `take`, in order; false when `take` refused one.
using TChunkTake = std::function<bool(const char* data, size_t size)>;
using TByteStream = std::function<bool(const TChunkTake& take)>;

// When Stream is set, the output is what it gives, and nothing else here.
struct TOutputBytes {
    TByteStream Stream;
    std::string Bytes;
    std::string TailFile;
    long long TailFrom = 0;
    bool AsIntelHex = false;
    std::vector<bool> Covered;
};
