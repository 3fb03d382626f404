#include "report/Diagnostic.h"

#include "report/HexFormat.h"

#include <cstdio>

TDiagnostic AboutFile(int number, const std::string& path, std::string text) {
    TDiagnostic diagnostic;
    diagnostic.Number = number;
    diagnostic.File = path;
    diagnostic.Text = std::move(text);
    return diagnostic;
}

namespace {

const char kHex[] = "0123456789ABCDEF";

// The unsigned parameter keeps both table indexes within 0 to 15: byte 0x1B takes entries 1 and
// 11.
void AppendHexByte(std::string& text, unsigned char byte) {
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
}

// A path as a message shows it: only control bytes are written "\xNN", so
// that one message stays one line; a backslash is the Windows separator.
std::string FileShown(std::string_view path) {
    std::string text;
    for (const char c : path) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and so be
        // escaped; as it is, UTF-8 names pass through.
        if (static_cast<unsigned char>(c) < 0x20) {
            AppendHexByte(text, static_cast<unsigned char>(c));
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

std::string DiagnosticLine(TDiagnosticStyle style, const TDiagnostic& diagnostic) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", diagnostic.Number);
    const bool msvc = style == TDiagnosticStyle::Msvc;
    std::string text = FileShown(diagnostic.File);
    if (diagnostic.Line > 0) {
        const std::string line = std::to_string(diagnostic.Line);
        const std::string column = diagnostic.Column > 0 ? std::to_string(diagnostic.Column) : std::string();
        if (msvc) {
            text += "(" + line + (column.empty() ? "" : "," + column) + ")";
        } else {
            text += ":" + line + (column.empty() ? "" : ":" + column);
        }
    }
    const char* kind = diagnostic.Note ? "note" : "error";
    // Every byte of the words is printable, paths and reasons quoted in them
    // too (escaping what is escaped already changes nothing).
    const std::string words = Escaped(diagnostic.Text);
    if (msvc) {
        text += std::string(": ") + kind + (diagnostic.Numbered ? std::string(" ") + number : "") + ": " + words;
    } else {
        text += std::string(": ") + kind + ": " + words + (diagnostic.Numbered ? std::string(" [") + number + "]" : "");
    }
    return text;
}

std::string Escaped(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            text += c;
        } else {
            AppendHexByte(text, byte);
        }
    }
    return text;
}

std::string Quoted(std::string_view bytes) { return "'" + Escaped(bytes) + "'"; }

// Four digits are a minimum: 0x1F gives 0x001F, while 0x12345 keeps all five.
std::string Address(unsigned value) { return "0x" + hex::IntToHex(static_cast<int>(value), 4); }
