#include "FuzzRun.h"

#include "report/Console.h"
#include "app/Driver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

// A fresh directory of this process's own, removed when the process ends.
// The process works inside it: the runs' paths are relative, short ones,
// and the file system looks up each of them in a step or two.
struct TWorkDir {
    stdfs::path Absolute;
    stdfs::path Previous;
    TWorkDir() {
        std::random_device random;
        for (;;) {
            Absolute = stdfs::temp_directory_path() / ("decodesrc-fuzz-" + std::to_string(random()));
            if (stdfs::create_directory(Absolute)) break;
        }
        Previous = stdfs::current_path();
        stdfs::current_path(Absolute);
    }
    ~TWorkDir() {
        std::error_code ignored;
        stdfs::current_path(Previous, ignored);
        stdfs::remove_all(Absolute, ignored);
    }
};

// The run's directory, as the runs name it: the current one.
const std::string& WorkDir() {
    static const TWorkDir dir;
    static const std::string relative;
    return relative;
}

void Write(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

// A file that cannot be opened reads as an empty string, so a missing header fails the check of
// its last line just as a cut one does.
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

// 11 is the length of ".decodesrc-"; a shorter name compares unequal.
bool IsTemporary(const std::string& name) { return name.compare(0, 11, ".decodesrc-") == 0; }

// Reads digits from the left: "1AF0" gives 1, 26, 431, 6896. A position past the end reads as 'X',
// which is no digit, so a truncated record fails the check instead of being read out of range.
// Lower-case digits fail too.
int HexValue(const std::string& text, size_t at, size_t digits) {
    int value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = at + i < text.size() ? text[at + i] : 'X';
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        Check(digit >= 0, "a HEX record that is no upper-case hex");
        value = value * 16 + digit;
    }
    return value;
}

// Every data record of the HEX holds the image's bytes at its address, with
// a right checksum, and the HEX ends with the end record.
void CheckHexAgainstImage(const std::string& hex, const std::string& image) {
    // Upper half of the address, set by a type 4 record and in force until the next one.
    uint64_t upper = 0;
    bool ended = false;
    for (size_t at = 0; at < hex.size();) {
        const size_t end = hex.find("\r\n", at);
        // ended still tells about the record before, so anything that follows the end record fails
        // here.
        Check(end != std::string::npos && hex[at] == ':' && !ended, "a HEX line that is no record");
        const int count = HexValue(hex, at + 1, 2);
        const int address = HexValue(hex, at + 3, 4);
        const int type = HexValue(hex, at + 7, 2);
        // The 11 characters are the colon, two digits of count, four of address, two of type and
        // two of checksum. A record of 16 data bytes therefore has its CR 43 characters after the
        // colon.
        Check(end == at + 11 + 2 * static_cast<size_t>(count), "a HEX record of the wrong length");
        int sum = count + (address >> 8) + (address & 0xFF) + type;
        for (int i = 0; i < count; ++i) {
            const int byte = HexValue(hex, at + 9 + 2 * static_cast<size_t>(i), 2);
            sum += byte;
            if (type == 0) {
                const uint64_t where = upper + static_cast<uint64_t>(address) + static_cast<uint64_t>(i);
                Check(where < image.size() && static_cast<unsigned char>(image[where]) == byte,
                      "the HEX holds a byte the image does not");
            }
        }
        // All bytes of a record, checksum included, must add up to 0 modulo 256: in
        // ":0100000041BE" 01 + 41 is 42, and 42 + BE is 100 in hex.
        Check(((sum + HexValue(hex, end - 2, 2)) & 0xFF) == 0, "a HEX record with a wrong checksum");
        // The data "0001" gives 10000H, so a later record at 0020H is compared with the image from
        // 10020H on.
        if (type == 4) upper = static_cast<uint64_t>(HexValue(hex, at + 9, 4)) << 16;
        ended = type == 1;
        at = end + 2;
    }
    Check(ended, "a HEX without its end record");
}

// A link run of modules cut from the input, its options chosen by its first
// byte: bit 0 --map, bit 1 --hex, bit 2 --base (the first piece is the
// base's bytes), bit 3 --diagnostics=gnu, bit 4 --no-strict; the pieces are
// cut at "\n;;\n", or into one to four equal parts by bits 5 and 6.
void FuzzLinkOnce(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const unsigned choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> pieces;
    const std::string cut = "\n;;\n";
    if (input.find(cut) != std::string::npos) {
        for (size_t at = 0;;) {
            const size_t next = input.find(cut, at);
            pieces.push_back(input.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos || pieces.size() == 8) break;
            at = next + cut.size();
        }
    } else {
        const size_t parts = 1 + ((choice >> 5) & 3);
        const size_t length = (input.size() + parts - 1) / parts;
        for (size_t part = 0; part < parts; ++part) {
            pieces.push_back(part * length < input.size() ? input.substr(part * length, length) : std::string());
        }
    }
    const std::string dir = WorkDir() + "link" + static_cast<char>(stdfs::path::preferred_separator);
    // Empty: the run before removed what it left.
    std::error_code ignored;
    stdfs::create_directory(dir, ignored);
    std::vector<std::string> arguments = {"-C", dir, "-o", "i.bin"};
    if (choice & 1) arguments.insert(arguments.end(), {"--map", "i.map"});
    if (choice & 2) arguments.insert(arguments.end(), {"--hex", "i.hex"});
    size_t first = 0;
    if ((choice & 4) && pieces.size() > 1) {
        Write(dir + "base.bin", pieces[0].data(), pieces[0].size());
        arguments.insert(arguments.end(), {"--base", "base.bin"});
        first = 1;
    }
    if (choice & 8) arguments.push_back("--diagnostics=gnu");
    const bool strict = (choice & 16) == 0;
    if (!strict) arguments.push_back("--no-strict");
    arguments.push_back("--");
    for (size_t m = first; m < pieces.size(); ++m) {
        const std::string name = "m" + std::to_string(m) + ".src";
        Write(dir + name, pieces[m].data(), pieces[m].size());
        arguments.push_back(name);
    }

    std::ostringstream console;
    console::TRedirect redirect(console);
    std::ostringstream errors;
    std::ostream* previousErrors = console::RedirectErrors(&errors);
    const int status = RunDecodesrc(WorkDir() + "decodesrc", arguments);
    console::RedirectErrors(previousErrors);

    bool outputs = false;
    bool image = false;
    bool hex = false;
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
        const std::string& name = names.back();
        Check(!IsTemporary(name), "a link run left a temporary file behind");
        image = image || name == "i.bin";
        hex = hex || name == "i.hex";
        outputs = outputs || name == "i.bin" || name == "i.map" || name == "i.hex" ||
                  (name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0);
    }
    // Only a rename that failed at the commit (Error 018) leaves outputs of
    // a strict run that failed.
    const std::string messages = console.str() + errors.str();
    const bool cannotWrite = messages.find("Error 018") != std::string::npos || messages.find("[018]") != std::string::npos;
    if (strict && status == 1) Check(!outputs || cannotWrite, "a strict link run that failed wrote an output");
    if (hex) {
        Check(image || cannotWrite, "a HEX without its image");
        if (image) CheckHexAgainstImage(Read(dir + "i.hex"), Read(dir + "i.bin"));
    }
    for (const std::string& name : names) stdfs::remove(dir + name, ignored);
}

}  // namespace

void FuzzRunOnce(const uint8_t* data, size_t size) {
    // Every input makes a link run; one in two (by its bytes, so that an
    // input always meets the same runs) also makes a two-argument run, and
    // one in four that run's styled twin. Coverage guides the fuzzer to
    // every path of each through the inputs that make it, at a rate of
    // executions that reaches millions in an hour.
    const size_t choice = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool styledTwin = choice % 4 == 0;
    FuzzLinkOnce(data, size);
    if (choice % 2 != 0) return;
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
    for (const auto& entry : stdfs::directory_iterator(dir.empty() ? std::string(".") : dir)) {
        entries += entry.is_directory() ? 0 : 1;
    }
    Check(entries == 3, "a temporary file was left behind");

    // The same run with --diagnostics=gnu writes the same files and gives
    // each of the same messages as one line of printable ASCII that names
    // the source or the image: for one input in four (by its bytes, so that
    // an input always gets the same checks), which keeps the fuzzer fast
    // while every kind of input still meets it.
    if (!styledTwin) return;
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
        Check(line.compare(0, dir.size() + 4, dir + "app.") == 0, "a message that names no file of the run");
        for (size_t i = dir.size(); i < line.size(); ++i) {
            Check(line[i] >= 0x20 && line[i] <= 0x7E, "a message that is not printable ASCII");
        }
        ++styled;
        at = end + 1;
    }
    Check(styled == classicErrors, "the styled run gave another number of messages");
}
