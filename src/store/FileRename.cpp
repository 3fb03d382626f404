#include "store/FileRename.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace filerename {

bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // A file that another program has open for a moment (a virus scanner,
    // an indexer, another run asking for its attributes) cannot be replaced
    // until it is closed: such a refusal is tried again for a while.
    const std::wstring source = fs::WidePath(from);
    const std::wstring target = fs::WidePath(to);
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 100) {
            // The reason in the C runtime's terms, as the other steps give it.
            errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL   ? ENOSPC
                    : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
                    : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND  ? ENOENT
                    : error == ERROR_FILENAME_EXCED_RANGE                              ? ENAMETOOLONG
                                                                                       : EIO;
            return false;
        }
        Sleep(10);
    }
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace filerename
