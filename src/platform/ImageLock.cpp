#include "ImageLock.h"

#include "FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

// The mutex's name: a hash of the image's full path, upper-cased as the file
// system compares names. A path holds backslashes, which a name may not.
std::wstring MutexName(const std::string& imagePath) {
    std::wstring path = fs::WidePath(imagePath);
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        std::wstring full(needed, L'\0');
        const DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
        if (written > 0 && written < needed) path = full.substr(0, written);
    }
    if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
    if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a
    for (wchar_t c : path) {
        hash ^= static_cast<unsigned short>(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\decodesrc-image-%016llx", hash);
    return name;
}

}  // namespace

bool TImageLock::Acquire(const std::string& imagePath, std::chrono::milliseconds timeout) {
    Release();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(imagePath).c_str());
    if (!mutex) return false;
    // An abandoned mutex (its holder died) is ours all the same.
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(timeout.count()));
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    Mutex = mutex;
    return true;
}

void TImageLock::Release() {
    if (!Mutex) return;
    ReleaseMutex(static_cast<HANDLE>(Mutex));
    CloseHandle(static_cast<HANDLE>(Mutex));
    Mutex = nullptr;
}

#else

namespace {

// How long a waiting run sleeps between its tries.
constexpr std::chrono::milliseconds kPoll(5);

}  // namespace

bool TImageLock::Acquire(const std::string& imagePath, std::chrono::milliseconds timeout) {
    Release();
    std::string image;
    if (!fs::ResolveLinks(imagePath, image)) image = imagePath;
    std::string directory = fs::DirectoryOf(image);
    if (directory.empty()) directory = ".";
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            Descriptor = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPoll);
    }
    ::close(fd);
    return false;
}

void TImageLock::Release() {
    if (Descriptor < 0) return;
    ::close(Descriptor);  // closing the last descriptor releases the flock
    Descriptor = -1;
}

#endif
