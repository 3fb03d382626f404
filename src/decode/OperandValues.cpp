// Operand values: a hex number with a trailing H, a quoted character, or the
// name of an array decoded earlier, tried in this order. A name may carry an
// offset on its line, as the compiler writes pointers into an array
// ("DW g_awBaud + 02H" is the address of g_awBaud[1]).

#include "report/Console.h"
#include "decode/Decodesrcarrayunit.h"
#include "decode/SymbolResolution.h"
#include "decode/TokenReader.h"
#include "report/HexFormat.h"

#include <cstdint>
#include <cstring>

bool TDecodeSrc::ParseHex(std::string_view token, int& value) {
    if (token.size() < 2 || token.back() != 'H') return false;
    uint32_t number = 0;
    for (size_t i = 0; i + 1 < token.size(); ++i) {
        const int digit = hex::DigitValue(token[i]);
        if (digit < 0 || number > 0x0FFFFFFFu) return false;
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    value = static_cast<int>(number);
    return true;
}

bool TDecodeSrc::ParseChar(std::string_view token, int& value) {
    if (token.size() < 3 || token[0] != '\'' || token[2] != '\'') return false;
    value = static_cast<signed char>(token[1]);
    return true;
}

bool TDecodeSrc::ParseSymbol(std::string_view token, int& value) const {
    const TDecodeSrcArray* array = Arrays.FindFirstNamed(token);
    if (!array) return false;
    value = array->Address;
    return true;
}

namespace {

// A pointer offset's number: hex with a trailing H, or decimal digits only
// (the compiler writes "+ 0"), at most 4294967295.
bool ParseOffsetNumber(std::string_view token, uint32_t& number) {
    int hexValue = 0;
    if (TDecodeSrc::ParseHex(token, hexValue)) {
        number = static_cast<uint32_t>(hexValue);
        return true;
    }
    if (token.empty()) return false;
    uint64_t decimal = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        decimal = decimal * 10 + static_cast<uint64_t>(c - '0');
        if (decimal > UINT32_MAX) return false;
    }
    number = static_cast<uint32_t>(decimal);
    return true;
}

// The value of a symbol operand with what follows it on its line: when the
// next two tokens there are "+" or "-" and a number, the symbol's address
// plus or minus that number (32-bit arithmetic); else the address alone.
// The line is only looked at, never advanced.
int WithOffset(int address, const char* line, int pos) {
    std::string_view sign;
    if ((GetToken(line, sign, pos) & TokenFound) == 0 || (sign != "+" && sign != "-")) return address;
    std::string_view number;
    uint32_t offset = 0;
    if ((GetToken(line, number, pos) & TokenFound) == 0 || !ParseOffsetNumber(number, offset)) return address;
    const uint32_t base = static_cast<uint32_t>(address);
    return static_cast<int>(sign == "+" ? base + offset : base - offset);
}

}  // namespace

// Tries the three operand forms on `token`. A symbol takes the offset that
// follows it on its line ("+ 02H"), and the rest of that line is then passed
// over, so that further text there plays no part. A symbol that ended its
// line takes no offset and leaves the already loaded next line alone.
//
// While the values of a link run's array are read, a name that no earlier
// array of the module has is no error: it is kept, with its offset, as a
// reference that the run resolves once every module is placed, and its value
// is 0 until then.
bool TDecodeSrc::ReadOperand(TTokenStream& stream, std::string_view token, int& value) {
    stream.ValueIsSymbol = false;
    stream.ValueIsDeferred = false;
    if (PassingOver) return PassOverOperand(stream, token, value);
    if (ParseHex(token, value) || ParseChar(token, value)) return true;
    if (ParseSymbol(token, value)) {
        stream.ValueIsSymbol = true;
    } else if (DeferUnknownNames && IsReferenceName(token)) {
        stream.ValueIsDeferred = true;
        DeferredName.assign(token.data(), token.size());
        value = 0;
    } else {
        return false;
    }
    if (!stream.TokenEndedLine) {
        value = WithOffset(value, stream.Line, stream.Pos);
        stream.Pos = static_cast<int>(std::strlen(stream.Line));
    }
    if (stream.ValueIsDeferred) {
        DeferredOffset = static_cast<uint32_t>(value);
        value = 0;
    }
    return true;
}

// An operand of a record passed over: one token, never evaluated, so that a
// symbol is no error; a "+" or "-" and one more token after it on its line
// belong to it ("shouldProcess + 000H"). Only "END" and a lone sign or comma
// are no operand.
bool TDecodeSrc::PassOverOperand(TTokenStream& stream, std::string_view token, int& value) {
    if (token == "END" || (token.size() == 1 && (token[0] == '+' || token[0] == '-' || token[0] == ','))) {
        return false;
    }
    value = 0;
    OperandText.assign(token.data(), token.size());
    if (stream.TokenEndedLine) return true;
    int pos = stream.Pos;
    std::string_view sign;
    std::string_view after;
    if ((GetToken(stream.Line, sign, pos) & TokenFound) != 0 && (sign == "+" || sign == "-") &&
        (GetToken(stream.Line, after, pos) & TokenFound) != 0) {
        stream.Pos = pos;
        OperandText.assign(token.data(), static_cast<size_t>(after.data() + after.size() - token.data()));
    }
    return true;
}

bool TDecodeSrc::ReadByteValue(TTokenStream& stream, int& value) {
    std::string_view token = NextToken(stream);
    while (token == "," || token == "DB") token = NextToken(stream);
    if (token == "END") {
        console::Report(AtToken(8, stream, "expected a byte value, " + stream.Found()),
                        "Error 008: format error ' %s '\n", stream.Line);
        return false;
    }
    if (ReadOperand(stream, token, value)) return true;
    console::Report(AtToken(9, stream, "expected a byte value (a hex number with H, a quoted character or an "
                                       "earlier array's name), found " + Quoted(token)),
                    "Error 009: format error ' %s '\n", stream.Line);
    return false;
}

bool TDecodeSrc::ReadWordValue(TTokenStream& stream, int& value) {
    const std::string_view token = NextToken(stream);
    if (ReadOperand(stream, token, value)) return true;
    // The classic second line carries a full-width colon, the two GBK bytes
    // A3 BA.
    console::Report(AtToken(10, stream, stream.SourceEnded ? "expected a value, the source ended"
                                                           : "expected a value (a hex number with H, a quoted "
                                                             "character or an earlier array's name), found " +
                                                                 Quoted(token)),
                    "Error 010: format error ' %s ' pos %d\n           sSect \xA3\xBA%.*s\n", stream.Line, stream.Pos,
                    static_cast<int>(token.size()), token.data());
    return false;
}
