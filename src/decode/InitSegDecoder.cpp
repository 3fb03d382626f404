// The init-segment decoder: finds "RSEG" "?C_INITSEG", reads the start record
// and decodes every following record into an array of the table.
//
// A record is: "DB", the count (bit 5 selects the long form, whose low byte
// follows after its own "DB"), "DW", the array's name, then values until the
// count of bytes is reached: "DB" or "," introduces a byte value, "DW" a word
// value stored high byte first. Any other token between values is skipped.

#include "report/Console.h"
#include "decode/Decodesrcarrayunit.h"
#include "decode/CDefinitions.h"
#include "platform/FileSystem.h"
#include "source/TextReader.h"
#include "decode/TokenReader.h"

#include <string_view>

namespace {

constexpr int kLongForm = 0x20;
constexpr int kCountBits = 0x1F;
constexpr unsigned char kByteValues = 1;
constexpr unsigned char kWordValues = 2;

// The memory class of a record: bits 7-6 of its first count value. Only
// external data lies in the image; the compiler names a variable of the
// other classes after "DB" (class 11 with its first value at once).
constexpr int kInternalData = 0;
constexpr int kPagedData = 2;
constexpr int kBits = 3;

int MemoryClassOf(int firstCount) { return (firstCount >> 6) & 3; }

// Whether a record of `memoryClass` whose count is followed by `directive`
// (not "DW") names a variable outside the image, which a link run passes
// over; what it is called then.
const char* OutsideTheImage(int memoryClass, std::string_view directive) {
    if ((memoryClass == kInternalData || memoryClass == kPagedData) && directive == "DB") {
        return memoryClass == kInternalData ? "internal data" : "paged data";
    }
    if (memoryClass == kBits && (directive == "DB" || directive == ",")) return "bits";
    return nullptr;
}

const char* RecordCalled(int memoryClass) {
    switch (memoryClass) {
        case kInternalData: return "internal-data record";
        case kPagedData: return "paged-data record";
        default: return "bit record";
    }
}

}  // namespace

TDiagnostic TDecodeSrc::AtToken(int number, const TTokenStream& stream, std::string text) {
    return AtPlace(number, stream.TokenPlace, std::move(text));
}

TDiagnostic TDecodeSrc::AtPlace(int number, const TSourcePlace& place, std::string text) {
    // One fault can print several numbered messages, each caller on the way
    // out adding its own: only the first is the fault's error.
    TDiagnostic diagnostic;
    diagnostic.Number = number;
    diagnostic.Text = std::move(text);
    diagnostic.Note = DecodingMessages++ > 0;
    return console::AtPlace(std::move(diagnostic), SrcFileName, place);
}

bool TDecodeSrc::Decode() {
    DecodingMessages = 0;
    // Only a regular file is a source (a directory or a FIFO is not found);
    // one that cannot be opened is named as such.
    std::unique_ptr<TTextReader> source = TTextReader::Open(SrcFileName);
    const fs::TFileKind kind = source ? fs::TFileKind::Regular : fs::KindOf(SrcFileName);
    if (!source && kind != fs::TFileKind::Regular) {
        const char* what = kind == fs::TFileKind::Missing  ? "source file not found"
                           : fs::IsDirectory(SrcFileName) ? "the source is a directory, not a file"
                                                          : "the source is no regular file (a FIFO or device)";
        console::Report(AtPlace(16, {}, what),
                        LinkRun ? "Error 016: File not found '%s'\n" : "Error 016: File not found '%s'",
                        SrcFileName.c_str());
        return false;
    }
    if (!source) {
        console::Report(AtPlace(17, {}, "source file cannot be opened for reading"), "Error 017: Cannot open '%s'\n",
                        SrcFileName.c_str());
        return false;
    }
    // The declaration index is collected in the same pass over the source:
    // from the lines decoding reads and passes over, and from the rest of
    // the source, read to its end once the segment is decoded.
    auto declarations = std::make_unique<TSearchVariable>();
    declarations->SetWholeWords(LinkRun);
    declarations->CollectFrom(*source);
    // A link run's headers declare an array as its C definition does.
    Definitions.reset();
    if (LinkRun) {
        Definitions = std::make_unique<TCDefinitions>();
        source->WatchLines(
            ';', ' ', "#define",
            [definitions = Definitions.get()](std::string_view line) { definitions->AddCommentLine(line); },
            &TCDefinitions::MayBeKept);
    }
    TTokenStream stream(*source);
    Arrays.Clear();
    References.clear();
    const bool decoded = DecodeSegment(stream);
    source->ReadToEnd(LineBufferSize);
    DeclarationsResolved = false;
    DeclarationsFromKnown = SourceKept || fs::FileIdOf(source->File(), DeclarationsFrom);
    if (DeclarationsFromKnown) Declarations = std::move(declarations);
    return decoded;
}

bool TDecodeSrc::DecodeSegment(TTokenStream& stream) {
    if (!ReadStartAddress(stream)) return false;

    // The arrays follow one another from the start address, without gaps.
    // Unsigned arithmetic keeps a run of huge records defined (it wraps).
    unsigned nextAddress = static_cast<unsigned>(StartAddress);
    // The record read last, for a table that ends in the middle of its data.
    std::string lastName = "g_iStartAddress";
    std::string lastWhat = "start record";
    int lastSize = 2;
    for (;;) {
        auto array = std::make_unique<TDecodeSrcArray>();
        TRecordRead read;
        // A refused record's references go with it.
        const size_t referencesBefore = References.size();
        if (!ReadArray(*array, stream, &read)) {
            References.resize(referencesBefore);
            if (read.TableEnded) ReportSurplusValues(stream, lastWhat, lastName, lastSize);
            break;
        }
        lastName = array->Name;
        lastWhat = read.What;
        lastSize = array->Size;
        if (read.PassedOver) continue;  // its variable lies outside the image
        array->SetAddress(static_cast<int>(nextAddress));
        nextAddress += static_cast<unsigned>(array->Size);
        Arrays.Add(std::move(array));
    }
    return true;
}

void TDecodeSrc::ReportSurplusValues(const TTokenStream& stream, const std::string& what, const std::string& name,
                                     int size) {
    // A value where the next record should open: the record before holds
    // more values than its count, and the arrays after it would be lost
    // without a word.
    if (stream.Token != "," && stream.Token != "DW") return;
    console::Report(AtToken(23, stream, what + " " + Quoted(name) + " declares " + std::to_string(size) +
                                            " bytes, but more values follow"),
                    "Error 023: Array '%s' has more values than its count\n", name.c_str());
}

bool TDecodeSrc::ReadStartAddress(TTokenStream& stream) {
    if (!FindInitSeg(stream)) return false;
    // The first record that is not passed over is the start record; a fault
    // in a record passed over before it fails the module as a fault in the
    // start record does.
    TDecodeSrcArray start;
    const char* passedOver = nullptr;  // the record passed over last
    std::string passedName;
    int passedSize = 0;
    TRecordRead read;
    // Its values are never references, and in a link run a record passed
    // over may turn out to be it (NamesTheStartVariable).
    ReadingStart = true;
    for (;;) {
        start = TDecodeSrcArray();
        read = TRecordRead();
        if (!ReadArray(start, stream, &read)) {
            ReadingStart = false;
            if (read.TableEnded && passedOver) ReportSurplusValues(stream, passedOver, passedName, passedSize);
            return false;
        }
        if (!read.PassedOver) break;
        passedOver = read.What;
        passedName = start.Name;
        passedSize = start.Size;
    }
    ReadingStart = false;
    if (start.Name != "g_iStartAddress") {
        console::Report(AtPlace(15, start.NamePlace, "the first record is " + Quoted(start.Name) +
                                                       ", expected the start record 'g_iStartAddress'"),
                        LinkRun ? "Error 015: g_iStartAddress not found\n" : "Error 015: g_iStartAddress not found");
        return false;
    }
    if (start.Size < 2) {
        console::Report(AtPlace(14, start.NamePlace, "start record 'g_iStartAddress' holds " +
                                                       std::to_string(start.Size) + " of the 2 bytes it needs"),
                        "Error 014: g_iStartAddress needs 2 bytes\n");
        return false;
    }
    const unsigned char* data = start.GetData();
    const int value = data[0] * 256 + data[1];
    if (value != 0xFFFF) {  // 0xFFFF: the module floats
        StartAddress = value;
        FixedStart = true;
    }
    StartValuePlace = read.FirstValue;
    return true;
}

bool TDecodeSrc::FindInitSeg(TTokenStream& stream) {
    for (;;) {
        // The lines that open other segments are passed over unread.
        if (!SkipTo("RSEG", stream, PassesOverOtherSegments, OtherSegments())) {
            console::Report(AtPlace(0, {}, "no segment 'RSEG ?C_INITSEG' in the source"),
                            "Error 000: Not found 'RSEG ?C_INITSEG'\n");
            return false;
        }
        if (NextToken(stream) == "?C_INITSEG") return true;
    }
}

bool TDecodeSrc::ReadArray(TDecodeSrcArray& array, TTokenStream& stream, TRecordRead* read) {
    if (NextToken(stream) != "DB") {  // the end of the table
        if (read) read->TableEnded = true;
        return false;
    }

    int first = 0;
    if (!ReadWordValue(stream, first)) {
        console::Report(AtToken(2, stream, "expected a record's byte count after 'DB', " + stream.Found()),
                        "Error 002: Check count invalidate ' %s '\n", stream.Line);
        return false;
    }
    int count = first & kCountBits;
    if ((first & kLongForm) != 0) {
        if (NextToken(stream) != "DB") {
            console::Report(AtToken(3, stream, "long byte count: expected 'DB' before its low byte, " + stream.Found()),
                            "Error 003: Check count invalidate ' %s '\n", stream.Line);
            return false;
        }
        int second = 0;
        if (!ReadWordValue(stream, second)) {
            console::Report(AtToken(4, stream, "long byte count: expected its low byte, " + stream.Found()),
                            "Error 004: Check count invalidate ' %s '\n", stream.Line);
            return false;
        }
        if (second < 0 || second > 0xFF) {
            console::Report(AtToken(13, stream, "long byte count: low byte " + Quoted(stream.Token) +
                                                    " lies outside 0 to 0FFH"),
                            "Error 013: Check count invalidate ' %s '\n", stream.Line);
            return false;
        }
        count = (count << 8) | second;
    }
    array.AllocData(count);

    const std::string directive(NextToken(stream));
    if (directive != "DW") {
        const int memoryClass = MemoryClassOf(first);
        const char* outside = OutsideTheImage(memoryClass, directive);
        if (outside && LinkRun) return PassOverRecord(array, stream, memoryClass, count, read);
        console::Report(AtToken(5, stream, "expected 'DW' before the array's name, " + stream.Found() +
                                               (outside ? std::string("; the record is one of ") + outside +
                                                              ", which a link run passes over"
                                                        : std::string())),
                        "Error 005: Check Array Name ' %s ',%s != DW\n", stream.Line, directive.c_str());
        return false;
    }
    array.Name = std::string(NextToken(stream));
    array.NamePlace = stream.TokenPlace;
    return ReadValues(array, stream, count, read);
}

bool TDecodeSrc::ReadValues(TDecodeSrcArray& array, TTokenStream& stream, int count, TRecordRead* read) {
    unsigned char kind = 0;
    TSourcePlace firstValue;
    const bool scanned = ScanArrayData(array.Name, array.GetData(), count, stream, kind, array.SymbolValues, firstValue);
    if (read) read->FirstValue = firstValue;
    if (!scanned) {
        ReportRefused(stream, "array", array.Name);
        return false;
    }
    array.Kind = kind;
    return true;
}

void TDecodeSrc::ReportRefused(const TTokenStream& stream, const char* what, const std::string& name) {
    // At the line of the message it follows.
    console::Report(AtToken(20, stream, std::string(what) + " " + Quoted(name) + " is refused: its values cannot be read"),
                    "Error 020 : Scan %s\n", name.c_str());
}

bool TDecodeSrc::NamesTheStartVariable(std::string_view operand, size_t& nameAt) {
    constexpr std::string_view kName = "g_iStartAddress";
    if (operand == kName) {
        nameAt = 0;
        return true;
    }
    // "LOW", "(", the name and ")", with blanks or tabs between them or none.
    size_t i = 0;
    auto blanks = [&]() {
        while (i < operand.size() && (operand[i] == ' ' || operand[i] == '\t')) ++i;
    };
    auto take = [&](std::string_view word) {
        if (operand.compare(i, word.size(), word) != 0) return false;
        i += word.size();
        return true;
    };
    if (!take("LOW")) return false;
    blanks();
    if (!take("(")) return false;
    blanks();
    nameAt = i;
    if (!take(kName)) return false;
    blanks();
    return take(")") && i == operand.size();
}

bool TDecodeSrc::PassOverRecord(TDecodeSrcArray& array, TTokenStream& stream, int memoryClass, int count,
                                TRecordRead* read) {
    const char* what = RecordCalled(memoryClass);
    const bool bits = memoryClass == kBits;
    if (bits) {
        // The "DB" or "," introduces the first value; with a count of 0 it
        // opens the next record.
        stream.Unread = true;
    } else if (!stream.TokenEndedLine) {
        // The variable's address: every token after "DB" on its line
        // ("seg_arr", "LOW (ds_dat_time_set)"), as written.
        std::string_view token;
        int pos = stream.Pos;
        int from = -1;
        while ((GetToken(stream.Line, token, pos) & TokenFound) != 0) {
            if (from < 0) from = static_cast<int>(token.data() - stream.Line);
            stream.Pos = pos;
        }
        if (from >= 0) {
            array.Name.assign(stream.Line + from, static_cast<size_t>(stream.Pos - from));
            array.NamePlace = {stream.PieceOffset, from};
        }
        // A start record of the data classes: its values are read and kept
        // as the start record's are.
        size_t nameAt = 0;
        if (ReadingStart && from >= 0 && NamesTheStartVariable(array.Name, nameAt)) {
            array.Name = "g_iStartAddress";
            array.NamePlace = {stream.PieceOffset, from + static_cast<int>(nameAt)};
            return ReadValues(array, stream, count, read);
        }
    }
    if (read) {
        read->PassedOver = true;
        read->What = what;
    }
    unsigned char kind = 0;
    PassingOver = true;
    TSourcePlace firstValue;
    const bool scanned =
        ScanArrayData(array.Name, nullptr, count, stream, kind, array.SymbolValues, firstValue, what, bits);
    PassingOver = false;
    if (!scanned) {
        ReportRefused(stream, what, array.Name);
        return false;
    }
    return true;
}

bool TDecodeSrc::ScanArrayData(std::string& name, unsigned char* data, int count, TTokenStream& stream,
                               unsigned char& kind, std::unique_ptr<std::vector<TSymbolValue>>& symbols,
                               TSourcePlace& firstValue, const char* what, bool nameFromFirstValue) {
    // A value could not be read: which directive, the line, and how far the
    // record had come.
    auto declares = [&]() { return std::string(what) + " " + Quoted(name) + " declares " + std::to_string(count) + " bytes, "; };
    auto reportScanData = [&](int number, const char* directive, int stored) {
        console::Report(AtToken(number, stream, declares() + "its " + directive + " value after " +
                                                    std::to_string(stored) + " cannot be read"),
                        "Error %03d: Scan data ' %s '\n           Scan data number %d,total number %d\n", number,
                        stream.Line, stored, count);
    };
    auto holdsAddress = [&](int stored, bool word) {
        if (!symbols) symbols = std::make_unique<std::vector<TSymbolValue>>();
        symbols->push_back({stored, word});
    };
    // A value was read: where it stands, and, for a record passed over, its
    // operand as the record's name.
    auto took = [&](int stored) {
        if (stored != 0) return;
        firstValue = stream.TokenPlace;
        if (nameFromFirstValue) name = OperandText;
    };
    // A link run's array may name arrays it does not know yet; the start
    // record and the records passed over may not.
    // Counts are read outside the scan: they never defer.
    DeferUnknownNames = LinkRun && !ReadingStart && data != nullptr;
    struct TEndOfScan {
        bool& Defer;
        ~TEndOfScan() { Defer = false; }
    } endOfScan{DeferUnknownNames};
    auto deferred = [&](int stored, bool word) {
        if (!stream.ValueIsDeferred) return;
        References.push_back({DeferredName, DeferredOffset, Arrays.Count(), stored, word, stream.TokenPlace});
    };
    unsigned char flags = 0;
    int stored = 0;
    while (stored < count) {
        const std::string_view token = NextToken(stream);
        int value = 0;
        if (token == "DB" || token == ",") {
            flags |= kByteValues;
            if (!ReadByteValue(stream, value)) {
                reportScanData(6, "byte", stored);
                return false;
            }
            if (stream.ValueIsSymbol) holdsAddress(stored, false);
            deferred(stored, false);
            took(stored);
            if (data) data[stored] = static_cast<unsigned char>(value & 0xFF);
            ++stored;
        } else if (token == "DW") {
            flags |= kWordValues;
            if (!ReadWordValue(stream, value)) {
                reportScanData(7, "word", stored);
                return false;
            }
            if (stored + 2 > count) {
                // Only the high byte would fit: refuse rather than drop a byte.
                console::Report(AtToken(12, stream, declares() + "its word value " + Quoted(stream.Token) +
                                                        " would start at its last byte"),
                                "Error 012: Word value exceeds array size ' %s '\n", stream.Line);
                return false;
            }
            if (stream.ValueIsSymbol) holdsAddress(stored, true);
            deferred(stored, true);
            took(stored);
            if (data) {
                data[stored] = static_cast<unsigned char>((value >> 8) & 0xFF);
                data[stored + 1] = static_cast<unsigned char>(value & 0xFF);
            }
            stored += 2;
        } else if (token == "END") {
            console::Report(AtToken(11, stream, declares() + (stream.SourceEnded ? "the source ended" : "END came") +
                                                    " after " + std::to_string(stored)),
                            "Error 011: Unexpected end of file, scan data number %d,total number %d\n", stored, count);
            return false;
        }
    }
    kind = flags;
    return true;
}
