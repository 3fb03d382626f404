/*
 * Formats integers as hexadecimal through snprintf, casting to unsigned because the X and x
 * conversions expect that type.
 */
#include "report/HexFormat.h"

#include <cstdio>

namespace hex {

std::string IntToHex(int value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string CommentHex(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

}  // namespace hex
