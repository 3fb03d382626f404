/*
 * Asks the system for the path with a buffer that doubles until the answer fits, and falls back to
 * argv0 when the call fails or the buffer passes its limit.
 */
#include "platform/ProgramPath.h"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace program {

std::string ExecutablePath(const char* argv0) {
#ifdef _WIN32
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) break;
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
        if (buffer.size() > 65536) break;
    }
#else
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) break;
        // readlink cuts a long path silently and adds no NUL, so a full buffer counts as cut and
        // the length bounds the text.
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
        if (buffer.size() > 1 << 20) break;
    }
#endif
    return argv0 ? std::string(argv0) : std::string();
}

}  // namespace program
