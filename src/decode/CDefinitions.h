// The C definitions that the compiler copies into its assembly output: the
// C source stands there as comment lines, a line at file scope unindented
// after "; " ("; char xdata uartStartMsg[] = \"...\";"). A link run's header
// declares an array as its definition says, where the source holds no
// extern declaration of it, so that the firmware reads it with its own type.
//
// A definition line of NAME is such a line whose C text reads: SPECIFIERS
// (words of letters, digits and '_', the first not "extern", "typedef" or a
// statement's keyword), optional '*'s each with an optional memory-space
// word, NAME, dimensions "[TEXT]", then '=' or ';'. Its declaration is that
// text with blank runs made one blank, "static" left out, "xdata " put
// before NAME where the variable names no memory space of its own, a
// dimension that is a #define'd name replaced by its number, and an empty
// first dimension filled from the array's size. It is taken only when the
// element is a plain C type or a pointer, the sizes agree, and every
// definition line of NAME gives the same declaration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TCDefinitions {
public:
    // Keeps a comment line (a whole line of the source, without its line
    // end, that begins with ';') when it can be a definition or a #define.
    void AddCommentLine(std::string_view line);
    // Whether AddCommentLine keeps `line`.
    static bool Keeps(std::string_view line);
    // Whether the raw bytes of a comment line, from its ';' up to `to` (no
    // further than its line feed, if it has one there), may be such a line:
    // false only where they show that AddCommentLine would not keep it.
    // Most comment lines (an indented C statement, "; SOURCE LINE #") are
    // passed over so before they are gathered.
    static bool MayBeKept(const char* at, const char* to);

    // The bytes of the lines kept: each distinct text once.
    size_t KeptBytes() const { return Text.size(); }

    // The declaration that the definition lines of `name` give an array of
    // `size` bytes, without "extern " and the address; false where the
    // source holds none, or lines that disagree, or one that does not fit.
    bool Find(std::string_view name, int size, std::string& declaration);

    // Whether `c` may stand in a C name: a letter, a digit or '_'.
    static bool IsWordChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    // Whether the C text `text` is a number as C reads it in a dimension
    // (decimal, 0, 0x hex, 0 octal, then U, L, UL or LU in either case),
    // and its value (saturated).
    static bool IsNumber(std::string_view text, uint64_t& value);

private:
    void Index();
    std::string_view Line(size_t index) const;

    // A slot of the table of kept texts: a line's hash and where its text
    // stands in Text (End 0: empty; a kept line is never empty).
    struct TSlot {
        size_t Hash = 0;
        size_t Start = 0;
        size_t End = 0;
    };
    // Whether a line of this text is kept already.
    bool IsKept(std::string_view line, size_t hash) const;
    // Files the line kept last (its hash `hash`) in the table of texts,
    // first making the table twice as large when it would be over half full.
    void Enter(size_t hash);
    // Puts `slot` in the first empty slot from its hash's on.
    void Place(const TSlot& slot);

    // The lines kept, one after another, each text once.
    std::string Text;
    std::vector<size_t> Starts;
    // The table of kept texts, open addressing, never more than half full:
    // each slot holds what a look-up compares, so that most slots are
    // passed over on their hash alone and a text is found in one step.
    std::vector<TSlot> Slots;
    bool Indexed = false;
    // The definition lines of each name, and the number of each #define'd
    // name (the first line that defines it).
    std::unordered_map<std::string_view, std::vector<uint32_t>> DefinitionsOf;
    std::unordered_map<std::string_view, std::string_view> Numbers;
};
