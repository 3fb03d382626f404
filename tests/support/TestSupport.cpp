/*
 * Supplies the tests with scratch files and with conditions that are hard to meet by chance: an
 * unreadable file, no free descriptors, an image lock held elsewhere, memory that ends at a
 * forbidden page. The types set their condition up in the constructor and undo it in the
 * destructor, so a test controls it by the object's scope. The free functions read, write and list
 * files in binary form and build the texts that the tool's output is compared with.
 */
#include "TestSupport.h"

#include "platform/FileSystem.h"
#include "store/ImageLock.h"
#include "platform/ProgramPath.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace stdfs = std::filesystem;

namespace testsupport {

TTempDir::TTempDir() {
    // Shared by all the objects of the process, and atomic so that threads can create directories
    // at once without getting the same number.
    static std::atomic<unsigned> serial{0};
    std::random_device random;
    const stdfs::path base = stdfs::canonical(stdfs::temp_directory_path());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const stdfs::path dir = base / ("decodesrc-test-" + std::to_string(random()) + "-" + std::to_string(serial++));
        // create_directory gives false for a directory that already exists, so one left by another
        // run is never taken over; the loop then tries a new name.
        if (stdfs::create_directory(dir)) {
            Dir = dir.string() + static_cast<char>(stdfs::path::preferred_separator);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // Give back write permission first, so that a test's read-only files go too.
    for (auto it = stdfs::recursive_directory_iterator(Dir, ignored); it != stdfs::recursive_directory_iterator();
         it.increment(ignored)) {
        SetWritable(it->path().string(), true);
    }
    SetWritable(Dir, true);
    stdfs::remove_all(Dir, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string ListDir(const std::string& dir) {
    std::set<std::string> names;
    // The order of directory_iterator is unspecified; the set sorts the names so that the list can
    // be compared as text.
    for (const auto& entry : stdfs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    std::string list;
    for (const auto& name : names) list += name + "\n";
    return list;
}

void SetWritable(const std::string& path, bool writable) {
#ifdef _WIN32
    const std::wstring wide = fs::WidePath(path);  // long names too
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(wide.c_str(), writable ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                              : (attributes | FILE_ATTRIBUTE_READONLY));
#else
    std::error_code ignored;
    const auto write = stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write;
    // Taking away clears the write bit of owner, group and others, but giving back sets the
    // owner's alone, so the two do not restore the original mode.
    stdfs::permissions(path, writable ? stdfs::perms::owner_write : write,
                       writable ? stdfs::perm_options::add : stdfs::perm_options::remove, ignored);
#endif
}

std::string ExecutableDir() {
    const stdfs::path exe(program::ExecutablePath(nullptr));
    return exe.parent_path().string() + static_cast<char>(stdfs::path::preferred_separator);
}

#ifdef _WIN32
TUnreadableFile::TUnreadableFile(const std::string& path)
    : Path(path), Held(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
    if (Held == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
}

TUnreadableFile::~TUnreadableFile() { CloseHandle(Held); }

bool TUnreadableFile::Possible() { return true; }
#else
TUnreadableFile::TUnreadableFile(const std::string& path) : Path(path) {
    stdfs::permissions(path, stdfs::perms::none);
}

TUnreadableFile::~TUnreadableFile() {
    std::error_code ignored;
    // The file ends up readable and writable by its owner alone, whatever its mode was before.
    stdfs::permissions(Path, stdfs::perms::owner_read | stdfs::perms::owner_write, ignored);
}

bool TUnreadableFile::Possible() { return geteuid() != 0; }
#endif

#ifndef _WIN32
TNoFreeDescriptors::TNoFreeDescriptors() {
    console::Print("%s", "");
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    SavedLimit = limit.rlim_cur;
    // Only the soft limit drops. The hard limit stays, which lets the destructor raise the soft
    // one again without root; descriptors already open keep working.
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_NOFILE, &limit);
}

TNoFreeDescriptors::~TNoFreeDescriptors() {
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(SavedLimit);
    setrlimit(RLIMIT_NOFILE, &limit);
}
#endif

std::string ConsoleText(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

}  // namespace testsupport

namespace testsupport {

// Holder is declared last in the class, so the mutex, the condition and the flags exist before the
// thread starts to use them.
THeldLock::THeldLock(const std::string& image)
    : Holder([this, image] {
          TImageLock lock;
          std::unique_lock<std::mutex> guard(Mutex);
          Held = lock.Acquire(image, std::chrono::seconds(5));
          // Set whether or not the lock was acquired, so the constructor does not wait forever
          // after a refusal; the test looks at Held for the outcome.
          Taken = true;
          Changed.notify_all();
          Changed.wait(guard, [this] { return Done; });
      }) {
    std::unique_lock<std::mutex> guard(Mutex);
    // The predicate covers a notification sent before this wait began.
    Changed.wait(guard, [this] { return Taken; });
}

THeldLock::~THeldLock() {
    {
        std::lock_guard<std::mutex> guard(Mutex);
        // Changed under the mutex, so the change cannot fall between the holder's check of Done
        // and its going to sleep, where the wake-up would be lost.
        Done = true;
    }
    Changed.notify_all();
    // The lock is a local of the thread, so it has been destroyed once join returns.
    Holder.join();
}

TGuardedBytes::TGuardedBytes(size_t capacity) {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
#else
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
#endif
    // Rounds up to whole pages: with pages of 4096, a capacity of 5000 gives a room of 8192 and a
    // Length of 12288 with the guard page.
    const size_t room = (capacity + page - 1) / page * page;
    Length = room + page;
#ifdef _WIN32
    Region = static_cast<char*>(VirtualAlloc(nullptr, Length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (!Region || !VirtualProtect(Region + room, page, PAGE_NOACCESS, &old)) throw std::runtime_error("guard page");
#else
    void* region = ::mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::runtime_error("guard page");
    Region = static_cast<char*>(region);
    if (::mprotect(Region + room, page, PROT_NONE) != 0) throw std::runtime_error("guard page");
#endif
    Guard = Region + room;
}

TGuardedBytes::~TGuardedBytes() {
#ifdef _WIN32
    VirtualFree(Region, 0, MEM_RELEASE);
#else
    ::munmap(Region, Length);
#endif
}

const char* TGuardedBytes::Place(const char* bytes, size_t size) {
    if (size > static_cast<size_t>(Guard - Region)) throw std::length_error("more bytes than the guarded room");
    // The copy is aligned to the end, so the first byte after it is the guard page. Every call
    // uses that same end and overwrites earlier copies; a size of 0 returns the guard's own
    // address.
    char* at = Guard - size;
    std::copy_n(bytes, size, at);
    return at;
}

std::string HeaderText(const std::string& begin, const std::string& used, const std::vector<std::string>& arrays) {
    std::string defined, declared;
    for (const std::string& array : arrays) {
        defined += array + ";\r\n";
        // Cuts the address off: "char a[4] _at_ 0x0100" is declared as "extern char a[4];".
        // Without " _at_", find gives npos and the whole text is kept.
        declared += "extern " + array.substr(0, array.find(" _at_")) + ";\r\n";
    }
    return "//Begin Address:0x" + begin + "\r\n//Use Memorys:0x" + used + "\r\n\r\n#ifdef __MAIN__\r\n" + defined +
           "\r\n#else          //#ifdef __MAIN__\r\n" + declared + "\r\n#endif         //#ifdef __MAIN__\r\n";
}

}  // namespace testsupport
