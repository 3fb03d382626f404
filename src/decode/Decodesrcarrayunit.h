// The decoder module: the object that carries one run, the table of decoded
// arrays and the index of the "extern " declarations in the source.
//
// One run: the entry sets SrcFileName and StartAddress, Decode() fills the
// table from the source's ?C_INITSEG segment; the writers of output/ make
// the image (WriteBinary) and the C header (WriteHeader) from it.
#pragma once

#include "platform/FileSystem.h"
#include "decode/CDefinitions.h"
#include "decode/FirstIndex.h"

#include "report/Diagnostic.h"
#include "source/WordScan.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSearchVariable;
class TTextReader;
struct TTokenStream;

// Where an array's data holds the address of an array (a symbol value, with
// its offset): the byte at Offset (its low byte), or the word from Offset on
// (high byte first). When the module moves, these values move with it.
struct TSymbolValue {
    int Offset = 0;
    bool Word = false;
};

// A value of a link run's array that names no array its module decoded
// before it: an array of another module, a later one of its own, or a
// --defsym. Its bytes are written once every module is placed
// (decode/SymbolResolution.h).
struct TSymbolReference {
    std::string Name;         // the symbol's token
    uint32_t Offset = 0;      // added to the address, in 32-bit arithmetic ("- 1" adds 0xFFFFFFFF)
    int Array = 0;            // the array's index in its module's table
    int At = 0;               // where in that array's data the value lies
    bool Word = false;        // a word (high byte first), or a byte (the low byte)
    TSourcePlace Place;       // where the symbol's token stands
};

// One initialised array: its name, address, element kind and initial bytes.
// A run may hold millions: what it keeps beyond its name and bytes is small.
class TDecodeSrcArray {
public:
    std::string Name;          // the token after "DW" in its record
    TSourcePlace NamePlace;    // where that token stands in the source
    int Address = 0;        // in external data memory, set through SetAddress
    int Size = 0;           // number of data bytes, set through AllocData
    // Its declaration in the header: the source's own text, the entry
    // DeclaredAs of its table's Declared, or (-1) one made from its kind and
    // size.
    int DeclaredAs = -1;
    unsigned char Kind = 0; // bit 0: byte values seen, bit 1: word values seen
    // Where its data holds an array's address; none for most arrays.
    std::unique_ptr<std::vector<TSymbolValue>> SymbolValues;

    void SetAddress(int address) { Address = address; }
    // The data bytes; nullptr before the first AllocData.
    unsigned char* GetData() { return Size <= kInline ? (Allocated ? Inline : nullptr) : Data.get(); }
    const unsigned char* GetData() const { return Size <= kInline ? (Allocated ? Inline : nullptr) : Data.get(); }
    // Replaces the data with a new buffer of `size` bytes (0 allowed), all 0.
    void AllocData(int size);

private:
    // A few bytes lie in the array itself, more on the heap.
    static constexpr int kInline = 7;
    bool Allocated = false;
    unsigned char Inline[kInline] = {};
    std::unique_ptr<unsigned char[]> Data;
};

// The decoded arrays in the order of their records; owns every array.
class TDecodeSrcArrays {
public:
    TDecodeSrcArrays() = default;
    TDecodeSrcArrays(const TDecodeSrcArrays&) = delete;  // the name index points back here
    TDecodeSrcArrays& operator=(const TDecodeSrcArrays&) = delete;

    int Count() const { return static_cast<int>(List.size()); }
    // The array at `index`, or nullptr when index >= Count().
    TDecodeSrcArray* Get(int index) const;
    // Appends the array and takes ownership; returns it. Its Name must not
    // change afterwards (the name lookup is indexed).
    TDecodeSrcArray* Add(std::unique_ptr<TDecodeSrcArray> array);
    void Clear();
    // The sum of Size over all arrays (wrapping at 32 bits).
    int TotalSize() const;
    // The first array in table order whose Name equals `name`, or nullptr.
    const TDecodeSrcArray* FindFirstNamed(std::string_view name) const;

    // Lets go of the index of names that FindFirstNamed uses: decoding is
    // over, and a run of many modules need not keep it.
    void ForgetNames() { FirstByName.Release(); }

    // Moves every array by `delta` bytes (32-bit arithmetic), and with them
    // every symbol value stored in their data.
    void MoveBy(uint32_t delta);
    // Gives every array its declaration: the one `index` holds for its name;
    // in a link run (`definitions` given) else the one its C definition
    // gives, else one made from its kind and size, where a mixture of byte
    // and word values (or none) is one unsigned char a byte.
    void ResolveDeclarations(TSearchVariable& index, TCDefinitions* definitions = nullptr);
    // The declaration of `array`, without "extern " and the address.
    std::string DeclarationOf(const TDecodeSrcArray& array) const;
    // Hands every header line after the first, ending in CR LF, to `line`.
    void WriteDeclarations(const std::function<void(const std::string&)>& line) const;

    // The source's own declaration texts that arrays use (DeclaredAs).
    std::vector<std::string> Declared;

private:
    struct TNameOf {
        const TDecodeSrcArrays* Table;
        std::string_view operator()(uint32_t index) const { return Table->List[index].Name; }
    };

    // Arrays by value: a deque keeps their addresses as it grows.
    std::deque<TDecodeSrcArray> List;
    TFirstIndex<TNameOf> FirstByName{TNameOf{this}};
};

// The "extern " declarations that the source states, looked up by name.
class TSearchVariable {
public:
    TSearchVariable();  // an empty index
    explicit TSearchVariable(const std::string& sourcePath);
    ~TSearchVariable();
    TSearchVariable(const TSearchVariable&) = delete;
    TSearchVariable& operator=(const TSearchVariable&) = delete;
    // Appends the declaration text of every source piece holding "extern ".
    void LoadDeclarations(const std::string& sourcePath);
    // Collects the texts of the pieces that `source` reads or passes over
    // from now on, so that one pass over the source serves the decoder and
    // the index; the index is whole once the source was read to its end.
    void CollectFrom(TTextReader& source);
    // Appends the declaration text of one piece that holds "extern ".
    void AddPiece(const char* piece);
    // True when a text declares `name`: the first occurrence of the name in
    // it is followed by a blank, ';', '[', '(' or the end of the text. The
    // first such text in source order is given in `declaration`; on a miss
    // `declaration` is left as it was.
    bool Find(std::string name, std::string& declaration);
    // With whole words (a link run's), a text declares a name only where
    // its first occurrence as a whole word (no letter, digit or '_' on
    // either side) is followed so: "mybuf[4]" declares no "buf".
    void SetWholeWords(bool wholeWords);

    const std::vector<std::string>& GetDeclarations() const { return Declarations; }

private:
    // The names of one length that texts declare: entry k stands for the name
    // at offset NameStarts[k] of text NameTexts[k].
    struct TDeclaredNames;
    const TDeclaredNames& IndexForLength(size_t length);

    std::vector<std::string> Declarations;
    // Where names can end in each text: the positions of its blanks, ';',
    // '[' and '(', and its end; those of text t from NameEndsBegin[t] on.
    std::vector<unsigned short> NameEnds;
    std::vector<size_t> NameEndsBegin{0};
    // Per name length: every name some text declares, with its first text.
    std::unordered_map<size_t, std::unique_ptr<TDeclaredNames>> IndexByLength;
    bool WholeWords = false;
};

// One module of a run: the start address, the source path and the table.
class TDecodeSrc {
public:
    int StartAddress = 0;
    // Whether the start record gave the address (anything but 0FFFFH): the
    // module then lies there. Otherwise it floats and is placed by the run.
    bool FixedStart = false;
    // Where the start record's first value stands: the address to change
    // when a fixed module overlaps another.
    TSourcePlace StartValuePlace;
    std::string SrcFileName;
    TDecodeSrcArrays Arrays;
    // The source's "extern " declarations, collected while Decode read it,
    // and the file they were read from: the header writer reads the source
    // again only when another file now stands at SrcFileName (the image was
    // written over it). ResolveDeclarations hands them to the arrays and
    // lets the index go.
    std::unique_ptr<TSearchVariable> Declarations;
    // In a link run, the C definitions among the source's comment lines,
    // collected in the same pass.
    std::unique_ptr<TCDefinitions> Definitions;
    fs::TFileId DeclarationsFrom;
    bool DeclarationsFromKnown = false;
    bool DeclarationsResolved = false;
    // Set before Decode when no output of the run can stand at SrcFileName
    // (a link run refuses such a command line): the declarations collected
    // while decoding then stay those of the source, and it is not looked at
    // again.
    bool SourceKept = false;
    // Set before Decode for a link run: the records of variables outside
    // the image (internal data, paged data and bits, whose records name the
    // variable after "DB") are read and passed over instead of refused, and
    // Error 015 and Error 016 end their lines, so that the next module's
    // progress line stands on a line of its own.
    bool LinkRun = false;
    // In a link run, the values that name no array decoded before them in
    // this module, in table order: resolved after placement.
    std::vector<TSymbolReference> References;

    // Stage operations, called once each in this order.
    bool Decode();
    // Gives every array its header declaration, from the index collected
    // while decoding, and frees the index; once more from the file, when
    // another file stands at SrcFileName by now. The run calls it before
    // the header is made (WriteHeader, output/HeaderWriter.h).
    void ResolveDeclarations();
    // Moves the module to `address`: its start address, its arrays and the
    // symbol values in their data.
    void MoveTo(int address);

    // Token stream.
    // The token stays valid until the next request on `stream`.
    std::string_view NextToken(TTokenStream& stream);
    // Reads tokens until one equals `target` (true) or "END" comes (false,
    // after ":File End"). Whole lines that `passOver` accepts, and the
    // occurrences of the target that `passOccurrence` accepts, are passed
    // over unread (TTextReader::ReadPieceHolding).
    bool SkipTo(std::string_view target, TTokenStream& stream,
                bool (*passOver)(const char* piece, bool oneNeedle) = nullptr,
                const TWordScan::TPassOver& passOccurrence = {});

    // Operand values. The readers give false on failure, apart from the value,
    // so that a genuine value of -1 is a value like any other.
    bool ReadByteValue(TTokenStream& stream, int& value);
    bool ReadWordValue(TTokenStream& stream, int& value);
    static bool ParseHex(std::string_view token, int& value);
    static bool ParseChar(std::string_view token, int& value);
    bool ParseSymbol(std::string_view token, int& value) const;

    // Initialisation records.
    bool ReadStartAddress(TTokenStream& stream);
    // Decodes the start record and every array record after it.
    bool DecodeSegment(TTokenStream& stream);
    bool FindInitSeg(TTokenStream& stream);
    // How ReadArray came out, beside its result.
    struct TRecordRead {
        // The next token opened no record (it is the stream's Token).
        bool TableEnded = false;
        // In a link run, a record of a variable outside the image, read
        // whole and passed over: `array` then holds its name (the operand
        // that names its variable) and its count as Size, and no data.
        bool PassedOver = false;
        // What a message calls the record: "array", or the kind of record
        // passed over ("internal-data record").
        const char* What = "array";
        // Where its first value stands.
        TSourcePlace FirstValue;
    };
    // False at the end of the table (the next token does not open a record:
    // then TableEnded is set) or on an error, which it has reported.
    bool ReadArray(TDecodeSrcArray& array, TTokenStream& stream, TRecordRead* read = nullptr);
    // Reads `count` bytes of values of the array `name` into `data`;
    // `symbols` receives where they hold an array's address, `firstValue`
    // where the first value token stands. With `data` null (a record passed
    // over) nothing is stored and the operands are not evaluated; with
    // `nameFromFirstValue` too, the first value's operand becomes `name`.
    bool ScanArrayData(std::string& name, unsigned char* data, int count, TTokenStream& stream,
                       unsigned char& kind, std::unique_ptr<std::vector<TSymbolValue>>& symbols,
                       TSourcePlace& firstValue, const char* what = "array", bool nameFromFirstValue = false);

private:
    bool ReadOperand(TTokenStream& stream, std::string_view token, int& value);
    bool PassOverOperand(TTokenStream& stream, std::string_view token, int& value);
    // Reads the `count` bytes of the array whose name was just read into its
    // data (Error 020 where they cannot be read).
    bool ReadValues(TDecodeSrcArray& array, TTokenStream& stream, int count, TRecordRead* read);
    // Reads the rest of a record that names a variable outside the image:
    // class 00 or 10 after "DB", class 11 with the "DB" or "," that was just
    // read.
    bool PassOverRecord(TDecodeSrcArray& array, TTokenStream& stream, int memoryClass, int count,
                        TRecordRead* read);
    // Error 023, when the token that ended the table is a "," or "DW": the
    // record read last (`what` `name`, of `size` bytes) holds more values.
    void ReportSurplusValues(const TTokenStream& stream, const std::string& what, const std::string& name, int size);
    // Error 020: the record's values could not be read.
    void ReportRefused(const TTokenStream& stream, const char* what, const std::string& name);
    // While a record is passed over, an operand is one token, with a sign
    // and one more token after it on its line, and is never evaluated; the
    // operand read last stands in OperandText.
    bool PassingOver = false;
    std::string OperandText;
    // While the values of a link run's array are read (not a count, not the
    // start record's), a name that no earlier array has is kept as a
    // reference instead of refused: DeferredName and DeferredOffset then hold
    // it, and the stream's ValueIsDeferred is set.
    bool DeferUnknownNames = false;
    bool ReadingStart = false;
    std::string DeferredName;
    uint32_t DeferredOffset = 0;
    // In a link run, whether a record passed over before the start record
    // names g_iStartAddress (the compiler's SMALL and COMPACT models write
    // "DB g_iStartAddress" or "DB LOW (g_iStartAddress)"): such a record is
    // the start record.
    static bool NamesTheStartVariable(std::string_view operand, size_t& nameAt);
    // A numbered message of this decoding about the source: at the token
    // read last, or at `place` (nowhere: no line). The first of a decoding
    // is its error, every later one a note to it.
    TDiagnostic AtToken(int number, const TTokenStream& stream, std::string text);
    TDiagnostic AtPlace(int number, const TSourcePlace& place, std::string text);
    int DecodingMessages = 0;
};
