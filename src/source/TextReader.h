// Reads a source file the way the compiler's text-mode streams read it, with
// the same bytes on every platform:
//   - every carriage-return byte (0x0D) is removed wherever it stands, so CR LF
//     line ends arrive as a single line feed;
//   - a byte 0x1A (Ctrl-Z) ends the file; nothing from it onward is read;
//   - a read error ends the file as its real end does.
// The file is streamed through a window of fixed size; it is never held whole.
// The window holds the bytes as they stand in the file: lines are searched
// there, and only the pieces that are delivered, or lines that a stray CR
// makes uncertain, are cleaned. Each block of new bytes is looked at once
// as it comes in (TWordScan::Survey), for the Ctrl-Z or the watched lines
// and for the places the search for words will compare.
#pragma once

#include "source/WordScan.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Allocates bytes without clearing them: the reader's window is filled from
// the file before any byte of it is looked at.
template <typename T>
struct TUnclearedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TUnclearedAllocator<U>;
    };
    TUnclearedAllocator() = default;
    template <typename U>
    TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
};

class TTextReader {
public:
    static constexpr size_t DefaultWindow = 256 * 1024;
    using TPieceSink = std::function<void(const char* piece)>;

    // Opens `path` for reading; nullptr when it cannot be opened.
    static std::unique_ptr<TTextReader> Open(const std::string& path, size_t window = DefaultWindow);

    // Takes ownership of an open stream (binary mode) and closes it at the end.
    TTextReader(std::FILE* file, size_t window);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // Reads one piece into `buffer` (room for `count` bytes): characters up to
    // and including the next line feed, at most count - 1 of them, then a NUL.
    // Returns the number of characters stored. A read that meets the end of the
    // file before any character stores nothing and leaves `buffer` as it was.
    int ReadPiece(char* buffer, int count);

    // A caller's judgement of a whole line that holds a needle: true when
    // reading its tokens would find nothing the caller looks for, so that
    // it may be passed over as if it held none. `piece` is the line's text
    // (one piece), ending with its line feed: either cleaned and
    // NUL-terminated, or, with `oneNeedle`, the raw bytes in place, whose
    // only CR stands before the line feed and which hold a needle only at the
    // first place where one begins. Nothing beyond the line feed may be read.
    using TLinePass = bool (*)(const char* piece, bool oneNeedle);

    // Reads pieces as ReadPiece does and stops at the first piece whose text
    // (up to its first NUL) holds one of `needles`, or at the piece whose read
    // met the end of the file (a last line without line feed, which may hold
    // none): true, with that piece in `buffer`. False when a read delivered
    // nothing; `buffer` then holds the last piece read. Lines that hold no
    // needle are passed over without being split into pieces, and so is a
    // whole line (a piece that begins a line and ends with its line feed)
    // that `passOver` accepts; the watch sees both as it sees every piece.
    //
    // `passOccurrence` judges one occurrence of a needle where it stands in
    // the raw text (TWordScan::TPassOver): one it accepts is passed over as
    // if it were not there, and a line whose every occurrence it accepts (and
    // that holds no stray CR or watched word) is passed over unread.
    bool ReadPieceHolding(char* buffer, int count, std::initializer_list<std::string_view> needles,
                          TLinePass passOver = nullptr, const TWordScan::TPassOver& passOccurrence = {});

    // The end-of-file indicator: set once a read has run into the end of the
    // file (a last line without line feed sets it while that line is read).
    bool AtEnd() const { return Eof; }

    // From now on every piece whose text (up to its first NUL) holds `word` is
    // handed to `sink`, once, in file order: the pieces the reads deliver and
    // those they pass over, split as the reads split them. So one pass over
    // the file serves a second reader of it.
    void Watch(std::string_view word, TPieceSink sink);

    // From now on every line of the file whose text (its CRs removed)
    // begins with `first` and either `second` and a byte from 'A' to 'z'
    // ("; name": a letter, '_' or one of the few signs between them), or
    // blanks or tabs and then `word` (";  #define"), is handed to `sink`,
    // whole and without its line feed, once, in file order, whichever read
    // delivers or passes over it: the lines are found in the file's bytes as
    // they come in, by one vector search that also finds a Ctrl-Z. (The C
    // compiler copies the C source into its output as lines that begin with
    // "; "; a C definition begins with a name.) `accept`, where given,
    // judges such a line's raw bytes where they stand (from its `first` up
    // to `to`, the end of the bytes at hand, which may end inside the line)
    // before it is gathered: false passes it over.
    // It must say true of every line it cannot judge (a CR among the bytes
    // it looks at, the bytes ending too soon).
    using TLineSink = std::function<void(std::string_view line)>;
    using TLineAccept = bool (*)(const char* at, const char* to);
    void WatchLines(char first, char second, std::string word, TLineSink sink, TLineAccept accept = nullptr);

    // Reads the rest of the file in pieces of `count` for the watches alone.
    void ReadToEnd(int count);

    // The open file.
    std::FILE* File() const { return Stream; }

    // Where in the file the piece delivered last begins: the offset of its
    // first byte as stored (CRs counted); -1 before the first piece. The line
    // it lies on is then found only when a message needs it
    // (TLineFinder), so that reading costs nothing more.
    long long PieceOffset() const { return LastPieceOffset; }

private:
    enum class TPass { Found, Piecewise, End };

    // Keeps the unread bytes, appends what the file gives next (cut at a
    // Ctrl-Z) and returns how many bytes it added.
    size_t Fill();
    // Passes over the complete lines that hold no needle (and reports the
    // watched pieces among them). Found: the next line may hold a needle;
    // Piecewise: the next line must be read piece by piece (the file's last
    // line, or one longer than the window); End: the file is over.
    TPass PassOverLines(char* buffer, int count, std::initializer_list<std::string_view> needles,
                        TLinePass passOver);
    // Whether the raw line [from, to), which holds a needle, is one piece
    // that `passOver` accepts; its piece then goes to the watch. `plain`:
    // the search found nothing else in the line (no other word, no stray
    // CR).
    bool PassesWholeLine(const char* from, const char* to, bool plain, int count, TLinePass passOver);
    // Whether a piece of the raw line [from, to) holds a needle; if none
    // does, its pieces that hold the watched word go to the sink.
    bool LineHoldsNeedle(const char* from, const char* to, int count, std::initializer_list<std::string_view> needles);
    // Copies the last piece of the complete lines [from, to) into `buffer`.
    void KeepLastPiece(const char* from, const char* to, char* buffer, int count);
    void ReportIfWatched(const char* piece, size_t length);
    // Hands the watched lines among the bytes [from, to), which came from
    // the file just now, to the line sink, up to a Ctrl-Z; gives where that
    // stands, or `to`.
    const char* WatchLinesIn(const char* from, const char* to);
    // The file ends: the line the last bytes left open is complete.
    void FinishWatchedLines();
    // Whether a line whose cleaned text begins with `text` is watched:
    // 1 yes, 0 no, -1 not known before more of it comes (`complete`: it is
    // the whole line).
    int WatchedLine(std::string_view text, bool complete) const;
    void EmitWatchedLine(const char* from, const char* to);
    // Gathers the watched line that begins at `at`: hands it over when its
    // line feed lies before `to` and gives where that stands, else keeps it
    // for the next bytes and gives `to`.
    const char* GatherWatchedLine(const char* at, const char* to);
    // The watch's next mark (without a watch of lines, the next Ctrl-Z) at
    // or after `p` in the bytes [.., to) that came from the file just now,
    // or `to`. The first call surveys those bytes whole, for the places and
    // the marks; later calls, with `p` no further back, take the next mark
    // it found.
    const char* NextMark(const char* p, const char* to);
    // Scan.Find(p, to), from the places surveyed where they are known.
    const char* NextWord(const char* p, const char* to);
    TWordScan::TLineMarks LineMarks() const;

    std::FILE* Stream;
    std::vector<char, TUnclearedAllocator<char>> Window;
    size_t Begin = 0;  // the next unread byte
    size_t End = 0;    // the end of the bytes read
    size_t CompleteEnd = 0;  // one past the last line feed in the window, or 0
    bool FileDone = false;     // nothing more comes from the file
    bool Eof = false;          // the indicator readers see
    bool AtLineStart = true;   // the next piece begins a line
    std::string WatchWord;
    TPieceSink WatchSink;
    char LineFirst = 0;
    char LineSecond = 0;
    std::string LineWord;
    TLineSink LineSink;
    TLineAccept LineAccept = nullptr;
    // The line that the bytes so far left open: a watched one being
    // gathered (Inside), or one whose start does not tell yet (Open); its
    // raw bytes so far in LineWatchText. At the start of the file the first
    // line is open.
    bool LineWatchInside = false;
    bool LineWatchOpen = true;
    std::string LineWatchText;
    std::string LineWatchCleaned;  // the line handed to the sink
    std::string Cleaned;       // scratch for one cleaned line
    TWordScan Scan;            // the search of the last ReadPieceHolding
    // What Scan passes over, as last given, to tell a change of it.
    struct TPassOverCopy {
        TWordScan::TSkip Skip = nullptr;
        std::array<std::string, 6> Parts;  // the shapes' words and bytes
        bool Same(const TWordScan::TPassOver& passOver) const;
        void Take(const TWordScan::TPassOver& passOver);
    };
    TPassOverCopy ScanPassOver;
    unsigned ScanVersion = 0;  // counts the changes of Scan's search
    // The survey of the bytes as they come in (TWordScan::Survey): the
    // places of the window's bytes [0, Surveyed) that Scan's vector search
    // compares whole, as offsets, for the search of PlacesVersion; those
    // before NextPlace lie behind the reads.
    std::vector<uint32_t> Places;
    size_t NextPlace = 0;
    // The watch's marks (or the Ctrl-Z) that the survey found among the new
    // bytes, as offsets; those before NextMarkPlace are taken.
    std::vector<uint32_t> MarkPlaces;
    size_t NextMarkPlace = 0;
    size_t Surveyed = 0;
    unsigned PlacesVersion = 0;
    long long WindowOffset = 0;     // the file offset of the window's first byte
    long long LastPieceOffset = -1;
};
