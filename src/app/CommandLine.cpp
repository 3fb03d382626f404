#include "CommandLine.h"

namespace {

constexpr char kUsage[] =
    "usage: decodesrc [OPTION]... SOURCE IMAGE\n"
    "\n"
    "Decodes the ?C_INITSEG segment of the 8051 compiler's assembly output SOURCE,\n"
    "patches the initial bytes of its arrays into the binary image IMAGE and writes\n"
    "the C header BASE.h that defines them at fixed addresses.\n"
    "\n"
    "  SOURCE   the module's assembly source, BASE.EXT (for example app.src): only\n"
    "           its base name and extension are used, and it is read from the\n"
    "           directory\n"
    "  IMAGE    the binary image, below the directory as given (out\\app.bin):\n"
    "           created if missing, its old bytes kept, never shortened\n"
    "  BASE.h   the C header, written into the directory\n"
    "\n"
    "The directory is the one that holds this program, or DIR with -C.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR, --directory=DIR\n"
    "               use DIR (relative to the current directory) instead of the\n"
    "               program's directory for SOURCE, IMAGE and BASE.h\n"
    "  --strict     exit with 1 when the run printed a numbered error\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options\n"
    "\n"
    "Exit status: 0 after a run, also when it printed errors (Error NNN); 1 after\n"
    "a run that printed an error when --strict is given; 2 for a bad command line.\n";

TCommandLine Bad(const std::string& problem) {
    TCommandLine line;
    line.Action = TCommandLine::TAction::Usage;
    line.Problem = "decodesrc: " + problem;
    return line;
}

}  // namespace

const char* UsageText() { return kUsage; }

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    static const std::string kDirectoryIs = "--directory=";
    TCommandLine line;
    size_t next = 0;
    while (next < arguments.size()) {
        const std::string& argument = arguments[next];
        if (argument == "--") {
            ++next;
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') break;  // SOURCE; "-" alone too
        ++next;
        if (argument == "-h" || argument == "--help") {
            line.Action = TCommandLine::TAction::Help;
            return line;
        }
        if (argument == "--version") {
            line.Action = TCommandLine::TAction::Version;
            return line;
        }
        if (argument == "--strict") {
            line.Strict = true;
            continue;
        }
        std::string option;
        std::string directory;
        if (argument == "-C" || argument == "--directory") {
            option = argument;
            if (next == arguments.size()) return Bad("option '" + option + "' needs a directory");
            directory = arguments[next++];
        } else if (argument.compare(0, kDirectoryIs.size(), kDirectoryIs) == 0) {
            option = "--directory";
            directory = argument.substr(kDirectoryIs.size());
        } else {
            return Bad("unknown option '" + argument + "'");
        }
        if (directory.empty()) return Bad("option '" + option + "' needs a directory, not an empty name");
        line.HasDirectory = true;
        line.Directory = directory;
    }
    if (arguments.size() - next < 2) {
        line.Action = TCommandLine::TAction::Usage;
        return line;
    }
    line.Action = TCommandLine::TAction::Run;
    line.Source = arguments[next];
    line.Image = arguments[next + 1];
    return line;
}
