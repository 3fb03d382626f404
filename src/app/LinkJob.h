// What one run does, in the terms of the link run: the modules in command
// order with their sources and headers, the image, the base it starts from
// and the map. The two-argument run is a link run of one module whose base
// is the image itself.
#pragma once

#include "app/CommandLine.h"
#include "decode/SymbolResolution.h"

#include <string>
#include <vector>

struct TModuleFiles {
    std::string SourcePath;
    std::string HeaderPath;
};

struct TLinkJob {
    // A link run: each module's messages follow a Decode line, and a
    // floating module is decoded at 0 and moved to where it is placed. The
    // two-argument run decodes its module where it will lie, at the base's
    // length.
    bool Link = false;
    std::vector<TModuleFiles> Modules;
    std::string ImagePath;
    std::string BasePath;  // empty: no base
    std::string MapPath;   // empty: no map
    std::string HexPath;   // empty: no Intel HEX
    // --defsym NAME=VALUE, in command order, each name once.
    std::vector<TDefinedSymbol> Defsyms;
    bool Strict = false;
    bool Quiet = false;  // no banner, no progress lines
};

// Forms the job of `line` in `directory`: for the two-argument run the one
// directory of every file (ending in a delimiter), for a link run the
// directory that relative paths lie below (empty: the current directory). False, with `problem`, for a bad
// command line: an unreadable @FILE, no SOURCE, two SOURCEs with one header,
// or an output that names another file of the run.
bool FormLinkJob(const TCommandLine& line, const std::string& directory, TLinkJob& job, std::string& problem);
