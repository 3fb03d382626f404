// The header writer: in the module that defines __MAIN__ every array is
// defined at its fixed address, everywhere else it is declared extern. The
// declaration is the source's own "extern " text where it has one, else it is
// made from the array's kind and size. The header has CR LF line ends on
// every platform: every "\n" becomes CR LF, also one inside a declaration
// taken from the source.
#pragma once

#include "output/OutputBytes.h"

#include <string>

class TDecodeSrc;

// The header's bytes, made line by line whenever they are asked for, from
// the module as it then stands (its declarations resolved by the run).
TOutputBytes WriteHeader(const TDecodeSrc& module);

// The same bytes in one text.
std::string HeaderText(const TDecodeSrc& module);
