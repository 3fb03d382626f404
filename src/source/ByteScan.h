// Finds and counts one byte value in a range of text.
//
// The searches over whole windows of source text (for a Ctrl-Z, a line feed,
// a CR) run here rather than in the C library's memchr, which on some Windows
// runtimes looks at one byte after another; so does the count of the line
// feeds before a message's place.
#pragma once

#include <cstddef>

namespace bytescan {

// The first `byte` in [from, to), or `to` when there is none; with AVX2
// where the processor has it.
const char* Find(const char* from, const char* to, char byte);
// The same with sixteen-byte vectors at most, which every x86 build has.
const char* FindNarrow(const char* from, const char* to, char byte);

// The first p in [from, to - 1) where p[0] is `first` and p[1] is `second`
// or `orSecond`, or `to` when there is none; with AVX2 where the processor
// has it. (The line starts that begin with a byte: a line feed and that
// byte.)
const char* FindPair(const char* from, const char* to, char first, char second, char orSecond);
const char* FindPairNarrow(const char* from, const char* to, char first, char second, char orSecond);

// How many bytes of [from, to) are `byte`.
size_t Count(const char* from, const char* to, char byte);

}  // namespace bytescan
