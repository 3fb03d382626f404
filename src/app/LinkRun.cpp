#include "app/LinkRun.h"

#include "decode/Decodesrcarrayunit.h"
#include "decode/LayoutChecks.h"
#include "decode/Placement.h"
#include "decode/SymbolResolution.h"
#include "output/BinaryImageWriter.h"
#include "output/CrLf.h"
#include "output/HeaderWriter.h"
#include "output/ImageMap.h"
#include "output/IntelHex.h"
#include "platform/FileSystem.h"
#include "report/Console.h"
#include "source/BaseImage.h"
#include "store/ImageLock.h"
#include "store/OutputSet.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kRule[] = "-------------------------------\n";
constexpr char kTitle[] = "KVO ZEL7340 compiler tools V1.3\n";
constexpr char kCredit[] = "--- built by decodesrc team ---\n";

// One output as the run writes it, after its Create line.
struct TOutput {
    std::string Path;
    TOutputBytes Bytes;
    // False: its bytes are not known (the base could not be read, or the
    // image's lock was not taken), and only its Create line is printed.
    bool Known = true;
    // A header: its module's declarations are resolved from the source as it
    // stands when the header is made (the two-argument run's image is
    // written before it).
    TDecodeSrc* Module = nullptr;
    // The HEX: streamed from where the image's bytes stand once written.
    bool FromImage = false;
};

// One run, in the steps that RunLink takes in order.
class TLinkRun {
public:
    TLinkRun(const TLinkJob& job, const TRunLimits& limits)
        : Job(job), ErrorsBefore(console::NumberedErrors()), Progress(!job.Quiet), Outputs(job.Strict) {
        if (Progress) console::Print("%s%s%s", kRule, kTitle, kCredit);
        // From taking the base's length to the last output, no other run
        // may write the image: the HEX is made from the image this run wrote.
        Locked = Lock.Acquire(Job.ImagePath, limits.LockTimeout);
        if (!Locked) {
            console::Report(AboutFile(21, Job.ImagePath,
                                      "cannot be locked: another run held the lock for 60 seconds, or the file "
                                      "system has no locks"),
                            "Error 021: Cannot lock '%s'\n", Job.ImagePath.c_str());
        }
        BaseLength = Job.BasePath.empty() ? 0 : fs::FileLength(Job.BasePath);
    }

    // Decodes every module, in command order; then, in a link run, the
    // arrays of one name (Error 024).
    void Decode() {
        // A link run decodes a floating module at 0 and moves it to its
        // place, with the symbol values in its data. The two-argument run
        // decodes it where it will lie, behind the base, so that a count or a
        // value written as an array's name is that array's final address;
        // placing it there then moves nothing.
        const int decodeAt = Job.Link ? 0 : BaseLength;
        Modules.reserve(Job.Modules.size());
        for (const TModuleFiles& files : Job.Modules) {
            if (Job.Link && Progress) console::Print("Decode %s...\n", files.SourcePath.c_str());
            auto module = std::make_unique<TDecodeSrc>();
            module->SrcFileName = files.SourcePath;
            module->StartAddress = decodeAt;
            // No output of a link run names a source; the two-argument
            // run's image is checked against its source only by name.
            module->SourceKept = Job.Link;
            module->LinkRun = Job.Link;
            module->Decode();  // failures are reported by its messages; the module holds what was decoded
            module->ResolveDeclarations();
            module->Arrays.ForgetNames();  // symbols are looked up while decoding alone
            Views.push_back(module.get());
            Modules.push_back(std::move(module));
        }
        if (Job.Link) ReportSharedNames(Views);
    }

    // Places every module, as a linker places sections, and moves it there.
    void Place() {
        std::vector<TModuleLayout> layouts(Modules.size());
        for (size_t m = 0; m < Modules.size(); ++m) {
            layouts[m].Absolute = Modules[m]->FixedStart;
            layouts[m].Address = static_cast<uint32_t>(Modules[m]->StartAddress);
            for (int i = 0; i < Modules[m]->Arrays.Count(); ++i) {
                layouts[m].ArraySizes.push_back(static_cast<uint32_t>(Modules[m]->Arrays.Get(i)->Size));
            }
        }
        Placement = PlaceModules(layouts, static_cast<uint32_t>(BaseLength));
        for (size_t m = 0; m < Modules.size(); ++m) {
            Modules[m]->MoveTo(static_cast<int>(Placement.ModuleAddresses[m]));
        }
    }

    // In a link run, the values that name arrays of other modules, later
    // arrays or --defsym names, now that every array has its address
    // (Errors 026 and 025).
    void Resolve() {
        if (!Job.Link) return;
        std::vector<TDecodeSrc*> modules;
        modules.reserve(Modules.size());
        for (const auto& module : Modules) modules.push_back(module.get());
        ResolveReferences(modules, Job.Defsyms);
    }

    // Reads the base's bytes once, after the image's Create line. Unlocked,
    // another run may be writing the two-argument run's image: it is not
    // read. A base that cannot be read gives Error 017: nothing is placed.
    void ReadBase() {
        if (Progress) console::Print("Create %s...\n", Job.ImagePath.c_str());
        Base = LoadImage(Job.BasePath, kImageSize, !Job.Link, Locked);
        if (!Base.Known) {
            console::Report(AboutFile(17, Job.BasePath, "cannot be opened for reading, so no array is placed"),
                            "Error 017: Cannot open '%s'\n", Job.BasePath.c_str());
        }
    }

    // Arrays beyond the image (Error 019) and overlaps (Error 022), where
    // the arrays are placed.
    void CheckLayout() {
        if (Base.Known) ReportPlacement(Views, Placement);
    }

    // The bytes of every output, in the order of their Create lines: the
    // image, each header, the map, the HEX.
    void MakeOutputs() {
        const bool imageKnown = Base.Known && Locked;
        TOutput image;
        image.Path = Job.ImagePath;
        image.Known = imageKnown;
        if (Base.Known) image.Bytes = WriteBinary(Views, Placement, Base.Head, Base.Path);
        for (size_t m = 0; m < Modules.size(); ++m) {
            TOutput header;
            header.Path = Job.Modules[m].HeaderPath;
            header.Module = Modules[m].get();
            Made.push_back(std::move(header));
        }
        if (!Job.MapPath.empty()) {
            TOutput map;
            map.Path = Job.MapPath;
            map.Bytes.Bytes = WithCrLf(ImageMapText(Job.ImagePath, Job.BasePath, static_cast<uint64_t>(BaseLength),
                                                    Views, Placement, Base.Known));
            Made.push_back(std::move(map));
        }
        if (!Job.HexPath.empty()) {
            // Only an image whose bytes are known has a HEX; one that could
            // not be written (Error 018) has one too.
            TOutput hex;
            hex.Path = Job.HexPath;
            hex.Known = imageKnown;
            hex.FromImage = true;
            if (imageKnown) {
                hex.Bytes = IntelHexOf(image.Bytes, CoveredAddresses(Placement, static_cast<uint64_t>(BaseLength)));
            }
            Made.push_back(std::move(hex));
        }
        Made.insert(Made.begin(), std::move(image));
    }

    // Writes every output through the output set, each after its Create
    // line (the image's came before the base); deferred, in a strict run.
    void WriteOutputs() {
        std::string imageHeldAt;  // the file that holds the image's bytes once written
        for (size_t i = 0; i < Made.size(); ++i) {
            TOutput& output = Made[i];
            if (i > 0 && Progress) console::Print("Create %s...\n", output.Path.c_str());
            if (!output.Known) continue;
            if (output.Module) {
                output.Module->ResolveDeclarations();
                output.Bytes = WriteHeader(*output.Module);
            }
            if (output.FromImage && !output.Bytes.TailFile.empty() && !imageHeldAt.empty()) {
                output.Bytes.TailFile = imageHeldAt;
            }
            Outputs.Write(output.Path, output.Bytes, i == 0 ? &imageHeldAt : nullptr);
        }
    }

    // A strict run commits every output, or none after an error; then the
    // closing lines and the exit status.
    int Commit() {
        bool written = true;
        if (Outputs.IsDeferred()) {
            if (console::NumberedErrors() > ErrorsBefore) {
                Outputs.Discard();
                written = false;
            } else {
                // Renamed in the order of their Create lines, up to the first
                // that fails; "Done" when any output took its target's place.
                bool failed = false;
                const size_t committed = Outputs.Commit(failed);
                written = committed > 0 || !failed;
            }
        }
        Lock.Release();
        if (!written) console::Print("Nothing written: errors above\n");
        if (written && Progress) console::Print("Done\n");
        if (Progress) console::Print("%s", kRule);
        console::Stream().flush();
        return Job.Strict && console::NumberedErrors() > ErrorsBefore ? 1 : 0;
    }

private:
    const TLinkJob& Job;
    const int ErrorsBefore;
    const bool Progress;  // a quiet run prints its messages alone
    TImageLock Lock;
    bool Locked = false;
    int BaseLength = 0;
    std::vector<std::unique_ptr<TDecodeSrc>> Modules;
    std::vector<const TDecodeSrc*> Views;
    TPlacement Placement;
    TBaseImage Base;
    std::vector<TOutput> Made;
    TOutputSet Outputs;
};

}  // namespace

int RunLink(const TLinkJob& job, const TRunLimits& limits) {
    TLinkRun run(job, limits);  // the banner, the image's lock
    run.Decode();
    run.Place();
    run.Resolve();
    run.ReadBase();
    run.CheckLayout();
    run.MakeOutputs();
    run.WriteOutputs();
    return run.Commit();
}
