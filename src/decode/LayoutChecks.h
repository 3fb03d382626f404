// The checks of a run's layout, with the messages that say where to mend
// it: arrays beyond the image (Error 019), arrays of two modules that share
// a byte (Error 022), arrays of one name (Error 024).
#pragma once

#include "decode/Placement.h"

#include <vector>

class TDecodeSrc;

// Error 024 for every array that has the name of an earlier array of the run
// (modules in command order, each in table order), with a note at the first.
void ReportSharedNames(const std::vector<const TDecodeSrc*>& modules);

// Array by array in command order: Error 019 for an array that does not fit,
// and Error 022 for each earlier array it overlaps, with a note at that
// array and one at the address in this module's start record.
void ReportPlacement(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement);
