// Keeps the runs that write one image from interleaving.
//
// A run holds the lock from the moment it takes the image's length (the
// default start address) until it has replaced the image, so that parallel
// runs with the start 0FFFFH append one behind another and none loses the
// arrays of another. It is the operating system's lock, released when the
// process ends however it ends, and it leaves no file behind: on POSIX an
// flock on the directory that holds the image, on Windows a named mutex for
// the image's full path.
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
    // for the run that holds it. True when it is held, and when the image's
    // directory does not exist (no run can write there). False when the lock
    // cannot be taken in time or at all.
    bool Acquire(const std::string& imagePath, std::chrono::milliseconds timeout);

    void Release();

private:
#ifdef _WIN32
    void* Mutex = nullptr;
#else
    int Descriptor = -1;
#endif
};
