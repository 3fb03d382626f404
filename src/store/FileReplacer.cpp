#include "store/FileReplacer.h"

#include "store/DiskFlush.h"
#include "store/FileRename.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#if defined(__linux__)
#include <sys/random.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int CreateExclusive(const std::string& path) {
    return ::_wopen(fs::WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const char* data, size_t size) {
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return ::_write(fd, data, chunk);
}
int CloseFile(int fd) { return ::_close(fd); }
long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }
void RemoveFile(const std::string& path) { ::_wremove(fs::WidePath(path).c_str()); }
// Windows keeps no mode, owner or group that a new file would lose.
void TakeOwnershipAndMode(int, const std::string&) {}
#else
int CreateExclusive(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
ssize_t WriteSome(int fd, const char* data, size_t size) { return ::write(fd, data, size); }
int CloseFile(int fd) { return ::close(fd); }
long ProcessId() { return static_cast<long>(::getpid()); }
void RemoveFile(const std::string& path) { std::remove(path.c_str()); }
// The new file takes the owner, group and mode of the file it replaces. Only
// root may give a file away, so a failed chown is no fault; the mode is set
// after it, since chown clears the set-id bits.
void TakeOwnershipAndMode(int fd, const std::string& old) {
    struct stat info;
    if (::stat(old.c_str(), &info) != 0) return;
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Not root, or not in that group: the file stays this process's own.
    }
    ::fchmod(fd, info.st_mode & 07777);
}
#endif

// 16 hex digits that no other process and no earlier call is likely to give:
// the process, the time and the system's randomness, mixed. (A name taken
// all the same is met by the exclusive create, and another one drawn.)
std::string RandomHex() {
    uint64_t seed = static_cast<uint64_t>(ProcessId()) ^
                    static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
#if defined(__linux__)
    // The system's randomness without opening a device: a run makes a name
    // for every output.
    uint64_t drawn = 0;
    if (::getrandom(&drawn, sizeof drawn, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof drawn)) seed ^= drawn;
#else
    try {
        std::random_device device;
        seed ^= (static_cast<uint64_t>(device()) << 32) | device();
    } catch (const std::exception&) {
        // No randomness from the system: the rest of the seed differs enough.
    }
#endif
    // splitmix64's finaliser spreads every bit of the seed over the result.
    seed += 0x9E3779B97F4A7C15ull;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    seed ^= seed >> 31;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(seed));
    return text;
}

}  // namespace

std::string WhyOf(int error) {
    switch (error) {
        case 0: return "the system gave no reason";
        case ENOSPC: return "no space left on the device";
#ifdef EDQUOT
        case EDQUOT: return "the disk quota is used up";
#endif
        case EACCES:
        case EPERM: return "no permission";
        case EROFS: return "the file system is read-only";
        case EFBIG: return "the file would be larger than the process may write";
        case ELOOP: return "its symbolic links form a loop";
        case ENAMETOOLONG: return "the name is too long";
        default: return std::strerror(error);
    }
}

TFileReplacer::TFileReplacer(std::string target) : Target(std::move(target)) {}

void TFileReplacer::FailBecause(std::string why) {
    Failed = true;
    if (Reason.empty()) Reason = std::move(why);
}

void TFileReplacer::FailWith(int error) { FailBecause(WhyOf(error)); }

bool TFileReplacer::HadOldFile() const { return fs::KindOf(Replaced.empty() ? Target : Replaced) != fs::TFileKind::Missing; }

TFileReplacer::~TFileReplacer() { Discard(); }

bool TFileReplacer::Open() {
    if (Descriptor >= 0 || Failed) return false;
    // The output set has made sure that the target is a regular file or
    // missing.
    if (!fs::ResolveLinks(Target, Replaced)) {
        FailBecause("its symbolic links form a loop, or more than 40 follow one another");
        return false;
    }
    const fs::TReplaceStatus status = fs::ReplaceStatusOf(Replaced);
    if (status.ReadOnly) {
        FailBecause("the file is read-only");
        return false;
    }
    // A file of several names would be split: the new file takes this name
    // alone, and the others keep the old bytes.
    if (status.Links > 1) {
        FailBecause("it has other hard links, which replacing it would split");
        return false;
    }
    const std::string directory = fs::DirectoryOf(Replaced);
    const std::string shownDirectory = directory.empty() ? std::string(".") : directory;
    if (fs::IsReadOnlyDirectory(shownDirectory)) {
        FailBecause("the directory '" + shownDirectory + "' is read-only");
        return false;
    }
    // A short fresh name in that directory, created exclusively so that
    // nothing that already lies there is opened or followed. Its length does
    // not grow with the target's, so every name the file system takes for
    // the target can be replaced; its random part never meets the name of a
    // file left behind.
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = directory + ".decodesrc-" + RandomHex() + ".tmp";
        const int fd = CreateExclusive(name);
        if (fd >= 0) {
            Descriptor = fd;
            Temporary = std::move(name);
            TakeOwnershipAndMode(fd, Replaced);
            return true;
        }
        if (errno == ENOENT || errno == ENOTDIR) {
            FailBecause("the directory '" + shownDirectory + "' does not exist");
            return false;
        }
        if (errno != EEXIST) {
            FailWith(errno);
            return false;
        }
    }
    FailBecause("no temporary file can be created in '" + shownDirectory + "'");
    return false;
}

bool TFileReplacer::Write(const void* data, size_t size) {
    if (Descriptor < 0 || Failed) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const auto written = WriteSome(Descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            FailWith(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool TFileReplacer::Finish(bool flush) {
    if (Failed || Temporary.empty()) {
        FailBecause("it was not prepared");
        Discard();
        return false;
    }
    if (Descriptor < 0) return true;  // finished already
    errno = 0;
    const bool synced = !flush || diskflush::FlushFile(Descriptor);
    const int flushError = errno;
    const bool closed = CloseFile(Descriptor) == 0;
    const int closeError = errno;
    Descriptor = -1;
    if (!synced || !closed) {
        FailWith(!synced ? flushError : closeError);
        Discard();
        return false;
    }
    return true;
}

bool TFileReplacer::Commit() {
    if (!Finish()) return false;
    if (!filerename::RenameOver(Temporary, Replaced)) {
        FailWith(errno);
        Discard();
        return false;
    }
    Temporary.clear();
    return true;
}

bool TFileReplacer::FlushTogether(const std::vector<TFileReplacer*>& files) {
#if defined(__linux__)
    // syncfs writes every dirty page of the file system, these files' among
    // them, with one journal commit instead of one per file.
    std::vector<dev_t> flushed;
    for (const TFileReplacer* file : files) {
        struct stat info;
        if (file->Temporary.empty() || ::stat(file->Temporary.c_str(), &info) != 0) return false;
        bool done = false;
        for (dev_t device : flushed) done = done || device == info.st_dev;
        if (done) continue;
        const int fd = ::open(file->Temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = diskflush::FlushFileSystem(fd);
        ::close(fd);
        if (!synced) return false;
        flushed.push_back(info.st_dev);
    }
    return true;
#else
    for (const TFileReplacer* file : files) {
        if (file->Temporary.empty()) return false;
#ifdef _WIN32
        const int fd = ::_wopen(fs::WidePath(file->Temporary).c_str(), _O_WRONLY | _O_BINARY);
#else
        const int fd = ::open(file->Temporary.c_str(), O_RDONLY | O_CLOEXEC);
#endif
        if (fd < 0) return false;
        const bool synced = diskflush::FlushFile(fd);
        CloseFile(fd);
        if (!synced) return false;
    }
    return true;
#endif
}

void TFileReplacer::Discard() {
    if (Descriptor >= 0) {
        CloseFile(Descriptor);
        Descriptor = -1;
    }
    if (!Temporary.empty()) {
        RemoveFile(Temporary);
        Temporary.clear();
    }
}
