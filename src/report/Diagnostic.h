// A message as build tools and editors read it: the file, line and column it
// points at, whether it is an error or a note, its number and a text in
// plain words.
//
//   gnu:   FILE:LINE:COL: error: TEXT [NNN]      FILE: error: TEXT [NNN]
//          FILE:LINE:COL: note: TEXT [NNN]       FILE: note: TEXT [NNN]
//   msvc:  FILE(LINE,COL): error NNN: TEXT       FILE: error NNN: TEXT
//          FILE(LINE,COL): note NNN: TEXT        FILE: note NNN: TEXT
//
// (the forms on the right for a message without a line). A note without a
// number has no "[NNN]" (gnu) and reads "note: TEXT" (msvc). The classic
// style is the tool's own numbered message lines, which scripts have always
// read.
#pragma once

#include <string>
#include <string_view>

enum class TDiagnosticStyle { Classic, Gnu, Msvc };

struct TDiagnostic {
    int Number = 0;
    std::string File;  // as the run formed it; shown with bytes below 0x20 as "\xNN"
    int Line = 0;      // from 1; 0 when no line is at fault
    int Column = 0;    // from 1, in bytes of the line as stored; 0 with no line
    std::string Text;  // printable ASCII (see Escaped)
    bool Note = false;     // a note that belongs to the error before it
    bool Numbered = true;  // false: a note with no number of its own
};

// Where a token stands in a source: the file offset of the piece of text
// the reader delivered it in (-1: nowhere), and its index in that piece's
// text, which holds no CR.
// Eight bytes in all, since every array keeps the place of its name: a piece
// holds at most 511 characters.
struct TSourcePlace {
    TSourcePlace(long long pieceOffset = -1, int index = 0) : PieceOffset(pieceOffset), Index(index) {}
    long long PieceOffset : 52;
    long long Index : 12;
};

// A message about the file at `path` as a whole: no line is at fault.
TDiagnostic AboutFile(int number, const std::string& path, std::string text);

// The one line of `diagnostic` in `style` (Gnu or Msvc), without a line end.
std::string DiagnosticLine(TDiagnosticStyle style, const TDiagnostic& diagnostic);

// `bytes` as printable ASCII: every byte outside 0x20 to 0x7E as "\xNN" (two
// upper-case hex digits); a backslash stays as it is, so that a Windows path
// reads as typed.
std::string Escaped(std::string_view bytes);

// `'bytes'`, escaped: a token or name as the text quotes it.
std::string Quoted(std::string_view bytes);

// "0xNNNN": an address of the image.
std::string Address(unsigned value);
