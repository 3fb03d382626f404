#include "decode/TokenReader.h"

#include "report/Console.h"
#include "decode/Decodesrcarrayunit.h"
#include "report/Diagnostic.h"
#include "source/TextReader.h"

#include <cstring>
#include <string_view>

namespace {

// The character classes, by byte value.
enum TClass : unsigned char { Ordinary, Blank, Operator, LineEnd };

struct TClasses {
    TClass Of[256] = {};
    constexpr TClasses() {
        Of[static_cast<unsigned char>(' ')] = Of[static_cast<unsigned char>('\t')] = Blank;
        Of[static_cast<unsigned char>('+')] = Of[static_cast<unsigned char>(',')] = Of[static_cast<unsigned char>('-')] =
            Operator;
        Of[0] = Of[static_cast<unsigned char>('\n')] = Of[static_cast<unsigned char>('\r')] =
            Of[static_cast<unsigned char>(';')] = LineEnd;
    }
};
constexpr TClasses kClasses;

TClass ClassOf(char c) { return kClasses.Of[static_cast<unsigned char>(c)]; }

}  // namespace

int SkipBlanks(const char* line, int& pos) {
    while (ClassOf(line[pos]) == Blank) ++pos;
    return ClassOf(line[pos]) == LineEnd ? EndOfLine : 0;
}

int SkipTokenChars(const char* line, int& pos) {
    while (ClassOf(line[pos]) == Ordinary) ++pos;
    return ClassOf(line[pos]) == LineEnd ? EndOfLine : 0;
}

int GetToken(const char* line, std::string_view& token, int& pos) {
    if (line[pos] == '\0') return EndOfLine;
    if (SkipBlanks(line, pos) == EndOfLine) return EndOfLine;
    const char c = line[pos];
    if (c == '\'' && line[pos + 1] != '\0' && line[pos + 2] == '\'') {
        token = std::string_view(line + pos, 3);
        pos += 3;
        return TokenFound;
    }
    if (ClassOf(c) == Operator) {
        token = std::string_view(line + pos, 1);
        pos += 1;
        return TokenFound;
    }
    const int start = pos;
    pos += 1;  // the first character is taken whatever it is
    const int result = SkipTokenChars(line, pos);
    token = std::string_view(line + start, static_cast<size_t>(pos - start));
    return TokenFound | result;
}

std::string TTokenStream::Found() const { return SourceEnded ? "the source ended" : "found " + Quoted(Token); }

namespace {

// Hands out a token that stood at `index` of the piece at `offset`.
std::string_view Deliver(TTokenStream& stream, std::string_view token, long long offset, int index) {
    stream.Token = token;
    stream.TokenPlace = {offset, index};
    stream.SourceEnded = false;
    return token;
}

}  // namespace

std::string_view TDecodeSrc::NextToken(TTokenStream& stream) {
    if (stream.Unread) {
        stream.Unread = false;
        return stream.Token;
    }
    std::string_view token;
    for (;;) {
        const int result = GetToken(stream.Line, token, stream.Pos);
        // Where the token stood, before the next line replaces it.
        const long long piece = stream.PieceOffset;
        const int index = (result & TokenFound) != 0 ? static_cast<int>(token.data() - stream.Line) : 0;
        if ((result & EndOfLine) != 0) {
            if (stream.Source.AtEnd()) {
                stream.TokenEndedLine = (result & TokenFound) != 0;
                if ((result & TokenFound) != 0) return Deliver(stream, token, piece, index);
                stream.Token = "END";
                stream.SourceEnded = true;
                return stream.Token;
            }
            // The next line takes the place of the text the token stands in.
            if ((result & TokenFound) != 0) token = stream.KeepToken(token);
            if (stream.Source.ReadPiece(stream.Line, LineBufferSize) > 0) {
                stream.Pos = 0;
                stream.PieceOffset = stream.Source.PieceOffset();
            } else {
                // Nothing was read: the old text stays, and none of it is
                // scanned again.
                stream.Pos = static_cast<int>(std::strlen(stream.Line));
            }
        }
        if ((result & TokenFound) != 0) {
            stream.TokenEndedLine = (result & EndOfLine) != 0;
            return Deliver(stream, token, piece, index);
        }
    }
}

namespace {

constexpr std::string_view kInitSeg = "?C_INITSEG";

// Whether the word at `p` is the token `word`: a word that begins with an
// ordinary character runs on while ordinary characters follow.
bool WordAt(const char* p, std::string_view word) {
    for (size_t i = 0; i < word.size(); ++i) {
        if (p[i] != word[i]) return false;  // a NUL ends the text first
    }
    return ClassOf(p[word.size()]) != Ordinary;
}

}  // namespace

bool PassesOverOtherSegments(const char* piece, bool oneNeedle) {
    int pos = 0;
    if (oneNeedle && SkipBlanks(piece, pos) != EndOfLine && WordAt(piece + pos, "RSEG")) {
        // The compiler's "RSEG ?PR?func?MODULE": the line's one needle is
        // this RSEG, so only its name can matter.
        pos += 4;
        return SkipBlanks(piece, pos) != EndOfLine && !WordAt(piece + pos, kInitSeg);
    }
    pos = 0;
    bool nameNext = false;
    std::string_view token;
    while ((GetToken(piece, token, pos) & TokenFound) != 0) {
        if (nameNext) {
            if (token == kInitSeg) return false;
            nameNext = false;
        } else if (token == "END") {
            return false;
        } else if (token == "RSEG") {
            nameNext = true;
        }
    }
    return !nameNext;  // a segment's name on the next line is read there
}

bool NamesAnotherSegment(const char* at, const char* to) {
    if (to - at < 8 || std::memcmp(at, "RSEG", 4) != 0) return false;
    auto blank = [](char c) { return ClassOf(c) == Blank; };
    if (!blank(at[4])) return false;
    const char* name = at + 5;
    if (blank(*name) && to - ++name < 3) return false;
    // A '?' is an ordinary character: the name is the word it begins.
    return name[0] == '?' && !(name[1] == 'C' && name[2] == '_');
}

TWordScan::TPassOver OtherSegments() {
    return {NamesAnotherSegment, {"RSEG", "\t?", "C_"}, {"RSEG", "  ?", "C_"}};
}

bool TDecodeSrc::SkipTo(std::string_view target, TTokenStream& stream, bool (*passOver)(const char* piece, bool oneNeedle),
                        const TWordScan::TPassOver& passOccurrence) {
    for (;;) {
        // Text that holds neither the target nor "END" cannot yield either
        // token: the rest of the line, and every following line without them,
        // is passed over as if each of its tokens had been read.
        // (The last line of the file is always read token by token, so that
        // the position ends where the token reader leaves it.)
        const std::string_view rest(stream.Line + stream.Pos);
        if (!stream.Source.AtEnd() && rest.find(target) == std::string_view::npos &&
            rest.find("END") == std::string_view::npos) {
            if (!stream.Source.ReadPieceHolding(stream.Line, LineBufferSize, {target, "END"}, passOver,
                                                passOccurrence)) {
                stream.Pos = static_cast<int>(std::strlen(stream.Line));
                console::Classic(":File End\n");
                return false;
            }
            stream.Pos = 0;
            stream.PieceOffset = stream.Source.PieceOffset();
        }
        const std::string_view token = NextToken(stream);
        if (token == "END") {
            console::Classic(":File End\n");
            return false;
        }
        if (token == target) return true;
    }
}
