// The run itself, one pipeline for both kinds of run: decode every module,
// place them, then write the image, the headers and the map.
#pragma once

#include "app/LinkJob.h"

#include <chrono>

struct TRunLimits {
    // How long a run waits for another run that writes the same image.
    std::chrono::milliseconds LockTimeout{std::chrono::seconds(60)};
};

// Prints the banner, the progress lines and every message; returns the exit
// status (1 only under --strict, after a numbered error).
int RunLink(const TLinkJob& job, const TRunLimits& limits);
