// A numbered message as build tools and editors read it: the file and line
// it points at, the message's number and a text in plain words.
//
//   gnu:   FILE:LINE: error: TEXT [NNN]      FILE: error: TEXT [NNN]
//   msvc:  FILE(LINE): error NNN: TEXT       FILE: error NNN: TEXT
//
// (the forms on the right for a message without a line). The classic style
// is the tool's own numbered message lines, which scripts have always read.
#pragma once

#include <string>
#include <string_view>

enum class TDiagnosticStyle { Classic, Gnu, Msvc };

struct TDiagnostic {
    int Number = 0;
    std::string File;  // as the run formed it; shown with bytes below 0x20 as "\xNN"
    int Line = 0;      // from 1; 0 when no line is at fault
    std::string Text;  // printable ASCII (see Escaped)
};

// A message about the file at `path` as a whole: no line is at fault.
TDiagnostic AboutFile(int number, const std::string& path, std::string text);

// The one line of `diagnostic` in `style` (Gnu or Msvc), without a line end.
std::string DiagnosticLine(TDiagnosticStyle style, const TDiagnostic& diagnostic);

// `bytes` as printable ASCII: a backslash as "\\", every byte outside 0x20 to
// 0x7E as "\xNN" (two upper-case hex digits).
std::string Escaped(std::string_view bytes);

// `'bytes'`, escaped: a token or name as the text quotes it.
std::string Quoted(std::string_view bytes);

// "0xNNNN": an address of the image.
std::string Address(unsigned value);
