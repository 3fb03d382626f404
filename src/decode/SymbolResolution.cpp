#include "decode/SymbolResolution.h"

#include "decode/Decodesrcarrayunit.h"
#include "decode/FirstIndex.h"
#include "report/Console.h"

#include <unordered_map>
#include <utility>

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

TDiagnostic At(int number, const TDecodeSrc& module, const TSourcePlace& place, std::string text) {
    TDiagnostic diagnostic;
    diagnostic.Number = number;
    diagnostic.Text = std::move(text);
    return console::AtPlace(std::move(diagnostic), module.SrcFileName, place);
}

// Every array of the run, with its module, and the first of each name.
class TRunArrays {
public:
    explicit TRunArrays(const std::vector<TDecodeSrc*>& modules) {
        for (uint32_t m = 0; m < modules.size(); ++m) {
            for (int i = 0; i < modules[m]->Arrays.Count(); ++i) {
                Arrays.push_back({modules[m]->Arrays.Get(i), m});
                First.Add(static_cast<uint32_t>(Arrays.size() - 1));
            }
        }
    }
    struct TEntry {
        const TDecodeSrcArray* Array;
        uint32_t Module;
    };
    // The first array of the run named `name`, or nullptr.
    const TEntry* Find(std::string_view name) const {
        const int64_t found = First.Find(name);
        return found < 0 ? nullptr : &Arrays[static_cast<size_t>(found)];
    }

private:
    struct TNameOf {
        const TRunArrays* Run;
        std::string_view operator()(uint32_t index) const { return Run->Arrays[index].Array->Name; }
    };
    std::vector<TEntry> Arrays;
    TFirstIndex<TNameOf> First{TNameOf{this}};
};

void Store(TDecodeSrcArray& array, const TSymbolReference& reference, uint32_t value) {
    unsigned char* at = array.GetData() + reference.At;
    if (reference.Word) {
        at[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
        at[1] = static_cast<unsigned char>(value & 0xFF);
    } else {
        at[0] = static_cast<unsigned char>(value & 0xFF);
    }
}

}  // namespace

bool IsSymbolName(std::string_view text) {
    if (text.empty() || IsDigit(text[0])) return false;
    for (const char c : text) {
        if (!IsLetter(c) && !IsDigit(c) && c != '_' && c != '?') return false;
    }
    return true;
}

bool IsReferenceName(std::string_view token) {
    return IsSymbolName(token) && token != "END" && token != "DB" && token != "DW";
}

void ResolveReferences(const std::vector<TDecodeSrc*>& modules, const std::vector<TDefinedSymbol>& defined) {
    bool anyReference = false;
    for (const TDecodeSrc* module : modules) anyReference = anyReference || !module->References.empty();
    if (!anyReference && defined.empty()) return;

    const TRunArrays arrays(modules);
    std::unordered_map<std::string_view, uint32_t> values;
    for (const TDefinedSymbol& symbol : defined) {
        values.emplace(symbol.Name, symbol.Value);
        const TRunArrays::TEntry* array = arrays.Find(symbol.Name);
        if (!array) continue;
        const TDecodeSrc& module = *modules[array->Module];
        console::Report(At(26, module, array->Array->NamePlace,
                           "--defsym " + Quoted(symbol.Name) + " names this array too; references to it take the array"),
                        "Error 026: --defsym '%s' is the name of an array of '%s'\n", symbol.Name.c_str(),
                        module.SrcFileName.c_str());
    }

    for (TDecodeSrc* module : modules) {
        for (const TSymbolReference& reference : module->References) {
            TDecodeSrcArray& array = *module->Arrays.Get(reference.Array);
            uint32_t value = 0;
            if (const TRunArrays::TEntry* target = arrays.Find(reference.Name)) {
                value = static_cast<uint32_t>(target->Array->Address) + reference.Offset;
            } else if (const auto symbol = values.find(reference.Name); symbol != values.end()) {
                value = symbol->second + reference.Offset;
            } else {
                console::Report(At(25, *module, reference.Place,
                                   "array " + Quoted(array.Name) + " uses " + Quoted(reference.Name) +
                                       ", which names no array of this link and no --defsym"),
                                "Error 025: Array '%s' of '%s' uses '%s', which names no array of this link and no "
                                "--defsym\n",
                                array.Name.c_str(), module->SrcFileName.c_str(), reference.Name.c_str());
            }
            Store(array, reference, value);
        }
        std::vector<TSymbolReference>().swap(module->References);
    }
}
