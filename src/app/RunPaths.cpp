#include "RunPaths.h"

#include "Path.h"

std::string ExecutableDirectory(const std::string& executablePath) { return path::ExtractFilePath(executablePath); }

std::string OptionDirectory(const std::string& dir) {
    std::string directory = path::WithNativeSeparators(dir);
    if (directory.empty() || !path::IsDelimiter(directory.back())) directory += path::NativeSeparator();
    return directory;
}

std::string BelowDirectory(const std::string& directory, const std::string& name) {
    return directory + path::WithNativeSeparators(name);
}

TRunPaths DeriveRunPaths(const std::string& directory, const std::string& sourceArg, const std::string& imageArg) {
    TRunPaths paths;
    paths.SourceExt = path::ExtractFileExt(sourceArg);
    // The extension's first occurrence; none, or one at the very start,
    // leaves no base name.
    const size_t first = paths.SourceExt.empty() ? std::string::npos : sourceArg.find(paths.SourceExt);
    const std::string stem = (first == std::string::npos || first == 0) ? std::string() : sourceArg.substr(0, first);
    paths.BaseName = path::ExtractFileName(stem);
    paths.Directory = directory;
    paths.ImagePath = BelowDirectory(paths.Directory, imageArg);
    paths.HeaderPath = paths.Directory + paths.BaseName + ".h";
    paths.SourcePath = paths.Directory + paths.BaseName + paths.SourceExt;
    return paths;
}
