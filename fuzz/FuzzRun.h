// One whole run of the tool on arbitrary bytes, for the fuzzer and for the
// replay of its regression inputs in the normal test run.
//
// Input: the module source, or "IMG:" + two bytes of length L (little
// endian) + L bytes of an existing image + the module source. The same bytes
// also make a link run of several modules cut from them (FuzzRun.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the two-argument run and a link run in a private temporary directory
// and aborts when an output file breaks the tool's guarantees.
void FuzzRunOnce(const uint8_t* data, size_t size);
