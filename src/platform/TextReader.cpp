#include "TextReader.h"

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr char kCtrlZ = 0x1A;
}  // namespace

std::unique_ptr<TTextReader> TTextReader::Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    return std::make_unique<TTextReader>(file);
}

TTextReader::TTextReader(std::FILE* file) : File(file), Buffer(kChunk) {}

TTextReader::~TTextReader() { std::fclose(File); }

bool TTextReader::Fill() {
    if (Eof) return false;
    End = std::fread(Buffer.data(), 1, Buffer.size(), File);
    Begin = 0;
    if (End == 0) {
        // The end of the file or a read error: either way the stream is over.
        Eof = true;
        return false;
    }
    return true;
}

int TTextReader::ReadPiece(char* buffer, int count) {
    if (count < 2) return 0;
    const int room = count - 1;
    int stored = 0;
    while (stored < room) {
        if (Begin == End && !Fill()) break;
        const char c = Buffer[Begin++];
        if (c == '\r') continue;
        if (c == kCtrlZ) {
            Eof = true;
            Begin = End;
            break;
        }
        buffer[stored++] = c;
        if (c == '\n') break;
    }
    if (stored > 0) buffer[stored] = '\0';
    return stored;
}
