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
// The last `byte` in [from, to), or `to` when there is none; sixteen bytes
// a step from the end (the start of the line a place lies in, mostly a few
// dozen bytes back).
const char* FindLast(const char* from, const char* to, char byte);

// The first place in [from, to) that may matter to a watch of comment
// lines, or `to` when there is none; with AVX2 where the processor has it.
// A place p is one when p[0] is a Ctrl-Z (0x1A); or p[0] is a line feed and
// p[1], p[2], p[3] are `first`, `second` and a byte from 'A' to 'z' (the
// start of a line "; name...": the letters, '_' and the few signs between
// them in ASCII); or p[0], p[1] are the bytes of `word` (a word of two
// characters at least, a line that may hold it); or p[0] is a CR that no line
// feed follows (a line whose text its removal may change). A place whose
// test would read beyond `to` is reported when its first byte alone could
// begin one.
const char* FindLineMark(const char* from, const char* to, char first, char second, const char* word);
const char* FindLineMarkNarrow(const char* from, const char* to, char first, char second, const char* word);
// Whether p (before `to`) is such a place: the test of one place.
bool IsLineMark(const char* p, const char* to, char first, char second, const char* word);

// The first byte of [from, to) that is `a`, `b` or `c` (one may be given
// twice), or `to` when there is none. Sixteen bytes a step: the texts
// searched so are mostly short lines.
const char* FindAnyOf(const char* from, const char* to, char a, char b, char c);

// How many bytes of [from, to) are `byte`.
size_t Count(const char* from, const char* to, char byte);

}  // namespace bytescan
