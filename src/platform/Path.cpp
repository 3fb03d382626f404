/*
 * Splits paths purely as text, without asking the file system; directory part and file name joined
 * give back the input, since both cut after the same last delimiter.
 */
#include "platform/Path.h"

namespace path {
namespace {

// Index of the last delimiter, or npos.
std::string::size_type LastDelimiter(const std::string& path) {
    // The index stays one past the character tested, since an unsigned counter cannot drop below 0
    // to end the loop.
    for (std::string::size_type i = path.size(); i > 0; --i) {
        if (IsDelimiter(path[i - 1])) return i - 1;
    }
    return std::string::npos;
}

}  // namespace

bool IsDelimiter(char c) { return c == '\\' || c == ':' || c == '/'; }

std::string ExtractFilePath(const std::string& path) {
    const auto last = LastDelimiter(path);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string ExtractFileName(const std::string& path) {
    const auto last = LastDelimiter(path);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string ExtractFileExt(const std::string& path) {
    for (std::string::size_type i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '.') return path.substr(i - 1);
        // A '.' before the last delimiter belongs to a directory: "a.b/c" has no extension,
        // "x.tar.gz" has ".gz".
        if (IsDelimiter(c)) break;
    }
    return std::string();
}

bool IsAbsolute(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    if (path[0] == '\\' || path[0] == '/') return true;
    // Setting bit 0x20 turns 'C' (0x43) into 'c' (0x63), so one range covers both cases.
    const char letter = static_cast<char>(path[0] | 0x20);
    return path.size() >= 2 && letter >= 'a' && letter <= 'z' && path[1] == ':';
#else
    return path[0] == '/';
#endif
}

char NativeSeparator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

std::string WithNativeSeparators(std::string path) {
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
#endif
    return path;
}

}  // namespace path
