// --diagnostics=gnu|msvc: every numbered message as one line on standard
// error that points at its file and line, in both styles; standard output
// keeps the progress lines.

#include "app/Driver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::TTempDir;

// The start record, lines 1 to 4.
const std::string kStart = "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n";

// Opening text of message 9, reported when a token cannot be read as a byte value. It ends in a
// blank, so a case appends only the quoted token, as in 'ZZZ' or, for a byte outside printable
// ASCII, 'Z\xA3\Z' with the byte spelled out.
const char kByteValue[] =
    "expected a byte value (a hex number with H, a quoted character or an earlier array's name), found ";
// Opening text of message 10, the counterpart for byte counts, low bytes and word values. It
// differs from kByteValue only in saying "a value", so a case that picks the wrong constant fails
// on that wording alone.
const char kValue[] = "expected a value (a hex number with H, a quoted character or an earlier array's name), found ";

// One expected message; File names a file of the run: "SRC" (app.src),
// "IMAGE" (app.bin), "OTHER" (other.src), or a path below the directory.
struct TExpected {
    // Zero is a real number here: the missing segment is reported as [000]. Whether a number is
    // printed at all depends on Numbered, not on this value.
    int Number;
    // PathOf turns the name into the path in the case's own directory, because that directory is
    // only known once the test runs.
    std::string File;
    // Counted from 1. Zero, together with a zero column, means the message concerns the whole
    // file, and the line is then printed without a position.
    int Line;
    // Counted from 1 in stored bytes, with a tab taking one. In a line of tab, DB, tab, ZZZ the
    // bytes before the token are four, so ZZZ stands in column 5.
    int Column;
    // May hold 'SRC', 'OTHER' or 'MISSING' in single quotes. The test replaces the word and its
    // quotes by the quoted path, so a row can name a file without knowing the directory.
    std::string Text;
    // Rows leave this false and let ErrorThenNotes set it, except for the unnumbered notes, which
    // spell out both flags.
    bool Note = false;      // a numbered message after the decoding's first
    bool Numbered = true;   // false: a note without a number
};

// The notes of a decoding: every numbered message after its first.
std::vector<TExpected> ErrorThenNotes(std::vector<TExpected> messages) {
    // Starts at 1 so that the first message stays the error. A list of one message, or an empty
    // one, comes back unchanged. Numbered is left alone, so these notes still print their numbers.
    for (size_t i = 1; i < messages.size(); ++i) messages[i].Note = true;
    return messages;
}

// One run of the tool and the complete standard error it must give. Rows are brace-initialised by
// position, so the member order matters: a row that changes only Arguments has to pass nullptr for
// Setup first, and a new member belongs at the end with a default.
struct TCase {
    // Goes into the failure trace together with the style, which is the only way to tell which row
    // failed, since a single test runs the whole table.
    std::string What;
    std::string Source;  // app.src; no file when empty
    // In the order of printing. The test joins them into one string and compares it with the whole
    // of standard error, so a missing, extra or reordered message fails the case.
    std::vector<TExpected> Messages;
    // Runs before the tool, and may hold something (a lock, an open file)
    // for as long as the run lasts; the arguments come after the options.
    std::function<std::shared_ptr<void>(const TTempDir&)> Setup = nullptr;
    // The default is the two-argument form, source then image. Link-run cases replace it with -o
    // and a list of sources, where the order counts: other.src comes before app.src so that the
    // message falls on app.src as the later module.
    std::vector<std::string> Arguments = {"app.src", "app.bin"};
};

// Builds a line whose length can be worked out by hand, which is how the large columns in the
// table arise. A head of 8 bytes, a tab, DB, a tab and "01H,", followed by 1200 blanks puts the
// tail's ZZZ in column 1209. With a head of 7 bytes, 140 times ",01H" and one more comma, ZZZ
// lands in column 569.
std::string LongLine(const std::string& head, const std::string& repeated, int times, const std::string& tail) {
    std::string line = head;
    for (int i = 0; i < times; ++i) line += repeated;
    return line + tail;
}

// Builds the table on each call, because some rows need strings put together at run time and one
// depends on what the machine allows.
std::vector<TCase> Cases() {
    const std::string badByte = "\tDB\t044H\n\tDW\tg_ab\n\tDB\t01H\n\tDB\tZZZ\n\tEND\n";  // ZZZ on line 8
    const std::vector<TExpected> badByteAt8 = ErrorThenNotes({
        {9, "SRC", 8, 5, kByteValue + std::string("'ZZZ'")},
        {6, "SRC", 8, 5, "array 'g_ab' declares 4 bytes, its byte value after 1 cannot be read"},
        {20, "SRC", 8, 5, "array 'g_ab' is refused: its values cannot be read"}});
    std::vector<TCase> cases = {
        {"no segment: no line", "\tCSEG\n\tDB\t01H\n\tEND\n",
         {{0, "SRC", 0, 0, "no segment 'RSEG ?C_INITSEG' in the source"}}},
        {"a bad byte value that ended its line", kStart + badByte, badByteAt8},
        {"a bad byte value in column 1", kStart + "\tDB\t042H\n\tDW\tg_ab\n\tDB\t01H,\nZZZ\n",
         ErrorThenNotes({{9, "SRC", 8, 1, kByteValue + std::string("'ZZZ'")},
                         {6, "SRC", 8, 1, "array 'g_ab' declares 2 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 8, 1, "array 'g_ab' is refused: its values cannot be read"}})},
        {"more values than the count: the line of the surplus ','",
         kStart + "\tDB\t042H\n\tDW\tg_abA\n\tDB\t001H,002H\n\n\t, 003H\n\tDB\t041H\n\tDW\tg_abB\n\tDB\t009H\n",
         {{23, "SRC", 9, 2, "array 'g_abA' declares 2 bytes, but more values follow"}}},
        {"more values than the start record's count: the line of the 'DW'",
         "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n\tDW\t0FFFFH\n",
         {{23, "SRC", 5, 2, "start record 'g_iStartAddress' declares 2 bytes, but more values follow"}}},
        {"more values than an array's count of 1", kStart + "\tDB\t041H\n\tDW\tg_a\n\tDB\t01H,02H\n",
         {{23, "SRC", 7, 8, "array 'g_a' declares 1 bytes, but more values follow"}}},
        // A CR that text mode drops still counts as a byte of the column.
        {"a CR before the first record's name", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\t\rg_x\n\tDW\t0FFFFH\n",
         {{15, "SRC", 3, 6, "the first record is 'g_x', expected the start record 'g_iStartAddress'"}}},
        {"the first record's name on line 1",
         "\tRSEG ?C_INITSEG DB 002H DW g_x DW 0FFFFH\n",
         {{15, "SRC", 1, 29, "the first record is 'g_x', expected the start record 'g_iStartAddress'"}}},
        {"an array beyond the image named on line 1",
         "\tRSEG ?C_INITSEG DB 002H DW g_iStartAddress DW 07FFFH DB 042H DW g_ab DB 1H,2H\n",
         {{19, "SRC", 1, 66, "array 'g_ab' at 0x7FFF..0x8001 exceeds the image size 0x8000"}}},
        {"a bad count", kStart + "\tDB\tZZZ\n\tDW\tg_ab\n",
         ErrorThenNotes({{10, "SRC", 5, 5, kValue + std::string("'ZZZ'")},
                         {2, "SRC", 5, 5, "expected a record's byte count after 'DB', found 'ZZZ'"}})},
        {"a long count without DB", kStart + "\tDB\t021H\n\tDW\tg_ab\n",
         {{3, "SRC", 6, 2, "long byte count: expected 'DB' before its low byte, found 'DW'"}}},
        {"a long count with a bad low byte", kStart + "\tDB\t021H\n\tDB\tQQ\n",
         ErrorThenNotes({{10, "SRC", 6, 5, kValue + std::string("'QQ'")},
                         {4, "SRC", 6, 5, "long byte count: expected its low byte, found 'QQ'"}})},
        {"a long count's low byte too large", kStart + "\tDB\t020H\n\tDB\t0100H\n",
         {{13, "SRC", 6, 5, "long byte count: low byte '0100H' lies outside 0 to 0FFH"}}},
        {"no DW before the name", kStart + "\tDB\t041H\n\tDB\t01H\n",
         {{5, "SRC", 6, 2, "expected 'DW' before the array's name, found 'DB'"}}},
        // The two-argument run refuses the records of variables outside the
        // image, and says which they are; a link run passes them over.
        {"no DW before the name of internal data", kStart + "\tDB\t001H\n\tDB\tbits\n\tDB\t000H\n",
         {{5, "SRC", 6, 2,
           "expected 'DW' before the array's name, found 'DB'; the record is one of internal data, which a link run "
           "passes over"}}},
        {"no DW before the name of paged data", kStart + "\tDB\t087H\n\tDB\tLOW (t)\n\tDB\t000H\n",
         {{5, "SRC", 6, 2,
           "expected 'DW' before the array's name, found 'DB'; the record is one of paged data, which a link run "
           "passes over"}}},
        {"no DW before the name of bits", kStart + "\tDB\t0C1H, flag + 000H\n",
         {{5, "SRC", 5, 9,
           "expected 'DW' before the array's name, found ','; the record is one of bits, which a link run passes "
           "over"}}},
        // A fault in a record passed over: the messages of the same fault in
        // an array's record, naming the record as it is.
        {"a bad value in a record of paged data in a link run",
         kStart + "\tDB\t082H\n\tDB\tLOW (t)\n\tDB\t000H\n\tDW\t+\n",
         ErrorThenNotes({{10, "SRC", 8, 5, kValue + std::string("'+'")},
                         {7, "SRC", 8, 5, "paged-data record 'LOW (t)' declares 2 bytes, its word value after 1 cannot be read"},
                         {20, "SRC", 8, 5, "paged-data record 'LOW (t)' is refused: its values cannot be read"}}),
         nullptr, {"--no-strict", "-o", "app.bin", "app.src"}},
        {"more bits than the count in a link run", kStart + "\tDB\t0C1H, f1 + 000H, f2 + 000H\n",
         {{23, "SRC", 5, 20, "bit record 'f1 + 000H' declares 1 bytes, but more values follow"}},
         nullptr, {"--no-strict", "-o", "app.bin", "app.src"}},
        {"a bad word value", kStart + "\tDB\t042H\n\tDW\tg_aw\n\tDW\t0Q1H\n\tEND\n",
         ErrorThenNotes({{10, "SRC", 7, 5, kValue + std::string("'0Q1H'")},
                         {7, "SRC", 7, 5, "array 'g_aw' declares 2 bytes, its word value after 0 cannot be read"},
                         {20, "SRC", 7, 5, "array 'g_aw' is refused: its values cannot be read"}})},
        {"END where a byte value was expected", kStart + "\tDB\t042H\n\tDW\tg_ab\n\tDB\t01H,\n\n\tEND\n",
         ErrorThenNotes({{8, "SRC", 9, 2, "expected a byte value, found 'END'"},
                         {6, "SRC", 9, 2, "array 'g_ab' declares 2 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 9, 2, "array 'g_ab' is refused: its values cannot be read"}})},
        // The source ended: the last token that stood in it, the ','.
        {"the source ended where a byte value was expected", kStart + "\tDB\t042H\n\tDW\tg_ab\n\tDB\t01H,\n\n",
         ErrorThenNotes({{8, "SRC", 7, 8, "expected a byte value, the source ended"},
                         {6, "SRC", 7, 8, "array 'g_ab' declares 2 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 7, 8, "array 'g_ab' is refused: its values cannot be read"}})},
        {"END inside a record", kStart + "\tDB\t043H\n\tDW\tg_ab\n\tDB\t01H\n\tEND\n",
         ErrorThenNotes({{11, "SRC", 8, 2, "array 'g_ab' declares 3 bytes, END came after 1"},
                         {20, "SRC", 8, 2, "array 'g_ab' is refused: its values cannot be read"}})},
        {"no final line feed", kStart + "\tDB\t043H\n\tDW\tg_ab\n\tDB\t01H",
         ErrorThenNotes({{11, "SRC", 7, 5, "array 'g_ab' declares 3 bytes, the source ended after 1"},
                         {20, "SRC", 7, 5, "array 'g_ab' is refused: its values cannot be read"}})},
        {"a Ctrl-Z ends the source", kStart + "\tDB\t043H\n\tDW\tg_ab\n\tDB\t01H\n\n\x1A\n\tDB\t02H\n\tEND\n",
         ErrorThenNotes({{11, "SRC", 7, 5, "array 'g_ab' declares 3 bytes, the source ended after 1"},
                         {20, "SRC", 7, 5, "array 'g_ab' is refused: its values cannot be read"}})},
        {"a word value at the last byte", kStart + "\tDB\t043H\n\tDW\tg_ab\n\tDB\t01H,02H\n\tDW\t0304H\n",
         ErrorThenNotes(
             {{12, "SRC", 8, 5, "array 'g_ab' declares 3 bytes, its word value '0304H' would start at its last byte"},
              {20, "SRC", 8, 5, "array 'g_ab' is refused: its values cannot be read"}})},
        {"a short start record: the line of its name", "\tRSEG\t?C_INITSEG\n\tDB\t001H\n\n\tDW\tg_iStartAddress\n\tDB\t00H\n",
         {{14, "SRC", 4, 5, "start record 'g_iStartAddress' holds 1 of the 2 bytes it needs"}}},
        {"no start record: the line of the first name", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStart\n\tDW\t0FFFFH\n",
         {{15, "SRC", 3, 5, "the first record is 'g_iStart', expected the start record 'g_iStartAddress'"}}},
        // A line of 511 characters and more is read in pieces and stays one
        // line: blanks, and values whose second or third piece holds the bad
        // one.
        {"a long line of blanks", kStart + "\tDB\t044H\n\tDW\tg_ab\n" + LongLine("\tDB\t01H", " ", 1200, "\n") +
                                      "\tDB\tZZZ\n\tEND\n",
         badByteAt8},
        {"a long line of values", kStart + "\tDB\t020H\n\tDB\t0FFH\n\tDW\tg_ab\n" +
                                      LongLine("\tDB\t01H", ",01H", 140, ",ZZZ\n") + "\tEND\n",
         ErrorThenNotes({{9, "SRC", 8, 569, kByteValue + std::string("'ZZZ'")},
                         {6, "SRC", 8, 569, "array 'g_ab' declares 255 bytes, its byte value after 141 cannot be read"},
                         {20, "SRC", 8, 569, "array 'g_ab' is refused: its values cannot be read"}})},
        {"a bad value in a line's third piece", kStart + "\tDB\t044H\n\tDW\tg_ab\n" +
                                                    LongLine("\tDB\t01H,", " ", 1200, "ZZZ\n") + "\tEND\n",
         ErrorThenNotes({{9, "SRC", 7, 1209, kByteValue + std::string("'ZZZ'")},
                         {6, "SRC", 7, 1209, "array 'g_ab' declares 4 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 7, 1209, "array 'g_ab' is refused: its values cannot be read"}})},
        {"a bad value past the 256th byte of its piece", kStart + "\tDB\t044H\n\tDW\tg_ab\n" +
                                                             LongLine("\tDB\t01H,", " ", 300, "ZZZ\n") + "\tEND\n",
         ErrorThenNotes({{9, "SRC", 7, 309, kByteValue + std::string("'ZZZ'")},
                         {6, "SRC", 7, 309, "array 'g_ab' declares 4 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 7, 309, "array 'g_ab' is refused: its values cannot be read"}})},
        // Code before the segment that is longer than the reader's window.
        {"a source longer than the reader's window", LongLine("", "\tMOV\tA,#01H\r\n", 30000, "") + kStart + badByte,
         ErrorThenNotes({{9, "SRC", 30008, 5, kByteValue + std::string("'ZZZ'")},
                         {6, "SRC", 30008, 5, "array 'g_ab' declares 4 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 30008, 5, "array 'g_ab' is refused: its values cannot be read"}})},
        {"CR LF with a stray CR",
         "\tRSEG\t?C_INITSEG\r\n\tDB\t002H\r\n\tDW\tg_iStartAddress\r\n\tDW\t0FFFFH\r\n\tDB\t04\r4H\r\n\tDW\tg_ab\r\n"
         "\tDB\t01H\r\n\tDB\tZZZ\r\n\tEND\r\n",
         badByteAt8},
        // The column counts the bytes as stored: a CR that text mode drops
        // still takes one.
        {"a stray CR before the token in its line",
         kStart + "\tDB\t044H\n\tDW\tg_ab\n\tDB\t01H\n\tD\rB\tZZZ\n\tEND\n",
         ErrorThenNotes({{9, "SRC", 8, 6, kByteValue + std::string("'ZZZ'")},
                         {6, "SRC", 8, 6, "array 'g_ab' declares 4 bytes, its byte value after 1 cannot be read"},
                         {20, "SRC", 8, 6, "array 'g_ab' is refused: its values cannot be read"}})},
        {"a NUL inside a line", kStart + "\tDB\t044H\n\tDW\tg_ab" + std::string(1, '\0') + "\tDB\t09H\n\tDB\t01H\n\tDB\tZZZ\n",
         badByteAt8},
        {"a token that is no printable ASCII", kStart + "\tDB\t041H\n\tDW\tg_ab\n\tDB\tZ\xA3\\Z\n",
         ErrorThenNotes({{9, "SRC", 7, 5, kByteValue + std::string("'Z\\xA3\\Z'")},
                         {6, "SRC", 7, 5, "array 'g_ab' declares 1 bytes, its byte value after 0 cannot be read"},
                         {20, "SRC", 7, 5, "array 'g_ab' is refused: its values cannot be read"}})},
        {"an array beyond the image: the line of its name", kStart + "\tDB\t041H\n\tDW\tg_a\n\tDB\t01H\n\tDB\t043H\n\n\tDW\tg_ab\n\tDB\t01H,02H,03H\n",
         {{19, "SRC", 10, 5, "array 'g_ab' at 0x8000..0x8003 exceeds the image size 0x8000"}},
         [](const TTempDir& dir) {
             // The start record's 0FFFFH gives no fixed address, so the arrays follow the image's
             // present content. With 0x7FFF bytes there, g_a takes the last free byte at 0x7FFF
             // and g_ab would begin at 0x8000, just past the limit. One byte less here would move
             // the reported range.
             testsupport::WriteFile(dir / "app.bin", std::string(0x7FFF, '\0'));
             // Nothing has to stay held during the run, so an empty pointer is returned. The type
             // is spelled out because the lambda must yield what the Setup signature promises.
             return std::shared_ptr<void>();
         }},
        {"no source: the file alone", "", {{16, "SRC", 0, 0, "source file not found"}}},
        {"an image in a missing directory", kStart,
         {{18, "missing/app.bin", 0, 0, "cannot be written: the directory 'MISSING' does not exist"}},
         nullptr, {"app.src", "missing/app.bin"}},
        {"an image that is locked", kStart,
         {{21, "IMAGE", 0, 0, "cannot be locked: another run held the lock for 60 seconds, or the file system has no locks"}},
         [](const TTempDir& dir) { return std::make_shared<testsupport::THeldLock>(dir / "app.bin"); }},
        // An overlap: the error at the later array's name, a note at the
        // earlier one in its own source, and one at the address to change.
        {"an overlap in a link run: the later array's name",
         kStart.substr(0, kStart.size() - 7) + "00010H\n\tDB\t042H\n\tDW\tg_abLate\n\tDB\t01H,02H\n",
         {{22, "SRC", 6, 5, "array 'g_abLate' at 0x0010..0x0012 overlaps 'g_abFirst' at 0x0011..0x0012 of 'OTHER'"},
          {0, "OTHER", 6, 5, "'g_abFirst' lies at 0x0011..0x0012", true, false},
          {0, "SRC", 4, 5, "'SRC' is fixed at 0x0010 here", true, false}},
         [](const TTempDir& dir) {
             testsupport::WriteFile(dir / "other.src", kStart.substr(0, kStart.size() - 7) +
                                                           "00011H\n\tDB\t041H\n\tDW\tg_abFirst\n\tDB\t01H\n");
             return std::shared_ptr<void>();
         },
         {"--no-strict", "-o", "app.bin", "other.src", "app.src"}},
        // The start address written as bytes: the note stands at the value
        // that gives its first byte.
        {"an overlap whose start record holds bytes",
         "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDB\t000H,010H\n\tDB\t041H\n\tDW\tg_abLate\n"
         "\tDB\t01H\n",
         {{22, "SRC", 6, 5, "array 'g_abLate' at 0x0010..0x0011 overlaps 'g_abFirst' at 0x0010..0x0011 of 'OTHER'"},
          {0, "OTHER", 6, 5, "'g_abFirst' lies at 0x0010..0x0011", true, false},
          {0, "SRC", 4, 5, "'SRC' is fixed at 0x0010 here", true, false}},
         [](const TTempDir& dir) {
             // Fixes the first module at 0x0010 with a word value. The row's own source gives the
             // same address as the bytes 000H,010H, high byte first, so both arrays claim the one
             // byte at 0x0010.
             testsupport::WriteFile(dir / "other.src", kStart.substr(0, kStart.size() - 7) +
                                                           "00010H\n\tDB\t041H\n\tDW\tg_abFirst\n\tDB\t01H\n");
             return std::shared_ptr<void>();
         },
         {"--no-strict", "-o", "app.bin", "other.src", "app.src"}},
        // Two arrays of one name: the error at the later one's name, a note
        // at the first one's.
        {"an array named as one of another module: the later array's name",
         kStart + "\tDB\t041H\n\tDW\tg_ab\n\tDB\t01H\n\tDB\t041H\n\n\tDW\tg_shared\n\tDB\t02H\n",
         {{24, "SRC", 10, 5, "array 'g_shared' has the name of an array of 'OTHER'"},
          {0, "OTHER", 6, 5, "the first array named 'g_shared'", true, false}},
         [](const TTempDir& dir) {
             testsupport::WriteFile(dir / "other.src", kStart + "\tDB\t041H\n\tDW\tg_shared\n\tDB\t01H\n");
             return std::shared_ptr<void>();
         },
         {"--no-strict", "-o", "app.bin", "other.src", "app.src"}},
    };
    // Added only where a file can be made unreadable for the running process. Elsewhere the tool
    // could open the image and the expected message 17 would not come, so the row is left out
    // instead of failing.
    if (testsupport::TUnreadableFile::Possible()) {
        cases.push_back({"an image that cannot be read", kStart + "\tDB\t041H\n\tDW\tg_ab\n\tDB\t01H\n",
                         {{17, "IMAGE", 0, 0, "cannot be opened for reading, so no array is placed"}},
                         [](const TTempDir& dir) {
                             // The image must exist beforehand: the case is about one that is
                             // present but cannot be opened, not about one still to be created.
                             testsupport::WriteFile(dir / "app.bin", "old");
                             // The caller keeps this object until the run is over, so the image
                             // stays unreadable for the whole of it.
                             return std::make_shared<testsupport::TUnreadableFile>(dir / "app.bin");
                         }});
    }
    return cases;
}

// Resolves the names used in TExpected::File. The three fixed words are matched whole; anything
// else, such as "missing/app.bin", is joined to the directory, so a misspelt word becomes a path
// and shows up as a mismatch in the comparison.
std::string PathOf(const TTempDir& dir, const std::string& file) {
    if (file == "SRC") return dir / "app.src";
    if (file == "IMAGE") return dir / "app.bin";
    if (file == "OTHER") return dir / "other.src";
    return dir / file;  // a path below the directory stays as given
}

// Runs each row once per style and compares the complete standard error. The expected lines are
// made by DiagnosticLine itself, so this test checks numbers, positions, texts and order; the
// punctuation of the two styles is pinned by the literal strings in TheFormsOfBothStyles.
TEST(DiagnosticsTest, EveryMessagePointsAtItsFileAndLineInBothStyles) {
    for (const TCase& test : Cases()) {
        // Declared as std::string, not auto, since the list holds plain character pointers and the
        // code below joins the style to other text with +.
        for (const std::string style : {"gnu", "msvc"}) {
            SCOPED_TRACE(test.What + ", " + style);
            // A fresh directory for each style. An image left by the first run would change where
            // the second one places arrays that have no fixed address.
            TTempDir dir;
            // An empty source creates no file at all, which is how the row for message 16 gets its
            // missing app.src.
            if (!test.Source.empty()) testsupport::WriteFile(dir / "app.src", test.Source);
            // Must outlive RunDecodesrc: a lock or unreadable file behind this pointer is released
            // when it goes. Being declared after dir, it is also destroyed before dir, so nothing
            // is still held when the directory object goes away.
            std::shared_ptr<void> held = test.Setup ? test.Setup(dir) : nullptr;
            std::string expected;
            for (const TExpected& message : test.Messages) {
                std::string text = message.Text;
                // The names carry their single quotes, so only a quoted placeholder is replaced
                // and Quoted supplies the quotes of the result. 'MISSING' becomes the directory
                // with its trailing slash, as the tool prints it.
                for (const auto& [name, file] : {std::pair<std::string, std::string>{"'OTHER'", "other.src"},
                                                 std::pair<std::string, std::string>{"'SRC'", "app.src"},
                                                 std::pair<std::string, std::string>{"'MISSING'", "missing/"}}) {
                    const size_t at = text.find(name);
                    // Replaces the first occurrence only, so a text can name each file once. It
                    // works on a copy, because the same row is used again for the second style
                    // with another directory.
                    if (at != std::string::npos) text.replace(at, name.size(), Quoted(dir / file));
                }
                // Filled field by field from the row. The file goes through PathOf and the text
                // has its paths put in; the other values are taken over as they are.
                TDiagnostic diagnostic;
                diagnostic.Number = message.Number;
                diagnostic.File = PathOf(dir, message.File);
                diagnostic.Line = message.Line;
                diagnostic.Column = message.Column;
                diagnostic.Text = text;
                diagnostic.Note = message.Note;
                diagnostic.Numbered = message.Numbered;
                expected += DiagnosticLine(style == "gnu" ? TDiagnosticStyle::Gnu : TDiagnosticStyle::Msvc, diagnostic);
                expected += "\n";
            }
            // Has to exist before the run starts, since it collects what the run writes to both
            // streams.
            testsupport::TConsoleCapture console;
            // Options come first, the row's own arguments after them. The style is given in the
            // joined form with '='; StandardOutputKeepsTheProgressLinesEachOnItsOwn passes it as a
            // separate argument.
            std::vector<std::string> arguments{"--diagnostics=" + style, "-C", dir.Path()};
            arguments.insert(arguments.end(), test.Arguments.begin(), test.Arguments.end());
            TRunLimits limits;
            // Keeps the locked-image row from waiting the full time: it gives up after a tenth of
            // a second. The expected message speaks of 60 seconds all the same.
            limits.LockTimeout = std::chrono::milliseconds(100);
            // The exit code is not looked at here, since the rows are about messages; the test of
            // the progress lines checks it for both strictness settings.
            RunDecodesrc(dir / "decodesrc", arguments, limits);
            EXPECT_EQ(console.ErrorText(), expected);
            // Standard output: the progress lines alone, each on a line.
            const std::string out = console.Text();
            // In a style the numbered messages belong on standard error alone, so neither this
            // word nor the marker below may turn up among the progress lines.
            EXPECT_EQ(out.find("Error"), std::string::npos) << out;
            EXPECT_EQ(out.find(":File End"), std::string::npos) << out;
            // Even the runs that report an error finish this way, because no row asks for
            // --strict, which would end in "Nothing written" instead.
            const std::string end = std::string("Done\n") + testsupport::kRule;
            // The size test comes first because the subtraction is unsigned: with output shorter
            // than the ending it would wrap round and compare would throw. Requiring strictly more
            // also demands some text before the ending.
            EXPECT_TRUE(out.size() > end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0) << out;
        }
    }
}

// Builds a diagnostic in one expression for the tables below. The defaults describe a numbered
// error; an unnumbered note needs both flags, true and then false.
TDiagnostic Make(int number, std::string file, int line, int column, std::string text, bool note = false,
                 bool numbered = true) {
    TDiagnostic diagnostic;
    diagnostic.Number = number;
    diagnostic.File = std::move(file);
    diagnostic.Line = line;
    diagnostic.Column = column;
    diagnostic.Text = std::move(text);
    diagnostic.Note = note;
    diagnostic.Numbered = numbered;
    return diagnostic;
}

TEST(DiagnosticsTest, TheFormsOfBothStyles) {
    const struct {
        TDiagnostic Diagnostic;
        const char* Gnu;
        const char* Msvc;
    } cases[] = {
        {Make(9, "obj/app.src", 8, 5, "found 'ZZZ'"), "obj/app.src:8:5: error: found 'ZZZ' [009]",
         "obj/app.src(8,5): error 009: found 'ZZZ'"},
        {Make(6, "obj/app.src", 8, 5, "its byte value", true), "obj/app.src:8:5: note: its byte value [006]",
         "obj/app.src(8,5): note 006: its byte value"},
        {Make(0, "obj/b.src", 3, 1, "'g_b' lies at 0x0010..0x0012", true, false),
         "obj/b.src:3:1: note: 'g_b' lies at 0x0010..0x0012", "obj/b.src(3,1): note: 'g_b' lies at 0x0010..0x0012"},
        {Make(18, "obj/app.bin", 0, 0, "cannot be written"), "obj/app.bin: error: cannot be written [018]",
         "obj/app.bin: error 018: cannot be written"},
        {Make(20, "obj/app.src", 0, 0, "refused", true), "obj/app.src: note: refused [020]",
         "obj/app.src: note 020: refused"},
        {Make(0, "obj/app.src", 0, 0, "no segment"), "obj/app.src: error: no segment [000]",
         "obj/app.src: error 000: no segment"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticLine(TDiagnosticStyle::Gnu, c.Diagnostic), c.Gnu);
        EXPECT_EQ(DiagnosticLine(TDiagnosticStyle::Msvc, c.Diagnostic), c.Msvc);
    }
    // Covers the edges of printable ASCII: the blank and '~' stay, while the tab, 0x7F and the
    // bytes above it become \xNN with capital digits. The backslash is not doubled. The length 9
    // is the number of bytes in the literal and must follow any change to it.
    EXPECT_EQ(Escaped(std::string("a\\b\t\x7F\x80\xFF ~", 9)), "a\\b\\x09\\x7F\\x80\\xFF ~");
    // FILE shows only the bytes below 0x20 as \xNN, so that a message stays
    // one line; a backslash (the Windows separator) and bytes from 0x7F stay.
    const TDiagnostic oddFile = Make(16, std::string("o\nb\x1F\\j\x7F\xE9.src", 12), 0, 0, "source file not found");
    // The line feed and 0x1F are escaped, while the backslash, 0x7F and 0xE9 come through
    // unchanged. This is looser than Escaped, which would also rewrite the last two.
    EXPECT_EQ(DiagnosticLine(TDiagnosticStyle::Gnu, oddFile), "o\\x0Ab\\x1F\\j\x7F\xE9.src: error: source file not found [016]");
    EXPECT_EQ(DiagnosticLine(TDiagnosticStyle::Msvc, Make(16, "my dir/a.src", 0, 0, "gone")),
              "my dir/a.src: error 016: gone")
        << "a blank is no control byte";
}

// Two faulty sources in one link run: app.src has the wrong first record and gone.src does not
// exist. The order is part of the check: both Decode lines come first, then the image, then the
// headers, with no message text in between.
TEST(DiagnosticsTest, StandardOutputKeepsTheProgressLinesEachOnItsOwn) {
    // Errors 015 and 016 end without a line end in the classic messages; in
    // a style the next progress line still starts a line of its own.
    TTempDir dir;
    testsupport::WriteFile(dir / "app.src", "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_x\n\tDW\t0FFFFH\n");
    // Both rounds share the directory, so the strict one starts from whatever the earlier one left
    // there and must still print the same progress and messages.
    for (const bool strict : {false, true}) {
        testsupport::TConsoleCapture console;
        std::vector<std::string> arguments{"--diagnostics", "gnu", "-C", dir.Path(), "-o", "app.bin", "app.src",
                                           "gone.src"};
        // Put at the front, so that it stands among the options and ahead of the sources.
        arguments.insert(arguments.begin(), strict ? "--strict" : "--no-strict");
        // The same faults give 0 without --strict and 1 with it, so a caller that relies on the
        // exit code only notices them in the strict form.
        EXPECT_EQ(RunDecodesrc(dir / "decodesrc", arguments, TRunLimits()), strict ? 1 : 0);
        // Used for both rounds: the Create lines appear under --strict as well, although that run
        // then states that nothing was written. The missing source still has its header announced.
        const std::string progress = "Decode " + (dir / "app.src") + "...\nDecode " + (dir / "gone.src") +
                                     "...\nCreate " + (dir / "app.bin") + "...\nCreate " + (dir / "app.h") +
                                     "...\nCreate " + (dir / "gone.h") + "...\n";
        EXPECT_EQ(console.Text(), testsupport::kBanner + progress +
                                      (strict ? "Nothing written: errors above\n" : "Done\n") + testsupport::kRule);
        // Strictness changes neither the wording nor the kind: both messages stay errors. Each
        // source reports its own, so the second is an error too and not a note to the first.
        EXPECT_EQ(console.ErrorText(),
                  (dir / "app.src") + ":3:5: error: the first record is 'g_x', expected the start record "
                                      "'g_iStartAddress' [015]\n" +
                      (dir / "gone.src") + ": error: source file not found [016]\n");
    }
}

}  // namespace
