#include "store/ImageLock.h"

#include "platform/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

unsigned long long Fnv1a(const std::wstring& text) {
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        hash ^= static_cast<unsigned short>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The name from the spelling: a hash of the full path, upper-cased as the
// file system compares names (a name may hold no backslash).
std::wstring PathMutexName(std::wstring path) {
    if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
    if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    wchar_t name[64];
    swprintf(name, 64, L"Local\\decodesrc-image-%016llx", Fnv1a(path));
    return name;
}

// The name from the identity of the directory that holds the image: its
// volume's serial number and its file id. False when the directory cannot be
// opened or has no id. The directory is opened for its attributes only, with
// full sharing, and closed at once: a handle held without delete sharing
// could make another run's rename fail.
bool IdentityMutexName(const std::wstring& fullPath, std::wstring& name) {
    const size_t slash = fullPath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    std::wstring directory = fullPath.substr(0, slash + 1);  // "C:\" keeps its backslash
    const HANDLE handle =
        CreateFileW(directory.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    wchar_t text[96] = L"";
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        // The 128-bit id of file systems that have one (Windows 8 on).
        unsigned long long high = 0, low = 0;
        for (int i = 0; i < 8; ++i) low |= static_cast<unsigned long long>(id.FileId.Identifier[i]) << (8 * i);
        for (int i = 0; i < 8; ++i) high |= static_cast<unsigned long long>(id.FileId.Identifier[8 + i]) << (8 * i);
        if (high != 0 || low != 0) {
            swprintf(text, 96, L"Local\\decodesrc-dir-%016llx-%016llx%016llx", id.VolumeSerialNumber, high, low);
        }
    } else if (GetFileInformationByHandle(handle, &info)) {
        const unsigned long long index =
            (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        if (index != 0) {
            swprintf(text, 96, L"Local\\decodesrc-dir-%08lx-%016llx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                     index);
        }
    }
    CloseHandle(handle);
    if (text[0] == L'\0') return false;
    name = text;
    return true;
}

}  // namespace

bool TImageLock::Acquire(const std::string& imagePath, std::chrono::milliseconds timeout) {
    Release();
    const std::wstring path = fs::WidePath(imagePath);
    std::wstring fullPath;
    if (!fs::FullPath(path, fullPath)) fullPath = path;
    std::wstring name;
    if (!IdentityMutexName(fullPath, name)) name = PathMutexName(fullPath);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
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

// Opens the directory to lock: `directory` (canonical) itself, or where the
// run may not read it, its nearest ancestor that it may. -1 with errno set
// when none can be opened.
int OpenLockDirectory(std::string directory) {
    for (;;) {
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 || (errno != EACCES && errno != EPERM) || directory == "/") return fd;
        const size_t slash = directory.find_last_of('/');
        directory = slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
    }
}

}  // namespace

bool TImageLock::Acquire(const std::string& imagePath, std::chrono::milliseconds timeout) {
    Release();
    std::string image;
    if (!fs::ResolveLinks(imagePath, image)) image = imagePath;
    std::string directory = fs::DirectoryOf(image);
    if (directory.empty()) directory = ".";
    // The canonical path needs only search permission. A directory that is
    // missing, cannot be searched, holds a loop of links or is too long to
    // resolve cannot take the image either: its write reports that.
    std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(directory.c_str(), nullptr), &std::free);
    if (!canonical) return true;
    const int fd = OpenLockDirectory(canonical.get());
    if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOMEM;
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
