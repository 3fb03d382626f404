// File name rules: where a path's directory, file name and extension begin.
//
// Backslash, ':' and '/' all count as delimiters on every platform, so that
// drive-letter paths and forward-slash paths split the same way everywhere.
#pragma once

#include <string>

namespace path {

bool IsDelimiter(char c);

// The directory part: everything up to and including the last delimiter;
// empty when the text holds none.
std::string ExtractFilePath(const std::string& path);

// The file-name part: everything after the last delimiter.
std::string ExtractFileName(const std::string& path);

// The extension, with its '.': from the last '.' to the end, provided that
// no delimiter follows that '.'; empty otherwise.
std::string ExtractFileExt(const std::string& path);

// The platform's own directory separator: backslash on Windows, '/' elsewhere.
char NativeSeparator();

// Whether a path names its file without a directory before it: on POSIX
// one that begins with '/'; on Windows one that begins with a backslash or
// '/', or with an ASCII letter and ':' (also the drive-relative "C:foo").
bool IsAbsolute(const std::string& path);

// A path the user gives, with the platform's separators: on POSIX every
// backslash becomes '/', so that "out\app.bin" names a file in "out";
// unchanged on Windows.
std::string WithNativeSeparators(std::string path);

}  // namespace path
