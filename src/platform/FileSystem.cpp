#include "platform/FileSystem.h"


#include <cerrno>
#include <climits>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs {
namespace {

#ifdef _WIN32
using TStat = struct _stat64;
bool Stat(const std::string& path, TStat& info) { return ::_wstat64(WidePath(path).c_str(), &info) == 0; }
bool IsRegular(const TStat& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }
#else
using TStat = struct stat;
bool Stat(const std::string& path, TStat& info) { return ::stat(path.c_str(), &info) == 0; }
bool IsRegular(const TStat& info) { return S_ISREG(info.st_mode); }
#endif

}  // namespace

bool FileExists(const std::string& path) {
    TStat info;
    return Stat(path, info) && IsRegular(info);
}

int FileLength(const std::string& path) {
    TStat info;
    if (!Stat(path, info) || !IsRegular(info)) return 0;
    // A 3 GiB file (3221225472 bytes) would not fit the int, so 2147483647 is returned.
    if (info.st_size > INT_MAX) return INT_MAX;
    return static_cast<int>(info.st_size);
}

TFileKind KindOf(const std::string& path) {
    TStat info;
    // A failed stat of whatever cause counts as Missing, such as a directory on the way that may
    // not be searched.
    if (!Stat(path, info)) return TFileKind::Missing;
    return IsRegular(info) ? TFileKind::Regular : TFileKind::Other;
}

bool IsAbsent(const std::string& path) {
    TStat info;
    if (Stat(path, info)) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

bool IsDirectory(const std::string& path) {
    TStat info;
#ifdef _WIN32
    return Stat(path, info) && (info.st_mode & _S_IFMT) == _S_IFDIR;
#else
    return Stat(path, info) && S_ISDIR(info.st_mode);
#endif
}

bool IsReadOnlyDirectory(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    struct stat info;
    return Stat(path, info) && S_ISDIR(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

TReplaceStatus ReplaceStatusOf(const std::string& path) {
    TReplaceStatus status;
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    status.ReadOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return status;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information) != 0) {
        status.Links = static_cast<unsigned long>(information.nNumberOfLinks);
    }
    CloseHandle(handle);
#else
    struct stat info;
    if (!Stat(path, info)) return status;
    status.ReadOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
    status.Links = static_cast<unsigned long>(info.st_nlink);
#endif
    return status;
}

std::FILE* OpenForReading(const std::string& path, long long* length) {
#ifdef _WIN32
    TStat info;
    if (!Stat(path, info) || !IsRegular(info)) return nullptr;
    if (length) *length = static_cast<long long>(info.st_size);
    return ::_wfopen(WidePath(path).c_str(), L"rb");
#else
    // What stat calls no regular file is never opened: opening a FIFO would
    // release a writer waiting on it. A node swapped in after that look is
    // not waited for either (O_NONBLOCK), and the open file itself is
    // checked. (Reads of a regular file do not heed O_NONBLOCK.)
    TStat before;
    if (!Stat(path, before) || !IsRegular(before)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Taken from the open descriptor, so the length belongs to the file that will be read, even if
    // the path has since changed hands.
    if (length) *length = static_cast<long long>(info.st_size);
    std::FILE* file = ::fdopen(fd, "rb");
    // The stream owns the descriptor only once fdopen succeeds; until then it must be closed here.
    if (!file) ::close(fd);
    return file;
#endif
}

std::FILE* OpenAnyForReading(const std::string& path) {
#ifdef _WIN32
    return ::_wfopen(WidePath(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

bool SeekTo(std::FILE* file, long long offset) {
#ifdef _WIN32
    return ::_fseeki64(file, offset, SEEK_SET) == 0;
#else
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::string DirectoryOf(const std::string& path) {
#ifdef _WIN32
    const auto last = path.find_last_of("\\/:");
#else
    const auto last = path.find_last_of('/');
#endif
    // The separator stays, so a file name can be appended directly: "a/b.txt" gives "a/" and "/x"
    // gives "/". On Windows "C:x" gives "C:".
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

bool ResolveLinks(const std::string& path, std::string& resolved) {
    TFileKind kind;
    return ResolveLinks(path, resolved, kind);
}

bool ResolveLinks(const std::string& path, std::string& resolved, TFileKind& kind) {
#ifdef _WIN32
    resolved = path;
    kind = KindOf(path);
    return true;
#else
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {  // the system's own limit on links in a row
        struct stat info;
        const bool exists = ::lstat(current.c_str(), &info) == 0;
        if (!exists || !S_ISLNK(info.st_mode)) {
            resolved = current;
            kind = !exists ? (errno == ENOENT || errno == ENOTDIR ? TFileKind::Missing : KindOf(current))
                   : S_ISREG(info.st_mode) ? TFileKind::Regular
                                           : TFileKind::Other;
            return true;
        }
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size + 1 : 256), '\0');
        for (;;) {
            const ssize_t length = ::readlink(current.c_str(), &target[0], target.size());
            if (length < 0) return false;
            if (static_cast<size_t>(length) < target.size()) {
                target.resize(static_cast<size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        // A relative link is relative to the directory that holds the link.
        current = !target.empty() && target[0] == '/' ? target : DirectoryOf(current) + target;
    }
    return false;
#endif
}

#ifdef _WIN32
namespace {

bool FileIdOfHandle(HANDLE handle, TFileId& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    id.Device = info.dwVolumeSerialNumber;
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    id.Number = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

bool FileIdOf(const std::string& path, TFileId& id) {
    // Asking only for attributes and sharing everything lets a file in use elsewhere be
    // identified; the backup flag is what allows a directory to be opened.
    HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = FileIdOfHandle(handle, id);
    CloseHandle(handle);
    return known;
}

bool FileIdOf(std::FILE* file, TFileId& id) {
    // The handle still belongs to the stream, so it is not closed here.
    const intptr_t handle = ::_get_osfhandle(::_fileno(file));
    return handle != -1 && FileIdOfHandle(reinterpret_cast<HANDLE>(handle), id);
}
#else
namespace {

TFileId IdOf(const struct stat& info) {
    TFileId id;
    id.Device = static_cast<unsigned long long>(info.st_dev);
    id.Number = static_cast<unsigned long long>(info.st_ino);
    return id;
}

}  // namespace

bool FileIdOf(const std::string& path, TFileId& id) {
    struct stat info;
    if (!Stat(path, info)) return false;
    id = IdOf(info);
    return true;
}

bool FileIdOf(std::FILE* file, TFileId& id) {
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0) return false;
    id = IdOf(info);
    return true;
}
#endif

#ifdef _WIN32
std::wstring WidePath(const std::string& path) {
    std::wstring wide;
    // With the length given, no terminator is counted. An empty path or a failed conversion gives
    // 0 and leaves the result empty.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length > 0) {
        wide.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0], length);
    }
    // Below this length every call takes the path as it is (248 is the limit
    // for directories, MAX_PATH less a file name of 8.3).
    if (wide.size() < MAX_PATH - 12 || wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
    // The "\\?\" prefix switches off the system's treatment of relative parts, ".." and "/", so
    // the path has to be completed first. If that fails, it is returned without the prefix.
    std::wstring full;
    if (!FullPath(wide, full)) return wide;
    // "\\server\share\..." becomes "\\?\UNC\server\share\...".
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool FullPath(const std::wstring& path, std::wstring& full) {
    // The size query counts the terminator, the second call does not: "C:\a" gives 5, then 4. A
    // second result of 5 or more means the path no longer fits, for instance after a change of the
    // current directory.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    full.assign(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed) return false;
    full.resize(written);
    return true;
}
#endif

}  // namespace fs
