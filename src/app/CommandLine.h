// The command line: leading options, then SOURCE and IMAGE.
//
//   decodesrc [OPTION]... SOURCE IMAGE
//
// Leading arguments that begin with '-' (but not "-" alone) are options, up
// to "--" or the first other argument; arguments after IMAGE are ignored.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
    enum class TAction {
        Run,      // run the tool on Source and Image
        Help,     // show the usage on standard output
        Version,  // show the version
        Usage,    // a bad command line: Problem (if any), then the usage on standard error
    };

    TAction Action = TAction::Usage;
    // For Usage: the one line naming what is wrong; empty when there are
    // just too few arguments.
    std::string Problem;
    // -C DIR: the directory that takes the place of the executable's.
    bool HasDirectory = false;
    std::string Directory;
    // --strict: a run that printed a numbered error exits with 1.
    bool Strict = false;
    std::string Source;
    std::string Image;
};

// Reads the arguments after the program name. Options are taken in order, so
// the first of a bad option, --help and --version decides.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text that -h and a bad command line show.
const char* UsageText();
