// The header writer: in the module that defines __MAIN__ every array is
// defined at its fixed address, everywhere else it is declared extern. The
// declaration is the source's own "extern " text where it has one, else it is
// made from the array's kind and size.
//
// The header is a text file with CR LF line ends on every platform: every
// "\n" becomes CR LF, also one inside a declaration taken from the source.
// A header whose bytes would not change is not written at all.

#include "output/CrLf.h"
#include "decode/Decodesrcarrayunit.h"
#include "store/OutputSet.h"
#include "platform/FileSystem.h"
#include "report/HexFormat.h"

#include <memory>
#include <unordered_map>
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
    // The source's texts that some array uses, each kept once.
    std::unordered_map<std::string, int> kept;
    for (TDecodeSrcArray& array : List) {
        std::string declaration;
        if (!index.Find(array.Name, declaration)) {
            array.DeclaredAs = -1;
            continue;
        }
        const auto [at, added] = kept.emplace(std::move(declaration), static_cast<int>(Declared.size()));
        if (added) Declared.push_back(at->first);
        array.DeclaredAs = at->second;
    }
}

std::string TDecodeSrcArrays::DeclarationOf(const TDecodeSrcArray& array) const {
    if (array.DeclaredAs >= 0) return Declared[static_cast<size_t>(array.DeclaredAs)];
    const TElementType type = ElementTypeOf(array.Kind);
    return std::string(type.Text) + " xdata " + array.Name + "[0x" + hex::IntToHex(array.Size / type.Size, 4) + "]";
}

void TDecodeSrcArrays::EachDeclarationLine(const char* lineEnd,
                                           const std::function<void(const std::string&)>& line) const {
    const std::string end = lineEnd;
    // A declaration taken from the source may hold a line feed of its own.
    auto emit = [&](const std::string& text) {
        line((end == "\n" || text.find('\n') == std::string::npos ? text : WithCrLf(text)) + end);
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

void TDecodeSrcArrays::WriteDeclarations(std::string& out, const char* lineEnd) const {
    EachDeclarationLine(lineEnd, [&out](const std::string& text) { out += text; });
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

TOutputBytes TDecodeSrc::HeaderBytes() {
    ResolveDeclarations();
    TOutputBytes bytes;
    bytes.Stream = [this](const TChunkTake& take) {
        constexpr size_t kPiece = 64 * 1024;
        std::string piece = "//Begin Address:0x" + hex::CommentHex(StartAddress) + "\r\n";
        bool taken = true;
        Arrays.EachDeclarationLine("\r\n", [&](const std::string& line) {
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

std::string TDecodeSrc::HeaderText() {
    std::string text;
    HeaderBytes().Stream([&text](const char* data, size_t size) {
        text.append(data, size);
        return true;
    });
    return text;
}

void TDecodeSrc::WriteHeader(const std::string& headerPath, TOutputSet& outputs) {
    outputs.Write(headerPath, HeaderBytes());
}
