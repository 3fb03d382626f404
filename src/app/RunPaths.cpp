/*
 * Joins strings into the paths of a run: a link run keeps each source's own directory, while the
 * two-argument run moves source and header names directly into one directory.
 */
#include "app/RunPaths.h"

#include "platform/Path.h"

std::string ExecutableDirectory(const std::string& executablePath) { return path::ExtractFilePath(executablePath); }

std::string OptionDirectory(const std::string& dir) {
    std::string directory = path::WithNativeSeparators(dir);
    // The other functions join by plain concatenation, so without this "out" and "a.bin" would
    // give "outa.bin".
    if (directory.empty() || !path::IsDelimiter(directory.back())) directory += path::NativeSeparator();
    return directory;
}

std::string BelowDirectory(const std::string& directory, const std::string& name) {
    return directory + path::WithNativeSeparators(name);
}

std::string FormPath(const std::string& directory, const std::string& name) {
    // Converted before the test, so that on POSIX "\tmp\a" counts as absolute.
    const std::string native = path::WithNativeSeparators(name);
    return path::IsAbsolute(native) ? native : directory + native;
}

namespace {

// The file name up to its last '.', or the whole name when it has none.
std::string Stem(const std::string& fileName) { return fileName.substr(0, fileName.rfind('.')); }

}  // namespace

std::string HeaderBeside(const std::string& sourcePath) {
    // Only the file name is cut, so a dot in a directory survives: "v1.2/main" gives
    // "v1.2/main.h".
    return path::ExtractFilePath(sourcePath) + Stem(path::ExtractFileName(sourcePath)) + ".h";
}

bool NamesNoSourceFile(const std::string& source) { return Stem(path::ExtractFileName(source)).empty(); }

TRunPaths DeriveRunPaths(const std::string& directory, const std::string& sourceArg, const std::string& imageArg) {
    TRunPaths paths;
    paths.SourceExt = path::ExtractFileExt(sourceArg);
    // The extension's first occurrence; none, or one at the very start,
    // leaves no base name.
    const size_t first = paths.SourceExt.empty() ? std::string::npos : sourceArg.find(paths.SourceExt);
    // For "sub/x.cc.c" the extension ".c" is first found at 5, leaving "sub/x"; the source becomes
    // "x.c" and the header "x.h" in the directory.
    const std::string stem = (first == std::string::npos || first == 0) ? std::string() : sourceArg.substr(0, first);
    paths.BaseName = path::ExtractFileName(stem);
    paths.Directory = directory;
    paths.ImagePath = BelowDirectory(paths.Directory, imageArg);
    paths.HeaderPath = paths.Directory + paths.BaseName + ".h";
    paths.SourcePath = paths.Directory + paths.BaseName + paths.SourceExt;
    return paths;
}
