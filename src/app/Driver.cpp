#include "Driver.h"

#include "CommandLine.h"
#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "FileSystem.h"
#include "ImageLock.h"
#include "RunPaths.h"

#include <iostream>
#include <memory>

namespace {

constexpr char kRule[] = "-------------------------------\n";
constexpr char kTitle[] = "KVO ZEL7340 compiler tools V1.3\n";
constexpr char kCredit[] = "--- built by decodesrc team ---\n";
constexpr char kVersion[] = "decodesrc 1.3\n";

// The run itself: banner, decode, image, header, closing line.
void Run(const TRunPaths& paths, const TRunLimits& limits) {
    console::Print("%s%s%s", kRule, kTitle, kCredit);

    // From taking the image's length to replacing the image, no other run
    // may write it.
    TImageLock lock;
    const bool locked = lock.Acquire(paths.ImagePath, limits.LockTimeout);
    if (!locked) console::Print("Error 021: Cannot lock '%s'\n", paths.ImagePath.c_str());
    const int defaultStart = fs::FileLength(paths.ImagePath);

    auto decoder = std::make_unique<TDecodeSrc>();
    decoder->SrcFileName = paths.SourcePath;
    decoder->StartAddress = defaultStart;
    decoder->Decode();  // failures are reported by its messages; the writers run regardless

    console::Print("Create %s...\n", paths.ImagePath.c_str());
    if (locked) decoder->WriteBinary(paths.ImagePath);  // unlocked, another run may be writing it
    lock.Release();
    console::Print("Create %s...\n", paths.HeaderPath.c_str());
    decoder->WriteHeader(paths.HeaderPath);
    console::Print("Done\n%s", kRule);
}

}  // namespace

int RunDecodesrc(const std::string& executablePath, const std::vector<std::string>& arguments,
                 const TRunLimits& limits) {
    const TCommandLine line = ParseCommandLine(arguments);
    switch (line.Action) {
        case TCommandLine::TAction::Help:
            console::Stream() << UsageText();
            return 0;
        case TCommandLine::TAction::Version:
            console::Stream() << kVersion;
            return 0;
        case TCommandLine::TAction::Usage:
            if (!line.Problem.empty()) std::cerr << line.Problem << "\n";
            std::cerr << UsageText();
            return 2;
        case TCommandLine::TAction::Run:
            break;
    }

    const std::string directory =
        line.HasDirectory ? OptionDirectory(line.Directory) : ExecutableDirectory(executablePath);
    const int errorsBefore = console::NumberedErrors();
    Run(DeriveRunPaths(directory, line.Source, line.Image), limits);
    console::Stream().flush();
    return line.Strict && console::NumberedErrors() > errorsBefore ? 1 : 0;
}
