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
    job.Strict = line.Strict;
    job.Link = line.Link;
    if (line.HasMap) job.MapPath = BelowDirectory(directory, line.Map);

    std::vector<TRunFile> inputs;  // the sources and headers
    if (!line.Link) {
        const TRunPaths paths = DeriveRunPaths(directory, line.Source, line.Image);
        job.Modules.push_back({paths.SourcePath, paths.HeaderPath});
        job.ImagePath = paths.ImagePath;
        job.BasePath = paths.ImagePath;  // the old image's bytes are carried over
        if (job.MapPath.empty()) return true;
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
    job.ImagePath = BelowDirectory(directory, line.Output);
    if (line.HasBase) job.BasePath = BelowDirectory(directory, line.Base);
    std::unordered_map<std::string, size_t> headers;
    for (const std::string& source : sources) {
        const TRunPaths paths = DeriveRunPaths(directory, source, line.Output);
        const auto added = headers.emplace(Comparable(paths.HeaderPath), job.Modules.size());
        if (!added.second) {
            problem = "'" + sources[added.first->second] + "' and '" + source + "' both give the header '" +
                      paths.HeaderPath + "'";
            return false;
        }
        job.Modules.push_back({paths.SourcePath, paths.HeaderPath});
        inputs.push_back(Known("source", paths.SourcePath));
        inputs.push_back(Known("header", paths.HeaderPath));
    }
    if (!Check("IMAGE", job.ImagePath, inputs, problem)) return false;
    if (!job.BasePath.empty() && !Check("--base", job.BasePath, inputs, problem)) return false;
    if (job.MapPath.empty()) return true;
    inputs.push_back(Known("image", job.ImagePath));
    return Check("--map", job.MapPath, inputs, problem);
}
