// The header writer: in the module that defines __MAIN__ every array is
// defined at its fixed address, everywhere else it is declared extern. The
// declaration is the source's own "extern " text where it has one, else it is
// made from the array's kind and size.
//
// The header is a text file with CR LF line ends on every platform: every
// "\n" becomes CR LF, also one inside a declaration taken from the source.
// The header is made line by line as it is written, so that no header is
// held whole.

#include "output/HeaderWriter.h"

#include "decode/Decodesrcarrayunit.h"
#include "output/CrLf.h"
#include "report/HexFormat.h"

#include <string>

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

std::string TDecodeSrcArrays::DeclarationOf(const TDecodeSrcArray& array) const {
    if (array.DeclaredAs >= 0) return Declared[static_cast<size_t>(array.DeclaredAs)];
    const TElementType type = ElementTypeOf(array.Kind);
    return std::string(type.Text) + " xdata " + array.Name + "[0x" + hex::IntToHex(array.Size / type.Size, 4) + "]";
}

void TDecodeSrcArrays::WriteDeclarations(const std::function<void(const std::string&)>& line) const {
    // A declaration taken from the source may hold a line feed of its own.
    auto emit = [&](const std::string& text) {
        line((text.find('\n') == std::string::npos ? text : WithCrLf(text)) + "\r\n");
    };
    emit("//Use Memorys:0x" + hex::CommentHex(TotalSize()));
    emit("");
    emit("#ifdef __MAIN__");
    for (const TDecodeSrcArray& array : List) emit(DeclarationOf(array) + " _at_ 0x" + hex::IntToHex(array.Address, 4) + ";");
    emit("");
    emit("#else          //#ifdef __MAIN__");
    for (const TDecodeSrcArray& array : List) emit("extern " + DeclarationOf(array) + ";");
    emit("");
    emit("#endif         //#ifdef __MAIN__");
}

TOutputBytes WriteHeader(const TDecodeSrc& module) {
    TOutputBytes bytes;
    bytes.Stream = [&module](const TChunkTake& take) {
        constexpr size_t kPiece = 64 * 1024;
        std::string piece = "//Begin Address:0x" + hex::CommentHex(module.StartAddress) + "\r\n";
        bool taken = true;
        module.Arrays.WriteDeclarations([&](const std::string& line) {
            piece += line;
            if (piece.size() >= kPiece) {
                taken = taken && take(piece.data(), piece.size());
                piece.clear();
            }
        });
        return taken && take(piece.data(), piece.size());
    };
    return bytes;
}

std::string HeaderText(const TDecodeSrc& module) {
    std::string text;
    WriteHeader(module).Stream([&text](const char* data, size_t size) {
        text.append(data, size);
        return true;
    });
    return text;
}
