// The line and column of a place in a source file, for the messages that
// name them, at a cost that does not grow with the places found before.
//
// The file is read once, block by block, as far as the places asked for
// reach: for each block it keeps the line feeds before it and where the line
// of its first byte begins, so that a place anywhere before is found by
// reading its own block alone. The last file asked about is kept open.
#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// A place in a text file: its line and column, from 1; {0, 0} for none.
struct TLineColumn {
    int Line = 0;
    int Column = 0;
};

class TLineFinder {
public:
    explicit TLineFinder(std::string path);

    // The line and column, from 1, of a token that lies `index` bytes into
    // the text that begins at byte `offset`, CRs left out of that count: the
    // line is one more than the line feeds before the token, the column one
    // more than the bytes as stored (CRs too) between the line's start and
    // the token. {0, 0} when the file cannot be read that far.
    TLineColumn At(uint64_t offset, int index);

    // Lets the file go; the next question opens it again.
    void Close() { File.reset(); }

    const std::string& Path() const { return FilePath; }

private:
    static constexpr uint64_t kBlock = 4096;

    bool Open();
    // Reads up to `size` bytes at `offset` into `buffer`; the number read.
    size_t ReadAt(uint64_t offset, char* buffer, size_t size);
    // Extends the table of blocks to hold `block`; false at the file's end.
    bool Know(uint64_t block);

    std::string FilePath;
    fs::TFile File;
    // Per block: the line feeds before it, and the offset at which the line
    // holding its first byte begins.
    std::vector<uint64_t> LineFeedsBefore{0};
    std::vector<uint64_t> LineStartAt{0};
    std::vector<char> Buffer;
    // The bytes read last, from WindowStart on: the places of one module's
    // messages mostly lie close together.
    std::vector<char> Window;
    uint64_t WindowStart = 0;
};
