// Where the running executable lies.
#pragma once

#include <string>

namespace program {

// The full path of the running executable as the system reports it
// (/proc/self/exe on Linux, GetModuleFileName on Windows), independent of the
// current directory and of the name typed to start it. Only when the system
// cannot tell is `argv0` returned.
std::string ExecutablePath(const char* argv0);

}  // namespace program
