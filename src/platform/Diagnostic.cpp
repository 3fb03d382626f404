/*
 * Builds the text of numbered diagnostics. Raw bytes go through Escaped or Quoted while a message
 * text is being made, since DiagnosticLine joins the file name and text without escaping them.
 */
#include "Diagnostic.h"

#include "HexFormat.h"

#include <cstdio>

TDiagnostic AboutFile(int number, const std::string& path, std::string text) {
    return {number, path, 0, std::move(text)};
}

std::string DiagnosticLine(TDiagnosticStyle style, const TDiagnostic& diagnostic) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", diagnostic.Number);
    // An empty string stands for "no line" and drops the line part from both styles.
    const std::string line = diagnostic.Line > 0 ? std::to_string(diagnostic.Line) : std::string();
    if (style == TDiagnosticStyle::Msvc) {
        return diagnostic.File + (line.empty() ? "" : "(" + line + ")") + ": error " + number + ": " + diagnostic.Text;
    }
    return diagnostic.File + (line.empty() ? "" : ":" + line) + ": error: " + diagnostic.Text + " [" + number + "]";
}

std::string Escaped(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, 0xE9 would be negative and its shift would index outside kHex;
        // unsigned, it gives 14 and 9, so "\xE9".
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
    }
    return text;
}

std::string Quoted(std::string_view bytes) { return "'" + Escaped(bytes) + "'"; }

std::string Address(unsigned value) { return "0x" + hex::IntToHex(static_cast<int>(value), 4); }
