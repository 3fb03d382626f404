// The decoder module: the object that carries one run, the table of decoded
// arrays and the index of the "extern " declarations in the source.
//
// One run: the entry sets SrcFileName and StartAddress, Decode() fills the
// table from the source's ?C_INITSEG segment, WriteBinary() patches the
// arrays into the image and WriteHeader() writes the C header.
#pragma once

#include "FileSystem.h"
#include "FirstIndex.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSearchVariable;
class TTextReader;
struct TTokenStream;

// One initialised array: its name, address, element kind and initial bytes.
class TDecodeSrcArray {
public:
    std::string Name;       // the token after "DW" in its record
    int Address = 0;        // in external data memory, set through SetAddress
    unsigned char Kind = 0; // bit 0: byte values seen, bit 1: word values seen
    int Size = 0;           // number of data bytes, set through AllocData

    void SetAddress(int address) { Address = address; }
    // The data bytes; nullptr before the first AllocData.
    unsigned char* GetData() { return Data.get(); }
    const unsigned char* GetData() const { return Data.get(); }
    // Replaces the data with a new buffer of `size` bytes (0 allowed).
    void AllocData(int size);

private:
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

    // Copies every array that fits the image into `buffer` (imageSize bytes)
    // and reports the highest end among them; an array that does not fit is
    // reported on the console and left out.
    void PlaceInImage(unsigned char* buffer, int imageSize, int& highestEnd) const;
    // Appends every header line after the first to `out` ("\n" line ends),
    // with the declarations that `index` holds.
    void WriteDeclarations(std::string& out, TSearchVariable& index) const;

private:
    struct TNameOf {
        const TDecodeSrcArrays* Table;
        std::string_view operator()(uint32_t index) const { return Table->List[index]->Name; }
    };

    std::vector<std::unique_ptr<TDecodeSrcArray>> List;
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
};

// One run of the tool: the start address, the source path and the table.
class TDecodeSrc {
public:
    int StartAddress = 0;
    std::string SrcFileName;
    TDecodeSrcArrays Arrays;
    // The source's "extern " declarations, collected while Decode read it,
    // and the file they were read from: the header writer reads the source
    // again only when another file now stands at SrcFileName (the image was
    // written over it).
    std::unique_ptr<TSearchVariable> Declarations;
    fs::TFileId DeclarationsFrom;

    // Stage operations, called once each in this order.
    bool Decode();
    void WriteBinary(const std::string& imagePath);
    void WriteHeader(const std::string& headerPath);

    // Token stream.
    // The token stays valid until the next request on `stream`.
    std::string_view NextToken(TTokenStream& stream);
    bool SkipTo(std::string_view target, TTokenStream& stream);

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
    bool ReadArray(TDecodeSrcArray& array, TTokenStream& stream);
    bool ScanArrayData(unsigned char* data, int count, TTokenStream& stream, unsigned char& kind);

    // Reads up to imageSize bytes of the existing image into `buffer`, giving
    // the number read in `loaded`; false when it cannot be read.
    bool LoadImage(const std::string& imagePath, unsigned char* buffer, int imageSize, int& loaded);

private:
    bool ReadOperand(TTokenStream& stream, std::string_view token, int& value) const;
};
