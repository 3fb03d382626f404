// Reads a source file the way the compiler's text-mode streams read it, with
// the same bytes on every platform:
//   - every carriage-return byte (0x0D) is removed wherever it stands, so CR LF
//     line ends arrive as a single line feed;
//   - a byte 0x1A (Ctrl-Z) ends the file; nothing from it onward is read;
//   - a read error ends the file as its real end does.
// The file is streamed through a window of fixed size; it is never held whole.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTextReader {
public:
    static constexpr size_t DefaultWindow = 256 * 1024;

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

private:
    // Keeps the unread bytes, appends what the file gives next (cleaned of CRs,
    // cut at a Ctrl-Z) and returns how many bytes it added.
    size_t Fill();
    // Copies the last piece of the complete lines [from, to) into `buffer`.
    void KeepLastPiece(const char* from, const char* to, char* buffer, int count) const;

    std::FILE* File;
    std::vector<char> Window;
    size_t Begin = 0;  // the next unread byte
    size_t End = 0;    // the end of the bytes read
    bool FileDone = false;     // nothing more comes from the file
    bool Eof = false;          // the indicator readers see
    bool AtLineStart = true;   // the next piece begins a line
};
