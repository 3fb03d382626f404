// The symbols of a link run, resolved as a linker resolves them: once every
// module is placed, each value that its module could not resolve while it
// was decoded (a TSymbolReference: an array of another module, a later
// array of its own, or a name given with --defsym) takes the address of the
// first array of its name in the run, in any module, or else the value of
// the --defsym of that name, plus its offset. A word is written high byte
// first, a byte takes the low byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDecodeSrc;

// --defsym NAME=VALUE.
struct TDefinedSymbol {
    std::string Name;
    uint32_t Value = 0;
    bool operator==(const TDefinedSymbol& other) const { return Name == other.Name && Value == other.Value; }
};

// A symbol's name: ASCII letters, digits, '_' and '?', not beginning with a
// digit.
bool IsSymbolName(std::string_view text);
// A value's token that may be left for later: a symbol's name other than
// the tokens "END", "DB" and "DW".
bool IsReferenceName(std::string_view token);

// Error 026 for each --defsym whose name an array of the run has (in the
// order given; the array wins), then every reference of every module in
// command and table order: its value written into its array's data, or
// Error 025 where its name names neither an array nor a --defsym (the value
// is then 0). The references are let go.
void ResolveReferences(const std::vector<TDecodeSrc*>& modules, const std::vector<TDefinedSymbol>& defined);
