/*
 * Passes the arguments after the program name to RunDecodesrc, whose result becomes the exit
 * status.
 */
#include "app/Driver.h"
#include "platform/ProgramPath.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return RunDecodesrc(program::ExecutablePath(argc > 0 ? argv[0] : nullptr), arguments);
}
