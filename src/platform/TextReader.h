// Reads a source file the way the compiler's text-mode streams read it, with
// the same bytes on every platform:
//   - every carriage-return byte (0x0D) is removed wherever it stands, so CR LF
//     line ends arrive as a single line feed;
//   - a byte 0x1A (Ctrl-Z) ends the file; nothing from it onward is read;
//   - a read error ends the file as its real end does.
// The file is streamed through a fixed buffer; it is never held whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TTextReader {
public:
    // Opens `path` for reading; nullptr when it cannot be opened.
    static std::unique_ptr<TTextReader> Open(const std::string& path);

    // Reads one piece into `buffer` (room for `count` bytes): characters up to
    // and including the next line feed, at most count - 1 of them, then a NUL.
    // Returns the number of characters stored. A read that meets the end of the
    // file before any character stores nothing and leaves `buffer` as it was.
    int ReadPiece(char* buffer, int count);

    // The end-of-file indicator: set once a read has run into the end of the
    // file (a last line without line feed sets it while that line is read).
    bool AtEnd() const { return Eof; }

    // Takes ownership of an open stream (binary mode) and closes it at the end.
    explicit TTextReader(std::FILE* file);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

private:
    bool Fill();

    std::FILE* File;
    std::vector<char> Buffer;
    size_t Begin = 0;
    size_t End = 0;
    bool Eof = false;
};
