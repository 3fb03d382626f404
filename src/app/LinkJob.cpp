#include "LinkJob.h"

#include "FileSystem.h"
#include "ResponseFile.h"
#include "RunPaths.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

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

// One file of the run that an output must not name.
struct TRunFile {
    const char* What;
    std::string Path;
    bool Exists = false;
    fs::TFileId Id;
};

TRunFile Known(const char* what, const std::string& path) {
    TRunFile file;
    file.What = what;
    file.Path = path;
    file.Exists = fs::FileIdOf(path, file.Id);
    return file;
}

// The first file of `files` that `path` names, as formed or, where both
// exist, by identity.
const TRunFile* Named(const std::string& path, const std::vector<TRunFile>& files) {
    fs::TFileId id;
    const bool exists = fs::FileIdOf(path, id);
    const std::string formed = Comparable(path);
    for (const TRunFile& file : files) {
        if (Comparable(file.Path) == formed || (exists && file.Exists && file.Id == id)) return &file;
    }
    return nullptr;
}

bool Check(const char* what, const std::string& path, const std::vector<TRunFile>& files, std::string& problem) {
    const TRunFile* named = Named(path, files);
    if (!named) return true;
    problem = std::string(what) + " '" + path + "' is also the " + named->What + " '" + named->Path + "'";
    return false;
}

}  // namespace

bool FormLinkJob(const TCommandLine& line, const std::string& directory, TLinkJob& job, std::string& problem) {
    job = TLinkJob();
    job.Strict = IsStrict(line);
    job.Link = line.Link;

    std::vector<TRunFile> inputs;  // the sources and headers
    if (!line.Link) {
        // Every file in the one directory; the map below it as given.
        const TRunPaths paths = DeriveRunPaths(directory, line.Source, line.Image);
        job.Modules.push_back({paths.SourcePath, paths.HeaderPath});
        job.ImagePath = paths.ImagePath;
        job.BasePath = paths.ImagePath;  // the old image's bytes are carried over
        if (!line.HasMap) return true;
        job.MapPath = BelowDirectory(directory, line.Map);
        inputs = {Known("source", paths.SourcePath), Known("header", paths.HeaderPath),
                  Known("image", paths.ImagePath)};
        return Check("--map", job.MapPath, inputs, problem);
    }

    std::vector<std::string> sources;
    if (!ExpandResponseFiles(line.Sources, sources, problem)) return false;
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
    std::unordered_map<std::string, size_t> headers;
    for (const std::string& source : sources) {
        const std::string sourcePath = FormPath(directory, source);
        const std::string headerPath = HeaderBeside(sourcePath);
        const auto added = headers.emplace(Comparable(headerPath), job.Modules.size());
        if (!added.second) {
            problem = "'" + sources[added.first->second] + "' and '" + source + "' both give the header '" +
                      headerPath + "'";
            return false;
        }
        job.Modules.push_back({sourcePath, headerPath});
        inputs.push_back(Known("source", sourcePath));
        inputs.push_back(Known("header", headerPath));
    }
    if (!Check("IMAGE", job.ImagePath, inputs, problem)) return false;
    if (!job.BasePath.empty() && !Check("--base", job.BasePath, inputs, problem)) return false;
    if (job.MapPath.empty()) return true;
    inputs.push_back(Known("image", job.ImagePath));
    return Check("--map", job.MapPath, inputs, problem);
}
