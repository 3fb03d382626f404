#include "decode/CDefinitions.h"

#include "report/HexFormat.h"
#include "source/ByteScan.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentifier(std::string_view text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    return std::all_of(text.begin(), text.end(), TCDefinitions::IsWordChar);
}

bool IsMemorySpace(std::string_view word) {
    for (const char* space : {"xdata", "data", "idata", "pdata", "bdata", "code", "far"}) {
        if (word == space) return true;
    }
    return false;
}

// Words that cannot begin a definition: a declaration of something defined
// elsewhere, a type's name, or a statement.
bool BeginsNoDefinition(std::string_view word) {
    for (const char* keyword : {"extern", "typedef", "return", "if", "else", "while", "for", "do", "switch", "case",
                                "goto", "sizeof"}) {
        if (word == keyword) return true;
    }
    return false;
}

// The bytes of an element of a plain C type, given as its words with one
// blank between them; 0 for any other type.
int PlainTypeSize(const std::string& type) {
    static const struct {
        const char* Words;
        int Size;
    } kTypes[] = {
        {"char", 1},
        {"signed char", 1},
        {"unsigned char", 1},
        {"short", 2},
        {"short int", 2},
        {"int", 2},
        {"signed", 2},
        {"unsigned", 2},
        {"signed short", 2},
        {"unsigned short", 2},
        {"signed short int", 2},
        {"unsigned short int", 2},
        {"signed int", 2},
        {"unsigned int", 2},
        {"long", 4},
        {"long int", 4},
        {"signed long", 4},
        {"unsigned long", 4},
        {"signed long int", 4},
        {"unsigned long int", 4},
        {"float", 4},
        {"double", 4},
    };
    for (const auto& t : kTypes) {
        if (type == t.Words) return t.Size;
    }
    return 0;
}

// The bytes of a pointer whose pointed-to memory space is `space` (empty:
// none, a generic pointer).
int PointerSize(std::string_view space) {
    if (space == "xdata" || space == "code") return 2;
    if (space == "data" || space == "idata" || space == "pdata" || space == "bdata") return 1;
    return 3;  // generic, or far
}

std::string Collapsed(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            while (i + 1 < text.size() && IsBlank(text[i + 1])) ++i;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

uint64_t Times(uint64_t a, uint64_t b) {
    constexpr uint64_t kCap = uint64_t(1) << 40;  // beyond any array
    if (a == 0 || b == 0) return 0;
    return a > kCap / b ? kCap : a * b;
}

// One definition line as its parts stand in the C text.
enum class TPart { Specifier, Star, StarSpace, Name, Dimension };
struct TToken {
    TPart Part;
    std::string_view Text;  // a Dimension's: the TEXT between its brackets
    bool BlankBefore;
};

// The parts of the C text `c` when it is a definition line; its NAME in
// `name`.
bool ParseDefinition(std::string_view c, std::vector<TToken>& tokens, std::string_view& name) {
    tokens.clear();
    size_t i = 0;
    const size_t n = c.size();
    auto blanks = [&]() {
        const size_t from = i;
        while (i < n && IsBlank(c[i])) ++i;
        return i > from;
    };
    auto word = [&](std::string_view& w) {
        const size_t from = i;
        while (i < n && TCDefinitions::IsWordChar(c[i])) ++i;
        w = c.substr(from, i - from);
        return i > from;
    };
    // SPECIFIERS: the first word begins the text.
    std::string_view w;
    if (!word(w) || BeginsNoDefinition(w)) return false;
    tokens.push_back({TPart::Specifier, w, false});
    for (;;) {
        const size_t from = i;
        const bool blank = blanks();
        if (!word(w)) {
            i = from;
            break;
        }
        tokens.push_back({TPart::Specifier, w, blank});
    }
    const size_t afterWords = i;
    bool blank = blanks();
    if (i < n && c[i] == '*') {
        // STARS, each with an optional memory-space word, then NAME. A
        // memory-space word is the name when nothing but a dimension, '='
        // or ';' follows it.
        for (;;) {
            tokens.push_back({TPart::Star, c.substr(i, 1), blank});
            ++i;
            blank = blanks();
            if (i < n && c[i] == '*') continue;
            if (!word(w)) return false;
            const size_t afterWord = i;
            const bool blankAfter = blanks();
            const bool more = i < n && (TCDefinitions::IsWordChar(c[i]) || c[i] == '*');
            if (IsMemorySpace(w) && more) {
                tokens.push_back({TPart::StarSpace, w, blank});
                blank = blankAfter;
                if (c[i] == '*') continue;
                word(w);
                tokens.push_back({TPart::Name, w, blank});
                break;
            }
            i = afterWord;
            tokens.push_back({TPart::Name, w, blank});
            break;
        }
    } else {
        // NAME is the last word, after one specifier at least.
        i = afterWords;
        if (tokens.size() < 2) return false;
        tokens.back().Part = TPart::Name;
    }
    name = tokens.back().Text;
    // DIMENSIONS.
    for (;;) {
        const size_t from = i;
        blank = blanks();
        if (i >= n || c[i] != '[') {
            i = from;
            break;
        }
        const size_t close = c.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        tokens.push_back({TPart::Dimension, c.substr(i + 1, close - i - 1), blank});
        i = close + 1;
    }
    blanks();
    return i < n && (c[i] == '=' || c[i] == ';');
}

// The C text of a comment line that can be a definition line: after "; ",
// a name's first character. An indented C line (a statement in a function)
// is none.
bool CText(std::string_view line, std::string_view& c) {
    if (line.size() < 3 || line[0] != ';' || line[1] != ' ' || !IsNameStart(line[2])) return false;
    c = line.substr(2);
    return true;
}

// Where a comment line that begins ';', blanks or tabs and "#define" goes
// on after "#define"; 0 for any other line.
size_t AfterDefine(std::string_view line) {
    if (line.empty() || line[0] != ';') return 0;
    size_t i = 1;
    while (i < line.size() && IsBlank(line[i])) ++i;
    return line.compare(i, 7, "#define") == 0 ? i + 7 : 0;
}

// A comment line "; #define NAME NUMBER", blanks or tabs around, and only a
// "//" comment after it.
bool DefineLine(std::string_view line, std::string_view& name, std::string_view& number) {
    size_t i = AfterDefine(line);
    const size_t n = line.size();
    auto blanks = [&]() {
        const size_t from = i;
        while (i < n && IsBlank(line[i])) ++i;
        return i > from;
    };
    auto run = [&](std::string_view& text) {
        const size_t from = i;
        while (i < n && !IsBlank(line[i])) ++i;
        text = line.substr(from, i - from);
        return i > from;
    };
    if (i == 0 || !blanks() || !run(name) || !IsIdentifier(name) || !blanks()) return false;
    // The number ends at a blank or at a "//" right after it.
    auto comment = [&]() { return line[i] == '/' && i + 1 < n && line[i + 1] == '/'; };
    const size_t from = i;
    while (i < n && !IsBlank(line[i]) && !comment()) ++i;
    number = line.substr(from, i - from);
    uint64_t value = 0;
    if (!TCDefinitions::IsNumber(number, value)) return false;
    blanks();
    return i == n || comment();
}

}  // namespace

bool TCDefinitions::IsNumber(std::string_view text, uint64_t& value) {
    // The suffix first: U, L, UL or LU, either case.
    auto isU = [](char c) { return c == 'u' || c == 'U'; };
    auto isL = [](char c) { return c == 'l' || c == 'L'; };
    if (text.size() >= 2 && ((isU(text[text.size() - 2]) && isL(text.back())) ||
                             (isL(text[text.size() - 2]) && isU(text.back())))) {
        text.remove_suffix(2);
    } else if (!text.empty() && (isU(text.back()) || isL(text.back()))) {
        text.remove_suffix(1);
    }
    if (text.empty()) return false;
    uint64_t base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    uint64_t number = 0;
    for (const char c : text) {
        const int digit = hex::DigitValue(c);
        if (digit < 0 || static_cast<uint64_t>(digit) >= base) return false;
        number = std::min<uint64_t>(Times(number, base) + static_cast<uint64_t>(digit), uint64_t(1) << 40);
    }
    value = number;
    return true;
}

bool TCDefinitions::MayBeKept(const char* at, const char* to) {
    // "; ", a name's first character and, on the line, a '=' or a ';': a C
    // definition at file scope (most such lines are the heads of functions
    // and "; END OF" lines). Else blanks and "#define". A CR, which text mode
    // drops, or the end of the bytes leaves the line to AddCommentLine.
    if (to - at < 3 || at[1] == '\r') return true;
    if (at[1] == ' ' && at[2] == '\r') return true;
    if (at[1] == ' ' && IsNameStart(at[2])) {
        const char* p = bytescan::FindAnyOf(at + 3, to, '=', ';', '\n');
        return p == to || *p != '\n';
    }
    const char* p = at + 1;
    while (p < to && IsBlank(*p)) ++p;
    for (const char* word = "#define"; *word != '\0' && p < to && *p != '\r'; ++word, ++p) {
        if (*p != *word) return false;
    }
    return true;
}

bool TCDefinitions::Keeps(std::string_view line) {
    std::string_view c;
    // A definition ends its name and dimensions with '=' or ';'.
    if (CText(line, c)) {
        const char* const end = c.data() + c.size();
        return bytescan::FindAnyOf(c.data(), end, '=', ';', ';') < end;
    }
    // A #define line is read when the index is made, once for each text:
    // here its head is enough.
    const size_t i = AfterDefine(line);
    return i != 0 && i < line.size() && IsBlank(line[i]);
}

void TCDefinitions::AddCommentLine(std::string_view line) {
    // A line kept before adds nothing (its name's definitions agree with it,
    // a #define's first line counts): each text is kept once, so that what
    // is kept grows with the distinct definition and #define lines, not with
    // the source. Most lines that come here are kept, and most of those were
    // kept before: that is looked up first.
    const size_t hash = std::hash<std::string_view>()(line);
    if (IsKept(line, hash) || !Keeps(line)) return;
    if (Starts.empty()) Starts.push_back(0);
    Text.append(line.data(), line.size());
    Starts.push_back(Text.size());
    Enter(hash);
    Indexed = false;
}

bool TCDefinitions::IsKept(std::string_view line, size_t hash) const {
    if (Slots.empty()) return false;
    const size_t mask = Slots.size() - 1;
    for (size_t at = hash & mask; Slots[at].End != 0; at = (at + 1) & mask) {
        const TSlot& slot = Slots[at];
        if (slot.Hash == hash && slot.End - slot.Start == line.size() &&
            std::memcmp(Text.data() + slot.Start, line.data(), line.size()) == 0) {
            return true;
        }
    }
    return false;
}

void TCDefinitions::Enter(size_t hash) {
    const size_t lines = Starts.size() - 1;
    if (lines * 2 > Slots.size()) {
        // Twice the room, every line filed again.
        std::vector<TSlot> filed(std::max<size_t>(16, Slots.size() * 2));
        filed.swap(Slots);
        for (const TSlot& slot : filed) {
            if (slot.End != 0) Place(slot);
        }
    }
    Place({hash, Starts[lines - 1], Starts[lines]});
}

void TCDefinitions::Place(const TSlot& slot) {
    const size_t mask = Slots.size() - 1;
    size_t at = slot.Hash & mask;
    while (Slots[at].End != 0) at = (at + 1) & mask;
    Slots[at] = slot;
}

std::string_view TCDefinitions::Line(size_t index) const {
    return std::string_view(Text).substr(Starts[index], Starts[index + 1] - Starts[index]);
}

void TCDefinitions::Index() {
    DefinitionsOf.clear();
    Numbers.clear();
    std::vector<TToken> tokens;
    for (size_t l = 0; l + 1 < Starts.size(); ++l) {
        const std::string_view line = Line(l);
        std::string_view c;
        std::string_view name;
        std::string_view number;
        if (DefineLine(line, name, number)) {
            Numbers.emplace(name, number);  // the first line of a name counts
        } else if (CText(line, c) && ParseDefinition(c, tokens, name)) {
            DefinitionsOf[name].push_back(static_cast<uint32_t>(l));
        }
    }
    Indexed = true;
}

namespace {

// The declaration that the definition `tokens` gives an array of `size`
// bytes, or false.
bool DeclarationOf(const std::vector<TToken>& tokens, int size,
                   const std::unordered_map<std::string_view, std::string_view>& numbers, std::string& declaration) {
    // The variable's own memory space, and its element's size.
    size_t lastStar = tokens.size();
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].Part == TPart::Star) lastStar = t;
    }
    const bool stars = lastStar < tokens.size();
    bool ownXdata = false;
    int element = 0;
    if (!stars) {
        std::string type;
        for (const TToken& token : tokens) {
            if (token.Part != TPart::Specifier) continue;
            if (IsMemorySpace(token.Text)) {
                if (token.Text != "xdata") return false;
                ownXdata = true;
            } else if (token.Text != "const" && token.Text != "volatile" && token.Text != "static") {
                type += (type.empty() ? "" : " ") + std::string(token.Text);
            }
        }
        element = PlainTypeSize(type);
        if (element == 0) return false;
    } else {
        const TToken& after = tokens[lastStar + 1];
        if (after.Part == TPart::StarSpace) {
            if (after.Text != "xdata") return false;
            ownXdata = true;
        }
        const TToken* before = lastStar > 0 ? &tokens[lastStar - 1] : nullptr;
        element = PointerSize(before && before->Part != TPart::Star && IsMemorySpace(before->Text) ? before->Text
                                                                                                  : std::string_view());
    }

    // The dimensions: numbers as written, #define'd names replaced by their
    // numbers, an empty first one filled from the size.
    std::vector<std::string> dimensions;
    uint64_t product = 1;
    bool fill = false;
    for (const TToken& token : tokens) {
        if (token.Part != TPart::Dimension) continue;
        const std::string_view text = Trimmed(token.Text);
        uint64_t value = 0;
        if (text.empty()) {
            if (!dimensions.empty()) return false;
            fill = true;
            dimensions.emplace_back();
            continue;
        }
        if (TCDefinitions::IsNumber(text, value)) {
            dimensions.push_back(Collapsed(token.Text));
        } else if (const auto defined = numbers.find(text); IsIdentifier(text) && defined != numbers.end()) {
            dimensions.emplace_back(defined->second);
            TCDefinitions::IsNumber(defined->second, value);
        } else {
            return false;
        }
        product = Times(product, value);
    }
    const uint64_t unit = Times(product, static_cast<uint64_t>(element));
    const uint64_t bytes = static_cast<uint64_t>(size);
    if (fill) {
        if (unit == 0 || bytes % unit != 0) return false;
        dimensions[0] = std::to_string(bytes / unit);
    } else if (unit != bytes) {
        return false;
    }

    // The text: one blank for each run, no "static", "xdata " before the
    // name where it has no memory space of its own.
    std::string out;
    bool first = true;
    bool skipped = false;       // "static" was left out just before
    bool blankOfSkipped = false;
    size_t dimension = 0;
    for (const TToken& token : tokens) {
        if (token.Part == TPart::Specifier && token.Text == "static") {
            if (!skipped) blankOfSkipped = !first && token.BlankBefore;
            skipped = true;
            continue;
        }
        const bool blank = !first && (skipped ? blankOfSkipped : token.BlankBefore);
        skipped = false;
        if (blank) out += ' ';
        if (token.Part == TPart::Name && !ownXdata) out += "xdata ";
        if (token.Part == TPart::Dimension) {
            out += "[" + dimensions[dimension++] + "]";
        } else {
            out += token.Text;
        }
        first = false;
    }
    declaration = std::move(out);
    return true;
}

}  // namespace

bool TCDefinitions::Find(std::string_view name, int size, std::string& declaration) {
    if (!Indexed) Index();
    const auto lines = DefinitionsOf.find(name);
    if (lines == DefinitionsOf.end()) return false;
    std::vector<TToken> tokens;
    std::string found;
    for (size_t k = 0; k < lines->second.size(); ++k) {
        std::string_view c;
        std::string_view parsedName;
        CText(Line(lines->second[k]), c);
        ParseDefinition(c, tokens, parsedName);
        std::string text;
        // A line that gives no declaration, or another one, leaves the
        // header no single answer.
        if (!DeclarationOf(tokens, size, Numbers, text) || (k > 0 && text != found)) return false;
        found = std::move(text);
    }
    declaration = std::move(found);
    return true;
}
