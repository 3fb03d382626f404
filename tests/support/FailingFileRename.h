// The rename that the tests of a failing commit link in place of the real
// one (FailingFileRename.cpp): it fails for every target whose file name
// holds "no-rename", renames every other, and then calls AfterRename, a test
// seam that lets a test change the files around a run between its renames.
#pragma once

#include <functional>
#include <string>

namespace filerename {

extern std::function<void(const std::string& to)> AfterRename;

}  // namespace filerename
