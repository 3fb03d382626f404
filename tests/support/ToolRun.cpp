/*
 * Helpers that run the built executable in a controlled place and predict what it prints. A
 * TToolRun copies the executable into one temporary directory, writes sources and images beside
 * it, and starts it from a second one unless the caller names a working directory. The run methods
 * funnel into Run, except that Start and RunByRelativeName build their own options.
 * UnprivilegedWhenRoot makes the options for a run that has to respect file permissions, so its
 * result is passed on to a run method.
 */
#include "ToolRun.h"

#include "platform/Path.h"

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testsupport {

std::string Sep() {
#ifdef _WIN32
    return "\\";
#else
    return "/";
#endif
}

std::string ExeName() {
#ifdef _WIN32
    return "decodesrc.exe";
#else
    return "decodesrc";
#endif
}

std::string ExpectedConsole(const std::string& messages, const std::string& imagePath,
                            const std::string& headerPath, const std::string& writerMessages,
                            const std::string& headerMessages) {
    return ConsoleText(kBanner + messages + "Create " + imagePath + "...\n" + writerMessages + "Create " + headerPath +
                       "...\n" + headerMessages + "Done\n" + kRule);
}

std::string OldImage(size_t length) {
    std::string image;
    // The pattern repeats after 251 bytes, not 256, so blocks at round addresses differ: byte 0 is
    // 0 but byte 256 is 5.
    for (size_t i = 0; i < length; ++i) image += static_cast<char>(i % 251);
    return image;
}

TRunOptions UnprivilegedWhenRoot(const TToolRun& run) {
    TRunOptions options;
#ifndef _WIN32
    if (::geteuid() != 0) return options;
    namespace stdfs = std::filesystem;
    // Call this after the files are written and before one is made unreadable: it opens only the
    // files present now, and it would give read permission back to a file that had lost it.
    stdfs::permissions(run.ToolDir(), stdfs::perms::all);
    for (const auto& entry : stdfs::directory_iterator(run.ToolDir())) {
        if (entry.is_regular_file()) {
            // Adding the bits keeps those already set, so the copied executable stays executable.
            stdfs::permissions(entry.path(), stdfs::perms::owner_read | stdfs::perms::group_read |
                                                 stdfs::perms::others_read | stdfs::perms::owner_write |
                                                 stdfs::perms::group_write | stdfs::perms::others_write,
                               stdfs::perm_options::add);
        }
    }
    options.UserId = 65534;
    options.GroupId = 65534;
#else
    (void)run;
#endif
    return options;
}

TToolRun::TToolRun() {
    std::filesystem::copy_file(ExecutableDir() + ExeName(), Tool / ExeName());
}

TRunResult TToolRun::Run(const std::vector<std::string>& arguments, const TRunOptions& options) const {
    TRunOptions withDir = options;
    if (withDir.WorkingDir.empty()) withDir.WorkingDir = Other.Path();
    return RunProgram(Tool / ExeName(), arguments, withDir);
}

TRunResult TToolRun::RunInToolDir(std::vector<std::string> arguments, const TRunOptions& options) const {
    // The pair goes in front because options are recognised only before the first plain argument.
    arguments.insert(arguments.begin(), {"-C", ToolDir()});
    return Run(arguments, options);
}

TRunResult TToolRun::LinkModules(const std::vector<std::pair<std::string, std::string>>& modules,
                                 const std::string& base, std::vector<std::string> options) const {
    if (!base.empty()) {
        Write("base.bin", base);
        // The base goes in before the module names, since an option placed after them would be
        // taken as an argument.
        options.insert(options.end(), {"--base", "base.bin"});
    }
    for (const auto& [name, source] : modules) {
        Write(name, source);
        options.push_back(name);
    }
    return RunInToolDir(options);
}

std::unique_ptr<TStartedProgram> TToolRun::Start(const std::vector<std::string>& arguments) const {
    TRunOptions options;
    options.WorkingDir = Other.Path();
    return std::make_unique<TStartedProgram>(Tool / ExeName(), arguments, options);
}

TRunResult TToolRun::RunByRelativeName(const std::vector<std::string>& arguments) const {
    // Both directories lie side by side in the temporary directory.
    const std::string toolDirName = path::ExtractFileName(Tool.Path().substr(0, Tool.Path().size() - 1));
    TRunOptions options;
    options.WorkingDir = Other.Path();
    return RunProgram(".." + Sep() + toolDirName + Sep() + ExeName(), arguments, options);
}

}  // namespace testsupport
