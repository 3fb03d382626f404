/*
 * Moves a file onto another name, replacing the file there; on Windows the call waits until the
 * move has reached the disk.
 */
#include "FileRename.h"

#include "FileSystem.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace filerename {

bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExW(fs::WidePath(from).c_str(), fs::WidePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace filerename
