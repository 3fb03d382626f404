// Keeps the runs that write one image from interleaving.
//
// A run holds the lock from the moment it takes the image's length (the
// default start address) until it has replaced the image, so that parallel
// runs with the start 0FFFFH append one behind another and none loses the
// arrays of another. It is the operating system's lock, released when the
// process ends however it ends, and it leaves no file behind: on POSIX an
// flock on the directory that holds the image, on Windows a named mutex in
// the session's Local\ namespace.
//
// The lock belongs to the image's directory, not to a spelling of its path,
// so that every way of naming one directory takes one lock:
// - POSIX: the directory's canonical path (links followed) is opened and
//   locked. Where the run may not read that directory (a write-only "out/",
//   mode 0333), the nearest ancestor it can open is locked instead: coarser,
//   but the same for every run with the same rights.
// - Windows: the mutex is named after the directory's volume serial number
//   and file id, so that 8.3 names, letter case, subst drives, a second drive
//   letter or a UNC path all meet. A directory with no id (file index 0, as
//   some network servers give) or that cannot be opened falls back to a name
//   from the image's full path, which only one spelling shares.
#pragma once

#include <chrono>
#include <string>

class TImageLock {
public:
    TImageLock() = default;
    ~TImageLock() { Release(); }
    TImageLock(const TImageLock&) = delete;
    TImageLock& operator=(const TImageLock&) = delete;

    // Takes the lock for the image at `imagePath`, waiting up to `timeout`
    // for the run that holds it. True when it is held, and when no run can
    // write an image there (the directory is missing, cannot be searched or
    // resolved): the write then reports it. False only when another run
    // holds the lock beyond `timeout` or the file system has no locks.
    bool Acquire(const std::string& imagePath, std::chrono::milliseconds timeout);

    void Release();

private:
#ifdef _WIN32
    void* Mutex = nullptr;
#else
    int Descriptor = -1;
#endif
};
