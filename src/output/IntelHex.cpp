/*
 * Encodes a stream of image bytes by gathering covered ones in Record and writing them out through
 * Flush. Address, Segment and the partly filled record carry over between calls of Add, so pieces
 * must come in address order without gaps, and Finish comes last. IntelHexText runs the encoder at
 * once, while IntelHexOf only marks a copy of the output for encoding.
 */
#include "output/IntelHex.h"

#include "decode/Placement.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
    // Makes the record's bytes add up to 0 modulo 256: the end record sums to 1 and gets FF. The
    // outer mask turns 0x100 into 00 when the sum's low byte is 0.
    AppendHex(out, (0x100 - (sum & 0xFF)) & 0xFF);
    out += "\r\n";
}

}  // namespace

TIntelHexEncoder::TIntelHexEncoder(std::vector<bool> covered) : Covered(std::move(covered)) {}

void TIntelHexEncoder::Flush(std::string& out) {
    if (RecordCount == 0) return;
    // Segment starts at 0, so the first 64 KiB need no type 04 record. A record starting at
    // 0x12340 writes upper bytes 00 01, then uses address 2340.
    if (RecordStart / kSegment != Segment) {
        Segment = RecordStart / kSegment;
        const unsigned char upper[2] = {static_cast<unsigned char>(Segment >> 8),
                                        static_cast<unsigned char>(Segment & 0xFF)};
        AppendRecord(out, 0x04, 0, upper, 2);
    }
    AppendRecord(out, 0x00, static_cast<unsigned>(RecordStart & 0xFFFF), Record, RecordCount);
    RecordCount = 0;
}

void TIntelHexEncoder::Add(const unsigned char* data, size_t size, std::string& out) {
    for (size_t i = 0; i < size; ++i, ++Address) {
        // An address below kImageSize but past the end of Covered counts as free.
        if (Address < kImageSize && (Address >= Covered.size() || !Covered[Address])) {
            Flush(out);  // free space ends the run
            continue;
        }
        // A record holds 16 bytes at most and never crosses a 64 KiB segment.
        if (RecordCount == sizeof Record || (RecordCount > 0 && Address % kSegment == 0)) Flush(out);
        if (RecordCount == 0) RecordStart = Address;
        // A record filled here waits for the next byte or Finish to flush it.
        Record[RecordCount++] = data[i];
    }
}

void TIntelHexEncoder::Finish(std::string& out) {
    Flush(out);
    AppendRecord(out, 0x01, 0, nullptr, 0);
}

std::string IntelHexText(const std::string& image, const std::vector<bool>& covered) {
    TIntelHexEncoder encoder(covered);
    std::string out;
    encoder.Add(reinterpret_cast<const unsigned char*>(image.data()), image.size(), out);
    encoder.Finish(out);
    return out;
}

TOutputBytes IntelHexOf(const TOutputBytes& image, std::vector<bool> covered) {
    TOutputBytes hex = image;
    hex.AsIntelHex = true;
    hex.Covered = std::move(covered);
    return hex;
}
