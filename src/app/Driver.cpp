#include "Driver.h"

#include "Console.h"
#include "Decodesrcarrayunit.h"
#include "FileSystem.h"
#include "RunPaths.h"

#include <iostream>
#include <memory>

namespace {

constexpr char kRule[] = "-------------------------------\n";
constexpr char kTitle[] = "KVO ZEL7340 compiler tools V1.3\n";
constexpr char kCredit[] = "--- built by decodesrc team ---\n";
constexpr char kVersion[] = "decodesrc 1.3\n";
constexpr char kUsage[] =
    "usage: decodesrc SOURCE IMAGE\n"
    "\n"
    "Decodes the ?C_INITSEG segment of the 8051 compiler's assembly output\n"
    "SOURCE, patches the initial bytes of its arrays into the binary image\n"
    "IMAGE and writes the C header BASE.h that places them at fixed addresses.\n"
    "SOURCE is read from, and BASE.h written to, the directory of this program;\n"
    "IMAGE is taken below that directory as given.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

}  // namespace

int RunDecodesrc(const std::string& executablePath, const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        console::Stream() << kUsage;
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        console::Stream() << kVersion;
        return 0;
    }
    if (arguments.size() < 2) {
        std::cerr << kUsage;
        return 2;
    }

    console::Print("%s%s%s", kRule, kTitle, kCredit);
    const TRunPaths paths = DeriveRunPaths(executablePath, arguments[0], arguments[1]);
    const int defaultStart = fs::FileLength(paths.ImagePath);

    auto decoder = std::make_unique<TDecodeSrc>();
    decoder->SrcFileName = paths.SourcePath;
    decoder->StartAddress = defaultStart;
    decoder->Decode();  // failures are reported by its messages; the writers run regardless

    console::Print("Create %s...\n", paths.ImagePath.c_str());
    decoder->WriteBinary(paths.ImagePath);
    console::Print("Create %s...\n", paths.HeaderPath.c_str());
    decoder->WriteHeader(paths.HeaderPath);
    console::Print("Done\n%s", kRule);
    decoder.reset();
    console::Stream().flush();
    return 0;
}
