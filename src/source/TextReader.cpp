#include "source/TextReader.h"

#include "source/ByteScan.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kCtrlZ = 0x1A;

// The start of the line that holds `at`: one past the last line feed in
// [from, at), or `from`.
const char* LineStart(const char* from, const char* at) {
    const char* lineFeed = bytescan::FindLast(from, at, '\n');
    return lineFeed == at ? from : lineFeed + 1;
}

// Whether `word` occurs in `piece` before its first NUL: a piece is looked
// at up to its first NUL, as the readers' callers do. Most pieces are short
// lines: sixteen places are tried in one step, a place being a candidate when
// it holds the word's first character and the word's last offset its last.
bool HoldsBeforeNul(std::string_view piece, std::string_view word) {
    if (word.empty() || piece.size() < word.size()) return false;
    const char* p = piece.data();
    const char* const end = p + piece.size();
    const size_t reach = word.size() - 1;
    auto wordAt = [&](const char* at) { return std::equal(word.begin() + 1, word.end(), at + 1); };
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(word.front());
    const __m128i last = _mm_set1_epi8(word.back());
    const __m128i nul = _mm_setzero_si128();
    for (; end - p >= static_cast<ptrdiff_t>(16 + reach); p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + reach));
        unsigned words = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(tail, last))));
        const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, nul)));
        // Only the candidates before the block's first NUL count.
        if (nuls != 0) words &= (nuls & (0u - nuls)) - 1;
        for (; words != 0; words &= words - 1) {
            if (wordAt(p + __builtin_ctz(words))) return true;
        }
        if (nuls != 0) return false;
    }
#endif
    for (; p + reach < end && *p != '\0'; ++p) {
        if (*p == word.front() && wordAt(p)) return true;
    }
    return false;
}

bool HoldsOne(std::string_view piece, std::initializer_list<std::string_view> needles) {
    for (std::string_view needle : needles) {
        if (HoldsBeforeNul(piece, needle)) return true;
    }
    return false;
}

// The line feed of the line that begins at `at`, when the bytes before it
// are the line's text as they stand (no CR but one right before the line
// feed, no Ctrl-Z), and that text's end in `textEnd`; else nullptr.
const char* PlainLineEnd(const char* at, const char* end, const char*& textEnd) {
    const char* stop = bytescan::FindAnyOf(at, end, '\r', '\n', 0x1A);
    textEnd = stop;
    if (stop < end && *stop == '\r') ++stop;
    return stop < end && *stop == '\n' ? stop : nullptr;
}

// Whether one of the needles begins at `p` and ends before `end`. Needles
// are short words: their bytes are compared one by one.
bool NeedleAt(const char* p, const char* end, std::initializer_list<std::string_view> needles) {
    for (std::string_view needle : needles) {
        if (static_cast<size_t>(end - p) < needle.size() || p[0] != needle[0]) continue;
        size_t i = 1;
        while (i < needle.size() && p[i] == needle[i]) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

// The first line feed in [p, end), or `end`: most lines end within sixteen
// bytes of the place a search stopped at.
const char* LineFeedFrom(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('\n'))));
        if (bits != 0) return p + __builtin_ctz(bits);
        return bytescan::Find(p + 16, end, '\n');
    }
#endif
    return bytescan::Find(p, end, '\n');
}

// The raw bytes [from, to) without their CRs, in `out`. The runs between
// CRs move as blocks.
void CleanInto(std::string& out, const char* from, const char* to) {
    out.resize(static_cast<size_t>(to - from));
    char* const begin = &out[0];
    char* at = begin;
    for (;;) {
        const char* cr = bytescan::Find(from, to, '\r');
        std::memcpy(at, from, static_cast<size_t>(cr - from));
        at += cr - from;
        if (cr == to) break;
        from = cr + 1;
    }
    out.resize(static_cast<size_t>(at - begin));
}

}  // namespace

std::unique_ptr<TTextReader> TTextReader::Open(const std::string& path, size_t window) {
    long long length = 0;
    std::FILE* file = fs::OpenForReading(path, &length);
    if (!file) return nullptr;
    // A window larger than the file is never filled: most modules are small.
    if (length >= 0 && static_cast<unsigned long long>(length) < window) window = static_cast<size_t>(length) + 1;
    return std::make_unique<TTextReader>(file, window);
}

TTextReader::TTextReader(std::FILE* file, size_t window) : Stream(file), Window(std::max<size_t>(window, 16)) {}

TTextReader::~TTextReader() { std::fclose(Stream); }

void TTextReader::Watch(std::string_view word, TPieceSink sink) {
    WatchWord = std::string(word);
    WatchSink = std::move(sink);
}

void TTextReader::WatchLines(char first, char second, std::string word, TLineSink sink, TLineAccept accept) {
    LineFirst = first;
    LineSecond = second;
    LineWord = word.size() >= 2 ? std::move(word) : std::string(2, first);
    LineSink = std::move(sink);
    LineAccept = accept;
    Scan.SetLineMarks(LineMarks());
}

TWordScan::TLineMarks TTextReader::LineMarks() const {
    return {static_cast<bool>(LineSink), LineFirst, LineSecond, LineWord.empty() ? '\0' : LineWord[0],
            LineWord.size() < 2 ? '\0' : LineWord[1]};
}

bool TTextReader::TPassOverCopy::Same(const TWordScan::TPassOver& passOver) const {
    const std::string_view parts[] = {passOver.Shape.Word, passOver.Shape.Then, passOver.Shape.NotThen,
                                      passOver.Also.Word,  passOver.Also.Then,  passOver.Also.NotThen};
    if (passOver.Skip != Skip) return false;
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (parts[i] != Parts[i]) return false;
    }
    return true;
}

void TTextReader::TPassOverCopy::Take(const TWordScan::TPassOver& passOver) {
    Skip = passOver.Skip;
    Parts = {std::string(passOver.Shape.Word), std::string(passOver.Shape.Then), std::string(passOver.Shape.NotThen),
             std::string(passOver.Also.Word),  std::string(passOver.Also.Then),  std::string(passOver.Also.NotThen)};
}

void TTextReader::EmitWatchedLine(const char* from, const char* to) {
    CleanInto(LineWatchCleaned, from, to);
    LineSink(LineWatchCleaned);
}

int TTextReader::WatchedLine(std::string_view text, bool complete) const {
    const int unknown = complete ? 0 : -1;
    if (text.empty()) return unknown;
    if (text[0] != LineFirst) return 0;
    if (text.size() < 2) return unknown;
    if (text[1] == LineSecond) {
        if (text.size() < 3) return unknown;
        if (text[2] >= 'A' && text[2] <= 'z') return 1;
    }
    size_t i = 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::string_view rest = text.substr(i);
    if (rest.size() >= LineWord.size()) return rest.compare(0, LineWord.size(), LineWord) == 0 ? 1 : 0;
    return LineWord.compare(0, rest.size(), rest) == 0 ? unknown : 0;
}

const char* TTextReader::GatherWatchedLine(const char* at, const char* to) {
    // Most lines are handed over as they stand.
    const char* textEnd = nullptr;
    if (const char* plainEnd = PlainLineEnd(at, to, textEnd)) {
        LineSink(std::string_view(at, static_cast<size_t>(textEnd - at)));
        return plainEnd;
    }
    const char* lineFeed = LineFeedFrom(at, to);
    const char* ctrlZ = bytescan::Find(at, lineFeed, 0x1A);
    if (ctrlZ < lineFeed || lineFeed == to) {
        // The line ends where the file does, or goes on in the next bytes.
        LineWatchText.assign(at, ctrlZ);
        LineWatchInside = true;
        return ctrlZ;
    }
    EmitWatchedLine(at, lineFeed);
    return lineFeed;
}

const char* TTextReader::WatchLinesIn(const char* from, const char* to) {
    const char* p = from;
    // The line the bytes before left open goes on here: up to its line feed,
    // or a Ctrl-Z, where the file ends.
    if (LineWatchInside || LineWatchOpen) {
        const char* lineFeed = LineFeedFrom(p, to);
        const char* ctrlZ = bytescan::Find(p, lineFeed, 0x1A);
        LineWatchText.append(p, ctrlZ);
        if (ctrlZ < lineFeed) return ctrlZ;  // the caller finishes the line
        if (LineWatchOpen) {
            // Decided on its cleaned text, as far as it goes.
            CleanInto(LineWatchCleaned, LineWatchText.data(), LineWatchText.data() + LineWatchText.size());
            const int watched = WatchedLine(LineWatchCleaned, lineFeed < to);
            if (watched != -1) LineWatchOpen = false;
            LineWatchInside = watched == 1;
        }
        if (lineFeed == to) return to;  // it goes on in the next bytes
        if (LineWatchInside) EmitWatchedLine(LineWatchText.data(), LineWatchText.data() + LineWatchText.size());
        LineWatchInside = false;
        LineWatchOpen = false;
        LineWatchText.clear();
        p = lineFeed;  // the next line's start is looked at there
    }
    // Every line that begins after a line feed here, found by its marks.
    // The line the search begins in was judged above, or is one that began
    // before these bytes and is no watched one.
    const char* const firstLine = p;
    for (;;) {
        const char* mark = NextMark(p, to);
        if (mark == to) break;
        const char c = *mark;
        if (c == 0x1A) {
            to = mark;
            break;
        }
        if (c == '\n') {
            // The start of a line "; x" (reported too where fewer than three
            // bytes follow: the last line is looked at below).
            const char* line = mark + 1;
            if (to - line >= 3 && (!LineAccept || LineAccept(line, to))) {
                p = GatherWatchedLine(line, to);
                if (LineWatchInside) return p;  // the end of these bytes, or a Ctrl-Z
            } else {
                p = line;
            }
            continue;
        }
        // A line that may hold the word after its first byte and blanks, or
        // whose text a stray CR changes: judged on its cleaned text, once,
        // unless it is the line the search began in or the last one. The
        // search goes on at its line feed.
        const char* line = LineStart(firstLine, mark);
        const char* lineFeed = LineFeedFrom(mark, to);
        const char* ctrlZ = bytescan::Find(mark, lineFeed, 0x1A);
        if (line > firstLine && (lineFeed < to || ctrlZ < lineFeed)) {
            CleanInto(LineWatchCleaned, line, ctrlZ);
            if (WatchedLine(LineWatchCleaned, true) == 1) LineSink(LineWatchCleaned);
        }
        if (ctrlZ < lineFeed) return ctrlZ;  // the file ends in this line, judged whole
        p = lineFeed;
    }
    // The last line, which the next bytes may go on with (none began here
    // when these bytes hold no line feed after the search's start).
    const char* last = LineStart(firstLine, to);
    if (last > firstLine) {
        LineWatchText.assign(last, to);
        LineWatchOpen = true;
    }
    return to;
}

const char* TTextReader::NextMark(const char* p, const char* to) {
    // The new bytes are surveyed once, for the places and every mark in
    // them; the marks are then taken in turn. What the survey leaves, the
    // end of the bytes, is searched.
    const char* const base = Window.data();
    for (;;) {
        for (; NextMarkPlace < MarkPlaces.size(); ++NextMarkPlace) {
            const char* mark = base + MarkPlaces[NextMarkPlace];
            if (mark >= p) return mark;
        }
        const char* const surveyed = base + Surveyed;
        if (surveyed >= to) break;
        const char* end = Scan.Survey(surveyed, p, to, Places, MarkPlaces, base);
        if (end == surveyed) break;
        Surveyed = static_cast<size_t>(end - base);
    }
    p = std::max(p, base + Surveyed);
    if (!LineSink) return bytescan::Find(p, to, kCtrlZ);
    return bytescan::FindLineMark(p, to, LineFirst, LineSecond, LineWord.c_str());
}

const char* TTextReader::NextWord(const char* p, const char* to) {
    // The surveyed places hold every one the search would compare whole;
    // each is judged as the search judges it, with the same end of text.
    if (PlacesVersion == ScanVersion) {
        const char* const base = Window.data();
        const char* const surveyed = std::min(base + Surveyed, to);
        for (; NextPlace < Places.size(); ++NextPlace) {
            const char* place = base + Places[NextPlace];
            if (place >= surveyed) break;
            if (place >= p && Scan.Matches(place, to)) return place;
        }
        p = std::max(p, surveyed);
    }
    return Scan.Find(p, to);
}

void TTextReader::FinishWatchedLines() {
    if (LineWatchOpen) {
        CleanInto(LineWatchCleaned, LineWatchText.data(), LineWatchText.data() + LineWatchText.size());
        LineWatchInside = WatchedLine(LineWatchCleaned, true) == 1;
    }
    if (LineWatchInside) EmitWatchedLine(LineWatchText.data(), LineWatchText.data() + LineWatchText.size());
    LineWatchInside = false;
    LineWatchOpen = false;
    LineWatchText.clear();
}

void TTextReader::ReportIfWatched(const char* piece, size_t length) {
    if (WatchSink && HoldsBeforeNul(std::string_view(piece, length), WatchWord)) WatchSink(piece);
}

size_t TTextReader::Fill() {
    if (FileDone) return 0;
    if (Begin > 0) {
        WindowOffset += static_cast<long long>(Begin);
        std::memmove(Window.data(), Window.data() + Begin, End - Begin);
        End -= Begin;
        CompleteEnd = CompleteEnd > Begin ? CompleteEnd - Begin : 0;
        Begin = 0;
    }
    // The reads pass over the complete lines before they fill the window
    // again, and the places surveyed end short of those: every place lies
    // behind them now. The survey begins again with the unread bytes, for
    // the search in use.
    Places.clear();
    NextPlace = 0;
    MarkPlaces.clear();
    NextMarkPlace = 0;
    Surveyed = 0;
    PlacesVersion = ScanVersion;
    if (End == Window.size()) return 0;
    char* fresh = Window.data() + End;
    size_t added = std::fread(fresh, 1, Window.size() - End, Stream);
    if (added == 0) {
        // The end of the file or a read error: either way the stream is over.
        FileDone = true;
        if (LineSink) FinishWatchedLines();
        return 0;
    }
    // The new bytes are surveyed as they come: the watch's search, or the
    // search for a Ctrl-Z, surveys the places of the word search too.
    const char* ctrlZ = LineSink ? WatchLinesIn(fresh, fresh + added) : NextMark(fresh, fresh + added);
    if (ctrlZ != fresh + added) {
        added = static_cast<size_t>(ctrlZ - fresh);
        FileDone = true;
        if (LineSink) FinishWatchedLines();
    }
    End += added;
    CompleteEnd = static_cast<size_t>(LineStart(Window.data(), Window.data() + End) - Window.data());
    // The places are kept only where every byte their tests read lies
    // within the complete lines, the text the search is given: the vector
    // search passes over a shape's occurrence only there. The bytes from
    // there on are surveyed again with the lines that follow.
    const size_t limit = CompleteEnd > Scan.Reach() ? CompleteEnd - Scan.Reach() : 0;
    Surveyed = std::min(Surveyed, limit);
    return added;
}

int TTextReader::ReadPiece(char* buffer, int count) {
    if (count < 2) return 0;
    const size_t room = static_cast<size_t>(count) - 1;
    size_t stored = 0;
    bool lineFeed = false;
    // A piece begins at its first raw byte, a CR that the window ended at
    // too: where it begins does not depend on the window's size.
    bool begun = false;
    while (stored < room && !lineFeed) {
        if (Begin == End && Fill() == 0) {
            Eof = true;
            break;
        }
        if (!begun) LastPieceOffset = WindowOffset + static_cast<long long>(Begin);
        begun = true;
        // As many raw bytes as could still fit (each gives at most one
        // character), up to and including a line feed; their CRs dropped.
        const char* p = Window.data() + Begin;
        const char* const end = p + std::min(End - Begin, room - stored);
        char* out = buffer + stored;
        while (p < end) {
            const char* stop = bytescan::FindAnyOf(p, end, '\r', '\n', '\n');
            if (stop > p) std::memcpy(out, p, static_cast<size_t>(stop - p));
            out += stop - p;
            p = stop;
            if (p == end) break;
            if (*p++ == '\n') {
                *out++ = '\n';
                lineFeed = true;
                break;
            }
        }
        stored = static_cast<size_t>(out - buffer);
        Begin = static_cast<size_t>(p - Window.data());
    }
    if (stored > 0) {
        buffer[stored] = '\0';
        AtLineStart = lineFeed;
        ReportIfWatched(buffer, stored);
    }
    return static_cast<int>(stored);
}

bool TTextReader::LineHoldsNeedle(const char* from, const char* to, int count,
                                  std::initializer_list<std::string_view> needles) {
    CleanInto(Cleaned, from, to);
    const size_t room = static_cast<size_t>(count) - 1;
    auto pieceAt = [&](size_t at) {
        return std::string_view(Cleaned.data() + at, std::min(room, Cleaned.size() - at));
    };
    for (size_t at = 0; at < Cleaned.size(); at += room) {
        if (HoldsOne(pieceAt(at), needles)) return true;
    }
    if (WatchSink) {
        std::string piece;
        for (size_t at = 0; at < Cleaned.size(); at += room) {
            if (!HoldsBeforeNul(pieceAt(at), WatchWord)) continue;
            piece.assign(Cleaned, at, room);
            WatchSink(piece.c_str());
        }
    }
    return false;
}

bool TTextReader::PassesWholeLine(const char* from, const char* to, bool plain, int count, TLinePass passOver) {
    if (!passOver) return false;
    const size_t room = static_cast<size_t>(count) - 1;
    if (plain) {
        // Its text is its bytes, less a CR before the line feed, judged where
        // they stand; it holds no watched word.
        const size_t raw = static_cast<size_t>(to - from);
        const bool crLf = raw >= 2 && to[-2] == '\r';
        return (crLf ? raw - 1 : raw) <= room && passOver(from, true);
    }
    CleanInto(Cleaned, from, to);  // NUL-terminated, as a piece is
    if (Cleaned.size() > room || !passOver(Cleaned.c_str(), false)) return false;
    ReportIfWatched(Cleaned.data(), Cleaned.size());
    return true;
}

void TTextReader::KeepLastPiece(const char* from, const char* to, char* buffer, int count) {
    // The last line of [from, to) and, when it is longer than a piece, the
    // last of its pieces.
    CleanInto(Cleaned, LineStart(from, to - 1), to);
    if (Cleaned.empty()) return;  // a line of CRs alone has no piece
    const size_t room = static_cast<size_t>(count) - 1;
    const size_t start = (Cleaned.size() - 1) / room * room;
    std::memcpy(buffer, Cleaned.data() + start, Cleaned.size() - start);
    buffer[Cleaned.size() - start] = '\0';
}

TTextReader::TPass TTextReader::PassOverLines(char* buffer, int count,
                                               std::initializer_list<std::string_view> needles, TLinePass passOver) {
    for (;;) {
        if (Begin == End && Fill() == 0) {
            Eof = true;
            return TPass::End;
        }
        const char* const from = Window.data() + Begin;
        // Only complete lines are judged; the rest waits for the next fill.
        const char* const complete = Window.data() + std::max(CompleteEnd, Begin);
        const char* p = from;
        for (const char* candidate = NextWord(p, complete); candidate < complete;) {
            const char* line = LineStart(p, candidate);
            const char* lineEnd = LineFeedFrom(candidate, complete) + 1;
            // A needle as it stands is read piece by piece (no needle holds a
            // line feed, so it lies within its line), unless the caller may
            // pass over its whole line; a watched word or a stray CR is
            // decided on the cleaned line.
            const char* next = nullptr;  // the search's next place, when known
            bool found = false;
            if (NeedleAt(candidate, complete, needles)) {
                // When the search finds nothing more in the line, the line
                // holds no other word and no stray CR; when no word begins
                // before the needle in the line, it holds no occurrence that
                // the search passed over before it either.
                if (passOver) next = NextWord(candidate + 1, complete);
                const bool plain = next && next >= lineEnd && !Scan.WordBeginsIn(line, candidate, lineEnd);
                found = !PassesWholeLine(line, lineEnd, plain, count, passOver);
            } else if (LineHoldsNeedle(line, lineEnd, count, needles)) {
                found = !PassesWholeLine(line, lineEnd, false, count, passOver);
            }
            if (found) {
                Begin = static_cast<size_t>(line - Window.data());
                return TPass::Found;
            }
            p = lineEnd;
            candidate = next && next >= lineEnd ? next : NextWord(p, complete);
        }
        if (complete > from) KeepLastPiece(from, complete, buffer, count);
        Begin = static_cast<size_t>(complete - Window.data());
        if (Begin < End && (FileDone || (Begin == 0 && End == Window.size()))) return TPass::Piecewise;
        if (Fill() == 0 && Begin == End) {
            Eof = true;
            return TPass::End;
        }
    }
}

bool TTextReader::ReadPieceHolding(char* buffer, int count, std::initializer_list<std::string_view> needles,
                                   TLinePass passOver, const TWordScan::TPassOver& passOccurrence) {
    // The words to look for: the needles and the watched word. Callers ask
    // for the same needles again and again, so the search is kept.
    std::string_view words[TWordScan::MaxWords];
    size_t wordCount = 0;
    bool searchable = needles.size() + (WatchSink ? 1 : 0) <= TWordScan::MaxWords;
    for (std::string_view needle : needles) {
        if (wordCount < TWordScan::MaxWords) words[wordCount++] = needle;
    }
    if (WatchSink && wordCount < TWordScan::MaxWords) words[wordCount++] = WatchWord;
    const bool newWords = searchable && !Scan.SearchesFor(words, wordCount);
    if (newWords) {
        Scan = TWordScan();
        for (size_t i = 0; i < wordCount; ++i) searchable = Scan.Add(words[i]) && searchable;
        if (!searchable) Scan = TWordScan();
        Scan.SetLineMarks(LineMarks());
    }
    // A new search: the places surveyed for the last one serve it no more.
    if (newWords || !ScanPassOver.Same(passOccurrence)) {
        Scan.PassOver(passOccurrence);
        ScanPassOver.Take(passOccurrence);
        ++ScanVersion;
    }
    for (;;) {
        // Words the search cannot take: every piece is read.
        if (searchable && AtLineStart && !Eof && count >= 2) {
            if (PassOverLines(buffer, count, needles, passOver) == TPass::End) return false;
            // Else: a line that may hold a needle, the last line of the file,
            // or a line longer than the window is read piece by piece.
        }
        const bool wholeLine = AtLineStart;
        const int length = ReadPiece(buffer, count);
        if (length == 0) return false;
        if (Eof) return true;
        if (HoldsOne(std::string_view(buffer, static_cast<size_t>(length)), needles) &&
            !(passOver && wholeLine && buffer[length - 1] == '\n' && passOver(buffer, false))) {
            return true;
        }
    }
}

void TTextReader::ReadToEnd(int count) {
    std::vector<char> piece(static_cast<size_t>(std::max(count, 2)));
    while (ReadPieceHolding(piece.data(), static_cast<int>(piece.size()), {})) {
    }
}
