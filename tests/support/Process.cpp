/*
 * Runs a child program with its standard output and error redirected into two files of a private
 * temporary directory, and hands their contents back after the child has ended. The
 * TStartedProgram constructor only launches; Wait blocks, takes the exit code and then reads the
 * files, and RunProgram does both in one step. Files rather than pipes mean that a child that
 * prints a lot never stalls while nobody reads. Windows and POSIX each have their own TState,
 * constructor and Wait, while the destructor and RunProgram are shared.
 */
#include "Process.h"

#include "TestSupport.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <grp.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testsupport {

#ifdef _WIN32

namespace {

// Quotes one argument the way the C runtime splits a command line.
std::string Quote(const std::string& argument) {
    // An empty argument has to be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal except in front of a quote. There a run of n becomes 2n+1: one
        // backslash and a quote come out as three backslashes and the quote.
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so a trailing run is doubled to keep it from escaping that quote.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

struct TStartedProgram::TState {
    TTempDir Capture;
    PROCESS_INFORMATION Process{};
    bool Started = false;
    bool Waited = false;
};

TStartedProgram::TStartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const TRunOptions& options)
    : State(std::make_unique<TState>()) {
    HANDLE out = InheritableFile(State->Capture / "out");
    HANDLE err = InheritableFile(State->Capture / "err");
    std::string commandLine = Quote(program);
    for (const auto& argument : arguments) commandLine += " " + Quote(argument);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;

    // A relative program name is found from the parent's current directory,
    // so move there for the start.
    char previous[MAX_PATH * 4];
    GetCurrentDirectoryA(sizeof previous, previous);
    if (!options.WorkingDir.empty()) SetCurrentDirectoryA(options.WorkingDir.c_str());
    // Handle inheritance (TRUE) is what lets the child use the two files as its standard handles.
    State->Started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                    &State->Process) != 0;
    SetCurrentDirectoryA(previous);
    CloseHandle(out);
    CloseHandle(err);
}

TRunResult TStartedProgram::Wait() {
    TRunResult result;
    // A second call gives an empty result with exit code -1; the output is handed out once.
    if (State->Waited) return result;
    State->Waited = true;
    if (State->Started) {
        WaitForSingleObject(State->Process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(State->Process.hProcess, &code);
        result.ExitCode = static_cast<int>(code);
        CloseHandle(State->Process.hThread);
        CloseHandle(State->Process.hProcess);
    }
    result.Out = ReadFile(State->Capture / "out");
    result.Err = ReadFile(State->Capture / "err");
    return result;
}

#else

struct TStartedProgram::TState {
    TTempDir Capture;
    pid_t Child = -1;
    bool Waited = false;
};

TStartedProgram::TStartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const TRunOptions& options)
    : State(std::make_unique<TState>()) {
    const std::string outPath = State->Capture / "out";
    const std::string errPath = State->Capture / "err";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // The pointers refer to the strings in argv, so they are taken only when argv is complete:
    // adding to it later could move them.
    for (auto& argument : argv) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);

    State->Child = fork();
    if (State->Child < 0) throw std::runtime_error("fork failed");
    if (State->Child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        // Groups go before the user id, since after setuid the child may no longer have the right
        // to change them.
        if (options.GroupId >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.GroupId)) != 0)) {
            _exit(126);
        }
        if (options.UserId >= 0 && setuid(static_cast<uid_t>(options.UserId)) != 0) _exit(126);
        if (!options.WorkingDir.empty() && chdir(options.WorkingDir.c_str()) != 0) _exit(126);
        if (options.FileSizeLimit > 0) {
            // An ignored signal stays ignored across execv, so the program sees a failed write
            // instead of being killed.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.FileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.MemoryLimit > 0) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.MemoryLimit);
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.OpenFileLimit > 0) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.OpenFileLimit);
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // execv returns only on failure, so 127 means that the program did not start, and 126
        // above that its setup failed. _exit leaves the stream buffers copied from the parent
        // unflushed.
        execv(program.c_str(), pointers.data());
        _exit(127);
    }
}

TRunResult TStartedProgram::Wait() {
    TRunResult result;
    if (State->Waited) return result;
    State->Waited = true;
    int status = 0;
    while (waitpid(State->Child, &status, 0) < 0) {
    }
    // A child ended by a signal has no exit status and gives -1.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadFile(State->Capture / "out");
    result.Err = ReadFile(State->Capture / "err");
    return result;
}

#endif

TStartedProgram::~TStartedProgram() {
    // The child must be finished before State goes, because that removes the directory it writes
    // to.
    if (!State->Waited) Wait();
}

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const TRunOptions& options) {
    return TStartedProgram(program, arguments, options).Wait();
}

}  // namespace testsupport
