// The console stream: every message of the tool goes through here.
//
// Messages are written to standard output as the platform's text mode writes
// them ("\n" becomes CR LF on Windows). Tests point the stream at a string
// buffer to compare the output byte for byte.
//
// Numbered messages (Report) are written in the run's diagnostic style: the
// classic lines on standard output, or, in the gnu or msvc style, one line
// each on standard error, so that standard output keeps the progress lines.
#pragma once

#include "report/Diagnostic.h"

#include <ostream>
#include <string>

namespace console {

// The stream messages go to; standard output unless redirected.
std::ostream& Stream();

// Redirects the messages to `stream` (nullptr: back to standard output) and
// returns the previous stream.
std::ostream* Redirect(std::ostream* stream);

// The stream of the styled numbered messages; standard error unless
// redirected.
std::ostream& ErrorStream();
std::ostream* RedirectErrors(std::ostream* stream);

// The style of the numbered messages (Classic unless set).
void SetStyle(TDiagnosticStyle style);
TDiagnosticStyle Style();

// printf-style formatting of one progress line; the bytes of every argument
// are written unchanged.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Print(const char* format, ...);

// A numbered message, counted: in the classic style the text of
// `classicFormat` (its lines as they always read) on the console stream;
// otherwise, after the console stream is flushed, the one line of
// `diagnostic` on the error stream.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Report(const TDiagnostic& diagnostic, const char* classicFormat, ...);

// A note without a number after an error: in a style, its one line on the
// error stream; nothing in the classic style. Not counted.
void Note(const TDiagnostic& diagnostic);

// `diagnostic` for the file at `path`, pointing at the token at `place`:
// its line and column are found in the file only when the style shows them
// (it costs a read of the file up to there); none in the classic style or
// for a place that is nowhere.
TDiagnostic AtPlace(TDiagnostic diagnostic, const std::string& path, const TSourcePlace& place);

// Lets go of what AtPlace learnt of the sources so far (a run's end: the
// next run may find other files under the same names).
void ForgetSources();

// Error 018 for the file at `path`, which could not be written for the
// reason `why`; `oldKept`: an old file stands there and is kept as it was.
void ReportCannotWrite(const std::string& path, const std::string& why, bool oldKept);

// A line that only the classic style shows (":File End").
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Classic(const char* format, ...);

// How many numbered error messages have been reported so far.
int NumberedErrors();

// Restores the previous stream when it goes out of scope.
class TRedirect {
public:
    explicit TRedirect(std::ostream& stream) : Previous(Redirect(&stream)) {}
    ~TRedirect() { Redirect(Previous); }
    TRedirect(const TRedirect&) = delete;
    TRedirect& operator=(const TRedirect&) = delete;

private:
    std::ostream* Previous;
};

// Sets the style for a scope and restores the previous one.
class TStyleScope {
public:
    explicit TStyleScope(TDiagnosticStyle style) : Previous(Style()) { SetStyle(style); }
    ~TStyleScope() { SetStyle(Previous); }
    TStyleScope(const TStyleScope&) = delete;
    TStyleScope& operator=(const TStyleScope&) = delete;

private:
    TDiagnosticStyle Previous;
};

}  // namespace console
