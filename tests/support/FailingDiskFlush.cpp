// A flush to disk that always fails, linked in place of the real one by the
// tests of what the writers do then.

#include "DiskFlush.h"

namespace diskflush {

bool FlushFile(int) { return false; }
bool FlushFileSystem(int) { return false; }

}  // namespace diskflush
