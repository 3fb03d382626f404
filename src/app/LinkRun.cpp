#include "LinkRun.h"

#include "BinaryImageWriter.h"
#include "Console.h"
#include "CrLf.h"
#include "Decodesrcarrayunit.h"
#include "FileSystem.h"
#include "ImageLock.h"
#include "ImageMap.h"
#include "IntelHex.h"
#include "OutputSet.h"
#include "Placement.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr char kRule[] = "-------------------------------\n";
constexpr char kTitle[] = "KVO ZEL7340 compiler tools V1.3\n";
constexpr char kCredit[] = "--- built by decodesrc team ---\n";

// Decodes one module from `startAddress`, unless its start record fixes its
// address; the index of its declarations is resolved at once, so that only
// the arrays are kept.
std::unique_ptr<TDecodeSrc> DecodeModule(const TModuleFiles& files, int startAddress, bool link) {
    auto module = std::make_unique<TDecodeSrc>();
    module->SrcFileName = files.SourcePath;
    module->StartAddress = startAddress;
    module->SourceKept = link;
    module->LinkRun = link;
    module->Decode();  // failures are reported by its messages; the module then holds what was decoded
    module->ResolveDeclarations();
    return module;
}

// Error 024 for every array that has the name of an earlier array of the
// run (modules in command order, each in table order): the C compiler would
// later meet two declarations of one name.
void ReportSharedNames(const std::vector<std::unique_ptr<TDecodeSrc>>& modules) {
    struct TFirst {
        const TDecodeSrc* Module;
        const TDecodeSrcArray* Array;
    };
    std::unordered_map<std::string_view, TFirst> first;
    for (const auto& module : modules) {
        for (int i = 0; i < module->Arrays.Count(); ++i) {
            const TDecodeSrcArray* array = module->Arrays.Get(i);
            const auto [found, isFirst] = first.emplace(array->Name, TFirst{module.get(), array});
            if (isFirst) continue;
            const TDecodeSrc& earlier = *found->second.Module;
            TDiagnostic error;
            error.Number = 24;
            error.Text = "array " + Quoted(array->Name) + " has the name of an array of " + Quoted(earlier.SrcFileName);
            console::Report(console::AtPlace(std::move(error), module->SrcFileName, array->NamePlace),
                            "Error 024: Array '%s' of '%s' has the name of an array of '%s'\n", array->Name.c_str(),
                            module->SrcFileName.c_str(), earlier.SrcFileName.c_str());
            TDiagnostic note;
            note.Text = "the first array named " + Quoted(array->Name);
            note.Note = true;
            note.Numbered = false;
            console::Note(console::AtPlace(std::move(note), earlier.SrcFileName, found->second.Array->NamePlace));
        }
    }
}

TPlacement Place(const std::vector<std::unique_ptr<TDecodeSrc>>& modules, uint32_t baseLength) {
    std::vector<TModuleLayout> layouts(modules.size());
    for (size_t m = 0; m < modules.size(); ++m) {
        layouts[m].Absolute = modules[m]->FixedStart;
        layouts[m].Address = static_cast<uint32_t>(modules[m]->StartAddress);
        for (int i = 0; i < modules[m]->Arrays.Count(); ++i) {
            layouts[m].ArraySizes.push_back(static_cast<uint32_t>(modules[m]->Arrays.Get(i)->Size));
        }
    }
    return PlaceModules(layouts, baseLength);
}

}  // namespace

int RunLink(const TLinkJob& job, const TRunLimits& limits) {
    const int errorsBefore = console::NumberedErrors();
    // A quiet run prints its messages alone.
    const bool progress = !job.Quiet;
    if (progress) console::Print("%s%s%s", kRule, kTitle, kCredit);

    // From taking the base's length to replacing the image, no other run
    // may write the image.
    TImageLock lock;
    const bool locked = lock.Acquire(job.ImagePath, limits.LockTimeout);
    if (!locked) {
        console::Report(AboutFile(21, job.ImagePath,
                                  "cannot be locked: another run held the lock for 60 seconds, or the file system "
                                  "has no locks"),
                        "Error 021: Cannot lock '%s'\n", job.ImagePath.c_str());
    }
    const int baseLength = job.BasePath.empty() ? 0 : fs::FileLength(job.BasePath);

    std::vector<std::unique_ptr<TDecodeSrc>> modules;
    modules.reserve(job.Modules.size());
    // A link run decodes a floating module at 0 and moves it to its place,
    // with the symbol values in its data. The two-argument run decodes it
    // where it will lie, behind the base, so that a count or a value written
    // as an array's name is that array's final address; placing it there
    // then moves nothing.
    const int decodeAt = job.Link ? 0 : baseLength;
    for (const TModuleFiles& files : job.Modules) {
        if (job.Link && progress) console::Print("Decode %s...\n", files.SourcePath.c_str());
        // No output of a link run names a source; the two-argument run's
        // image may be its own source, which the header then reads.
        modules.push_back(DecodeModule(files, decodeAt, job.Link));
    }
    if (job.Link) ReportSharedNames(modules);
    const TPlacement placement = Place(modules, static_cast<uint32_t>(baseLength));
    std::vector<const TDecodeSrc*> views;
    for (size_t m = 0; m < modules.size(); ++m) {
        modules[m]->MoveTo(static_cast<int>(placement.ModuleAddresses[m]));
        views.push_back(modules[m].get());
    }

    // Under --strict every output is prepared first and written only when
    // the run printed no numbered error.
    TOutputSet outputs(job.Strict);
    if (progress) console::Print("Create %s...\n", job.ImagePath.c_str());
    // Unlocked, another run may be writing the image: it is left alone, and
    // the layout is reported all the same.
    TOutputBytes image;
    const bool placed = WriteBinary(views, placement, job.ImagePath, job.BasePath, !job.Link, locked, outputs, image);
    if (!outputs.IsDeferred()) lock.Release();
    for (size_t m = 0; m < modules.size(); ++m) {
        if (progress) console::Print("Create %s...\n", job.Modules[m].HeaderPath.c_str());
        modules[m]->WriteHeader(job.Modules[m].HeaderPath, outputs);
    }
    if (!job.MapPath.empty()) {
        if (progress) console::Print("Create %s...\n", job.MapPath.c_str());
        const std::string map =
            ImageMapText(job.ImagePath, job.BasePath, static_cast<uint64_t>(baseLength), views, placement, placed);
        outputs.Write(job.MapPath, WithCrLf(map));
    }
    if (!job.HexPath.empty()) {
        if (progress) console::Print("Create %s...\n", job.HexPath.c_str());
        // Only an image whose bytes are known (placed, from a base that
        // was read) has a HEX; one that could not be written has.
        std::string bytes;
        if (placed && locked && AllBytes(image, bytes)) {
            outputs.Write(job.HexPath,
                          IntelHexText(bytes, CoveredAddresses(placement, static_cast<uint64_t>(baseLength))));
        }
    }

    bool written = true;
    if (outputs.IsDeferred()) {
        if (console::NumberedErrors() > errorsBefore) {
            outputs.Discard();
            written = false;
        } else {
            // Renamed in the order of their Create lines, up to the first
            // that fails; "Done" when any output took its target's place.
            bool failed = false;
            const size_t committed = outputs.Commit(failed);
            written = committed > 0 || !failed;
        }
    }
    lock.Release();
    if (!written) console::Print("Nothing written: errors above\n");
    if (written && progress) console::Print("Done\n");
    if (progress) console::Print("%s", kRule);
    console::Stream().flush();
    return job.Strict && console::NumberedErrors() > errorsBefore ? 1 : 0;
}
