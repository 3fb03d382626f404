/*
 * Reduces each platform's flush call to a bool, leaving the reason for a failure in errno for
 * TFileReplacer::Finish.
 */
#include "store/DiskFlush.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace diskflush {

#ifdef _WIN32
bool FlushFile(int fd) { return ::_commit(fd) == 0; }
bool FlushFileSystem(int fd) { return FlushFile(fd); }
#else
bool FlushFile(int fd) { return ::fsync(fd) == 0; }
#if defined(__linux__)
// One call per device is enough, which FlushTogether relies on.
bool FlushFileSystem(int fd) { return ::syncfs(fd) == 0; }
#else
bool FlushFileSystem(int fd) { return FlushFile(fd); }
#endif
#endif

}  // namespace diskflush
