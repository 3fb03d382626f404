#include "app/LinkJob.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "app/ResponseFile.h"
#include "app/RunPaths.h"
#include "app/SameFile.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

std::string Named(const char* what, const std::string& path) { return std::string(what) + " '" + path + "'"; }

// Whether `name` ends in `extension`, ASCII case ignored.
bool EndsInExtension(const std::string& name, const std::string& extension) {
    if (extension.empty() || name.size() < extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(name[name.size() - extension.size() + i]);
        const unsigned char b = static_cast<unsigned char>(extension[i]);
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(a) != lower(b)) return false;
    }
    return true;
}

// The files checked so far, in the order a message names them first.
class TChecked {
public:
    void Add(TRunFile file) {
        Index.Add(file, Files.size());
        Files.push_back(std::move(file));
    }
    // The first of them that `file` names, or TRunFileIndex::None.
    size_t Find(const TRunFile& file) const { return Index.Find(file); }
    // False, with `problem`, when `file` names one of them: the first.
    bool NamesNone(const TRunFile& file, std::string& problem) const {
        const size_t found = Find(file);
        if (found == TRunFileIndex::None) return true;
        problem = file.What + " is " + Files[found].What;
        return false;
    }
    const std::vector<TRunFile>& All() const { return Files; }

private:
    std::vector<TRunFile> Files;
    TRunFileIndex Index;
};

bool FormTwoArgumentJob(const TCommandLine& line, const std::string& directory, TLinkJob& job,
                        std::string& problem) {
    // Every file in the one directory; the map below it as given.
    const TRunPaths paths = DeriveRunPaths(directory, line.Source, line.Image);
    job.Modules.push_back({paths.SourcePath, paths.HeaderPath});
    job.ImagePath = paths.ImagePath;
    job.BasePath = paths.ImagePath;  // the old image's bytes are carried over
    if (line.HasMap) job.MapPath = BelowDirectory(directory, line.Map);
    if (line.HasHex) job.HexPath = BelowDirectory(directory, line.Hex);

    // The image would be written over the source or the header: a forgotten
    // -o, most often. An image named like a source is refused too.
    TRunFiles files;
    TChecked inputs;
    inputs.Add(files.Input(Named("the source", paths.SourcePath), paths.SourcePath));
    inputs.Add(files.Output(Named("the header of", paths.SourcePath), paths.HeaderPath));
    // The image is not to be opened before the run holds its lock: where its
    // directory is the source's, the names settle it.
    const TRunFile image = line.HasMap || line.HasHex
                               ? files.Output(Named("the image", paths.ImagePath), paths.ImagePath)
                               : files.OutputUnopened(Named("the image", paths.ImagePath), paths.ImagePath,
                                                      {paths.Directory});
    std::string ignored;
    if (!inputs.NamesNone(image, ignored) ||
        EndsInExtension(path::ExtractFileName(line.Image), paths.SourceExt)) {
        problem = "the image '" + line.Image + "' would overwrite a source or header; " + ToLinkText();
        return false;
    }

    TChecked checked;
    checked.Add(inputs.All()[0]);
    checked.Add(image);
    checked.Add(inputs.All()[1]);
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--map", job.MapPath},
                                       std::pair<const char*, const std::string&>{"--hex", job.HexPath}}) {
        if (path.empty()) continue;
        TRunFile output = files.Output(Named(option, path), path);
        if (!checked.NamesNone(output, problem)) return false;
        checked.Add(std::move(output));
    }
    return true;
}

}  // namespace

bool FormLinkJob(const TCommandLine& line, const std::string& directory, TLinkJob& job, std::string& problem) {
    job = TLinkJob();
    job.Strict = IsStrict(line);
    job.Link = line.Link;
    job.Quiet = line.Quiet;
    if (!line.Link) return FormTwoArgumentJob(line, directory, job, problem);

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
    job.Defsyms = line.Defsyms;
    if (line.HasBase) job.BasePath = FormPath(directory, line.Base);
    if (line.HasMap) job.MapPath = FormPath(directory, line.Map);
    if (line.HasHex) job.HexPath = FormPath(directory, line.Hex);

    // No two sources give one header; no output names a source or a list,
    // and no output but the image (--base IMAGE is the old carry-over) the
    // base, which is no source either.
    TRunFiles files;
    TChecked headers;
    TChecked inputs;
    job.Modules.reserve(sources.size());
    for (size_t m = 0; m < sources.size(); ++m) {
        const std::string sourcePath = FormPath(directory, sources[m]);
        const std::string headerPath = HeaderBeside(sourcePath);
        TRunFile header = files.Output(Named("the header of", sourcePath), headerPath);
        const size_t first = headers.Find(header);
        if (first != TRunFileIndex::None) {
            problem = "'" + sources[first] + "' and '" + sources[m] + "' both give the header '" + headerPath + "'";
            return false;
        }
        headers.Add(std::move(header));
        job.Modules.push_back({sourcePath, headerPath});
        inputs.Add(files.Input(Named("the source", sourcePath), sourcePath));
    }
    for (const std::string& list : lists) inputs.Add(files.Input(Named("the list", list), list));
    for (size_t m = 0; m < headers.All().size(); ++m) {
        TRunFile header = headers.All()[m];
        header.What = Named("the header", header.Path) + " of '" + job.Modules[m].SourcePath + "'";
        if (!inputs.NamesNone(header, problem)) return false;
    }
    const TRunFile image = files.Output(Named("the image", job.ImagePath), job.ImagePath);
    if (!inputs.NamesNone(image, problem) || !headers.NamesNone(image, problem)) return false;
    TChecked outputs = headers;
    outputs.Add(image);
    if (!job.BasePath.empty()) {
        TRunFile base = files.Input(Named("--base", job.BasePath), job.BasePath);
        if (!headers.NamesNone(base, problem) || !inputs.NamesNone(base, problem)) return false;
        inputs.Add(std::move(base));
    }
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--map", job.MapPath},
                                       std::pair<const char*, const std::string&>{"--hex", job.HexPath}}) {
        if (path.empty()) continue;
        TRunFile output = files.Output(Named(option, path), path);
        if (!inputs.NamesNone(output, problem) || !outputs.NamesNone(output, problem)) return false;
        outputs.Add(std::move(output));
    }

    // No output lands on a source or a header of the build, named or not in
    // this run: none ends like one, as formed or where its links lead.
    std::vector<std::string> extensions = {".h", ".c", ".src", ".a51", ".asm"};
    for (const std::string& source : sources) {
        const std::string extension = path::ExtractFileExt(path::ExtractFileName(source));
        if (!extension.empty() && std::none_of(extensions.begin(), extensions.end(), [&](const std::string& known) {
                return EndsInExtension(known, extension) && known.size() == extension.size();
            })) {
            extensions.push_back(extension);
        }
    }
    auto endsLikeASource = [&](const std::string& path) {
        const std::string name = path::ExtractFileName(path);
        return std::any_of(extensions.begin(), extensions.end(),
                           [&](const std::string& extension) { return EndsInExtension(name, extension); });
    };
    for (const auto& [what, typed, path] :
         {std::tuple<const char*, const std::string&, const std::string&>{"the image", line.Output, job.ImagePath},
          {"--map", line.Map, job.MapPath},
          {"--hex", line.Hex, job.HexPath}}) {
        if (path.empty()) continue;
        std::string target;
        if (endsLikeASource(path) || (fs::ResolveLinks(path, target) && endsLikeASource(target))) {
            problem = std::string(what) + " '" + typed + "' would overwrite a source or header";
            return false;
        }
    }
    return true;
}
