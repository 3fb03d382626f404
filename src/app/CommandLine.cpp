#include "CommandLine.h"

namespace {

constexpr char kUsage[] =
    "usage: decodesrc [OPTION]... SOURCE IMAGE\n"
    "       decodesrc [OPTION]... -o IMAGE SOURCE...\n"
    "\n"
    "Decodes the ?C_INITSEG segment of the 8051 compiler's assembly output SOURCE,\n"
    "patches the initial bytes of its arrays into the binary image IMAGE and writes\n"
    "the C header BASE.h that defines them at fixed addresses.\n"
    "\n"
    "  SOURCE   the module's assembly source, BASE.EXT (for example app.src): only\n"
    "           its base name and extension are used, and it is read from the\n"
    "           directory\n"
    "  IMAGE    the binary image, below the directory as given (out\\app.bin)\n"
    "  BASE.h   the C header, written into the directory\n"
    "\n"
    "With two arguments, one module goes into IMAGE: its old bytes are kept and\n"
    "never shortened, and a module with the start 0FFFFH lies behind them.\n"
    "\n"
    "With -o IMAGE, a link run places every SOURCE, in the order given, into one\n"
    "image made afresh from the base (0xFF bytes, or --base FILE): a module with\n"
    "a fixed start address lies there, every other one flows, in order, into the\n"
    "lowest free space after the base. Overlapping arrays of two modules are\n"
    "an error (Error 022). The same sources always give the same image.\n"
    "\n"
    "The directory is the one that holds this program, or DIR with -C.\n"
    "\n"
    "Options (anywhere before --):\n"
    "  -C DIR, --directory DIR, --directory=DIR\n"
    "               use DIR (relative to the current directory) instead of the\n"
    "               program's directory for every file of the run\n"
    "  -o IMAGE, --output IMAGE, --output=IMAGE\n"
    "               link every SOURCE into IMAGE, each with its header BASE.h;\n"
    "               @FILE in place of a SOURCE reads more SOURCEs from FILE,\n"
    "               one a line (FILE relative to the current directory)\n"
    "  --base FILE, --base=FILE\n"
    "               (with -o) the bytes the image starts from, below the\n"
    "               directory; floating modules follow them\n"
    "  --map FILE, --map=FILE\n"
    "               write a map of the image, below the directory: where the\n"
    "               base, every module and array, and the free space lie\n"
    "  --strict     write nothing unless the run printed no numbered error;\n"
    "               exit with 1 when it printed one\n"
    "  --diagnostics STYLE, --diagnostics=STYLE\n"
    "               write every numbered message to standard error as one line\n"
    "               that editors and IDEs read, STYLE gnu (FILE:LINE: error:\n"
    "               TEXT [NNN]) or msvc (FILE(LINE): error NNN: TEXT)\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options\n"
    "\n"
    "Exit status: 0 after a run, also when it printed errors (Error NNN); 1 after\n"
    "a run that printed an error when --strict is given; 2 for a bad command line.\n";

constexpr char kHint[] = "Try 'decodesrc --help' for more information.\n";

// An option that takes a value: its short and long spellings, and what the
// value is called in messages.
struct TValueOption {
    const char* Short;  // nullptr when it has none
    const char* Long;
    const char* What;
};

const TValueOption kValueOptions[] = {
    {"-C", "--directory", "a directory"},
    {"-o", "--output", "a file name"},
    {nullptr, "--map", "a file name"},
    {nullptr, "--base", "a file name"},
    {nullptr, "--diagnostics", "a style, gnu or msvc"},
};

std::string* ValueOf(TCommandLine& line, const std::string& longName) {
    if (longName == "--directory") {
        line.HasDirectory = true;
        return &line.Directory;
    }
    if (longName == "--output") {
        line.Link = true;
        return &line.Output;
    }
    if (longName == "--diagnostics") return &line.Diagnostics;
    if (longName == "--map") {
        line.HasMap = true;
        return &line.Map;
    }
    line.HasBase = true;
    return &line.Base;
}

}  // namespace

const char* UsageText() { return kUsage; }
const char* HintText() { return kHint; }

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    std::vector<std::string> positional;
    bool help = false;
    bool version = false;
    std::string problem;  // the first bad option, unless --version came first
    for (size_t next = 0; next < arguments.size();) {
        const std::string& argument = arguments[next++];
        if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(next),
                              arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {  // "-" alone too
            positional.push_back(argument);
            continue;
        }
        const bool decided = version || !problem.empty();
        if (argument == "-h" || argument == "--help") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = version || problem.empty();
            continue;
        }
        if (argument == "--strict") {
            line.Strict = true;
            continue;
        }
        const TValueOption* option = nullptr;
        std::string value;
        bool hasValue = false;
        for (const TValueOption& candidate : kValueOptions) {
            const std::string longName = candidate.Long;
            if (argument == longName || (candidate.Short && argument == candidate.Short)) {
                option = &candidate;
                hasValue = next < arguments.size();
                if (hasValue) value = arguments[next++];
            } else if (argument.compare(0, longName.size() + 1, longName + "=") == 0) {
                option = &candidate;
                hasValue = true;
                value = argument.substr(longName.size() + 1);
            }
            if (option) break;
        }
        if (!option) {
            if (!decided) problem = "unknown option '" + argument + "'";
            continue;
        }
        const std::string name = argument.compare(0, 2, "--") == 0 ? option->Long : argument;
        if (!hasValue) {
            if (!decided) problem = "option '" + name + "' needs " + option->What;
            continue;
        }
        const bool style = std::string(option->Long) == "--diagnostics";
        if (style && value != "gnu" && value != "msvc") {
            if (!decided) problem = "option '" + name + "' needs " + option->What + ", not '" + value + "'";
            continue;
        }
        if (value.empty()) {
            if (!decided) problem = "option '" + name + "' needs " + option->What + ", not an empty name";
            continue;
        }
        *ValueOf(line, option->Long) = value;
    }

    if (help) {
        line.Action = TCommandLine::TAction::Help;
        return line;
    }
    if (version) {
        line.Action = TCommandLine::TAction::Version;
        return line;
    }
    if (problem.empty() && line.HasBase && !line.Link) problem = "option '--base' needs a link run (-o IMAGE)";
    if (problem.empty() && line.Link && positional.empty()) problem = "no SOURCE to link into the image";
    if (!problem.empty()) {
        line.Action = TCommandLine::TAction::Usage;
        line.Problem = "decodesrc: " + problem;
        return line;
    }
    if (line.Link) {
        line.Sources = std::move(positional);
    } else {
        if (positional.size() < 2) {
            line.Action = TCommandLine::TAction::Usage;
            return line;
        }
        line.Source = positional[0];
        line.Image = positional[1];
    }
    line.Action = TCommandLine::TAction::Run;
    return line;
}
