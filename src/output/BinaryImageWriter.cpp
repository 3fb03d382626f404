#include "BinaryImageWriter.h"

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "FileReplacer.h"
#include "FileSystem.h"
#include "OutputSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fs::TFile;

// Reads up to `size` bytes of the file into `buffer`; false when it cannot
// be read.
bool LoadBase(const std::string& path, unsigned char* buffer, size_t size, size_t& loaded) {
    loaded = 0;
    TFile file(fs::OpenForReading(path));
    if (!file) return false;
    loaded = std::fread(buffer, 1, size, file.get());
    return !std::ferror(file.get());
}

// Hands the bytes of the file from `offset` to its end to `take`, in chunks.
template <typename TTake>
bool ReadFrom(std::FILE* file, long offset, TTake take) {
    if (std::fseek(file, offset, SEEK_SET) != 0) return false;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const size_t read = std::fread(chunk.data(), 1, chunk.size(), file);
        if (read > 0 && !take(chunk.data(), read)) return false;
        if (read < chunk.size()) return std::ferror(file) == 0;
    }
}

// True when the file at `imagePath` holds `head` followed by the base's
// bytes from `tailFrom` on (none when tailFrom is 0).
bool ImageHolds(const std::string& imagePath, const std::vector<unsigned char>& head, const std::string& basePath,
                long tailFrom) {
    TFile image(fs::OpenForReading(imagePath));
    if (!image) return false;
    std::vector<unsigned char> bytes(head.size());
    if (std::fread(bytes.data(), 1, bytes.size(), image.get()) != bytes.size() || bytes != head) return false;
    if (tailFrom > 0) {
        TFile base(fs::OpenForReading(basePath));
        if (!base) return false;
        std::vector<char> mine(64 * 1024);
        const bool same = ReadFrom(base.get(), tailFrom, [&](const char* data, size_t size) {
            if (mine.size() < size) mine.resize(size);
            return std::fread(mine.data(), 1, size, image.get()) == size && std::memcmp(mine.data(), data, size) == 0;
        });
        if (!same) return false;
    }
    return std::fgetc(image.get()) == EOF && !std::ferror(image.get());
}

}  // namespace

bool WriteBinary(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                 const std::string& imagePath, const std::string& basePath, TOutputSet& outputs) {
    std::vector<unsigned char> buffer(kImageSize, 0xFF);
    size_t loaded = 0;
    if (!basePath.empty() && fs::FileExists(basePath) && !LoadBase(basePath, buffer.data(), buffer.size(), loaded)) {
        // Its bytes could not be carried over, so no image is made from it.
        console::Report(AboutFile(17, basePath, "cannot be opened for reading, so no array is placed"),
                        "Error 017: Cannot open '%s'\n", basePath.c_str());
        return false;
    }

    // The arrays in command order: module by module, each one's in turn.
    std::vector<const TDecodeSrcArray*> arrays;
    arrays.reserve(placement.Arrays.size());
    for (const TDecodeSrc* module : modules) {
        for (int i = 0; i < module->Arrays.Count(); ++i) arrays.push_back(module->Arrays.Get(i));
    }
    size_t highestEnd = 0;
    auto overlap = placement.Overlaps.begin();
    for (size_t index = 0; index < arrays.size(); ++index) {
        const TDecodeSrcArray& array = *arrays[index];
        const TArrayPlace& place = placement.Arrays[index];
        const uint32_t end = place.Address + place.Size;
        if (!place.Fits) {
            const TDecodeSrc& module = *modules[place.Module];
            console::Report({19, module.SrcFileName, console::LineOf(module.SrcFileName, array.NameOffset),
                             "array " + Quoted(array.Name) + " at " + Address(place.Address) + ".." + Address(end) +
                                 " exceeds the image size 0x8000"},
                            "Error 019: Array '%s' 0x%04X..0x%04X exceeds image size 0x8000\n", array.Name.c_str(),
                            place.Address, end);
            continue;
        }
        if (place.Size > 0) std::memcpy(buffer.data() + place.Address, array.GetData(), place.Size);
        highestEnd = std::max<size_t>(highestEnd, end);
        for (; overlap != placement.Overlaps.end() && overlap->Later == index; ++overlap) {
            const TDecodeSrcArray& other = *arrays[overlap->Earlier];
            const TArrayPlace& otherPlace = placement.Arrays[overlap->Earlier];
            const uint32_t otherEnd = otherPlace.Address + otherPlace.Size;
            const std::string& source = modules[place.Module]->SrcFileName;
            const std::string& otherSource = modules[otherPlace.Module]->SrcFileName;
            console::Report({22, source, console::LineOf(source, array.NameOffset),
                             "array " + Quoted(array.Name) + " at " + Address(place.Address) + ".." + Address(end) +
                                 " overlaps " + Quoted(other.Name) + " at " + Address(otherPlace.Address) + ".." +
                                 Address(otherEnd) + " of " + Quoted(otherSource)},
                            "Error 022: Array '%s' 0x%04X..0x%04X of '%s' overlaps '%s' 0x%04X..0x%04X of '%s'\n",
                            array.Name.c_str(), place.Address, end, source.c_str(), other.Name.c_str(),
                            otherPlace.Address, otherEnd, otherSource.c_str());
        }
    }

    buffer.resize(std::max(highestEnd, loaded));
    // A base that fills the buffer may go on beyond it: those bytes are
    // copied over unchanged.
    const long tailFrom = loaded == kImageSize ? static_cast<long>(kImageSize) : 0;
    if (ImageHolds(imagePath, buffer, basePath, tailFrom)) return true;
    const bool written = outputs.Write(imagePath, [&](TFileReplacer& out) {
        if (!out.Write(buffer.data(), buffer.size())) return false;
        if (tailFrom == 0) return true;
        TFile base(fs::OpenForReading(basePath));
        return base && ReadFrom(base.get(), tailFrom, [&out](const char* data, size_t size) {
                   return out.Write(data, size);
               });
    });
    if (!written) console::ReportCannotWrite(imagePath);
    return true;
}
