// The declaration index: the text after the first "extern " of every source
// piece, cut at its last ';', looked up by array name.
//
// A text declares a name when the name's first occurrence in it is followed
// by a blank, ';', '[', '(' or the end of the text. Find answers from a hash
// index built once per name length, so a lookup does not scan every text.

#include "Decodesrcarrayunit.h"
#include "TextReader.h"
#include "TokenReader.h"

#include <cstring>

namespace {

constexpr char kExtern[] = "extern ";
constexpr size_t kExternLength = sizeof kExtern - 1;

bool EndsName(char c) { return c == ' ' || c == ';' || c == '[' || c == '('; }

}  // namespace

TSearchVariable::TSearchVariable(const std::string& sourcePath) { LoadDeclarations(sourcePath); }

void TSearchVariable::LoadDeclarations(const std::string& sourcePath) {
    IndexByLength.clear();  // the index points into the texts
    std::unique_ptr<TTextReader> source = TTextReader::Open(sourcePath);
    if (!source) return;  // decoding has reported the missing source
    char piece[LineBufferSize];
    while (source->ReadPieceHolding(piece, LineBufferSize, {kExtern})) {
        const char* found = std::strstr(piece, kExtern);
        if (!found) continue;  // the last line of the file, without "extern "
        std::string text(found + kExternLength);
        const auto semicolon = text.rfind(';');
        if (semicolon != std::string::npos) text.resize(semicolon);
        Declarations.push_back(std::move(text));
    }
}

const TSearchVariable::TNameIndex& TSearchVariable::IndexForLength(size_t length) {
    const auto [slot, inserted] = IndexByLength.try_emplace(length);
    TNameIndex& index = slot->second;
    if (!inserted) return index;
    for (size_t t = 0; t < Declarations.size(); ++t) {
        const std::string& text = Declarations[t];
        // Every name of this length that ends where the text has a name end,
        // holds no name end itself, and occurs there for the first time.
        size_t lastEnd = std::string::npos;  // index of the latest name end before e
        for (size_t e = 0; e <= text.size(); ++e) {
            const bool atEnd = e == text.size() || EndsName(text[e]);
            if (atEnd && e >= length && (lastEnd == std::string::npos || lastEnd < e - length)) {
                const std::string_view name(text.data() + (e - length), length);
                if (text.find(name) == e - length) index.emplace(name, static_cast<int>(t));
            }
            if (e < text.size() && EndsName(text[e])) lastEnd = e;
        }
    }
    return index;
}

bool TSearchVariable::Find(std::string name, std::string& declaration) {
    if (name.empty()) return false;  // an empty name occurs nowhere
    for (char c : name) {
        if (EndsName(c)) return false;  // the scan would stop inside it
    }
    const TNameIndex& index = IndexForLength(name.size());
    const auto found = index.find(name);
    if (found == index.end()) return false;
    declaration = Declarations[static_cast<size_t>(found->second)];
    return true;
}
