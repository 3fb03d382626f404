/*
 * Replaces a file by way of a temporary file beside it, so the target's name leads to the old
 * content until the final rename. The order is Open, any number of Write calls, then Commit;
 * Discard, which the destructor also runs, closes and removes what was not committed. Descriptor
 * and Temporary record what is left to clean up, and once Failed is set, Open, Write and Commit
 * return false.
 */
#include "FileReplacer.h"

#include "FileSystem.h"
#include "Path.h"

#include <cerrno>
#include <cstdio>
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
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kCreateMode = _S_IREAD | _S_IWRITE;
int WriteSome(int fd, const char* data, size_t size) {
    // _write returns an int, so a call is held to 1 GiB; the loop in Write sends the rest.
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return ::_write(fd, data, chunk);
}
int CloseFile(int fd) { return ::_close(fd); }
int SyncFile(int fd) { return ::_commit(fd); }
long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }
bool RenameOver(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
// The umask narrows this for a new file: 022 leaves 0644.
constexpr int kCreateMode = 0666;
ssize_t WriteSome(int fd, const char* data, size_t size) { return ::write(fd, data, size); }
int CloseFile(int fd) { return ::close(fd); }
int SyncFile(int fd) { return ::fsync(fd); }
long ProcessId() { return static_cast<long>(::getpid()); }
bool RenameOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

std::string DirectoryOf(const std::string& target) {
    const std::string directory = path::ExtractFilePath(target);
    return directory.empty() ? std::string(".") : directory;
}

}  // namespace

TFileReplacer::TFileReplacer(std::string target) : Target(std::move(target)) {}

TFileReplacer::~TFileReplacer() { Discard(); }

bool TFileReplacer::Open() {
    // A second Open while one is under way is refused without setting Failed, so the first can
    // still be committed.
    if (Descriptor >= 0 || Failed) return false;
    if (fs::IsDirectory(Target) || fs::IsReadOnly(Target) || fs::IsReadOnlyDirectory(DirectoryOf(Target))) {
        Failed = true;
        return false;
    }
    // A fresh name beside the target, created exclusively so that nothing
    // that already lies there is opened or followed.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Process 4711 tries "out.hex.~4711-0" first, then "-1" and so on. The process number
        // keeps parallel runs apart.
        std::string name = Target + ".~" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), kCreateFlags, kCreateMode);
        if (fd >= 0) {
            Descriptor = fd;
            Temporary = std::move(name);
#ifndef _WIN32
            // The replacement keeps the permissions of the file it replaces.
            struct stat info;
            // Unlike the mode given to open, fchmod is not cut by the umask. When the target does
            // not exist yet, the created mode stands.
            if (::stat(Target.c_str(), &info) == 0) ::fchmod(fd, info.st_mode & 07777);
#endif
            return true;
        }
        // Only a name already taken is worth another try; other errors end the search.
        if (errno != EEXIST) break;
    }
    Failed = true;
    return false;
}

bool TFileReplacer::Write(const void* data, size_t size) {
    if (Descriptor < 0 || Failed) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const auto written = WriteSome(Descriptor, bytes, size);
        // A signal that arrives before anything is written is no failure, so the same bytes are
        // tried again. A short write moves on by what was taken.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            Failed = true;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool TFileReplacer::Commit() {
    if (Descriptor < 0 || Failed) {
        Discard();
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content. The file is closed even when the sync fails.
    const bool synced = SyncFile(Descriptor) == 0;
    const bool closed = CloseFile(Descriptor) == 0;
    // Cleared whatever close returned, so that Discard does not close the same number twice.
    Descriptor = -1;
    if (!synced || !closed || !RenameOver(Temporary, Target)) {
        Failed = true;
        Discard();
        return false;
    }
    // The temporary name no longer exists; with it cleared, the destructor has nothing to remove.
    Temporary.clear();
    return true;
}

void TFileReplacer::Discard() {
    if (Descriptor >= 0) {
        CloseFile(Descriptor);
        Descriptor = -1;
    }
    if (!Temporary.empty()) {
        std::remove(Temporary.c_str());
        Temporary.clear();
    }
}
