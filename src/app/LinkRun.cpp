#include "app/LinkRun.h"

#include "source/BaseImage.h"
#include "output/BinaryImageWriter.h"
#include "report/Console.h"
#include "output/CrLf.h"
#include "decode/Decodesrcarrayunit.h"
#include "platform/FileSystem.h"
#include "store/ImageLock.h"
#include "output/ImageMap.h"
#include "output/IntelHex.h"
#include "decode/LayoutChecks.h"
#include "store/OutputSet.h"
#include "decode/Placement.h"

#include <memory>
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
    module->Arrays.ForgetNames();  // symbols are looked up while decoding alone
    return module;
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

    // From taking the base's length to the last output, no other run may
    // write the image: the HEX is made from the image this run wrote.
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
    std::vector<const TDecodeSrc*> views;
    for (const auto& module : modules) views.push_back(module.get());
    if (job.Link) ReportSharedNames(views);
    const TPlacement placement = Place(modules, static_cast<uint32_t>(baseLength));
    for (size_t m = 0; m < modules.size(); ++m) modules[m]->MoveTo(static_cast<int>(placement.ModuleAddresses[m]));

    // Under --strict every output is prepared first and written only when
    // the run printed no numbered error.
    TOutputSet outputs(job.Strict);
    if (progress) console::Print("Create %s...\n", job.ImagePath.c_str());
    // The base's bytes, read once. Unlocked, another run may be writing the
    // two-argument run's image: it is not read, and the image is left alone;
    // the layout is reported all the same.
    const TBaseImage base = LoadImage(job.BasePath, !job.Link, locked);
    if (!base.Known) {
        // Its bytes could not be carried over, so no image is made from it.
        console::Report(AboutFile(17, job.BasePath, "cannot be opened for reading, so no array is placed"),
                        "Error 017: Cannot open '%s'\n", job.BasePath.c_str());
    }
    const bool placed = base.Known;
    TOutputBytes image;
    std::string imageHeldAt;  // the file that holds the image's bytes once written
    if (placed) {
        ReportPlacement(views, placement);
        image = WriteBinary(views, placement, base.Head, base.Path);
        if (locked) outputs.Write(job.ImagePath, image, &imageHeldAt);
    }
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
        // Only an image whose bytes are known (placed, from a base that was
        // read) has a HEX, made from the bytes the image was written with;
        // one that could not be written (Error 018) has one too.
        if (placed && locked) {
            TOutputBytes hex = IntelHexOf(image, CoveredAddresses(placement, static_cast<uint64_t>(baseLength)));
            if (!hex.TailFile.empty() && !imageHeldAt.empty()) hex.TailFile = imageHeldAt;
            outputs.Write(job.HexPath, hex);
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
