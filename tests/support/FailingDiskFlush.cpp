// A flush to disk that always fails, linked in place of the real one by the
// tests of what the writers do then.

#include "store/DiskFlush.h"

#include <cerrno>

namespace diskflush {

bool FlushFile(int) {
    errno = EIO;
    return false;
}
bool FlushFileSystem(int) {
    errno = EIO;
    return false;
}

}  // namespace diskflush
