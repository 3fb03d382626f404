/*
 * Formats messages in printf style and sends them to a single stream shared by the whole process.
 * A null pointer stands for standard output, so it is looked up at each write and a redirect takes
 * effect from the next message on.
 */
#include "Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace console {
namespace {
std::ostream* current = nullptr;
int numberedErrors = 0;  // what has been printed: the console's one other fact
}

std::ostream& Stream() { return current ? *current : std::cout; }

std::ostream* Redirect(std::ostream* stream) {
    std::ostream* previous = current;
    current = stream;
    return previous;
}

int NumberedErrors() { return numberedErrors; }

void Print(const char* format, ...) {
    if (std::strncmp(format, "Error ", 6) == 0) ++numberedErrors;
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first formatting pass uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // 1023 characters still fit beside the terminator; at 1024 the text is formatted again on the
    // heap.
    if (static_cast<size_t>(length) < sizeof small) {
        Stream().write(small, length);
    } else {
        std::string large(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(&large[0], large.size(), format, again);
        Stream().write(large.data(), length);
    }
    va_end(again);
}

}  // namespace console
