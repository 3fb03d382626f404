// The token reader: splits the assembly source into tokens across lines.
//
// Line level: a line is a NUL-terminated text of at most 511 characters. Blanks
// (space, tab) separate tokens; NUL, line feed, carriage return and ';' end the
// line's text (';' starts a comment); '+', ',' and '-' are tokens of their own;
// an apostrophe, one character and an apostrophe form a quoted character;
// every other run of characters is a word.
//
// Stream level: TDecodeSrc::NextToken hands out one token per request, reading
// lines as needed, and "END" once the source is exhausted, for ever after. The
// token it gives stays valid until the next request on that stream. A
// token that ended its line is delivered after the next line was loaded.
#pragma once

#include "report/Diagnostic.h"
#include "source/WordScan.h"

#include <string>
#include <string_view>

class TTextReader;

constexpr int LineBufferSize = 512;

// Scan results, combined as flags.
enum : int {
    TokenFound = 1,  // a token was copied
    EndOfLine = 2,   // the scan reached the end of the line's text
};

int SkipBlanks(const char* line, int& pos);
int SkipTokenChars(const char* line, int& pos);
// Finds the next token at or after pos, points `token` at it in `line` and
// advances pos past it. When the result is EndOfLine alone, `token` is left as
// it was.
int GetToken(const char* line, std::string_view& token, int& pos);

// Whether the search for the init segment, reading the whole line `piece`
// token by token while it looks for "RSEG" (TDecodeSrc::SkipTo), would come
// out at the line's end still looking: no "END" token while looking, and
// every "RSEG" token followed on the line by a name other than
// "?C_INITSEG". Such a line (the compiler opens a code segment for every
// function) is passed over without being read as a piece. `oneNeedle`: the
// line holds "RSEG" or "END" only where the reader's search found it first.
bool PassesOverOtherSegments(const char* piece, bool oneNeedle);

// Whether the raw bytes at `at` (up to `to`) are an "RSEG" that cannot open
// the init segment whatever the rest of its line holds: one or two blanks
// after it, then a name that begins with '?' but not with "?C_" (the
// compiler's "RSEG ?PR?func?MODULE"). As a token, such an RSEG takes that
// name, which is no "?C_INITSEG"; as no token (inside a word or a comment)
// it takes nothing. So the search for the init segment passes over it,
// without stopping at its line.
bool NamesAnotherSegment(const char* at, const char* to);
// NamesAnotherSegment, with the shapes of nearly every such line for the
// vector search: "RSEG", two blanks (as the compiler writes it) or a tab,
// then a '?' not followed by "C_".
TWordScan::TPassOver OtherSegments();

// The reading state of one decoding: the source, its current line and the
// scan position in it.
struct TTokenStream {
    explicit TTokenStream(TTextReader& source) : Source(source) {}

    TTextReader& Source;
    char Line[LineBufferSize] = {};
    int Pos = 0;
    // Whether the token delivered last ended its line, so that Line already
    // holds the line after it.
    bool TokenEndedLine = false;
    // Whether the operand read last was an array's name (with its offset),
    // so that its value is an address that moves with the module.
    bool ValueIsSymbol = false;
    // Whether it was a name that no array decoded so far has, kept for later
    // (TDecodeSrc::References): its value is not known yet.
    bool ValueIsDeferred = false;
    // Where the messages point: the file offset of the piece that Line holds,
    // and the place of the token delivered last (the piece it came from and
    // its index there). The "END" given at the source's end is read from no
    // piece: it leaves TokenPlace at the token before it, and sets
    // SourceEnded.
    long long PieceOffset = -1;
    TSourcePlace TokenPlace;
    bool SourceEnded = false;
    // The token delivered last (valid until the next request).
    std::string_view Token;
    // Set to have the next request deliver Token once more, with its place
    // (a token read ahead that belongs to what the caller reads next).
    bool Unread = false;
    // What was found where something else was expected, for a message:
    // "found 'TOKEN'", or "the source ended".
    std::string Found() const;
    // Keeps a token of the line in a buffer of its own, so that it outlives
    // the line, and gives that copy.
    std::string_view KeepToken(std::string_view token) {
        token.copy(TokenText, token.size());
        return std::string_view(TokenText, token.size());
    }
    char TokenText[LineBufferSize] = {};
};
