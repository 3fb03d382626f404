// A rename over a target that fails for every target whose file name holds
// "no-rename", linked in place of the real one by the tests of a commit
// that fails part way.

#include "FailingFileRename.h"
#include "store/FileRename.h"

#include <cerrno>
#include <cstdio>

namespace filerename {

std::function<void(const std::string& to)> AfterRename;

bool RenameOver(const std::string& from, const std::string& to) {
    const std::string::size_type last = to.find_last_of("/\\");
    const std::string name = last == std::string::npos ? to : to.substr(last + 1);
    if (name.find("no-rename") != std::string::npos) {
        errno = EIO;
        return false;
    }
#ifdef _WIN32
    std::remove(to.c_str());  // the C runtime's rename does not replace
#endif
    const bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
    if (renamed && AfterRename) AfterRename(to);
    return renamed;
}

}  // namespace filerename
