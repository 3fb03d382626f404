// The command-line entry: banner, paths, and the fixed run sequence
// decode, image, header.
#pragma once

#include <string>
#include <vector>

// Runs the tool with the arguments after the program name. `executablePath`
// is the executable's real path. Returns the process exit status.
int RunDecodesrc(const std::string& executablePath, const std::vector<std::string>& arguments);
