// "@FILE" in place of a SOURCE of the link run: more SOURCEs, one a line,
// so that a list of hundreds of modules fits a Windows command line.
#pragma once

#include <string>
#include <vector>

// Replaces every argument "@FILE" by the lines of FILE (relative to the
// current directory), in place: lines end at LF, a trailing CR is removed,
// empty lines are skipped, and every other line is a SOURCE as it stands
// (one beginning with '@' is not expanded again). False, with `problem`,
// for a lone "@", a list that cannot be read to its end, or a line that
// holds a NUL byte. `lists` receives the path of every list read.
bool ExpandResponseFiles(const std::vector<std::string>& arguments, std::vector<std::string>& expanded,
                         std::vector<std::string>& lists, std::string& problem);
