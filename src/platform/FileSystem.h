// Questions the tool asks the file system about a path, and the one way it
// opens a file for reading.
//
// Paths are the tool's 8-bit strings. On Windows they are handed to the
// system's wide-character calls, and a long path is given the "\\?\" form, so
// that any name the file system takes can be used, beyond MAX_PATH too.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace fs {

// True when `path` names an existing regular file (a directory does not count).
bool FileExists(const std::string& path);

// The length of the regular file at `path` as the file system reports it;
// 0 when there is none. Lengths beyond the int range are held at its maximum.
int FileLength(const std::string& path);

// What stands at `path`, its links followed: nothing, a regular file, or
// another kind of node (a directory, FIFO, socket or device).
enum class TFileKind { Missing, Regular, Other };
TFileKind KindOf(const std::string& path);
// Whether nothing stands at `path` (no file, or a directory on the way that
// does not exist), as opposed to a path that cannot be looked at: a loop of
// links, a name too long, a directory on the way that may not be searched.
bool IsAbsent(const std::string& path);
// True when `path` names an existing directory, its links followed.
bool IsDirectory(const std::string& path);

// True when the existing directory at `path` carries no write permission at
// all, so that nothing is created in it even for root (POSIX; false on
// Windows, where directories carry no such mark).
bool IsReadOnlyDirectory(const std::string& path);

// What keeps the existing file at `path` (its links followed) from being
// replaced, looked at once. ReadOnly: this process may not write it, or it
// carries no write permission at all (so a file marked read-only stays
// untouched even for root). Links: how many names (hard links) it has; 0
// when that cannot be told (or there is no file).
struct TReplaceStatus {
    bool ReadOnly = false;
    unsigned long Links = 0;
};
TReplaceStatus ReplaceStatusOf(const std::string& path);

// Opens the regular file at `path` for reading its bytes as stored; nullptr
// when it cannot be opened or is no regular file. What is no regular file
// by its links followed (a FIFO, a device) is never opened, and a node
// swapped in between is not waited for. `length`, when given, receives the
// file's length.
std::FILE* OpenForReading(const std::string& path, long long* length = nullptr);

// Opens whatever file stands at `path` for reading to its end (a pipe or
// /dev/stdin too); nullptr when it cannot be opened.
std::FILE* OpenAnyForReading(const std::string& path);

// Moves the stream to `offset` from its start, beyond 2 GiB too.
bool SeekTo(std::FILE* file, long long offset);

// A stream that is closed when it goes out of scope.
struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// The file that `path` leads to when its symbolic links are followed, as a
// path in the directory where that file lies (or would lie, for a link to a
// missing file). False for a loop of links. Windows: `path` itself.
bool ResolveLinks(const std::string& path, std::string& resolved);
// The same, and what stands at the resolved path, looked at once with the
// last step of the resolution.
bool ResolveLinks(const std::string& path, std::string& resolved, TFileKind& kind);

// The directory part of `path` as the file system splits it, with its
// separator; empty for a bare file name.
std::string DirectoryOf(const std::string& path);

// The identity of a file (device and file number, or the volume and the
// system's file index), so that two paths or an open file and a path can be
// told to name the same file.
struct TFileId {
    unsigned long long Device = 0;
    unsigned long long Number = 0;
    bool operator==(const TFileId& other) const { return Device == other.Device && Number == other.Number; }
    bool operator!=(const TFileId& other) const { return !(*this == other); }
};
// False when there is no such file.
bool FileIdOf(const std::string& path, TFileId& id);
bool FileIdOf(std::FILE* file, TFileId& id);

#ifdef _WIN32
// `path` for the system's wide-character calls: converted from the ANSI code
// page, and made absolute with the "\\?\" prefix when it is long.
std::wstring WidePath(const std::string& path);
// `path` made absolute as the system completes it; false when it cannot be.
bool FullPath(const std::wstring& path, std::wstring& full);
#endif

}  // namespace fs
