#include "TextReader.h"

#include "FileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kCtrlZ = 0x1A;

// The last line feed in [from, to), or nullptr.
const char* LastLineFeed(const char* from, const char* to) {
    for (const char* p = to; p > from; --p) {
        if (p[-1] == '\n') return p - 1;
    }
    return nullptr;
}

// The first occurrence of `needle` in [from, to), or nullptr.
const char* Find(const char* from, const char* to, std::string_view needle) {
    const size_t at = std::string_view(from, static_cast<size_t>(to - from)).find(needle);
    return at == std::string_view::npos ? nullptr : from + at;
}

// Removes every CR from the `length` bytes at `text`, the first of them at
// `cr`; returns the new length. The runs between CRs move as blocks.
size_t RemoveCr(char* text, const char* cr, size_t length) {
    const char* const end = text + length;
    char* out = text + (cr - text);
    const char* in = cr + 1;
    while (in < end) {
        const char* next = static_cast<const char*>(std::memchr(in, '\r', static_cast<size_t>(end - in)));
        const size_t run = static_cast<size_t>((next ? next : end) - in);
        std::memmove(out, in, run);
        out += run;
        if (!next) break;
        in = next + 1;
    }
    return static_cast<size_t>(out - text);
}

}  // namespace

std::unique_ptr<TTextReader> TTextReader::Open(const std::string& path, size_t window) {
    std::FILE* file = fs::OpenForReading(path);
    if (!file) return nullptr;
    return std::make_unique<TTextReader>(file, window);
}

TTextReader::TTextReader(std::FILE* file, size_t window) : File(file), Window(std::max<size_t>(window, 16)) {}

TTextReader::~TTextReader() { std::fclose(File); }

size_t TTextReader::Fill() {
    if (FileDone) return 0;
    if (Begin > 0) {
        std::memmove(Window.data(), Window.data() + Begin, End - Begin);
        End -= Begin;
        Begin = 0;
    }
    if (End == Window.size()) return 0;
    char* fresh = Window.data() + End;
    for (;;) {
        size_t added = std::fread(fresh, 1, Window.size() - End, File);
        if (added == 0) {
            // The end of the file or a read error: either way the stream is over.
            FileDone = true;
            return 0;
        }
        if (const void* ctrlZ = std::memchr(fresh, kCtrlZ, added)) {
            added = static_cast<size_t>(static_cast<const char*>(ctrlZ) - fresh);
            FileDone = true;
        }
        if (const void* cr = std::memchr(fresh, '\r', added)) added = RemoveCr(fresh, static_cast<const char*>(cr), added);
        End += added;
        // A read of nothing but CRs adds nothing, yet the file goes on.
        if (added > 0 || FileDone) return added;
    }
}

int TTextReader::ReadPiece(char* buffer, int count) {
    if (count < 2) return 0;
    const size_t room = static_cast<size_t>(count) - 1;
    size_t stored = 0;
    while (stored < room) {
        if (Begin == End && Fill() == 0) {
            Eof = true;
            break;
        }
        const char* run = Window.data() + Begin;
        size_t length = std::min(End - Begin, room - stored);
        const char* lineFeed = static_cast<const char*>(std::memchr(run, '\n', length));
        if (lineFeed) length = static_cast<size_t>(lineFeed - run) + 1;
        std::memcpy(buffer + stored, run, length);
        stored += length;
        Begin += length;
        if (lineFeed) break;
    }
    if (stored > 0) {
        buffer[stored] = '\0';
        AtLineStart = buffer[stored - 1] == '\n';
    }
    return static_cast<int>(stored);
}

void TTextReader::KeepLastPiece(const char* from, const char* to, char* buffer, int count) const {
    // The last line of [from, to) and, when it is longer than a piece, the
    // last of its pieces.
    const char* lineFeed = LastLineFeed(from, to - 1);
    const char* line = lineFeed ? lineFeed + 1 : from;
    const size_t room = static_cast<size_t>(count) - 1;
    const size_t length = static_cast<size_t>(to - line);
    const size_t start = (length - 1) / room * room;
    std::memcpy(buffer, line + start, length - start);
    buffer[length - start] = '\0';
}

bool TTextReader::ReadPieceHolding(char* buffer, int count, std::initializer_list<std::string_view> needles) {
    for (;;) {
        if (AtLineStart && !Eof && count >= 2) {
            if (Begin == End && Fill() == 0) {
                Eof = true;
                return false;
            }
            // No needle contains a line feed, so every line before the one
            // that holds the first occurrence holds none: pass them over.
            const char* from = Window.data() + Begin;
            const char* to = Window.data() + End;
            const char* hit = nullptr;
            for (std::string_view needle : needles) {
                const char* found = Find(from, hit ? hit + needle.size() : to, needle);
                if (found && (!hit || found < hit)) hit = found;
            }
            const char* lineFeed = LastLineFeed(from, hit ? hit : to);
            const char* line = lineFeed ? lineFeed + 1 : from;
            if (line > from) {
                KeepLastPiece(from, line, buffer, count);
                Begin = static_cast<size_t>(line - Window.data());
            }
            if (!hit && !FileDone && Fill() > 0) continue;
            // Else: the line holding the occurrence, the last line of the file,
            // or a line longer than the window is read piece by piece.
        }
        if (ReadPiece(buffer, count) == 0) return false;
        if (Eof) return true;
        const std::string_view text(buffer);  // up to the first NUL
        for (std::string_view needle : needles) {
            if (text.find(needle) != std::string_view::npos) return true;
        }
    }
}
