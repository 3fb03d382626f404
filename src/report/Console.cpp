#include "report/Console.h"

#include "platform/FileSystem.h"
#include "report/LineFinder.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>


namespace console {
namespace {
// The console's state: where its two streams go, the style of its numbered
// messages and how many it has reported.
std::ostream* current = nullptr;
std::ostream* currentErrors = nullptr;
TDiagnosticStyle style = TDiagnosticStyle::Classic;
int numberedErrors = 0;
// Where the messages' places lie in their sources, one finder a source; only
// the source asked about last is kept open.
std::unordered_map<std::string, std::unique_ptr<TLineFinder>> finders;
TLineFinder* lastFinder = nullptr;

TLineFinder& FinderOf(const std::string& path) {
    if (lastFinder && lastFinder->Path() == path) return *lastFinder;
    if (lastFinder) lastFinder->Close();
    auto& finder = finders[path];
    if (!finder) finder = std::make_unique<TLineFinder>(path);
    lastFinder = finder.get();
    return *finder;
}

void WriteFormatted(std::ostream& stream, const char* format, va_list args) {
    char small[1024];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        stream.write(small, length);
    } else {
        std::string large(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(&large[0], large.size(), format, again);
        stream.write(large.data(), length);
    }
    va_end(again);
}

}  // namespace

std::ostream& Stream() { return current ? *current : std::cout; }

std::ostream* Redirect(std::ostream* stream) {
    std::ostream* previous = current;
    current = stream;
    return previous;
}

std::ostream& ErrorStream() { return currentErrors ? *currentErrors : std::cerr; }

std::ostream* RedirectErrors(std::ostream* stream) {
    std::ostream* previous = currentErrors;
    currentErrors = stream;
    return previous;
}

void SetStyle(TDiagnosticStyle newStyle) { style = newStyle; }
TDiagnosticStyle Style() { return style; }

int NumberedErrors() { return numberedErrors; }

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormatted(Stream(), format, args);
    va_end(args);
}

namespace {

// The one line of a message in the run's style. The console stream is
// flushed first, so that a log that merges both streams keeps the order.
void WriteStyled(const TDiagnostic& diagnostic) {
    Stream().flush();
    // One write for the line and its end.
    const std::string line = DiagnosticLine(style, diagnostic) + '\n';
    ErrorStream().write(line.data(), static_cast<std::streamsize>(line.size()));
    ErrorStream().flush();
}

}  // namespace

void Report(const TDiagnostic& diagnostic, const char* classicFormat, ...) {
    ++numberedErrors;
    if (style == TDiagnosticStyle::Classic) {
        va_list args;
        va_start(args, classicFormat);
        WriteFormatted(Stream(), classicFormat, args);
        va_end(args);
        return;
    }
    WriteStyled(diagnostic);
}

void Note(const TDiagnostic& diagnostic) {
    if (style != TDiagnosticStyle::Classic) WriteStyled(diagnostic);
}

TDiagnostic AtPlace(TDiagnostic diagnostic, const std::string& path, const TSourcePlace& place) {
    diagnostic.File = path;
    if (style != TDiagnosticStyle::Classic && place.PieceOffset >= 0) {
        const TLineColumn at = FinderOf(path).At(static_cast<uint64_t>(place.PieceOffset), place.Index);
        diagnostic.Line = at.Line;
        diagnostic.Column = at.Column;
    }
    return diagnostic;
}

void ForgetSources() {
    finders.clear();
    lastFinder = nullptr;
}

void ReportCannotWrite(const std::string& path, const std::string& why, bool oldKept) {
    Report(AboutFile(18, path, "cannot be written: " + why + (oldKept ? "; the old file is kept as it was" : "")),
           "Error 018: Cannot write '%s'\n", path.c_str());
}

void Classic(const char* format, ...) {
    if (style != TDiagnosticStyle::Classic) return;
    va_list args;
    va_start(args, format);
    WriteFormatted(Stream(), format, args);
    va_end(args);
}

}  // namespace console
