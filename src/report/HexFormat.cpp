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

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace hex
