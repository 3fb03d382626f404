// The two hexadecimal forms of the header.
#pragma once

#include <string>

namespace hex {

// Upper-case digits, no prefix, zero-padded to at least `digits`; a negative
// value is written as its 32-bit two's complement.
std::string IntToHex(int value, int digits);

// Lower-case digits, zero-padded to at least four, the value taken as an
// unsigned 32-bit number (the conversion "%04x").
std::string CommentHex(int value);

// The value of a hexadecimal digit of either case (0 to 15), or -1 for any
// other character.
int DigitValue(char c);

}  // namespace hex
