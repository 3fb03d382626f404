#include "FileSystem.h"

#include <climits>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs {
namespace {

bool Stat(const std::string& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat info;
    return Stat(path, info) && S_ISREG(info.st_mode);
}

int FileLength(const std::string& path) {
    struct stat info;
    if (!Stat(path, info) || !S_ISREG(info.st_mode)) return 0;
    if (info.st_size > INT_MAX) return INT_MAX;
    return static_cast<int>(info.st_size);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return Stat(path, info) && S_ISDIR(info.st_mode);
}

bool IsReadOnly(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info;
    if (!Stat(path, info)) return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0;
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

}  // namespace fs
