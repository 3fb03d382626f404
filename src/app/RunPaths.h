// The three file paths of a run, all in the executable's own directory.
#pragma once

#include <string>

struct TRunPaths {
    std::string ProgramDir;  // up to and including the last delimiter
    std::string SourceExt;   // with its '.', or empty
    std::string BaseName;
    std::string ImagePath;   // program directory + the image argument as given
    std::string HeaderPath;  // program directory + base name + ".h"
    std::string SourcePath;  // program directory + base name + extension
};

// Derives the paths from the executable's path and the two arguments. The
// base name is the source argument cut before the first occurrence of its
// extension, reduced to its file-name part: a directory named in the source
// argument never becomes part of a path.
TRunPaths DeriveRunPaths(const std::string& executablePath, const std::string& sourceArg,
                         const std::string& imageArg);
