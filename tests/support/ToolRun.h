// One end-to-end run of the built decodesrc: the executable copied into a
// fresh directory beside its source and image, started from another
// directory.
#pragma once

#include "Process.h"
#include "TestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The platform's separator and the executable's file name.
std::string Sep();
std::string ExeName();

// The banner and closing line of every run, with the two progress lines for
// the given image and header paths around the decoding messages.
std::string ExpectedConsole(const std::string& messages, const std::string& imagePath,
                            const std::string& headerPath, const std::string& writerMessages = "",
                            const std::string& headerMessages = "");

// A recognisable old image: byte k is k mod 251.
std::string OldImage(size_t length);

class TToolRun;
// The options of a run that must not read what the test makes unreadable:
// root reads every file, so a run of root's is made the unprivileged user
// nobody's, with the tool's directory and its files open to that user.
// Empty options for everybody else (and on Windows, where a file is made
// unreadable by holding it open).
TRunOptions UnprivilegedWhenRoot(const TToolRun& run);

class TToolRun {
public:
    TToolRun();

    // The directory that holds the executable, the source and the header.
    const std::string& ToolDir() const { return Tool.Path(); }
    std::string operator/(const std::string& name) const { return Tool / name; }

    void Write(const std::string& name, const std::string& bytes) const { WriteFile(Tool / name, bytes); }
    std::string Read(const std::string& name) const { return ReadFile(Tool / name); }

    // Runs the copied executable by its full path from another directory.
    TRunResult Run(const std::vector<std::string>& arguments, const TRunOptions& options = {}) const;
    // Runs it as Run does with "-C <ToolDir>" first, so that a link run
    // works on the files beside the executable.
    TRunResult RunInToolDir(std::vector<std::string> arguments, const TRunOptions& options = {}) const;
    // A link run in the tool's directory of `modules` (file name, source),
    // written there first, after `options`; with `base` non-empty, written
    // as base.bin and passed as --base.
    TRunResult LinkModules(const std::vector<std::pair<std::string, std::string>>& modules, const std::string& base,
                           std::vector<std::string> options) const;
    // Starts it as Run does and returns at once.
    std::unique_ptr<TStartedProgram> Start(const std::vector<std::string>& arguments) const;
    // Runs it by a name relative to that other directory.
    TRunResult RunByRelativeName(const std::vector<std::string>& arguments) const;

    const std::string& OtherDir() const { return Other.Path(); }

private:
    TTempDir Tool;
    TTempDir Other;
};

}  // namespace testsupport
