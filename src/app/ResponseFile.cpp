#include "app/ResponseFile.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <cstring>

namespace {

// Reads the list at `path` to its end, whatever kind of file it is (a pipe
// or /dev/stdin too), and appends its non-empty lines. A NUL byte is
// refused as soon as it is read, so that an endless stream of them ends.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& problem) {
    fs::TFile file(fs::OpenAnyForReading(path));
    std::string text;
    if (file) {
        char chunk[64 * 1024];
        for (size_t read; (read = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
            const void* nul = std::memchr(chunk, '\0', read);
            if (nul) {
                text.append(chunk, static_cast<const char*>(nul) - chunk);
                size_t line = 1;
                for (const char c : text) line += c == '\n';
                problem = "line " + std::to_string(line) + " of '" + path + "' holds a NUL byte";
                return false;
            }
            text.append(chunk, read);
        }
    }
    if (!file || std::ferror(file.get())) {
        problem = "cannot read the list of sources '" + path + "'";
        return false;
    }
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        from = end + 1;
    }
    return true;
}

}  // namespace

bool ExpandResponseFiles(const std::vector<std::string>& arguments, std::vector<std::string>& expanded,
                         std::vector<std::string>& lists, std::string& problem) {
    expanded.clear();
    lists.clear();
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument[0] != '@') {
            expanded.push_back(argument);
            continue;
        }
        if (argument.size() == 1) {
            problem = "'@' names no list file";
            return false;
        }
        lists.push_back(argument.substr(1));
        if (!ReadLines(lists.back(), expanded, problem)) return false;
    }
    return true;
}
