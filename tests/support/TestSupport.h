// Helpers shared by the unit and end-to-end tests.
#pragma once

#include "report/Console.h"

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

namespace testsupport {

// The banner every run prints first, and the rule it ends with (as the
// console stream receives them, before any text-mode conversion).
constexpr char kBanner[] =
    "-------------------------------\nKVO ZEL7340 compiler tools V1.3\n--- built by decodesrc team ---\n";
constexpr char kRule[] = "-------------------------------\n";

// A fresh, empty directory, removed with everything in it at the end.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The directory's full path, ending with the platform's separator.
    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + name; }

private:
    std::string Dir;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The names of the entries of a directory, sorted.
std::string ListDir(const std::string& dir);

// Gives write permission to a path or takes it away (the read-only
// attribute on Windows).
void SetWritable(const std::string& path, bool writable);

// The directory of the running test executable, with its separator.
std::string ExecutableDir();

// Collects everything printed to the console while it lives: the console
// stream, and the error stream of the styled messages.
class TConsoleCapture {
public:
    TConsoleCapture() : Redirect(Buffer), PreviousErrors(console::RedirectErrors(&Errors)) { console::ForgetSources(); }
    ~TConsoleCapture() {
        console::RedirectErrors(PreviousErrors);
        console::ForgetSources();
    }
    TConsoleCapture(const TConsoleCapture&) = delete;
    TConsoleCapture& operator=(const TConsoleCapture&) = delete;
    std::string Text() const { return Buffer.str(); }
    std::string ErrorText() const { return Errors.str(); }

private:
    std::ostringstream Buffer;
    std::ostringstream Errors;
    console::TRedirect Redirect;
    std::ostream* PreviousErrors;
};

// Holds the lock of an image on a thread of its own, as another run would,
// while it lives.
class THeldLock {
public:
    explicit THeldLock(const std::string& image);
    ~THeldLock();
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;
    bool Held = false;

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Taken = false;
    bool Done = false;
    std::thread Holder;
};

// While it lives the tool cannot read the file at `path`: on Windows it is
// held open without sharing, elsewhere it has no permission at all (which
// root passes over: see Possible).
class TUnreadableFile {
public:
    explicit TUnreadableFile(const std::string& path);
    ~TUnreadableFile();
    TUnreadableFile(const TUnreadableFile&) = delete;
    TUnreadableFile& operator=(const TUnreadableFile&) = delete;

    // False where this process can make no file unreadable to its children.
    static bool Possible();

private:
    std::string Path;
#ifdef _WIN32
    void* Held;
#endif
};

#ifndef _WIN32
// While it lives no file can be opened, even by root: the process may hold
// no further descriptor. A first message is printed beforehand so that the
// sanitizers' checks of the console stream do not need a descriptor later.
class TNoFreeDescriptors {
public:
    TNoFreeDescriptors();
    ~TNoFreeDescriptors();
    TNoFreeDescriptors(const TNoFreeDescriptors&) = delete;
    TNoFreeDescriptors& operator=(const TNoFreeDescriptors&) = delete;

private:
    unsigned long long SavedLimit;
};
#endif

// Room for up to `capacity` bytes that end where a page without access
// begins, so that a search that reads past the end of the text it was given
// faults instead of reading on unseen.
class TGuardedBytes {
public:
    explicit TGuardedBytes(size_t capacity);
    ~TGuardedBytes();
    TGuardedBytes(const TGuardedBytes&) = delete;
    TGuardedBytes& operator=(const TGuardedBytes&) = delete;

    // A copy of the `size` bytes at `bytes` (at most the capacity) whose end
    // is the guard page.
    const char* Place(const char* bytes, size_t size);

private:
    char* Region = nullptr;
    size_t Length = 0;
    char* Guard = nullptr;
};

// The line ends the platform's console writes: "\n" becomes CR LF on Windows.
std::string ConsoleText(const std::string& text);

// A header as the runs write it: the begin address and the memory used (four
// hex digits each), then each array's definition ("DECLARATION _at_ 0xADDR")
// in the __MAIN__ block and its extern declaration in the other.
std::string HeaderText(const std::string& begin, const std::string& used, const std::vector<std::string>& arrays);

}  // namespace testsupport
