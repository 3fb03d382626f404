// The map of an image: where the base, every module and its arrays, and the
// free space lie, as a linker's map file shows it.
//
//   Image map of obj/i.bin
//
//   Start   End     Size    Name
//   0x0000  0x0010  0x0010  base obj/base.bin
//   0x0010  0x0013  0x0003  module obj/a.src
//   0x0010  0x0012  0x0002    g_a
//   ...
//   0x0013  0x8000  0x7FED  free
//
//   Used 0x0013 of 0x8000 bytes, 0x7FED free
//   Largest free 0x7FED bytes at 0x0013
//
// Entries are sorted by their start (end exclusive); at one start the base
// comes first, then the modules in command order, then free space. A
// module's arrays follow it directly; a module whose start record gives its
// address is marked " (fixed)". Free space is every maximal run of the image
// that neither the base nor an array that fits covers; the largest one (the
// lowest of equal ones) is named when there is any.
#pragma once

#include "decode/Placement.h"

#include <cstdint>
#include <string>
#include <vector>

class TDecodeSrc;

// The map's text, with "\n" line ends. `markRefused`: the arrays that do not
// fit were refused with Error 019 and are marked " (not placed)".
std::string ImageMapText(const std::string& imagePath, const std::string& basePath, uint64_t baseLength,
                         const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                         bool markRefused);
