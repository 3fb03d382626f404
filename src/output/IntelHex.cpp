#include "IntelHex.h"

#include "Placement.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint64_t kSegment = 0x10000;
constexpr uint64_t kRecordBytes = 16;

void AppendHex(std::string& out, unsigned byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(byte >> 4) & 0x0F];
    out += kDigits[byte & 0x0F];
}

// One record: ':', count, address, type, data, checksum, CR LF.
void AppendRecord(std::string& out, unsigned type, unsigned address, const unsigned char* data, size_t count) {
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
    out += ':';
    AppendHex(out, static_cast<unsigned>(count));
    AppendHex(out, (address >> 8) & 0xFF);
    AppendHex(out, address & 0xFF);
    AppendHex(out, type);
    for (size_t i = 0; i < count; ++i) {
        AppendHex(out, data[i]);
        sum += data[i];
    }
    AppendHex(out, (0x100 - (sum & 0xFF)) & 0xFF);
    out += "\r\n";
}

}  // namespace

std::string IntelHexText(const std::string& image, const std::vector<bool>& covered) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    const uint64_t length = image.size();
    auto isCovered = [&](uint64_t address) { return address >= kImageSize || covered[address]; };
    std::string out;
    uint64_t segment = 0;  // the upper 16 bits the records stand in
    for (uint64_t at = 0; at < length;) {
        if (!isCovered(at)) {
            ++at;
            continue;
        }
        uint64_t end = at;
        while (end < length && isCovered(end)) ++end;
        // The run, piece by piece within its 64 KiB segments.
        for (uint64_t piece = at; piece < end;) {
            const uint64_t pieceEnd = std::min(end, (piece / kSegment + 1) * kSegment);
            if (piece / kSegment != segment) {
                segment = piece / kSegment;
                const unsigned char upper[2] = {static_cast<unsigned char>(segment >> 8),
                                                static_cast<unsigned char>(segment & 0xFF)};
                AppendRecord(out, 0x04, 0, upper, 2);
            }
            for (uint64_t record = piece; record < pieceEnd; record += kRecordBytes) {
                const size_t count = static_cast<size_t>(std::min(kRecordBytes, pieceEnd - record));
                AppendRecord(out, 0x00, static_cast<unsigned>(record & 0xFFFF), bytes + record, count);
            }
            piece = pieceEnd;
        }
        at = end;
    }
    AppendRecord(out, 0x01, 0, nullptr, 0);
    return out;
}
