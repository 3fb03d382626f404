// Reads a source file the way the compiler's text-mode streams read it, with
// the same bytes on every platform:
//   - every carriage-return byte (0x0D) is removed wherever it stands, so CR LF
//     line ends arrive as a single line feed;
//   - a byte 0x1A (Ctrl-Z) ends the file; nothing from it onward is read;
//   - a read error ends the file as its real end does.
// The file is streamed through a window of fixed size; it is never held whole.
// The window holds the bytes as they stand in the file: lines are searched
// there, and only the pieces that are delivered, or lines that a stray CR
// makes uncertain, are cleaned.
#pragma once

#include "WordScan.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    // Reads pieces as ReadPiece does and stops at the first piece whose text
    // (up to its first NUL) holds one of `needles`, or at the piece whose read
    // met the end of the file (a last line without line feed, which may hold
    // none): true, with that piece in `buffer`. False when a read delivered
    // nothing; `buffer` then holds the last piece read. Lines that hold no
    // needle are passed over without being split into pieces.
    bool ReadPieceHolding(char* buffer, int count, std::initializer_list<std::string_view> needles);

    // The end-of-file indicator: set once a read has run into the end of the
    // file (a last line without line feed sets it while that line is read).
    bool AtEnd() const { return Eof; }

    // From now on every piece whose text (up to its first NUL) holds `word` is
    // handed to `sink`, once, in file order: the pieces the reads deliver and
    // those they pass over, split as the reads split them. So one pass over
    // the file serves a second reader of it.
    void Watch(std::string_view word, TPieceSink sink);

    // Reads the rest of the file in pieces of `count` for the watch alone.
    void ReadToEnd(int count);

    // The open file.
    std::FILE* File() const { return Stream; }

    // From now on counts the line feeds read and passed over, so that
    // PieceLine can tell where a piece began. Every line feed up to the end
    // (or a Ctrl-Z) counts, also one after a NUL; a CR never ends a line.
    void CountLines() { Counting = true; }
    // The line, from 1, on which the piece delivered last begins (a piece of
    // a long line lies on that line); 0 before the first piece or when lines
    // are not counted.
    int PieceLine() const { return LastPieceLine; }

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
                        const TWordScan& words);
    // Whether a piece of the raw line [from, to) holds a needle; if none
    // does, its pieces that hold the watched word go to the sink.
    bool LineHoldsNeedle(const char* from, const char* to, int count, std::initializer_list<std::string_view> needles);
    // Copies the last piece of the complete lines [from, to) into `buffer`.
    void KeepLastPiece(const char* from, const char* to, char* buffer, int count);
    // The cleaned text of the raw bytes [from, to) in `Cleaned`.
    void Clean(const char* from, const char* to);
    void ReportIfWatched(const char* piece, size_t length);
    // The line of window position `at` (not before any position asked for
    // earlier): the line feeds up to it are counted once.
    int LineAt(size_t at);

    std::FILE* Stream;
    std::vector<char> Window;
    size_t Begin = 0;  // the next unread byte
    size_t End = 0;    // the end of the bytes read
    size_t CompleteEnd = 0;  // one past the last line feed in the window, or 0
    bool FileDone = false;     // nothing more comes from the file
    bool Eof = false;          // the indicator readers see
    bool AtLineStart = true;   // the next piece begins a line
    std::string WatchWord;
    TPieceSink WatchSink;
    std::string Cleaned;       // scratch for one cleaned line
    TWordScan Scan;            // the search of the last ReadPieceHolding
    // The line count, kept cheap: the line feeds of each fill are counted in
    // the pass that looks for a Ctrl-Z, and a position's line is counted
    // on from the position asked for before it.
    bool Counting = false;
    unsigned long long LineFeedsBefore = 0;  // in the file before the window
    size_t WindowLineFeeds = 0;              // in the window's bytes [0, End)
    size_t CountedTo = 0;                    // a position whose line is known...
    size_t CountedLineFeeds = 0;             // ...by the line feeds before it in the window
    int LastPieceLine = 0;
};
