#include "FuzzRun.h"

#include "Console.h"
#include "Driver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace stdfs = std::filesystem;

// A fresh directory of this process's own, removed when the process ends.
struct TWorkDir {
    std::string Path;
    TWorkDir() {
        std::random_device random;
        for (;;) {
            const stdfs::path path = stdfs::temp_directory_path() / ("decodesrc-fuzz-" + std::to_string(random()));
            if (stdfs::create_directory(path)) {
                Path = path.string() + static_cast<char>(stdfs::path::preferred_separator);
                return;
            }
        }
    }
    ~TWorkDir() {
        std::error_code ignored;
        stdfs::remove_all(Path, ignored);
    }
};

const std::string& WorkDir() {
    static const TWorkDir dir;
    return dir.Path;
}

void Write(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "decodesrc guarantee broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

void FuzzRunOnce(const uint8_t* data, size_t size) {
    const std::string& dir = WorkDir();
    const char* bytes = reinterpret_cast<const char*>(data);
    std::error_code ignored;
    stdfs::remove(dir + "app.bin", ignored);
    stdfs::remove(dir + "app.h", ignored);

    std::string oldImage;
    bool hasImage = false;
    if (size >= 6 && std::string(bytes, 4) == "IMG:") {
        const size_t length = std::min<size_t>(data[4] | (data[5] << 8), size - 6);
        oldImage.assign(bytes + 6, length);
        hasImage = true;
        bytes += 6 + length;
        size -= 6 + length;
        Write(dir + "app.bin", oldImage.data(), oldImage.size());
    }
    Write(dir + "app.src", bytes, size);

    std::ostringstream console;
    console::TRedirect redirect(console);
    const int errorsBefore = console::NumberedErrors();
    RunDecodesrc(dir + "decodesrc", {"app.src", "app.bin"});
    const int classicErrors = console::NumberedErrors() - errorsBefore;

    // The image never shrinks and keeps every old byte below the start
    // address that the run used; the header always ends with its last line.
    const std::string image = Read(dir + "app.bin");
    if (hasImage) Check(image.size() >= oldImage.size(), "the image shrank");
    const std::string header = Read(dir + "app.h");
    const std::string last = "#endif         //#ifdef __MAIN__\r\n";
    Check(header.size() >= last.size() && header.compare(header.size() - last.size(), last.size(), last) == 0,
          "the header is incomplete");
    size_t entries = 0;
    for (const auto& entry : stdfs::directory_iterator(dir)) {
        (void)entry;
        ++entries;
    }
    Check(entries == 3, "a temporary file was left behind");

    // The same run with --diagnostics=gnu writes the same files and gives
    // each of the same messages as one line of printable ASCII that names
    // the source or the image.
    stdfs::remove(dir + "app.bin", ignored);
    stdfs::remove(dir + "app.h", ignored);
    if (hasImage) Write(dir + "app.bin", oldImage.data(), oldImage.size());
    std::ostringstream errors;
    std::ostream* previousErrors = console::RedirectErrors(&errors);
    RunDecodesrc(dir + "decodesrc", {"--diagnostics=gnu", "app.src", "app.bin"});
    console::RedirectErrors(previousErrors);
    Check(Read(dir + "app.bin") == image, "the styled run wrote another image");
    Check(Read(dir + "app.h") == header, "the styled run wrote another header");
    const std::string lines = errors.str();
    int styled = 0;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        Check(end != std::string::npos, "a message without its line end");
        const std::string line = lines.substr(at, end - at);
        Check(line.compare(0, dir.size(), dir) == 0, "a message that names no file of the run");
        for (size_t i = dir.size(); i < line.size(); ++i) {
            Check(line[i] >= 0x20 && line[i] <= 0x7E, "a message that is not printable ASCII");
        }
        ++styled;
        at = end + 1;
    }
    Check(styled == classicErrors, "the styled run gave another number of messages");
}
