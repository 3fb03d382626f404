// The header writer: in the module that defines __MAIN__ every array is
// defined at its fixed address, everywhere else it is declared extern. The
// declaration is the source's own "extern " text where it has one, else it is
// made from the array's kind and size.
//
// The header is a text file with CR LF line ends on every platform: every
// "\n" becomes CR LF, also one inside a declaration taken from the source.
// A header whose bytes would not change is not written at all.

#include "CrLf.h"
#include "Decodesrcarrayunit.h"
#include "OutputSet.h"
#include "FileSystem.h"
#include "HexFormat.h"

#include <memory>
#include <utility>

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

}  // namespace

void TDecodeSrcArrays::ResolveDeclarations(TSearchVariable& index) {
    for (const auto& array : List) {
        std::string declaration;
        if (!index.Find(array->Name, declaration)) {
            const TElementType type = ElementTypeOf(array->Kind);
            declaration = std::string(type.Text) + " xdata " + array->Name + "[0x" +
                          hex::IntToHex(array->Size / type.Size, 4) + "]";
        }
        array->Declaration = std::move(declaration);
    }
}

void TDecodeSrcArrays::WriteDeclarations(std::string& out) const {
    out += "//Use Memorys:0x" + hex::CommentHex(TotalSize()) + "\n\n";
    out += "#ifdef __MAIN__\n";
    for (const auto& array : List) {
        out += array->Declaration;
        out += " _at_ 0x";
        out += hex::IntToHex(array->Address, 4);
        out += ";\n";
    }
    out += "\n#else          //#ifdef __MAIN__\n";
    for (const auto& array : List) {
        out += "extern ";
        out += array->Declaration;
        out += ";\n";
    }
    out += "\n#endif         //#ifdef __MAIN__\n";
}

void TDecodeSrc::ResolveDeclarations() {
    // The declarations collected while decoding, unless the file at the
    // source path is another one now (the image was written over it): then
    // it is read as it stands.
    fs::TFileId now;
    const bool sameFile = DeclarationsFromKnown &&
                          (SourceKept || (fs::FileIdOf(SrcFileName, now) && now == DeclarationsFrom));
    if (DeclarationsResolved && sameFile) return;
    if (!sameFile || !Declarations) {
        Declarations = std::make_unique<TSearchVariable>(SrcFileName);
        DeclarationsFromKnown = fs::FileIdOf(SrcFileName, DeclarationsFrom);
    }
    Arrays.ResolveDeclarations(*Declarations);
    Declarations.reset();
    DeclarationsResolved = true;
}

std::string TDecodeSrc::HeaderText() {
    ResolveDeclarations();
    std::string text = "//Begin Address:0x" + hex::CommentHex(StartAddress) + "\n";
    Arrays.WriteDeclarations(text);
    return WithCrLf(text);
}

void TDecodeSrc::WriteHeader(const std::string& headerPath, TOutputSet& outputs) {
    outputs.Write(headerPath, HeaderText());
}
