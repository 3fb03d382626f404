// The command-line entry: banner, paths, and the fixed run sequence
// decode, image, header.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct TRunLimits {
    // How long a run waits for another run that writes the same image.
    std::chrono::milliseconds LockTimeout{std::chrono::seconds(60)};
};

// Runs the tool with the arguments after the program name. `executablePath`
// is the executable's real path. Returns the process exit status.
int RunDecodesrc(const std::string& executablePath, const std::vector<std::string>& arguments,
                 const TRunLimits& limits = TRunLimits());
