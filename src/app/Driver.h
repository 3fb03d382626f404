// The command-line entry: reads the command line and runs the tool.
#pragma once

#include "app/LinkRun.h"

#include <string>
#include <vector>

// Runs the tool with the arguments after the program name. `executablePath`
// is the executable's real path. Returns the process exit status.
int RunDecodesrc(const std::string& executablePath, const std::vector<std::string>& arguments,
                 const TRunLimits& limits = TRunLimits());
