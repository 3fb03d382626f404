// The declaration index: the text after the first "extern " of every source
// piece, cut at its last ';', looked up by array name.
//
// A text declares a name when the name's first occurrence in it is followed
// by a blank, ';', '[', '(' or the end of the text. Find answers from a hash
// index built once per name length, so a lookup does not scan every text.

#include "decode/Decodesrcarrayunit.h"
#include "decode/CDefinitions.h"
#include "report/HexFormat.h"
#include "platform/FileSystem.h"
#include "source/TextReader.h"
#include "decode/TokenReader.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

constexpr char kExtern[] = "extern ";
constexpr size_t kExternLength = sizeof kExtern - 1;

bool EndsName(char c) { return c == ' ' || c == ';' || c == '[' || c == '('; }

// Where `name` first occurs in `text` as a whole word, or npos.
size_t FirstWholeWord(std::string_view text, std::string_view name) {
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        const bool startsWord = at == 0 || !TCDefinitions::IsWordChar(text[at - 1]);
        if (startsWord && (end == text.size() || !TCDefinitions::IsWordChar(text[end]))) return at;
    }
    return std::string_view::npos;
}

}  // namespace

struct TSearchVariable::TDeclaredNames {
    struct TNameOf {
        const TDeclaredNames* Names;
        std::string_view operator()(uint32_t entry) const {
            return std::string_view(Names->Texts[Names->NameTexts[entry]]).substr(Names->NameStarts[entry], Names->Length);
        }
    };

    TDeclaredNames(const std::vector<std::string>& texts, size_t length) : Texts(texts), Length(length) {}
    TDeclaredNames(const TDeclaredNames&) = delete;
    TDeclaredNames& operator=(const TDeclaredNames&) = delete;

    const std::vector<std::string>& Texts;
    const size_t Length;
    std::vector<uint32_t> NameTexts;
    std::vector<unsigned short> NameStarts;
    TFirstIndex<TNameOf> First{TNameOf{this}};
};

TSearchVariable::TSearchVariable() = default;

TSearchVariable::TSearchVariable(const std::string& sourcePath) { LoadDeclarations(sourcePath); }

TSearchVariable::~TSearchVariable() = default;

void TSearchVariable::LoadDeclarations(const std::string& sourcePath) {
    std::unique_ptr<TTextReader> source = TTextReader::Open(sourcePath);
    if (!source) return;  // decoding has reported the missing source
    CollectFrom(*source);
    source->ReadToEnd(LineBufferSize);
}

void TSearchVariable::CollectFrom(TTextReader& source) {
    source.Watch(kExtern, [this](const char* piece) { AddPiece(piece); });
}

void TSearchVariable::AddPiece(const char* piece) {
    const char* found = std::strstr(piece, kExtern);
    if (!found) return;
    IndexByLength.clear();  // built again for the texts as they now are
    std::string text(found + kExternLength);
    const auto semicolon = text.rfind(';');
    if (semicolon != std::string::npos) text.resize(semicolon);
    // Where names can end in it: its blanks, ';', '[' and '(', and its end.
    for (size_t i = 0; i < text.size(); ++i) {
        if (EndsName(text[i])) NameEnds.push_back(static_cast<unsigned short>(i));
    }
    NameEnds.push_back(static_cast<unsigned short>(text.size()));
    NameEndsBegin.push_back(NameEnds.size());
    Declarations.push_back(std::move(text));
}

const TSearchVariable::TDeclaredNames& TSearchVariable::IndexForLength(size_t length) {
    std::unique_ptr<TDeclaredNames>& slot = IndexByLength[length];
    if (slot) return *slot;
    slot = std::make_unique<TDeclaredNames>(Declarations, length);
    TDeclaredNames& index = *slot;
    for (size_t t = 0; t < Declarations.size(); ++t) {
        const std::string& text = Declarations[t];
        // Every name of this length that ends where the text has a name end,
        // holds no name end itself, and occurs there for the first time.
        size_t previous = 0;  // one past the name end before e, 0 at the start
        for (size_t i = NameEndsBegin[t]; i < NameEndsBegin[t + 1]; ++i) {
            const size_t e = NameEnds[i];
            if (e >= length && previous <= e - length) {
                const std::string_view name(text.data() + (e - length), length);
                const size_t first = WholeWords ? FirstWholeWord(text, name) : text.find(name);
                if (first == e - length) {
                    index.NameTexts.push_back(static_cast<uint32_t>(t));
                    index.NameStarts.push_back(static_cast<unsigned short>(e - length));
                    index.First.Add(static_cast<uint32_t>(index.NameTexts.size() - 1));
                }
            }
            previous = e + 1;
        }
    }
    return index;
}

void TSearchVariable::SetWholeWords(bool wholeWords) {
    if (wholeWords == WholeWords) return;
    WholeWords = wholeWords;
    IndexByLength.clear();
}

bool TSearchVariable::Find(std::string name, std::string& declaration) {
    if (name.empty()) return false;  // an empty name occurs nowhere
    for (char c : name) {
        if (EndsName(c)) return false;  // the scan would stop inside it
    }
    const TDeclaredNames& index = IndexForLength(name.size());
    const int64_t entry = index.First.Find(name);
    if (entry < 0) return false;
    declaration = Declarations[index.NameTexts[static_cast<size_t>(entry)]];
    return true;
}

void TDecodeSrcArrays::ResolveDeclarations(TSearchVariable& index, TCDefinitions* definitions) {
    // The source's texts that some array uses, each kept once.
    std::unordered_map<std::string, int> kept;
    for (TDecodeSrcArray& array : List) {
        std::string declaration;
        if (!index.Find(array.Name, declaration) &&
            !(definitions && definitions->Find(array.Name, array.Size, declaration))) {
            if (!definitions || (array.Kind != 0 && array.Kind != 3)) {
                array.DeclaredAs = -1;
                continue;
            }
            // A link run's header is C: a mixture of byte and word values,
            // or none, is one unsigned char a byte.
            declaration = "unsigned char xdata " + array.Name + "[0x" + hex::IntToHex(array.Size, 4) + "]";
        }
        const auto [at, added] = kept.emplace(std::move(declaration), static_cast<int>(Declared.size()));
        if (added) Declared.push_back(at->first);
        array.DeclaredAs = at->second;
    }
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
    Declarations->SetWholeWords(LinkRun);
    Arrays.ResolveDeclarations(*Declarations, LinkRun ? Definitions.get() : nullptr);
    Declarations.reset();
    Definitions.reset();
    DeclarationsResolved = true;
}

