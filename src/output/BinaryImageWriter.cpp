// The binary image writer: file offset k holds the byte for address k.
//
// The existing image is carried over, each array's bytes are patched in at
// its address (a later array wins where two overlap), and the file is
// replaced as a whole. It never shrinks: its new length is the larger of the
// highest array end and its old length, and bytes beyond the 0x8000 of the
// image buffer are copied over unchanged. An image whose bytes would not
// change is not written at all.

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "FileReplacer.h"
#include "FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kImageSize = 0x8000;

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Copies the old image's bytes from `offset` to its end into `out`.
bool CopyTail(const std::string& imagePath, long offset, TFileReplacer& out) {
    TFile file(fs::OpenForReading(imagePath));
    if (!file || std::fseek(file.get(), offset, SEEK_SET) != 0) return false;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (read > 0 && !out.Write(chunk.data(), read)) return false;
        if (read < chunk.size()) return std::ferror(file.get()) == 0;
    }
}

}  // namespace

bool TDecodeSrc::LoadImage(const std::string& imagePath, unsigned char* buffer, int imageSize, int& loaded) {
    loaded = 0;
    TFile file(fs::OpenForReading(imagePath));
    if (!file) return false;
    const size_t read = std::fread(buffer, 1, static_cast<size_t>(imageSize), file.get());
    if (std::ferror(file.get())) return false;
    loaded = static_cast<int>(read);
    return true;
}

void TDecodeSrcArrays::PlaceInImage(unsigned char* buffer, int imageSize, int& highestEnd) const {
    highestEnd = 0;
    for (const auto& array : List) {
        const int64_t end = static_cast<int64_t>(array->Address) + array->Size;
        if (array->Address < 0 || end > imageSize) {
            console::Print("Error 019: Array '%s' 0x%04X..0x%04X exceeds image size 0x8000\n", array->Name.c_str(),
                           static_cast<unsigned>(array->Address), static_cast<unsigned>(end));
            continue;
        }
        if (array->Size > 0) std::memcpy(buffer + array->Address, array->GetData(), static_cast<size_t>(array->Size));
        highestEnd = std::max(highestEnd, static_cast<int>(end));
    }
}

void TDecodeSrc::WriteBinary(const std::string& imagePath) {
    std::vector<unsigned char> buffer(kImageSize, 0xFF);
    int loaded = 0;
    const bool existed = fs::FileExists(imagePath);
    if (existed && !LoadImage(imagePath, buffer.data(), kImageSize, loaded)) {
        // Its bytes could not be carried over, so it is not rewritten.
        console::Print("Error 017: Cannot open '%s'\n", imagePath.c_str());
        return;
    }
    const std::vector<unsigned char> old(buffer.begin(), buffer.begin() + loaded);
    int highestEnd = 0;
    Arrays.PlaceInImage(buffer.data(), kImageSize, highestEnd);
    // No array reaches beyond the old image and none changed a byte of it:
    // the image stays untouched (its bytes beyond the buffer would be copied
    // over unchanged).
    if (existed && highestEnd <= loaded && std::equal(old.begin(), old.end(), buffer.begin())) return;

    TFileReplacer out(imagePath);
    const size_t length = static_cast<size_t>(std::max(highestEnd, loaded));
    bool written = out.Open() && out.Write(buffer.data(), length);
    if (written && loaded == kImageSize) written = CopyTail(imagePath, kImageSize, out);
    if (!written || !out.Commit()) console::Print("Error 018: Cannot write '%s'\n", imagePath.c_str());
}
