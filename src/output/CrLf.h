// Text files the tool writes have CR LF line ends on every platform.
#pragma once

#include <string>

// `text` with every "\n" turned into CR LF.
std::string WithCrLf(const std::string& text);
