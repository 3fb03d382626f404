// The bytes an image starts from: the base of a link run (--base FILE), or
// the old image of the two-argument run.
#pragma once

#include <cstddef>
#include <string>

struct TBaseImage {
    std::string Path;  // empty: no base
    // Whether its bytes are known: it was read, or there is none (missing,
    // or an old image that is no regular file or may not be read now). A
    // base that exists and cannot be read, or is no regular file, or that
    // cannot be looked at (a loop of links), is not.
    bool Known = true;
    // Its first `headSize` bytes at most; where it fills them, its bytes
    // from there on are copied from Path (they are not held in memory).
    std::string Head;
};

// Reads the base at `path` (empty: none), its first `headSize` bytes.
// `oldImage`: it is the image itself (the two-argument run), which carries
// no bytes when it is no regular file, and which is not read without
// `mayRead` (the image's lock was not taken, and another run may be writing
// it).
TBaseImage LoadImage(const std::string& path, size_t headSize, bool oldImage, bool mayRead);
