// The command line of both runs:
//
//   decodesrc [OPTION]... SOURCE IMAGE             one module into IMAGE
//   decodesrc [OPTION]... -o IMAGE SOURCE...       a link run of every SOURCE
//
// Every argument that begins with '-' (but not "-" alone) is an option,
// wherever it stands, up to "--"; the others, and every argument after "--",
// are positional, in order. The two-argument run ignores positional
// arguments after the second, and names the first of them. A short option
// takes its value as the next argument or attached ("-Cobj", "-C=obj" is
// the directory "=obj"); short options are never combined ("-qC").
#pragma once

#include "decode/SymbolResolution.h"

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    enum class TAction {
        Run,      // run the tool
        Help,     // show the usage on standard output
        Version,  // show the version
        Usage,    // a bad command line: Problem and a hint, or the whole usage, on standard error
    };

    TAction Action = TAction::Usage;
    // For Usage: the one line naming what is wrong; empty when there are
    // just too few arguments for the two-argument run.
    std::string Problem;
    // -C DIR: the directory that takes the place of the executable's.
    bool HasDirectory = false;
    std::string Directory;
    // --strict and --no-strict set one switch, the last one counting; unset
    // when neither is given (see IsStrict).
    std::optional<bool> Strict;
    // -o IMAGE: the link run, with its SOURCEs ("@FILE" not yet expanded).
    bool Link = false;
    std::string Output;
    std::vector<std::string> Sources;
    // --diagnostics STYLE: "gnu" or "msvc"; empty for the classic messages.
    std::string Diagnostics;
    // --map FILE, --hex FILE, --base FILE.
    bool HasMap = false;
    std::string Map;
    bool HasHex = false;
    std::string Hex;
    bool HasBase = false;
    std::string Base;
    // --defsym NAME=VALUE (a link run's): each name once, in the order of
    // its first --defsym.
    std::vector<TDefinedSymbol> Defsyms;
    bool HasDefsym = false;
    // -q, --quiet: no banner, no progress lines, no closing lines.
    bool Quiet = false;
    // The two-argument run's SOURCE and IMAGE, and the first positional
    // argument after them, which it ignores (empty: none).
    std::string Source;
    std::string Image;
    std::string Ignored;
    bool HasIgnored = false;  // (an empty argument is ignored too)
};

// Reads the arguments after the program name. -h or --help anywhere among
// the options wins; then a bad option (unknown, or without its value); then
// --version. A repeated option: the last one counts.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The value of --defsym NAME=VALUE: VALUE is 0x and hex digits, hex digits
// with a trailing H (a digit first, as the source writes them), or decimal
// digits, from 0 to 0xFFFF. False for anything else.
bool ParseDefsym(const std::string& text, TDefinedSymbol& symbol);

// Whether the run is strict: every output is prepared first and written only
// when no numbered error was printed, and such a run exits with 1. A link
// run is strict unless --no-strict is given; the two-argument run only with
// --strict.
bool IsStrict(const TCommandLine& line);

// The text that --help shows.
const char* UsageText();
// The line after a bad command line's problem.
const char* HintText();
// The line on standard error that names the first positional argument the
// two-argument run ignores; empty when it ignores none.
std::string IgnoredText(const TCommandLine& line);
// The end of a message that suggests the link run.
const char* ToLinkText();
