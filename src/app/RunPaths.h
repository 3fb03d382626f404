// The file paths of a run. The two-argument run keeps every file in one
// directory, the executable's own or the one given with -C; a link run
// forms ordinary paths below -C DIR or the current directory.
#pragma once

#include <string>

struct TRunPaths {
    std::string Directory;   // up to and including its last delimiter, or empty
    std::string SourceExt;   // with its '.', or empty
    std::string BaseName;
    std::string ImagePath;   // directory + the image argument as given
    std::string HeaderPath;  // directory + base name + ".h"
    std::string SourcePath;  // directory + base name + extension
};

// The executable's directory: its path up to and including the last delimiter.
std::string ExecutableDirectory(const std::string& executablePath);

// The directory given with -C, relative to the current directory: the
// platform's separator is appended unless it ends in a delimiter.
std::string OptionDirectory(const std::string& dir);

// A file the user names below the directory: the directory and the name as
// given (on POSIX with '/' for every backslash).
std::string BelowDirectory(const std::string& directory, const std::string& name);

// A path of a link run: the name (on POSIX with '/' for every backslash)
// as it stands when it is absolute, else below `directory` (which is empty
// for the current directory, or ends in a delimiter).
std::string FormPath(const std::string& directory, const std::string& name);

// The header of a link run's source: beside it, its file name up to the
// file name's last '.' (the whole name when it has none), then ".h".
std::string HeaderBeside(const std::string& sourcePath);

// Whether a SOURCE names no file: its file name is empty or nothing but a
// '.' and an extension ("", "sub/", ".src").
bool NamesNoSourceFile(const std::string& source);

// Derives the paths from the directory and the two arguments. The base name
// is the source argument cut before the first occurrence of its extension,
// reduced to its file-name part: a directory named in the source argument
// never becomes part of a path. The image argument is appended as given.
// On POSIX a backslash in the image argument (and in the -C directory) is a
// directory separator and becomes '/'.
TRunPaths DeriveRunPaths(const std::string& directory, const std::string& sourceArg, const std::string& imageArg);
