#include "RunPaths.h"

#include "Path.h"

TRunPaths DeriveRunPaths(const std::string& executablePath, const std::string& sourceArg,
                         const std::string& imageArg) {
    TRunPaths paths;
    paths.SourceExt = path::ExtractFileExt(sourceArg);
    // 1-based position of the extension's first occurrence, 0 when none.
    const size_t first = paths.SourceExt.empty() ? std::string::npos : sourceArg.find(paths.SourceExt);
    const std::string stem = (first == std::string::npos || first == 0) ? std::string() : sourceArg.substr(0, first);
    paths.BaseName = path::ExtractFileName(stem);
    paths.ProgramDir = path::ExtractFilePath(executablePath);
    paths.ImagePath = paths.ProgramDir + imageArg;
    paths.HeaderPath = paths.ProgramDir + paths.BaseName + ".h";
    paths.SourcePath = paths.ProgramDir + paths.BaseName + paths.SourceExt;
    return paths;
}
