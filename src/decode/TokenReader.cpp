#include "TokenReader.h"

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "TextReader.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsEndOfLine(char c) { return c == '\0' || c == '\n' || c == '\r' || c == ';'; }
bool IsOperator(char c) { return c == '+' || c == ',' || c == '-'; }

}  // namespace

int SkipBlanks(const char* line, int& pos) {
    while (IsBlank(line[pos])) ++pos;
    return IsEndOfLine(line[pos]) ? EndOfLine : 0;
}

int SkipTokenChars(const char* line, int& pos) {
    for (;;) {
        const char c = line[pos];
        if (IsBlank(c) || IsOperator(c)) return 0;
        if (IsEndOfLine(c)) return EndOfLine;
        ++pos;
    }
}

int GetToken(const char* line, std::string& token, int& pos) {
    if (line[pos] == '\0') return EndOfLine;
    if (SkipBlanks(line, pos) == EndOfLine) return EndOfLine;
    const char c = line[pos];
    if (c == '\'' && line[pos + 1] != '\0' && line[pos + 2] == '\'') {
        token.assign(line + pos, 3);
        pos += 3;
        return TokenFound;
    }
    if (IsOperator(c)) {
        token.assign(1, c);
        pos += 1;
        return TokenFound;
    }
    const int start = pos;
    pos += 1;  // the first character is taken whatever it is
    const int result = SkipTokenChars(line, pos);
    token.assign(line + start, static_cast<size_t>(pos - start));
    return TokenFound | result;
}

std::string TDecodeSrc::NextToken(TTokenStream& stream) {
    std::string token;
    for (;;) {
        const int result = GetToken(stream.Line, token, stream.Pos);
        if ((result & EndOfLine) != 0) {
            if (stream.Source.AtEnd()) {
                stream.TokenEndedLine = (result & TokenFound) != 0;
                return (result & TokenFound) != 0 ? token : std::string("END");
            }
            if (stream.Source.ReadPiece(stream.Line, LineBufferSize) > 0) {
                stream.Pos = 0;
            } else {
                // Nothing was read: the old text stays, and none of it is
                // scanned again.
                stream.Pos = static_cast<int>(std::strlen(stream.Line));
            }
        }
        if ((result & TokenFound) != 0) {
            stream.TokenEndedLine = (result & EndOfLine) != 0;
            return token;
        }
    }
}

bool TDecodeSrc::SkipTo(const std::string& target, TTokenStream& stream) {
    for (;;) {
        // Text that holds neither the target nor "END" cannot yield either
        // token: the rest of the line, and every following line without them,
        // is passed over as if each of its tokens had been read.
        // (The last line of the file is always read token by token, so that
        // the position ends where the token reader leaves it.)
        const char* rest = stream.Line + stream.Pos;
        if (!stream.Source.AtEnd() && std::strstr(rest, target.c_str()) == nullptr &&
            std::strstr(rest, "END") == nullptr) {
            if (!stream.Source.ReadPieceHolding(stream.Line, LineBufferSize, {target, "END"})) {
                stream.Pos = static_cast<int>(std::strlen(stream.Line));
                console::Print(":File End\n");
                return false;
            }
            stream.Pos = 0;
        }
        const std::string token = NextToken(stream);
        if (token == "END") {
            console::Print(":File End\n");
            return false;
        }
        if (token == target) return true;
    }
}
