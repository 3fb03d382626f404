// Operand values: a hex number with a trailing H, a quoted character, or the
// name of an array decoded earlier, tried in this order.

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "TokenReader.h"

#include <cstdint>
#include <cstring>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool TDecodeSrc::ParseHex(const std::string& token, int& value) {
    if (token.size() < 2 || token.back() != 'H') return false;
    uint32_t number = 0;
    for (size_t i = 0; i + 1 < token.size(); ++i) {
        const int digit = HexDigit(token[i]);
        if (digit < 0 || number > 0x0FFFFFFFu) return false;
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    value = static_cast<int>(number);
    return true;
}

bool TDecodeSrc::ParseChar(const std::string& token, int& value) {
    if (token.size() < 3 || token[0] != '\'' || token[2] != '\'') return false;
    value = static_cast<signed char>(token[1]);
    return true;
}

bool TDecodeSrc::ParseSymbol(const std::string& token, int& value) const {
    const TDecodeSrcArray* array = Arrays.FindFirstNamed(token);
    if (!array) return false;
    value = array->Address;
    return true;
}

// Tries the three operand forms on `token`. After a symbol the rest of its
// line is passed over, so that an offset such as "+ 05H" plays no part; a
// symbol that ended its line leaves the already loaded next line alone.
bool TDecodeSrc::ReadOperand(TTokenStream& stream, const std::string& token, int& value) const {
    if (ParseHex(token, value) || ParseChar(token, value)) return true;
    if (!ParseSymbol(token, value)) return false;
    if (!stream.TokenEndedLine) stream.Pos = static_cast<int>(std::strlen(stream.Line));
    return true;
}

bool TDecodeSrc::ReadByteValue(TTokenStream& stream, int& value) {
    std::string token = NextToken(stream);
    while (token == "," || token == "DB") token = NextToken(stream);
    if (token == "END") {
        console::Print("Error 008: format error ' %s '\n", stream.Line);
        return false;
    }
    if (ReadOperand(stream, token, value)) return true;
    console::Print("Error 009: format error ' %s '\n", stream.Line);
    return false;
}

bool TDecodeSrc::ReadWordValue(TTokenStream& stream, int& value) {
    const std::string token = NextToken(stream);
    if (ReadOperand(stream, token, value)) return true;
    console::Print("Error 010: format error ' %s ' pos %d\n", stream.Line, stream.Pos);
    // The second line carries a full-width colon, the two GBK bytes A3 BA.
    console::Print("           sSect \xA3\xBA%s\n", token.c_str());
    return false;
}
