// Questions the tool asks the file system about a path.
#pragma once

#include <string>

namespace fs {

// True when `path` names an existing regular file (a directory does not count).
bool FileExists(const std::string& path);

// The length of the regular file at `path` as the file system reports it;
// 0 when there is none. Lengths beyond the int range are held at its maximum.
int FileLength(const std::string& path);

// True when `path` names a directory.
bool IsDirectory(const std::string& path);

// True when the existing file at `path` must not be replaced: this process may
// not write it, or it carries no write permission at all (so a file marked
// read-only stays untouched even for root).
bool IsReadOnly(const std::string& path);

// True when the existing directory at `path` carries no write permission at
// all, so that nothing is created in it even for root (POSIX; false on
// Windows, where directories carry no such mark).
bool IsReadOnlyDirectory(const std::string& path);

}  // namespace fs
