#include "LinkJob.h"

#include "FileSystem.h"
#include "ResponseFile.h"
#include "RunPaths.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

namespace {

// A path as formed, in the form the file system compares names: without
// regard to case on Windows.
std::string Comparable(std::string path) {
#ifdef _WIN32
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
#endif
    return path;
}

// A file of the run, as the same-file rule compares it.
struct TRunFile {
    std::string What;  // how a message names it: "the image 'i.bin'"
    std::string Path;
    std::string Formed;  // the path as names are compared
    bool Exists = false;
    fs::TFileId Id;
    // Its directory, when that exists, and its file name.
    bool DirectoryExists = false;
    fs::TFileId DirectoryId;
    std::string Name;
};

// The identities of the directories looked up so far: a run's files mostly
// share one.
struct TDirectoryIds {
    struct TId {
        bool Exists = false;
        fs::TFileId Id;
    };
    std::unordered_map<std::string, TId> Known;
    const TId& Of(const std::string& directory) {
        auto found = Known.find(directory);
        if (found != Known.end()) return found->second;
        TId id;
        id.Exists = fs::FileIdOf(directory.empty() ? std::string(".") : directory, id.Id);
        return Known.emplace(directory, id).first->second;
    }
};

TRunFile Known(std::string what, const std::string& path, TDirectoryIds& directories) {
    TRunFile file;
    file.What = std::move(what);
    file.Path = path;
    file.Formed = Comparable(path);
    file.Exists = fs::FileIdOf(path, file.Id);
    const std::string directory = fs::DirectoryOf(path);
    const TDirectoryIds::TId& id = directories.Of(directory);
    file.DirectoryExists = id.Exists;
    file.DirectoryId = id.Id;
    file.Name = Comparable(path.substr(directory.size()));
    return file;
}

std::string Named(const char* what, const std::string& path) { return std::string(what) + " '" + path + "'"; }

// Two paths name the same file when they are equal as formed, when both
// exist and are one file, or when their directories exist and are one
// directory and the file names are equal (so "./a.h" and "sub/../a.h" meet
// "a.h" before any of them exists). Names compare without regard to ASCII
// case on Windows.
bool SameFile(const TRunFile& a, const TRunFile& b) {
    return a.Formed == b.Formed || (a.Exists && b.Exists && a.Id == b.Id) ||
           (a.DirectoryExists && b.DirectoryExists && a.DirectoryId == b.DirectoryId && a.Name == b.Name);
}

// False, with `problem`, when `file` names one of `others`.
bool NamesNone(const TRunFile& file, const std::vector<TRunFile>& others, std::string& problem) {
    for (const TRunFile& other : others) {
        if (SameFile(file, other)) {
            problem = file.What + " is " + other.What;
            return false;
        }
    }
    return true;
}

}  // namespace

bool FormLinkJob(const TCommandLine& line, const std::string& directory, TLinkJob& job, std::string& problem) {
    job = TLinkJob();
    job.Strict = IsStrict(line);
    job.Link = line.Link;
    TDirectoryIds directories;

    if (!line.Link) {
        // Every file in the one directory; the map below it as given. Only
        // the map is checked: SOURCE and IMAGE may name one file, as they
        // always could.
        const TRunPaths paths = DeriveRunPaths(directory, line.Source, line.Image);
        job.Modules.push_back({paths.SourcePath, paths.HeaderPath});
        job.ImagePath = paths.ImagePath;
        job.BasePath = paths.ImagePath;  // the old image's bytes are carried over
        // Looked at only when there is something to check: the image is
        // not to be touched before the run holds its lock.
        if (!line.HasMap && !line.HasHex) return true;
        std::vector<TRunFile> files{Known(Named("the source", paths.SourcePath), paths.SourcePath, directories),
                                    Known(Named("the image", paths.ImagePath), paths.ImagePath, directories),
                                    Known(Named("the header of", paths.SourcePath), paths.HeaderPath, directories)};
        if (line.HasMap) {
            job.MapPath = BelowDirectory(directory, line.Map);
            const TRunFile map = Known(Named("--map", job.MapPath), job.MapPath, directories);
            if (!NamesNone(map, files, problem)) return false;
            files.push_back(map);
        }
        if (line.HasHex) {
            job.HexPath = BelowDirectory(directory, line.Hex);
            if (!NamesNone(Known(Named("--hex", job.HexPath), job.HexPath, directories), files, problem)) return false;
        }
        return true;
    }

    std::vector<std::string> sources;
    std::vector<std::string> lists;
    if (!ExpandResponseFiles(line.Sources, sources, lists, problem)) return false;
    if (sources.empty()) {
        problem = "no SOURCE to link into the image";
        return false;
    }
    for (const std::string& source : sources) {
        if (NamesNoSourceFile(source)) {
            problem = "'" + source + "' names no source file";
            return false;
        }
    }
    job.ImagePath = FormPath(directory, line.Output);
    if (line.HasBase) job.BasePath = FormPath(directory, line.Base);
    if (line.HasMap) job.MapPath = FormPath(directory, line.Map);
    if (line.HasHex) job.HexPath = FormPath(directory, line.Hex);

    // What no output may name: the sources and the lists; and, for every
    // output but the image (--base IMAGE is the old carry-over), the base,
    // which is no source either.
    std::vector<TRunFile> inputs;
    std::vector<TRunFile> headers;
    for (const std::string& source : sources) {
        const std::string sourcePath = FormPath(directory, source);
        const std::string headerPath = HeaderBeside(sourcePath);
        TRunFile header = Known(Named("the header of", sourcePath), headerPath, directories);
        for (size_t m = 0; m < headers.size(); ++m) {
            if (SameFile(header, headers[m])) {
                problem = "'" + sources[m] + "' and '" + source + "' both give the header '" + headerPath + "'";
                return false;
            }
        }
        headers.push_back(std::move(header));
        job.Modules.push_back({sourcePath, headerPath});
        inputs.push_back(Known(Named("the source", sourcePath), sourcePath, directories));
    }
    for (const std::string& list : lists) inputs.push_back(Known(Named("the list", list), list, directories));
    for (size_t m = 0; m < headers.size(); ++m) {
        TRunFile header = headers[m];
        header.What = Named("the header", header.Path) + " of '" + job.Modules[m].SourcePath + "'";
        if (!NamesNone(header, inputs, problem)) return false;
    }
    const TRunFile image = Known(Named("the image", job.ImagePath), job.ImagePath, directories);
    if (!NamesNone(image, inputs, problem) || !NamesNone(image, headers, problem)) return false;
    std::vector<TRunFile> outputs = headers;
    outputs.push_back(image);
    if (!job.BasePath.empty()) {
        const TRunFile base = Known(Named("--base", job.BasePath), job.BasePath, directories);
        if (!NamesNone(base, headers, problem) || !NamesNone(base, inputs, problem)) return false;
        inputs.push_back(base);
    }
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--map", job.MapPath},
                                       std::pair<const char*, const std::string&>{"--hex", job.HexPath}}) {
        if (path.empty()) continue;
        const TRunFile output = Known(Named(option, path), path, directories);
        if (!NamesNone(output, inputs, problem) || !NamesNone(output, outputs, problem)) return false;
        outputs.push_back(output);
    }
    return true;
}
