// Renames a prepared file over its target: the step that makes a written
// output take its target's place.
//
// Kept in a library of its own, apart from the writers, so that tests can
// link a rename that fails in its place and watch what a run does then.
#pragma once

#include <string>

namespace filerename {

// Renames the file `from` to `to`, replacing the file at `to` as one step.
bool RenameOver(const std::string& from, const std::string& to);

}  // namespace filerename
