#include "ResponseFile.h"

#include "FileSystem.h"

#include <cstdio>

namespace {

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    if (!fs::FileExists(path)) return false;
    fs::TFile file(fs::OpenForReading(path));
    if (!file) return false;
    std::string text;
    char chunk[64 * 1024];
    for (size_t read; (read = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) text.append(chunk, read);
    if (std::ferror(file.get())) return false;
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
                         std::string& problem) {
    expanded.clear();
    for (const std::string& argument : arguments) {
        if (argument.size() < 2 || argument[0] != '@') {
            expanded.push_back(argument);
            continue;
        }
        const std::string path = argument.substr(1);
        if (!ReadLines(path, expanded)) {
            problem = "cannot read the list of sources '" + path + "'";
            return false;
        }
    }
    return true;
}
