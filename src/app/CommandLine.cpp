/*
 * Turns the argument list into a TCommandLine: what to do (help, version, usage or a run) together
 * with the names and flags a run needs. ParseCommandLine walks the arguments once, finds options
 * with values in a table and stores each value through ValueOf, while --defsym values go through
 * ParseDefsym into a list. Only after the walk does it settle which action wins and whether the
 * options fit the kind of run. Nothing is printed here: a bad command line comes back as the Usage
 * action, mostly with a Problem text, and the small functions hand out the fixed texts.
 */
#include "app/CommandLine.h"

#include "report/HexFormat.h"

#include <algorithm>

namespace {

// Written by hand, not built from kValueOptions: an option added to the table or to
// ParseCommandLine needs its lines here too.
constexpr char kUsage[] =
    "usage: decodesrc [OPTION]... SOURCE IMAGE\n"
    "       decodesrc [OPTION]... -o IMAGE SOURCE...\n"
    "\n"
    "Decodes the ?C_INITSEG segment of the 8051 compiler's assembly output SOURCE,\n"
    "patches the initial bytes of its arrays into the binary image IMAGE and writes\n"
    "a C header that defines them at fixed addresses.\n"
    "\n"
    "With -o IMAGE, a link run places every SOURCE, in the order given, into one\n"
    "image made afresh from the base (0xFF bytes, or --base FILE): a module with\n"
    "a fixed start address lies there, every other one flows, in order, into the\n"
    "lowest free space after the base. Overlapping arrays of two modules are\n"
    "an error (Error 022). The same sources always give the same image.\n"
    "Every path is an ordinary path, below DIR (-C DIR) or, without -C, the\n"
    "current directory, unless it is absolute; each SOURCE is read where it\n"
    "lies and its header is written beside it (obj/lib/uart.src gives\n"
    "obj/lib/uart.h). A link run is strict: after any numbered error it writes\n"
    "nothing and exits with 1, unless --no-strict is given.\n"
    "\n"
    "With two arguments, one module goes into IMAGE: its old bytes are kept and\n"
    "never shortened, and a module with the start 0FFFFH lies behind them. Only\n"
    "the base name and extension of SOURCE are used (BASE.EXT): the source is\n"
    "read from, and the header BASE.h written into, the directory that holds\n"
    "this program, or DIR with -C; IMAGE lies below that directory as given.\n"
    "\n"
    "Options (anywhere before --; a short option's value may be attached,\n"
    "as in -Cobj or -oimage.bin):\n"
    "  -C DIR, --directory DIR, --directory=DIR\n"
    "               DIR (relative to the current directory) for the files of\n"
    "               the run, in place of the current directory (link run) or\n"
    "               of the program's directory (two-argument run)\n"
    "  -o IMAGE, --output IMAGE, --output=IMAGE\n"
    "               link every SOURCE into IMAGE, each with its header beside\n"
    "               it; @FILE in place of a SOURCE reads more SOURCEs from FILE,\n"
    "               one a line (FILE relative to the current directory)\n"
    "  --base FILE, --base=FILE\n"
    "               (with -o) the bytes the image starts from; floating modules\n"
    "               follow them\n"
    "  --map FILE, --map=FILE\n"
    "               write a map of the image: where the base, every module and\n"
    "               array, and the free space lie\n"
    "  --defsym NAME=VALUE, --defsym=NAME=VALUE\n"
    "               (with -o) the address of a name that no array of the run\n"
    "               has, for the values that name it: VALUE 0x04A0, 04A0H or\n"
    "               1184, from 0 to 0xFFFF; repeatable\n"
    "  --hex FILE, --hex=FILE\n"
    "               also write the image as Intel HEX for a programmer: every\n"
    "               byte but the free space, 16 data bytes a record\n"
    "  --strict     write nothing unless the run printed no numbered error;\n"
    "               exit with 1 when it printed one (a link run's default)\n"
    "  --no-strict  write what can be written and exit with 0 after errors\n"
    "               (the two-argument run's default); of --strict and\n"
    "               --no-strict the last one counts\n"
    "  --diagnostics STYLE, --diagnostics=STYLE\n"
    "               write every numbered message to standard error as one line\n"
    "               that editors and IDEs read, STYLE gnu\n"
    "               (FILE:LINE:COL: error: TEXT [NNN]) or msvc\n"
    "               (FILE(LINE,COL): error NNN: TEXT)\n"
    "  -q, --quiet  print no banner, no Decode, Create or Done lines: only the\n"
    "               messages (a quiet link run that succeeds prints nothing)\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options\n"
    "\n"
    "Exit status: 0 after a run without errors, and after errors when the run is\n"
    "not strict; 1 after a strict run that printed a numbered error; 2 for a bad\n"
    "command line.\n";

constexpr char kHint[] = "Try 'decodesrc --help' for more information.\n";
// Has no line end, because IgnoredText sets it inside a longer sentence and adds the line end
// itself.
constexpr char kToLink[] = "to link several modules: -o IMAGE SOURCE...";

// An option that takes a value: its short and long spellings, and what the
// value is called in messages.
struct TValueOption {
    const char* Short;  // nullptr when it has none
    const char* Long;
    // Follows "needs " in the messages, so it carries its own article where one belongs.
    const char* What;
};

// The order of the rows does not matter: a long name matches only whole or up to its "=", so
// "--maps=a" is not taken for --map, and no two short names are alike. Options without a value,
// such as -q, are handled before this table is searched.
const TValueOption kValueOptions[] = {
    {"-C", "--directory", "a directory"},
    {"-o", "--output", "a file name"},
    {nullptr, "--map", "a file name"},
    {nullptr, "--hex", "a file name"},
    {nullptr, "--base", "a file name"},
    {nullptr, "--diagnostics", "a style, gnu or msvc"},
    {nullptr, "--defsym", "NAME=VALUE"},
};

// Returns the field that takes the option's value and, for those that have one, sets the flag that
// tells a given option from an absent one. The caller assigns through the pointer, so an option
// given twice keeps its last value. Whatever is not tested for ends up in Base, so a new row in
// kValueOptions needs a branch of its own here; --defsym never gets this far, as the caller deals
// with it first.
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
    if (longName == "--hex") {
        line.HasHex = true;
        return &line.Hex;
    }
    line.HasBase = true;
    return &line.Base;
}

// Narrows the hex digit lookup to the base: 'A' gives 10 in base 16 but -1 in base 10. A negative
// result of the lookup passes through unchanged.
int DigitValue(char c, int base) {
    const int digit = hex::DigitValue(c);
    return digit < base ? digit : -1;
}

// Digits of `base`, at least one, up to 0xFFFF.
bool ParseNumber(const std::string& digits, int base, uint32_t& value) {
    if (digits.empty()) return false;
    uint32_t number = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return false;
        number = number * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        // Tested after every digit, so number is at most 0xFFFF before the next multiplication and
        // cannot wrap its 32 bits, however many digits follow. Leading zeros do no harm.
        if (number > 0xFFFF) return false;
    }
    value = number;
    return true;
}

}  // namespace

// Splits at the first '=', and leaves symbol untouched when it returns false.
bool ParseDefsym(const std::string& text, TDefinedSymbol& symbol) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    if (!IsSymbolName(name) || value.empty()) return false;
    uint32_t number = 0;
    // Three spellings, tried in this order: "0x04A0" drops its prefix, "04A0H" drops its last
    // letter, and anything else is decimal, so that all of 0x04A0, 04A0H and 1184 give 1184. The H
    // form must begin with a decimal digit, as in assembly source: "0FFH" is 255, "FFH" is
    // refused. A lower-case h falls to the decimal case and fails there.
    const bool parsed =
        value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')
            ? ParseNumber(value.substr(2), 16, number)
        : value.back() == 'H' ? DigitValue(value[0], 10) >= 0 && ParseNumber(value.substr(0, value.size() - 1), 16, number)
                              : ParseNumber(value, 10, number);
    if (!parsed) return false;
    symbol = {name, number};
    return true;
}

// Strict stays unset until --strict or --no-strict is met; only then does the kind of run decide.
bool IsStrict(const TCommandLine& line) { return line.Strict.value_or(line.Link); }

const char* UsageText() { return kUsage; }
const char* HintText() { return kHint; }

const char* ToLinkText() { return kToLink; }

// Empty when there is nothing to report. A link run takes any number of sources, so it never
// ignores one.
std::string IgnoredText(const TCommandLine& line) {
    if (line.Link || !line.HasIgnored) return std::string();
    return "decodesrc: '" + line.Ignored + "' ignored: a two-argument run takes SOURCE IMAGE; " + kToLink + "\n";
}

// A bad option does not stop the walk, because a --help further on still has to win. The first
// problem is kept and later ones are dropped.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    std::vector<std::string> positional;
    bool help = false;
    bool version = false;
    std::string problem;  // the first bad option
    for (size_t next = 0; next < arguments.size();) {
        const std::string& argument = arguments[next++];
        if (argument == "--") {
            // next already stands behind the "--", so all that follows is positional, even names
            // that begin with '-'.
            positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(next),
                              arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {  // "-" alone too
            positional.push_back(argument);
            continue;
        }
        // Taken before this argument is examined; each place below that finds a fault writes
        // problem only when this is false.
        const bool decided = !problem.empty();
        if (argument == "-h" || argument == "--help") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        if (argument == "--strict" || argument == "--no-strict") {
            line.Strict = argument == "--strict";
            continue;
        }
        if (argument == "-q" || argument == "--quiet") {
            line.Quiet = true;
            continue;
        }
        const TValueOption* option = nullptr;
        std::string value;
        bool hasValue = false;
        for (const TValueOption& candidate : kValueOptions) {
            const std::string longName = candidate.Long;
            if (argument == longName || (candidate.Short && argument == candidate.Short)) {
                option = &candidate;
                // The next argument is taken whatever it looks like: "-o -q" names the image "-q"
                // and does not set Quiet.
                hasValue = next < arguments.size();
                if (hasValue) value = arguments[next++];
            } else if (argument.compare(0, longName.size() + 1, longName + "=") == 0) {
                option = &candidate;
                hasValue = true;
                value = argument.substr(longName.size() + 1);
            } else if (candidate.Short && argument.compare(0, 2, candidate.Short) == 0) {
                // "-Cobj": the rest of the argument is the value, as it stands.
                option = &candidate;
                // Reached only when the argument is longer than the short name, so the value has
                // at least one character. An '=' is part of it: "-C=obj" gives "=obj".
                hasValue = true;
                value = argument.substr(2);
            }
            if (option) break;
        }
        if (!option) {
            if (!decided) problem = "unknown option '" + argument + "'";
            continue;
        }
        // Messages name the option as the user spelled it, short or long. An argument without "--"
        // can only have matched by its short name, so Short is not null there.
        const std::string name = argument.compare(0, 2, "--") == 0 ? option->Long : std::string(option->Short);
        if (!hasValue) {
            if (!decided) problem = "option '" + name + "' needs " + option->What;
            continue;
        }
        // Handled apart from the others because it may be repeated and collects a list instead of
        // overwriting one field.
        if (std::string(option->Long) == "--defsym") {
            line.HasDefsym = true;
            TDefinedSymbol symbol;
            if (!ParseDefsym(value, symbol)) {
                if (!decided) problem = "bad --defsym '" + value + "': NAME=VALUE, VALUE from 0 to 0xFFFF";
                continue;
            }
            // The same name with the same value is accepted and stored once, even when spelled
            // differently: A=0x10 and A=16 agree, while A=0x10 and A=17 are a problem.
            const auto same = std::find_if(line.Defsyms.begin(), line.Defsyms.end(),
                                           [&](const TDefinedSymbol& d) { return d.Name == symbol.Name; });
            if (same == line.Defsyms.end()) {
                line.Defsyms.push_back(std::move(symbol));
            } else if (same->Value != symbol.Value && !decided) {
                problem = "--defsym '" + symbol.Name + "' given twice";
            }
            continue;
        }
        const bool style = std::string(option->Long) == "--diagnostics";
        if (style && value != "gnu" && value != "msvc") {
            if (!decided) problem = "option '" + name + "' needs " + option->What + ", not '" + value + "'";
            continue;
        }
        // Catches "--output=" as well as an empty argument after "-o". ValueOf has not run yet, so
        // the option's flag is not set either.
        if (value.empty()) {
            if (!decided) problem = "option '" + name + "' needs " + option->What + ", not an empty name";
            continue;
        }
        *ValueOf(line, option->Long) = value;
    }

    // --help wins over everything, a bad option over --version, and
    // --version over the checks of the run's arguments.
    if (help) {
        line.Action = TCommandLine::TAction::Help;
        return line;
    }
    if (!problem.empty()) {
        line.Action = TCommandLine::TAction::Usage;
        line.Problem = "decodesrc: " + problem;
        return line;
    }
    if (version) {
        line.Action = TCommandLine::TAction::Version;
        return line;
    }
    // These checks wait for the end of the walk, since -o may come after --base or --defsym. Only
    // the first that fails is reported.
    if (problem.empty() && line.HasBase && !line.Link) problem = "option '--base' needs a link run (-o IMAGE)";
    if (problem.empty() && line.HasDefsym && !line.Link) problem = "option '--defsym' needs a link run (-o IMAGE)";
    if (problem.empty() && line.Link && positional.empty()) problem = "no SOURCE to link into the image";
    if (!problem.empty()) {
        line.Action = TCommandLine::TAction::Usage;
        line.Problem = "decodesrc: " + problem;
        return line;
    }
    if (line.Link) {
        // The order given is kept, and an @FILE argument is passed on as it stands.
        line.Sources = std::move(positional);
    } else {
        // Too few names leave Problem empty, unlike the other ways to the Usage action.
        if (positional.size() < 2) {
            line.Action = TCommandLine::TAction::Usage;
            return line;
        }
        line.Source = positional[0];
        line.Image = positional[1];
        // Extra names do not fail the run. Only the first is remembered, for IgnoredText: with "a
        // b c d" that is "c".
        if (positional.size() > 2) {
            line.Ignored = positional[2];
            line.HasIgnored = true;
        }
    }
    line.Action = TCommandLine::TAction::Run;
    return line;
}
