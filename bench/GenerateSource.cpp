// Writes a synthetic module source for the benchmark: ordinary code and
// comment lines first, then the ?C_INITSEG segment at the very end, so that
// everything before it is tokenized.
//
//   decodesrc_bench_gen OUT [--bytes N | --code-lines N] [--records N]
//                           [--symbols N] [--offsets] [--externs N] [--crlf]
//                           [--segments-every N] [--short-lines] [--floating]
//
// --bytes      code before the segment until the file holds about N bytes
// --code-lines that many lines of code and comments before the segment
// --records    array records after the start record (default 100)
// --symbols    how many records take a word value naming the array before
// --offsets    write those symbol values as "sym + 05H"
// --externs    how many arrays get an "extern " line in a comment
// --crlf       CR LF line ends instead of LF
// --floating   the start 0FFFFH, so that the run places the module
// --segments-every  one line of code in N opens a code segment ("RSEG" and
//              another segment's name), as the compiler does for every function
// --short-lines  the compiler's short lines of code ("MOV A,R7", "INC DPTR")
//              with a label every few lines, and no C lines in comments

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TOptions {
    const char* Out = nullptr;
    long long Bytes = 0;
    long long CodeLines = 1000;
    long long Records = 100;
    long long Symbols = 0;
    bool Offsets = false;
    long long Externs = 0;
    bool CrLf = false;
    long long SegmentsEvery = 0;
    bool ShortLines = false;
    bool Floating = false;
    std::string Names = "g_awTab";  // the arrays' names, before their numbers
};

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: decodesrc_bench_gen OUT [--bytes N | --code-lines N] [--records N] [--symbols N]\n"
                 "                           [--offsets] [--externs N] [--crlf] [--segments-every N]\n"
                 "                           [--short-lines] [--floating] [--names PREFIX]\n");
    std::exit(2);
}

TOptions Parse(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&]() {
            if (i + 1 >= argc) Usage();
            return std::atoll(argv[++i]);
        };
        if (arg == "--bytes") options.Bytes = number();
        else if (arg == "--code-lines") options.CodeLines = number();
        else if (arg == "--records") options.Records = number();
        else if (arg == "--symbols") options.Symbols = number();
        else if (arg == "--offsets") options.Offsets = true;
        else if (arg == "--externs") options.Externs = number();
        else if (arg == "--crlf") options.CrLf = true;
        else if (arg == "--segments-every") options.SegmentsEvery = number();
        else if (arg == "--short-lines") options.ShortLines = true;
        else if (arg == "--floating") options.Floating = true;
        else if (arg == "--names" && i + 1 < argc) options.Names = argv[++i];
        else if (!options.Out && arg[0] != '-') options.Out = argv[i];
        else Usage();
    }
    if (!options.Out) Usage();
    return options;
}

// Lines as the compiler writes them around C code.
const char* const kCode[] = {
    "; {",
    ";   for (i = 0; i < sizeof g_abTable; i++) crc = crc_step(crc, g_abTable[i]);",
    "\t\t\t; SOURCE LINE # 42",
    "\tMOV  \tDPTR,#g_abTable",
    "\tMOVX \tA,@DPTR",
    "\tMOV  \tR7,A",
    "\tLCALL\t_crc_step",
    "\tINC  \tDPTR",
    "\tCJNE \tR7,#010H,?C0012",
    "; }",
    "?C0012:",
    "\tRET  \t",
};

// The short lines of a function's body, a label every few lines.
const char* const kShortCode[] = {
    "\tMOV  \tA,R7",
    "\tINC  \tDPTR",
    "\tMOVX \t@DPTR,A",
    "?C0001:",
    "\tMOV  \tR7,A",
    "\tCLR  \tA",
    "\tINC  \tR6",
    "?C0002:",
    "\tRET  \t",
};

}  // namespace

int main(int argc, char** argv) {
    const TOptions options = Parse(argc, argv);
    std::FILE* out = std::fopen(options.Out, "wb");
    if (!out) {
        std::perror(options.Out);
        return 1;
    }
    const char* eol = options.CrLf ? "\r\n" : "\n";
    long long written = 0;
    auto line = [&](const std::string& text) {
        std::fputs(text.c_str(), out);
        std::fputs(eol, out);
        written += static_cast<long long>(text.size() + std::strlen(eol));
    };

    line("; APP.SRC generated from: app.c");
    line("\tNAME\tAPP");
    for (long long i = 0; i < options.Externs; ++i)
        line("; extern unsigned int xdata " + options.Names + std::to_string(i) + "[1];");
    const long long segmentBytes = options.Records * 40;
    const char* const* lines = options.ShortLines ? kShortCode : kCode;
    const size_t kinds = options.ShortLines ? sizeof kShortCode / sizeof kShortCode[0] : sizeof kCode / sizeof kCode[0];
    auto code = [&](long long i) {
        if (options.SegmentsEvery > 0 && i % options.SegmentsEvery == 0) {
            line("\tRSEG\t?PR?func" + std::to_string(i) + "?APP");
        } else {
            line(lines[static_cast<size_t>(i) % kinds]);
        }
    };
    if (options.Bytes > 0) {
        for (long long i = 0; written + segmentBytes < options.Bytes; ++i) code(i);
    } else {
        for (long long i = 0; i < options.CodeLines; ++i) code(i);
    }

    line("\tRSEG\t?C_INITSEG");
    line("\tDB\t002H");
    line("\tDW\tg_iStartAddress");
    line(options.Floating ? "\tDW\t0FFFFH" : "\tDB\t000H,000H");
    for (long long i = 0; i < options.Records; ++i) {
        const std::string name = options.Names + std::to_string(i);
        line("\tDB\t042H");
        line("\tDW\t" + name);
        if (i > 0 && i <= options.Symbols) {
            const std::string earlier = options.Names + std::to_string(i - 1);
            line("\tDW\t" + earlier + (options.Offsets ? " + 05H" : ""));
        } else {
            line("\tDW\t01234H");
        }
    }
    line("\tEND");
    return std::fclose(out) == 0 ? 0 : 1;
}
