#include "app/Driver.h"

#include "app/CommandLine.h"
#include "report/Console.h"
#include "app/LinkJob.h"
#include "app/RunPaths.h"
#include "platform/FileSystem.h"

#include <iostream>
#include <new>

namespace {

constexpr char kVersion[] = "decodesrc 1.3\n";

int BadCommandLine(const std::string& problem) {
    std::cerr << problem << "\n" << HintText();
    return 2;
}

// One run, with its bad command lines.
int Run(const std::string& executablePath, const std::vector<std::string>& arguments, const TRunLimits& limits) {
    const TCommandLine line = ParseCommandLine(arguments);
    switch (line.Action) {
        case TCommandLine::TAction::Help:
            console::Stream() << UsageText();
            return 0;
        case TCommandLine::TAction::Version:
            console::Stream() << kVersion;
            return 0;
        case TCommandLine::TAction::Usage:
            if (!line.Problem.empty()) return BadCommandLine(line.Problem);
            std::cerr << UsageText();
            return 2;
        case TCommandLine::TAction::Run:
            break;
    }

    // The messages' style for this run alone (tests run many in one process).
    const console::TStyleScope style(line.Diagnostics == "gnu"    ? TDiagnosticStyle::Gnu
                                     : line.Diagnostics == "msvc" ? TDiagnosticStyle::Msvc
                                                                  : TDiagnosticStyle::Classic);
    // Without -C, the two-argument run works in the executable's directory
    // and a link run in the current one.
    const std::string directory = line.HasDirectory ? OptionDirectory(line.Directory)
                                  : line.Link       ? std::string()
                                                    : ExecutableDirectory(executablePath);
    TLinkJob job;
    std::string problem;
    if (!FormLinkJob(line, directory, job, problem)) return BadCommandLine("decodesrc: " + problem);
    // The run happens: what it leaves out of the command line is said first.
    const std::string ignored = IgnoredText(line);
    if (!ignored.empty()) {
        console::ErrorStream() << ignored;
        console::ErrorStream().flush();
    }
    // The two-argument run reads its source in the one directory, whatever
    // the argument's own directory: where that is not where the file lies,
    // it says so, and what to type instead.
    // (SOURCE as typed is taken as a link run would form it.)
    if (!line.Link && fs::KindOf(job.Modules[0].SourcePath) != fs::TFileKind::Regular &&
        fs::KindOf(FormPath(std::string(), line.Source)) == fs::TFileKind::Regular) {
        console::ErrorStream() << "decodesrc: '" << line.Source << "' is read as '" << job.Modules[0].SourcePath
                               << "': a two-argument run takes only its file name, in '" << directory
                               << "'; to link it where it lies: decodesrc -o IMAGE SOURCE\n";
        console::ErrorStream().flush();
    }
    return RunLink(job, limits);
}

}  // namespace

int RunDecodesrc(const std::string& executablePath, const std::vector<std::string>& arguments,
                 const TRunLimits& limits) {
    int status = 1;
    try {
        status = Run(executablePath, arguments, limits);
    } catch (const std::bad_alloc&) {
        // The run's outputs and temporary files were let go on the way out:
        // what was written stays, nothing more is replaced.
        console::Stream().flush();
        console::ErrorStream() << "decodesrc: out of memory\n";
        console::ErrorStream().flush();
    }
    console::ForgetSources();
    return status;
}
