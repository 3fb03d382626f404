// "@FILE" in place of a SOURCE of the link run: more SOURCEs, one a line,
// so that a list of hundreds of modules fits a Windows command line.
#pragma once

#include <string>
#include <vector>

// Replaces every argument "@FILE" by the lines of FILE (relative to the
// current directory), in place: a trailing CR is removed, empty lines are
// skipped, and an '@' inside FILE is not expanded again. False, with
// `problem` naming the file, when one cannot be read.
bool ExpandResponseFiles(const std::vector<std::string>& arguments, std::vector<std::string>& expanded,
                         std::string& problem);
