// Runs a program as a child process and collects what it printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct TRunOptions {
    // The child's current directory; a relative program name is resolved
    // from there.
    std::string WorkingDir;
    // POSIX only: a file-size limit (RLIMIT_FSIZE) for the child, with SIGXFSZ
    // ignored, so that writes beyond it fail as on a full disk. 0: none.
    long FileSizeLimit = 0;
    // POSIX only: the most address space the child may take (RLIMIT_AS), so
    // that its allocations fail as when memory runs out. 0: none.
    long MemoryLimit = 0;
    // POSIX only: the number of files the child may hold open at once
    // (RLIMIT_NOFILE). 0: the test's own.
    long OpenFileLimit = 0;
    // POSIX only: a user and group id for the child to run as (the test
    // must be root to give them). -1: the test's own.
    long UserId = -1;
    long GroupId = -1;
};

struct TRunResult {
    int ExitCode = -1;  // -1 when the program could not be started or died
    std::string Out;
    std::string Err;
};

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const TRunOptions& options);

// A program started and not yet waited for, so that several can run at once.
class TStartedProgram {
public:
    TStartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const TRunOptions& options);
    ~TStartedProgram();  // waits if Wait() was not called
    TStartedProgram(const TStartedProgram&) = delete;
    TStartedProgram& operator=(const TStartedProgram&) = delete;

    TRunResult Wait();

private:
    struct TState;  // the platform's handle of the child and its output files
    std::unique_ptr<TState> State;
};

}  // namespace testsupport
