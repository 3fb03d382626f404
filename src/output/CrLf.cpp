/*
 * Copies the runs between line feeds whole; a last line without a line feed gets no line end.
 */
#include "output/CrLf.h"

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t from = 0;
    for (size_t lineFeed; (lineFeed = text.find('\n', from)) != std::string::npos; from = lineFeed + 1) {
        out.append(text, from, lineFeed - from);
        out += "\r\n";
    }
    out.append(text, from, std::string::npos);
    return out;
}
