#include "BinaryImageWriter.h"

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "FileSystem.h"
#include "OutputSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads up to `size` bytes of the file into `buffer`; false when it cannot
// be read.
bool LoadBase(const std::string& path, unsigned char* buffer, size_t size, size_t& loaded) {
    loaded = 0;
    fs::TFile file(fs::OpenForReading(path));
    if (!file) return false;
    loaded = std::fread(buffer, 1, size, file.get());
    return !std::ferror(file.get());
}

// A message of the layout about a module's source, at the token at `place`.
TDiagnostic At(int number, const TDecodeSrc& module, const TSourcePlace& place, std::string text) {
    TDiagnostic diagnostic;
    diagnostic.Number = number;
    diagnostic.Text = std::move(text);
    return console::AtPlace(std::move(diagnostic), module.SrcFileName, place);
}

TDiagnostic NoteAt(const TDecodeSrc& module, const TSourcePlace& place, std::string text) {
    TDiagnostic note = At(0, module, place, std::move(text));
    note.Note = true;
    note.Numbered = false;
    return note;
}

}  // namespace

bool WriteBinary(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement,
                 const std::string& imagePath, const std::string& basePath, bool baseIsOldImage, bool mayWrite,
                 TOutputSet& outputs, TOutputBytes& image) {
    std::string buffer(kImageSize, '\xFF');
    size_t loaded = 0;
    // The old image of the two-argument run is its base: unlocked, another
    // run may be writing it, so it is not read, and one that is no regular
    // file carries no bytes (as a target it gives Error 018 below). A link
    // run's base is an input like its sources, read in either case.
    fs::TFileKind baseKind = basePath.empty() || (baseIsOldImage && !mayWrite) ? fs::TFileKind::Missing
                                                                                : fs::KindOf(basePath);
    if (baseKind == fs::TFileKind::Other && baseIsOldImage) baseKind = fs::TFileKind::Missing;
    if (baseKind == fs::TFileKind::Other ||
        (baseKind == fs::TFileKind::Regular &&
         !LoadBase(basePath, reinterpret_cast<unsigned char*>(&buffer[0]), buffer.size(), loaded))) {
        // Its bytes could not be carried over, so no image is made from it.
        // A directory, FIFO or device is never opened: it has no bytes.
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
            console::Report(At(19, module, array.NamePlace,
                               "array " + Quoted(array.Name) + " at " + Address(place.Address) + ".." +
                                   Address(end) + " exceeds the image size 0x8000"),
                            "Error 019: Array '%s' 0x%04X..0x%04X exceeds image size 0x8000\n", array.Name.c_str(),
                            place.Address, end);
            continue;
        }
        if (place.Size > 0) std::memcpy(&buffer[place.Address], array.GetData(), place.Size);
        highestEnd = std::max<size_t>(highestEnd, end);
        for (; overlap != placement.Overlaps.end() && overlap->Later == index; ++overlap) {
            const TDecodeSrcArray& other = *arrays[overlap->Earlier];
            const TArrayPlace& otherPlace = placement.Arrays[overlap->Earlier];
            const uint32_t otherEnd = otherPlace.Address + otherPlace.Size;
            const TDecodeSrc& module = *modules[place.Module];
            const TDecodeSrc& otherModule = *modules[otherPlace.Module];
            const std::string& source = module.SrcFileName;
            const std::string& otherSource = otherModule.SrcFileName;
            console::Report(At(22, module, array.NamePlace,
                               "array " + Quoted(array.Name) + " at " + Address(place.Address) + ".." +
                                   Address(end) + " overlaps " + Quoted(other.Name) + " at " +
                                   Address(otherPlace.Address) + ".." + Address(otherEnd) + " of " +
                                   Quoted(otherSource)),
                            "Error 022: Array '%s' 0x%04X..0x%04X of '%s' overlaps '%s' 0x%04X..0x%04X of '%s'\n",
                            array.Name.c_str(), place.Address, end, source.c_str(), other.Name.c_str(),
                            otherPlace.Address, otherEnd, otherSource.c_str());
            // Where to mend it: the other array in its own source, and the
            // address in this module's start record.
            console::Note(NoteAt(otherModule, other.NamePlace,
                                 Quoted(other.Name) + " lies at " + Address(otherPlace.Address) + ".." +
                                     Address(otherEnd)));
            console::Note(NoteAt(module, module.StartValuePlace,
                                 Quoted(source) + " is fixed at " + Address(placement.ModuleAddresses[place.Module]) +
                                     " here"));
        }
    }

    if (!mayWrite) return true;
    image = TOutputBytes();
    buffer.resize(std::max(highestEnd, loaded));
    image.Bytes = std::move(buffer);
    // A base that fills the buffer may go on beyond it: those bytes are
    // copied over unchanged.
    if (loaded == kImageSize) {
        image.TailFile = basePath;
        image.TailFrom = kImageSize;
    }
    outputs.Write(imagePath, image);
    return true;
}
