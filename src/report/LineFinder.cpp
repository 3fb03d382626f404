/*
 * Turns a file offset into a line and column by counting line feeds. At first has Know extend the
 * per-block tables, then rescans the one block up to the offset and walks on to the token. File
 * bytes come through ReadAt, which serves them from a cached window. Know and At share Buffer, so
 * At must finish with Know before it reads its own data.
 */
#include "report/LineFinder.h"

#include "source/ByteScan.h"

#include <algorithm>
#include <utility>

TLineFinder::TLineFinder(std::string path) : FilePath(std::move(path)), Buffer(kBlock * 2) {}

bool TLineFinder::Open() {
    if (!File) File.reset(fs::OpenForReading(FilePath));
    return static_cast<bool>(File);
}

size_t TLineFinder::ReadAt(uint64_t offset, char* buffer, size_t size) {
    const uint64_t windowEnd = WindowStart + Window.size();
    if (offset < WindowStart || offset + size > windowEnd) {
        // A window from the block of `offset` on, large enough for the read.
        const uint64_t start = offset / kBlock * kBlock;
        // At least four blocks are read ahead: offset 5000 with size 100 loads 16384 bytes from
        // 4096 on.
        Window.resize(std::max<size_t>(static_cast<size_t>(offset - start) + size, 4 * kBlock));
        WindowStart = start;
        size_t read = 0;
        if (Open() && fs::SeekTo(File.get(), static_cast<long long>(start))) {
            read = std::fread(Window.data(), 1, Window.size(), File.get());
        }
        // Shrinking to what was read leaves the window empty after a failed open or seek, so the
        // check below returns 0.
        Window.resize(read);
    }
    if (offset >= WindowStart + Window.size()) return 0;
    const size_t available = std::min<size_t>(size, static_cast<size_t>(WindowStart + Window.size() - offset));
    std::copy_n(Window.data() + (offset - WindowStart), available, buffer);
    return available;
}

bool TLineFinder::Know(uint64_t block) {
    while (LineFeedsBefore.size() <= block) {
        const uint64_t last = LineFeedsBefore.size() - 1;
        const size_t read = ReadAt(last * kBlock, Buffer.data(), kBlock);
        if (read < kBlock) return false;  // the last block: none follows
        uint64_t lineStart = LineStartAt[last];
        // Searching backwards finds the block's last line feed; with none, the line start carries
        // over from the block before, as for a line spanning several blocks.
        for (size_t i = read; i > 0; --i) {
            if (Buffer[i - 1] == '\n') {
                lineStart = last * kBlock + i;
                break;
            }
        }
        LineFeedsBefore.push_back(LineFeedsBefore[last] + bytescan::Count(Buffer.data(), Buffer.data() + read, '\n'));
        LineStartAt.push_back(lineStart);
    }
    return true;
}

TLineColumn TLineFinder::At(uint64_t offset, int index) {
    const uint64_t block = offset / kBlock;
    if (!Know(block)) return {};
    // The block up to the piece: its line feeds, and the last of them.
    const uint64_t blockStart = block * kBlock;
    const size_t before = static_cast<size_t>(offset - blockStart);
    if (ReadAt(blockStart, Buffer.data(), before) != before) return {};
    uint64_t lineFeeds = LineFeedsBefore[block] + bytescan::Count(Buffer.data(), Buffer.data() + before, '\n');
    uint64_t lineStart = LineStartAt[block];
    for (size_t i = before; i > 0; --i) {
        if (Buffer[i - 1] == '\n') {
            lineStart = blockStart + i;
            break;
        }
    }
    // Within the piece: `index` bytes that are no CR, then the token.
    uint64_t token = offset;
    int seen = 0;
    for (uint64_t at = offset;;) {
        const size_t read = ReadAt(at, Buffer.data(), Buffer.size());
        if (read == 0) return {};
        size_t i = 0;
        for (; i < read; ++i, ++token) {
            const char c = Buffer[i];
            if (seen == index && c != '\r') break;
            if (c == '\r') continue;
            ++seen;
            if (c == '\n') {
                ++lineFeeds;
                lineStart = token + 1;
            }
        }
        // Stopping short of the chunk's end means the token was found; otherwise the scan goes on
        // with the next chunk, keeping its counts.
        if (i < read) break;
        at += read;
    }
    auto clamp = [](uint64_t value) { return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value); };
    return {clamp(lineFeeds + 1), clamp(token - lineStart + 1)};
}
