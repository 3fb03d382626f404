// The console stream: every message of the tool goes through here.
//
// Messages are written to standard output as the platform's text mode writes
// them ("\n" becomes CR LF on Windows). Tests point the stream at a string
// buffer to compare the output byte for byte.
#pragma once

#include <ostream>

namespace console {

// The stream messages go to; standard output unless redirected.
std::ostream& Stream();

// Redirects the messages to `stream` (nullptr: back to standard output) and
// returns the previous stream.
std::ostream* Redirect(std::ostream* stream);

// printf-style formatting of one message; the bytes of every argument are
// written unchanged. A format that begins with "Error " is a numbered error
// message and is counted.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Print(const char* format, ...);

// How many numbered error messages have been printed so far.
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

}  // namespace console
