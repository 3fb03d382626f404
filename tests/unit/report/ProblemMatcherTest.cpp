// The diagnostics as the tools around the build read them: the problem
// matchers of VS Code and Vim's error format, copied here as they are, parse
// a link run's standard error. Every error with a line must match with its
// file, line and column; errors without a line and notes must not be taken
// for errors.

#include "app/Driver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <tuple>

namespace {

using testsupport::TTempDir;

// The "$gcc" problem matcher of Microsoft's C/C++ extension for VS Code
// (ms-vscode.cpptools 1.14.4, Extension/package.json, commit 001b3a5721d2):
// file 1, line 2, column 3, severity 4, message 5.
const std::regex kCpptoolsGcc(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");

// VS Code's built-in "$msCompile" pattern (microsoft/vscode,
// src/vs/workbench/contrib/tasks/common/problemMatcher.ts, commit
// 012e88e4c6e1): file 1, location 2 ("line,column"), severity 3, code 4,
// message 5.
const std::regex kMsCompile(
    R"(^(?:\s*\d+>)?(\S.*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+((?:fatal +)?error|warning|info)\s+(\w+\d+)\s*:\s*(.*)$)");

// Vim's default 'errorformat' entry "%f:%l:%c:%m" (Vim 9.0), stated as an
// expression: the shortest file name that is followed by ":LINE:COL:".
// Without a %t it gives no type: a note is told by its message.
const std::regex kVimFileLineColumn(R"(^(.+?):(\d+):(\d+):(.*)$)");

// The pattern of the README's VS Code task: errors with a line, no note.
const std::regex kReadmeTask(R"(^(.*?):(\d+):(\d+): error: (.*) \[(\d{3})\]$)");

const std::string kStart = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t";

using TLocation = std::tuple<std::string, int, int>;  // file, line, column

struct TRun {
    std::vector<std::string> Lines;
    std::vector<TLocation> ErrorsWithLine;  // what the sources say, in order
};

// A link run with a decoding error and its notes, an overlap with its two
// notes, an array beyond the image, and a missing source (no line).
TRun LinkRunWithErrors(const TTempDir& dir, const std::string& style) {
    testsupport::WriteFile(dir / "a.src", kStart + "0FFFFH\n\tDB\t044H\n\tDW\tg_a\n\tDB\t01H\n\tDB\t12h\n");
    testsupport::WriteFile(dir / "b.src", kStart + "00100H\n\tDB\t042H\n\tDW\tg_b\n\tDB\t01H,02H\n");
    testsupport::WriteFile(dir / "c.src", kStart + "00101H\n\n  DB 041H\n  DW g_c\n  DB 03H\n");
    testsupport::WriteFile(dir / "d.src", kStart + "07FFFH\n\tDB\t042H\n\tDW\tg_d\n\tDB\t04H,05H\n");
    testsupport::TConsoleCapture console;
    RunDecodesrc(dir / "decodesrc", {"--diagnostics=" + style, "-C", dir.Path(), "-o", "i.bin", "a.src", "gone.src",
                                     "b.src", "c.src", "d.src"});
    TRun run;
    std::istringstream lines(console.ErrorText());
    for (std::string line; std::getline(lines, line);) run.Lines.push_back(line);
    run.ErrorsWithLine = {{dir / "a.src", 8, 5}, {dir / "c.src", 7, 6}, {dir / "d.src", 6, 5}};
    return run;
}

// The file, line and column (groups 1 to 3) of every line that `pattern`
// takes; where it has a severity group, that must say "error".
std::vector<TLocation> FileLineColumnMatches(const TRun& run, const std::regex& pattern, int severityGroup = 0) {
    std::vector<TLocation> matched;
    for (const std::string& line : run.Lines) {
        std::smatch match;
        if (!std::regex_match(line, match, pattern)) continue;
        if (severityGroup > 0) {
            EXPECT_EQ(match[severityGroup].str(), "error") << line;
        }
        matched.emplace_back(match[1].str(), std::stoi(match[2].str()), std::stoi(match[3].str()));
    }
    return matched;
}

TEST(ProblemMatcherTest, CpptoolsGccTakesEveryErrorWithALineAndNothingElse) {
    TTempDir dir;
    const TRun run = LinkRunWithErrors(dir, "gnu");
    ASSERT_EQ(run.Lines.size(), 8u) << testing::PrintToString(run.Lines);
    EXPECT_EQ(FileLineColumnMatches(run, kCpptoolsGcc, 4), run.ErrorsWithLine);
}

TEST(ProblemMatcherTest, MsCompileTakesEveryErrorWithALineAndNothingElse) {
    TTempDir dir;
    const TRun run = LinkRunWithErrors(dir, "msvc");
    ASSERT_EQ(run.Lines.size(), 8u) << testing::PrintToString(run.Lines);
    std::vector<TLocation> matched;
    for (const std::string& line : run.Lines) {
        std::smatch match;
        if (!std::regex_match(line, match, kMsCompile)) continue;
        EXPECT_EQ(match[3].str(), "error") << line;
        const std::string location = match[2].str();
        const size_t comma = location.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        matched.emplace_back(match[1].str(), std::stoi(location.substr(0, comma)), std::stoi(location.substr(comma + 1)));
    }
    EXPECT_EQ(matched, run.ErrorsWithLine);
}

TEST(ProblemMatcherTest, TheReadmesTaskPatternTakesEveryErrorWithALineAndNothingElse) {
    TTempDir dir;
    const TRun run = LinkRunWithErrors(dir, "gnu");
    EXPECT_EQ(FileLineColumnMatches(run, kReadmeTask), run.ErrorsWithLine);
}

TEST(ProblemMatcherTest, VimTakesTheLinesWithALineAndNotesReadAsNotes) {
    TTempDir dir;
    const TRun run = LinkRunWithErrors(dir, "gnu");
    std::vector<TLocation> errors;
    int notes = 0;
    for (const std::string& line : run.Lines) {
        std::smatch match;
        if (!std::regex_match(line, match, kVimFileLineColumn)) continue;
        const std::string message = match[4].str();
        if (message.compare(0, 7, " error:") == 0) {
            errors.emplace_back(match[1].str(), std::stoi(match[2].str()), std::stoi(match[3].str()));
        } else {
            EXPECT_EQ(message.compare(0, 6, " note:"), 0) << line;
            ++notes;
        }
    }
    EXPECT_EQ(errors, run.ErrorsWithLine);
    EXPECT_EQ(notes, 4);  // 006 and 020 after 009; two after 022
}

}  // namespace
