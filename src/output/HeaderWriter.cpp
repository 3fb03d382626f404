// The header writer: in the module that defines __MAIN__ every array is
// defined at its fixed address, everywhere else it is declared extern. The
// declaration is the source's own "extern " text where it has one, else it is
// made from the array's kind and size.
//
// The header is a text file with CR LF line ends on every platform: every
// "\n" becomes CR LF, also one inside a declaration taken from the source.
// A header whose bytes would not change is not written at all.

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "FileReplacer.h"
#include "FileSystem.h"
#include "HexFormat.h"

#include <utility>
#include <vector>

namespace {

struct TElementType {
    const char* Text;
    int Size;
};

TElementType ElementTypeOf(unsigned char kind) {
    switch (kind) {
        case 1: return {"unsigned char", 1};
        case 2: return {"unsigned int ", 2};
        default: return {"unkown type ", 1};
    }
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t from = 0;
    for (size_t lineFeed; (lineFeed = text.find('\n', from)) != std::string::npos; from = lineFeed + 1) {
        out.append(text, from, lineFeed - from);
        out += "\r\n";
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

void TDecodeSrcArrays::WriteDeclarations(std::string& out, TSearchVariable& index) const {
    // Each array's declaration: the source's own text, or one made from its
    // kind and size.
    std::vector<std::string> declarations;
    declarations.reserve(List.size());
    for (const auto& array : List) {
        std::string declaration;
        if (!index.Find(array->Name, declaration)) {
            const TElementType type = ElementTypeOf(array->Kind);
            declaration = std::string(type.Text) + " xdata " + array->Name + "[0x" +
                          hex::IntToHex(array->Size / type.Size, 4) + "]";
        }
        declarations.push_back(std::move(declaration));
    }
    out += "//Use Memorys:0x" + hex::CommentHex(TotalSize()) + "\n\n";
    out += "#ifdef __MAIN__\n";
    for (size_t i = 0; i < declarations.size(); ++i) {
        out += declarations[i];
        out += " _at_ 0x";
        out += hex::IntToHex(List[i]->Address, 4);
        out += ";\n";
    }
    out += "\n#else          //#ifdef __MAIN__\n";
    for (const auto& declaration : declarations) {
        out += "extern ";
        out += declaration;
        out += ";\n";
    }
    out += "\n#endif         //#ifdef __MAIN__\n";
}

void TDecodeSrc::WriteHeader(const std::string& headerPath) {
    // The declarations collected while decoding, unless the file at the
    // source path is another one now: then it is read as it stands.
    std::unique_ptr<TSearchVariable> reread;
    TSearchVariable* index = Declarations.get();
    fs::TFileId now;
    if (!index || !fs::FileIdOf(SrcFileName, now) || now != DeclarationsFrom) {
        reread = std::make_unique<TSearchVariable>(SrcFileName);
        index = reread.get();
    }
    std::string text = "//Begin Address:0x" + hex::CommentHex(StartAddress) + "\n";
    Arrays.WriteDeclarations(text, *index);
    const std::string bytes = WithCrLf(text);
    // A header that holds these bytes already is left untouched, so that
    // nothing that includes it is built again.
    if (fs::FileHolds(headerPath, bytes)) return;
    TFileReplacer out(headerPath);
    if (!(out.Open() && out.Write(bytes.data(), bytes.size()) && out.Commit())) {
        console::Print("Error 018: Cannot write '%s'\n", headerPath.c_str());
    }
}
