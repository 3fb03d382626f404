// Flushes written files to disk before they take their targets' places.
//
// Kept in a library of its own, apart from the writers, so that tests can
// link a flush that fails in its place and watch what the writers do then.
#pragma once

namespace diskflush {

// Flushes the file open as the C runtime descriptor `fd` to disk.
bool FlushFile(int fd);

// Flushes every file of the file system that holds the file open as `fd`
// (Linux: syncfs); elsewhere that one file.
bool FlushFileSystem(int fd);

}  // namespace diskflush
