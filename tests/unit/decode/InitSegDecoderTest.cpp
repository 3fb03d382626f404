// The init-segment decoder: records, layout, and every numbered message with
// the line it shows.

#include "DecoderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::TDecoderFixture;

// Records are looked for only behind this line: text and other segments before it are passed over,
// and a source without it gives Error 000. It is separate from kStart for the cases that bring a
// start record of their own or a record in front of it.
const std::string kSeg = "\tRSEG\t?C_INITSEG\n";
// A complete start record of two bytes. Its 0FFFFH fixes no address, so the arrays behind it begin
// at the StartAddress set before decoding, 0x0100 in the table tests. A word of 0200H in its place
// would move them to 0x0200.
const std::string kStart = kSeg + "\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t0FFFFH\n";
// Console output is compared byte for byte, so the leading blanks and the two raw bytes at the end
// belong to the expectation. They are written as escapes to stay the same bytes whatever encoding
// an editor uses. The token that could not be read follows directly.
const std::string kSect = "           sSect \xA3\xBA";

// "name@address kKind:bytes" for every array, in table order.
std::string Describe(const TDecodeSrcArrays& arrays) {
    // An empty table gives an empty string, which is what the cases expect whose decoding ends
    // before a first array is complete.
    std::string text;
    for (int i = 0; i < arrays.Count(); ++i) {
        const TDecodeSrcArray* a = arrays.Get(i);
        // With an address of four digits and a kind of one, a name of up to 53 characters fits
        // beside the blank and the terminator. snprintf cuts a longer head short, so a case with
        // such a name would need more room here.
        char head[64];
        // The blank goes in front of an entry, and not before the first, so that an expected table
        // has none at its end.
        std::snprintf(head, sizeof head, "%s%s@%04X k%d:", text.empty() ? "" : " ", a->Name.c_str(),
                      static_cast<unsigned>(a->Address), a->Kind);
        text += head;
        // Size counts bytes, not values, so a word shows as four digits with its high byte first:
        // DW 1234H gives 1234. An array of size 0 has nothing after its colon, as in "c@010B k0:".
        for (int b = 0; b < a->Size; ++b) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", a->GetData()[b]);
            text += byte;
        }
    }
    return text;
}

struct TDecodeCase {
    const char* Name;
    std::string Source;
    // False when no usable start record was read: the segment is missing, or that record has a
    // wrong name, too few bytes or a bad value. A fault in a later record ends the table but
    // leaves this true, so a true result does not mean that the source had no errors.
    bool Result;
    // What the decoder holds afterwards. It stays at the 0x0100 set by the test when the start
    // word is 0FFFFH and when the start record is refused.
    int StartAddress;
    // In the form Describe gives. Arrays completed before a fault stay in it, and an array whose
    // record breaks off is missing. One with surplus values (Error 023) stays too, with just the
    // bytes its count asked for.
    std::string Table;
    // The whole output, so an empty string asserts that nothing was printed. Some messages, such
    // as Error 015 for a misnamed start record, can come without a line break, and the text must
    // then end without one.
    std::string Console;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TDecodeCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class DecodeTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTest, DecodesTheSegment) {
    const TDecodeCase& c = GetParam();
    TDecoderFixture f(c.Source);
    // This has to come before Decode, which lays the arrays out from this value unless the start
    // record replaces it.
    f.Decoder.StartAddress = 0x0100;  // the default an image of 0x100 bytes gives
    EXPECT_EQ(f.Decoder.Decode(), c.Result);
    EXPECT_EQ(f.Decoder.StartAddress, c.StartAddress);
    // Compared for failed decodes as well: a refused start record must leave no array behind.
    EXPECT_EQ(Describe(f.Decoder.Arrays), c.Table);
    EXPECT_EQ(f.Console.Text(), c.Console);
}

// A count byte has its number in bits 4-0, and bit 5 announces a second byte with the low half:
// 043H is 3, and 021H with 010H is 1 * 256 + 16 = 272. The kind after the k is 1 for bytes, 2 for
// words, 3 for both and 0 without values. In Layout an array begins where the one before it ends:
// 0x0100 + 5 = 0x0105, then 0x0105 + 6 = 0x010B. The empty c takes no room there, so d has the
// same address.
INSTANTIATE_TEST_SUITE_P(
    Records, DecodeTest,
    testing::Values(
        TDecodeCase{"WorkedExample",
                    "\tNAME\tAPP\n; C code before the segment\n" + kStart +
                        "\tDB\t043H\n\tDW\tg_abTab\n\tDB\t001H,002H,003H\n"
                        "\tDB\t044H\n\tDW\tg_awLim\n\tDW\t01234H\n\tDW\t05678H\n\tEND\n",
                    true, 0x0100, "g_abTab@0100 k1:010203 g_awLim@0103 k2:12345678", ""},
        TDecodeCase{"StartAddressFromTheRecord",
                    kSeg + "DB 002H\nDW g_iStartAddress\nDB 012H,034H\nDB 1H\nDW a\nDB 0AAH\nEND\n", true, 0x1234,
                    "a@1234 k1:AA", ""},
        TDecodeCase{"ExtraStartBytesAreIgnored", kSeg + "DB 3H\nDW g_iStartAddress\nDB 0H,20H,99H\nEND\n", true,
                    0x0020, "", ""},
        TDecodeCase{"OnlyTheStartRecord", kSeg + "DB 002H\nDW g_iStartAddress\nDW 0200H\nEND\n", true, 0x0200, "",
                    ""},
        TDecodeCase{"OtherSegmentsArePassedOver",
                    "RSEG ?XD?APP\nDB 5H\nRSEG\t?C_INITSEG\nDB 002H\nDW g_iStartAddress\nDW 0FFFFH\n"
                    "DB 1H\nDW a\nDB 7H\n",
                    true, 0x0100, "a@0100 k1:07", ""},
        TDecodeCase{"SecondSegmentIsIgnored", kStart + "DB 1H\nDW a\nDB 7H\nEND\n" + kSeg + "DB 1H\nDW b\nDB 8H\n",
                    true, 0x0100, "a@0100 k1:07", ""},
        TDecodeCase{"Layout",
                    kStart + "DB 5H\nDW a\nDB 1H,2H,3H,4H,5H\nDB 6H\nDW b\nDW 1H\nDW 2H\nDW 3H\n"
                             "DB 0H\nDW c\nDB 1H\nDW d\nDB 9H\n",
                    true, 0x0100, "a@0100 k1:0102030405 b@0105 k2:000100020003 c@010B k0: d@010B k1:09", ""},
        TDecodeCase{"CountBitsAboveFourIgnored", kStart + "DB 045H\nDW a\nDB 1H,2H,3H,4H,5H\n", true, 0x0100,
                    "a@0100 k1:0102030405", ""},
        TDecodeCase{"MixedKindHighByteFirst", kStart + "DB 5H\nDW m\nDW 1234H\nDB 1FFH\nDW 0ABCDH\n", true, 0x0100,
                    "m@0100 k3:1234FFABCD", ""},
        TDecodeCase{"CommaAfterWordIsAByte", kStart + "DB 3H\nDW m\nDW 1234H,56H\n", true, 0x0100,
                    "m@0100 k3:123456", ""},
        TDecodeCase{"QuotedCharacters", kStart + "DB 4H\nDW s\nDB 'A',' ',';','\xFF'\n", true, 0x0100,
                    "s@0100 k1:41203BFF", ""},
        TDecodeCase{"AllOnesWord", kStart + "DB 2H\nDW w\nDW FFFFFFFFH\n", true, 0x0100, "w@0100 k2:FFFF", ""},
        TDecodeCase{"OtherTokensBetweenValuesAreSkipped",
                    kStart + "DB 3H\nDW p\nDB 1H\n  ?C_LIB_CODE\n DB 2H ; c\nx DB 3H\n", true, 0x0100,
                    "p@0100 k1:010203", ""},
        TDecodeCase{"SymbolsNameEarlierArrays",
                    kStart + "DB 2H\nDW a\nDW 0H\nDB 4H\nDW p\nDW a + 05H\nDW a\n", true, 0x0100,
                    "a@0100 k2:0000 p@0102 k2:01050100", ""},
        TDecodeCase{"RecordsShareLinesAndSpreadOverLines",
                    kStart + "DB 2H DW a DB 1H DB 2H DB\n1H\nDW\nb\nDB\n9H\n", true, 0x0100,
                    "a@0100 k1:0102 b@0102 k1:09", ""},
        // Values beyond a record's count: the table ends at the ',' or "DW"
        // that should have opened the next record, with Error 023 for the
        // record read last, once.
        TDecodeCase{"FewerValuesTakeTheNextRecord",
                    kStart + "DB 3H\nDW a\nDB 001H,002H\nDB 002H\nDW b\nDB 005H,006H\n", true, 0x0100,
                    "a@0100 k1:010202", "Error 023: Array 'a' has more values than its count\n"},
        TDecodeCase{"SurplusCommaEndsTheTable", kStart + "DB 2H\nDW a\nDB 001H,002H,003H\nDB 1H\nDW b\nDB 9H\n",
                    true, 0x0100, "a@0100 k1:0102", "Error 023: Array 'a' has more values than its count\n"},
        TDecodeCase{"SurplusWordEndsTheTable",
                    kStart + "DB 42H\nDW g_abA\nDB 001H,002H\nDB 041H\nDW g_abB\nDB 009H\nDW 0304H\nDB 041H\nDW c\nDB 1H\n",
                    true, 0x0100, "g_abA@0100 k1:0102 g_abB@0102 k1:09",
                    "Error 023: Array 'g_abB' has more values than its count\n"},
        TDecodeCase{"SurplusValueOfTheStartRecord", kSeg + "DB 2H\nDW g_iStartAddress\nDW 0200H, 01H\nDB 1H\nDW a\nDB 9H\n",
                    true, 0x0200, "", "Error 023: Array 'g_iStartAddress' has more values than its count\n"},
        // Any other token ends the table without a word; so does a ',' in
        // place of the start record itself, which is no record at all.
        TDecodeCase{"OtherTokensEndTheTableSilently",
                    kStart + "DB 1H\nDW a\nDB 7H\nRSEG ?PR?x\nDB 1H\nDW b\nDB 9H\n", true, 0x0100, "a@0100 k1:07", ""},
        TDecodeCase{"ACommaInPlaceOfTheStartRecord", kSeg + ", 2H\nDW g_iStartAddress\nDW 0200H\n", false, 0x0100, "",
                    ""},
        TDecodeCase{"LongForm", kStart + "DB 021H\nDB 010H\nDW big\nDB " + [] {
                        // Writes the values as one comma list behind a single DB: 00H,01H up to
                        // 09H, then 00H again.
                        std::string values;
                        // The limit must equal the count in the record, 0x110. With fewer values
                        // the decoder would take the next record's bytes as values, and with more
                        // the table would end with Error 023.
                        for (int i = 0; i < 0x110; ++i) values += (i ? ",0" : "0") + std::to_string(i % 10) + "H";
                        return values;
                    }() + "\nDB 1H\nDW after\nDB 0EEH\n",
                    true, 0x0100,
                    [] {
                        // Goes through the same 272 steps as the source above. Since the values
                        // stay below ten, their decimal digit is also their hex digit and needs no
                        // conversion.
                        std::string bytes = "big@0100 k1:";
                        for (int i = 0; i < 0x110; ++i) bytes += "0" + std::to_string(i % 10);
                        // The next array begins at 0x0100 + 0x0110 = 0x0210. If the high part of
                        // the long count were lost, it would be expected at 0x0110 instead.
                        return bytes + " after@0210 k1:EE";
                    }(),
                    ""}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.Name); });

// The quoted line is the one the decoder has reached, which need not hold the fault: after a token
// that ends its line the next line is already read, so a bad count in "DB zz" is shown with the DW
// line below it and pos 0. With no line left, the line itself is shown and the position is its
// end, 6 for "DB zz" and its break. A long form's second byte must lie in 0 to 0FFH: 100H is
// refused, as is the quoted byte 0x80, and 03FH with 0FFH gives 31 * 256 + 255 = 8191.
INSTANTIATE_TEST_SUITE_P(
    Messages, DecodeTest,
    testing::Values(
        TDecodeCase{"NoSegment", "\tRSEG\t?PR?main\n\tEND\n", false, 0x0100, "",
                    ":File End\nError 000: Not found 'RSEG ?C_INITSEG'\n"},
        TDecodeCase{"RsegRsegIsNotFound", "RSEG RSEG ?C_INITSEG\nDB 002H\n", false, 0x0100, "",
                    ":File End\nError 000: Not found 'RSEG ?C_INITSEG'\n"},
        TDecodeCase{"SegmentWithoutDb", kSeg + "DW 1\n", false, 0x0100, "", ""},
        TDecodeCase{"StartRecordMisnamed", kSeg + "\tDB\t002H\n\tDW\tother\n\tDW\t0FFFFH\n", false, 0x0100, "",
                    "Error 015: g_iStartAddress not found"},
        TDecodeCase{"MisnamedShortStartRecord", kSeg + "DB 1H\nDW other\nDB 0H\n", false, 0x0100, "",
                    "Error 015: g_iStartAddress not found"},
        TDecodeCase{"ShortStartRecord", kSeg + "\tDB\t001H\n\tDW\tg_iStartAddress\n\tDB\t012H\n", false, 0x0100, "",
                    "Error 014: g_iStartAddress needs 2 bytes\n"},
        TDecodeCase{"EmptyStartRecord", kSeg + "DB 0H\nDW g_iStartAddress\nDB 1H\n", false, 0x0100, "",
                    "Error 014: g_iStartAddress needs 2 bytes\n"},
        TDecodeCase{"BadStartRecordCount", kSeg + "DB zz\n", false, 0x0100, "",
                    "Error 010: format error ' DB zz\n ' pos 6\n" + kSect + "zz\n" +
                        "Error 002: Check count invalidate ' DB zz\n '\n"},
        TDecodeCase{"Error002",
                    kStart + "\tDB\t1H\n\tDW\ta\n\tDB\t5H\n\tDB\tzz\n\tDW\tx\n", true, 0x0100, "a@0100 k1:05",
                    "Error 010: format error ' \tDW\tx\n ' pos 0\n" + kSect + "zz\n" +
                        "Error 002: Check count invalidate ' \tDW\tx\n '\n"},
        TDecodeCase{"Error003", kStart + "\tDB\t021H,010H\n\tDW\tx\n", true, 0x0100, "",
                    "Error 003: Check count invalidate ' \tDB\t021H,010H\n '\n"},
        TDecodeCase{"Error004", kStart + "\tDB\t021H\n\tDB\tzz\n\tDW\tx\n", true, 0x0100, "",
                    "Error 010: format error ' \tDW\tx\n ' pos 0\n" + kSect + "zz\n" +
                        "Error 004: Check count invalidate ' \tDW\tx\n '\n"},
        TDecodeCase{"Error013TooLarge", kStart + "\tDB\t021H\n\tDB\t100H\n\tDW\tx\n", true, 0x0100, "",
                    "Error 013: Check count invalidate ' \tDW\tx\n '\n"},
        TDecodeCase{"Error013Negative", kStart + "\tDB\t03FH\n\tDB\t'\x80' ; c\n\tDW\tx\n", true, 0x0100, "",
                    "Error 013: Check count invalidate ' \tDB\t'\x80' ; c\n '\n"},
        TDecodeCase{"LongFormHighestCount", kStart + "\tDB\t03FH\n\tDB\t0FFH\n\tDW\tx\n", true, 0x0100, "",
                    "Error 011: Unexpected end of file, scan data number 0,total number 8191\nError 020 : Scan x\n"},
        TDecodeCase{"Error005", kStart + "DB 1H\nDW a\nDB 1H\n\tDB\t003H\n\tDB\tname\n", true, 0x0100, "a@0100 k1:01",
                    "Error 005: Check Array Name ' \tDB\tname\n ',DB != DW\n"},
        TDecodeCase{"Error006", kStart + "\tDB\t002H\n\tDW\tarr\n\tDB\t001H,zz\n", true, 0x0100, "",
                    "Error 009: format error ' \tDB\t001H,zz\n '\n"
                    "Error 006: Scan data ' \tDB\t001H,zz\n '\n"
                    "           Scan data number 1,total number 2\n"
                    "Error 020 : Scan arr\n"},
        TDecodeCase{"Error006AtEnd", kStart + "\tDB\t002H\n\tDW\tarr\n\tDB\t001H,\n\tEND\n", true, 0x0100, "",
                    "Error 008: format error ' \tEND\n '\n"
                    "Error 006: Scan data ' \tEND\n '\n"
                    "           Scan data number 1,total number 2\n"
                    "Error 020 : Scan arr\n"},
        TDecodeCase{"Error007", kStart + "\tDB\t002H\n\tDW\tarr\n\tDW\tzz\n", true, 0x0100, "",
                    "Error 010: format error ' \tDW\tzz\n ' pos 7\n" + kSect + "zz\n" +
                        "Error 007: Scan data ' \tDW\tzz\n '\n"
                        "           Scan data number 0,total number 2\n"
                        "Error 020 : Scan arr\n"},
        TDecodeCase{"Error007OnEnd", kStart + "\tDB\t002H\n\tDW\tarr\n\tDW\n\tEND\n", true, 0x0100, "",
                    "Error 010: format error ' \tEND\n ' pos 5\n" + kSect + "END\n" +
                        "Error 007: Scan data ' \tEND\n '\n"
                        "           Scan data number 0,total number 2\n"
                        "Error 020 : Scan arr\n"},
        TDecodeCase{"OwnNameIsNotYetASymbol", kStart + "\tDB\t002H\n\tDW\tself\n\tDW\tself\n\tEND\n", true, 0x0100,
                    "",
                    "Error 010: format error ' \tEND\n ' pos 0\n" + kSect + "self\n" +
                        "Error 007: Scan data ' \tEND\n '\n"
                        "           Scan data number 0,total number 2\n"
                        "Error 020 : Scan self\n"},
        TDecodeCase{"Error011", kStart + "DB 1H\nDW a\nDB 1H\n\tDB\t003H\n\tDW\tarr\n\tDB\t001H\n\tEND\n", true, 0x0100,
                    "a@0100 k1:01",
                    "Error 011: Unexpected end of file, scan data number 1,total number 3\nError 020 : Scan arr\n"},
        TDecodeCase{"Error011AtEndOfFile", kStart + "\tDB\t003H\n\tDW\tarr\n\tDW\t1H", true, 0x0100, "",
                    "Error 011: Unexpected end of file, scan data number 2,total number 3\nError 020 : Scan arr\n"},
        TDecodeCase{"Error012", kStart + "\tDB\t002H\n\tDW\tarr\n\tDB\t001H\n\tDW\t01234H\n\tEND\n", true, 0x0100, "",
                    "Error 012: Word value exceeds array size ' \tEND\n '\nError 020 : Scan arr\n"},
        TDecodeCase{"Error012OddCount", kStart + "\tDB\t001H\n\tDW\tarr\n\tDW\t01234H ; w\n", true, 0x0100, "",
                    "Error 012: Word value exceeds array size ' \tDW\t01234H ; w\n '\nError 020 : Scan arr\n"}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.Name); });

// The records of variables outside the image, whose count's bits 7-6 give
// their memory class and whose variable follows "DB" (class 11 with its
// first value at once): a link run reads and passes them over, the
// two-argument run refuses them with Error 005, as it always did.
struct TClassCase {
    const char* Name;
    std::string Source;
    // A record passed over does not count as a failure, even in front of the start record; a fault
    // inside one there does, because the start address is then not reached.
    bool LinkResult;
    // A record passed over has no entry and takes no address, so an array behind it still begins
    // at 0x0100, or right behind the last array that was placed.
    std::string LinkTable;
    std::string LinkConsole;
    // False where the refused record stands in front of the start record, as no start address has
    // been read by then. Behind it, a refusal merely ends the table.
    bool TwoArgResult;
    std::string TwoArgTable;
    // Usually Error 005 for the first record passed over by the link run. A fault in the count
    // itself is found before the name is read, so both runs then print the same message.
    std::string TwoArgConsole;
};

void PrintTo(const TClassCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class MemoryClassTest : public testing::TestWithParam<TClassCase> {};

TEST_P(MemoryClassTest, LinkRunPassesOverTheTwoArgumentRunRefuses) {
    const TClassCase& c = GetParam();
    for (const bool link : {true, false}) {
        // Both passes go through the same three checks, so a failure has to say which run it came
        // from.
        SCOPED_TRACE(link ? "link run" : "two-argument run");
        // A new fixture for each pass keeps the table, the reading position and the captured text
        // of the link run out of the other one.
        TDecoderFixture f(c.Source);
        // Chosen before Decode, since it decides whether a count followed by DB is passed over or
        // refused.
        f.Decoder.LinkRun = link;
        f.Decoder.StartAddress = 0x0100;
        EXPECT_EQ(f.Decoder.Decode(), link ? c.LinkResult : c.TwoArgResult);
        EXPECT_EQ(Describe(f.Decoder.Arrays), link ? c.LinkTable : c.TwoArgTable);
        EXPECT_EQ(f.Console.Text(), link ? c.LinkConsole : c.TwoArgConsole);
    }
}

// The number of copies has to match the count of the record it fills: 00AH takes ten lines of one
// value, and 020H with 040H takes 64. With a line of three values, eleven copies fill the 33 of
// 0A0H with 021H.
std::string Repeated(const std::string& line, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i) lines += line;
    return lines;
}

// `line` brings its own line break, so the closing quote of the message stands on the next output
// line. `found` is the token met where DW was wanted: DB for a record that names its variable on a
// new line, a comma where the operand follows the count at once, or another word such as MOV.
std::string Error005(const std::string& line, const std::string& found = "DB") {
    return "Error 005: Check Array Name ' " + line + " '," + found + " != DW\n";
}

// An ordinary array record, class 01 with one byte, put behind the records under test. When it
// comes out as a@0100 k1:07, the decoder has consumed exactly the record before it: a token too
// few or too many would end the table or garble this entry.
const std::string kPlacedA = "\tDB\t041H\n\tDW\ta\n\tDB\t007H\n";

// The class is in bits 7-6 and the rest is the count as elsewhere: 00AH is class 00 with ten
// values, 087H class 10 with seven, 0C1H class 11 with one. 0A0H is a class 10 long form, and 021H
// behind it makes 33 values. In class 11 an operand and its offset are one value together, so 0C2H
// covers f1 + 000H and f2 - 001H. With 0C0H there is nothing to pass over, and the DB that follows
// already opens the next record.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MemoryClassTest,
    testing::Values(
        TClassCase{"InternalData", kStart + "\tDB\t00AH\n\tDB\tseg_arr\n" + Repeated("\tDB\t0C0H\n", 10) + kPlacedA,
                   true, "a@0100 k1:07", "", true, "", Error005("\tDB\tseg_arr\n")},
        TClassCase{"InternalDataLongForm",
                   kStart + "\tDB\t020H\n\tDB\t040H\n\tDB\tsong_bee\n" + Repeated("\tDB\t005H\n", 64) + kPlacedA, true,
                   "a@0100 k1:07", "", true, "", Error005("\tDB\tsong_bee\n")},
        TClassCase{"InternalDataHoldingAWord", kStart + "\tDB\t002H\n\tDB\tdisplay_time\n\tDW\t00000H\n" + kPlacedA,
                   true, "a@0100 k1:07", "", true, "", Error005("\tDB\tdisplay_time\n")},
        TClassCase{"PagedData", kStart + "\tDB\t087H\n\tDB\tLOW (ds_dat_time_set)\n" + Repeated("\tDB\t000H\n", 7) +
                                    kPlacedA,
                   true, "a@0100 k1:07", "", true, "", Error005("\tDB\tLOW (ds_dat_time_set)\n")},
        TClassCase{"PagedDataLongForm",
                   kStart + "\tDB\t0A0H\n\tDB\t021H\n\tDB\tLOW (buf)\n" + Repeated("\tDB\t001H,002H,003H\n", 11) +
                       kPlacedA,
                   true, "a@0100 k1:07", "", true, "", Error005("\tDB\tLOW (buf)\n")},
        TClassCase{"Bit", kStart + "\tDB\t0C1H, shouldProcess + 000H\t; bit-init\n" + kPlacedA, true, "a@0100 k1:07",
                   "", true, "", Error005("\tDB\t0C1H, shouldProcess + 000H\t; bit-init\n", ",")},
        TClassCase{"TwoBitsOnOneLine", kStart + "\tDB\t0C2H, f1 + 000H, f2 - 001H\n" + kPlacedA, true, "a@0100 k1:07",
                   "", true, "", Error005("\tDB\t0C2H, f1 + 000H, f2 - 001H\n", ",")},
        TClassCase{"BitAfterItsOwnDb", kStart + "\tDB\t0C1H\n\tDB\tflag + 000H\n" + kPlacedA, true, "a@0100 k1:07", "",
                   true, "", Error005("\tDB\tflag + 000H\n")},
        // An operand that ends its line takes no offset from the next line,
        // which then ends the table.
        TClassCase{"NoOffsetFromTheNextLine", kStart + "\tDB\t0C1H\n\tDB\tflag\n+ 01H\n" + kPlacedA, true, "", "",
                   true, "", Error005("\tDB\tflag\n")},
        TClassCase{"NoBitsTheDbOpensTheNextRecord", kStart + "\tDB\t0C0H\n" + kPlacedA, true, "a@0100 k1:07", "",
                   true, "", Error005("\tDB\t041H\n")},
        TClassCase{"ADbThatEndsItsLineNamesNothing", kStart + "\tDB\t002H\n\tDB\n\tDB\t001H,002H\n" + kPlacedA, true,
                   "a@0100 k1:07", "", true, "", Error005("\tDB\t001H,002H\n")},
        TClassCase{"BetweenArrays",
                   kStart + "\tDB\t041H\n\tDW\tx\n\tDB\t001H\n\tDB\t001H\n\tDB\tbits\n\tDB\t000H\n"
                            "\tDB\t0C1H, b + 000H\n" + kPlacedA,
                   true, "x@0100 k1:01 a@0101 k1:07", "", true, "x@0100 k1:01", Error005("\tDB\tbits\n")},
        TClassCase{"BeforeTheStartRecord",
                   "\tRSEG\t?C_INITSEG\n\tDB\t001H\n\tDB\tbits\n\tDB\t000H\n\tDB\t002H\n\tDW\tg_iStartAddress\n"
                   "\tDW\t00200H\n" + kPlacedA,
                   true, "a@0200 k1:07", "", false, "", Error005("\tDB\tbits\n")},
        TClassCase{"OnlyRecordsPassedOverBesideTheStart",
                   kStart + "\tDB\t001H\n\tDB\tc\n\tDB\t000H\n\tDB\t0C1H, b + 000H\n\tEND\n", true, "", "", true, "",
                   Error005("\tDB\tc\n")},
        // The records that stay as they were: class 00 with "DW" is placed,
        // class 01 with "DB" and class 11 with another token are refused.
        TClassCase{"InternalDataCountWithDwIsPlaced", kStart + "\tDB\t002H\n\tDW\tw\n\tDW\t01234H\n", true,
                   "w@0100 k2:1234", "", true, "w@0100 k2:1234", ""},
        TClassCase{"ExternalDataWithDbIsRefused", kStart + "\tDB\t041H\n\tDB\tx\n\tDB\t001H\n", true, "",
                   Error005("\tDB\tx\n"), true, "", Error005("\tDB\tx\n")},
        TClassCase{"BitWithAnotherTokenIsRefused", kStart + "\tDB\t0C1H\n\tMOV\tA,R7\n", true, "",
                   Error005("\tMOV\tA,R7\n", "MOV"), true, "", Error005("\tMOV\tA,R7\n", "MOV")}),
    [](const testing::TestParamInfo<TClassCase>& info) { return std::string(info.param.Name); });

// Bad input in a record passed over: the message that the same fault gives in
// an array's record, naming the record by the operand that names its
// variable; the two-argument run stops at Error 005 before it.
INSTANTIATE_TEST_SUITE_P(
    Faults, MemoryClassTest,
    testing::Values(
        TClassCase{"ValuesRunOut", kStart + "\tDB\t003H\n\tDB\tx\n\tDB\t001H,002H\n" + kPlacedA, true, "",
                   "Error 023: Array 'x' has more values than its count\n", true, "", Error005("\tDB\tx\n")},
        TClassCase{"SurplusBit", kStart + "\tDB\t0C1H, f1 + 000H, f2 + 000H\n" + kPlacedA, true, "",
                   "Error 023: Array 'f1 + 000H' has more values than its count\n", true, "",
                   Error005("\tDB\t0C1H, f1 + 000H, f2 + 000H\n", ",")},
        TClassCase{"LongFormWithoutItsDb", kStart + "\tDB\t020H\n\t040H\n\tDB\tx\n", true, "",
                   "Error 003: Check count invalidate ' \tDB\tx\n '\n", true, "",
                   "Error 003: Check count invalidate ' \tDB\tx\n '\n"},
        TClassCase{"LongFormLowByteOutOfRange", kStart + "\tDB\t020H\n\tDB\t100H\n\tDB\tx\n", true, "",
                   "Error 013: Check count invalidate ' \tDB\tx\n '\n", true, "",
                   "Error 013: Check count invalidate ' \tDB\tx\n '\n"},
        TClassCase{"EndInside", kStart + "\tDB\t003H\n\tDB\tx\n\tDB\t001H\n\tEND\n", true, "",
                   "Error 011: Unexpected end of file, scan data number 1,total number 3\nError 020 : Scan x\n", true,
                   "", Error005("\tDB\tx\n")},
        TClassCase{"SourceEndsInside", kStart + "\tDB\t087H\n\tDB\tLOW (t)\n\tDB\t001H,002H", true, "",
                   "Error 011: Unexpected end of file, scan data number 2,total number 7\nError 020 : Scan LOW (t)\n",
                   true, "", Error005("\tDB\tLOW (t)\n")},
        TClassCase{"EndWhereAByteValueShouldBe", kStart + "\tDB\t002H\n\tDB\tx\n\tDB\t001H,\n\tEND\n", true, "",
                   "Error 008: format error ' \tEND\n '\nError 006: Scan data ' \tEND\n '\n"
                   "           Scan data number 1,total number 2\nError 020 : Scan x\n",
                   true, "", Error005("\tDB\tx\n")},
        TClassCase{"ASignWhereAByteValueShouldBe", kStart + "\tDB\t0C1H, + 000H\n", true, "",
                   "Error 009: format error ' \tDB\t0C1H, + 000H\n '\nError 006: Scan data ' \tDB\t0C1H, + 000H\n '\n"
                   "           Scan data number 0,total number 1\nError 020 : Scan \n",
                   true, "", Error005("\tDB\t0C1H, + 000H\n", ",")},
        TClassCase{"ACommaWhereAWordValueShouldBe", kStart + "\tDB\t002H\n\tDB\tx\n\tDW\t,\n", true, "",
                   "Error 010: format error ' \tDW\t,\n ' pos 5\n" + kSect + ",\nError 007: Scan data ' \tDW\t,\n '\n"
                   "           Scan data number 0,total number 2\nError 020 : Scan x\n",
                   true, "", Error005("\tDB\tx\n")},
        TClassCase{"WordAtTheLastByte", kStart + "\tDB\t001H\n\tDB\tx\n\tDW\t00000H\n", true, "",
                   "Error 012: Word value exceeds array size ' \tDW\t00000H\n '\nError 020 : Scan x\n", true, "",
                   Error005("\tDB\tx\n")},
        TClassCase{"FaultBeforeTheStartRecord",
                   "\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDB\tx\n\tDB\t001H\n\tEND\n\tDB\t002H\n\tDW\tg_iStartAddress\n",
                   false, "",
                   "Error 011: Unexpected end of file, scan data number 1,total number 2\nError 020 : Scan x\n", false,
                   "", Error005("\tDB\tx\n")},
        TClassCase{"SurplusValuesBeforeTheStartRecord",
                   "\tRSEG\t?C_INITSEG\n\tDB\t001H\n\tDB\tx\n\tDB\t001H,002H\n\tDB\t002H\n\tDW\tg_iStartAddress\n",
                   false, "", "Error 023: Array 'x' has more values than its count\n", false, "",
                   Error005("\tDB\tx\n")},
        TClassCase{"StartRecordMisnamedAfterARecordPassedOver",
                   "\tRSEG\t?C_INITSEG\n\tDB\t001H\n\tDB\tx\n\tDB\t001H\n\tDB\t002H\n\tDW\tother\n\tDW\t0H\n", false, "",
                   "Error 015: g_iStartAddress not found\n", false, "", Error005("\tDB\tx\n")}),
    [](const testing::TestParamInfo<TClassCase>& info) { return std::string(info.param.Name); });

// A pointer into an earlier array: the symbol's address with the offset that
// follows it on its line; the bytes the record of `p` stores.
struct TOffsetCase {
    const char* Name;
    std::string Values;  // the values of p's record, after "DB count" and "DW p"
    // Put in front of an H as decimal digits, so it must stay below ten: 10 would be read as 10H,
    // which is 16. It counts bytes, so a single DW needs 2.
    int Count;
    // The entry for p alone. Its address is 0x0102 throughout, behind the two bytes of g_a.
    std::string Bytes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TOffsetCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class SymbolOffsetTest : public testing::TestWithParam<TOffsetCase> {};

TEST_P(SymbolOffsetTest, StoresTheAddressPlusTheOffset) {
    const TOffsetCase& c = GetParam();
    // The record of g_a has to come first, because a symbol has an address at once only if its
    // array is already decoded. It occupies 0x0100 and 0x0101.
    TDecoderFixture f(kStart + "DB 2H\nDW g_a\nDW 0H\nDB " + std::to_string(c.Count) + "H\nDW p\n" + c.Values +
                      "\nEND\n");
    // An address other than 0 makes the sum recognizable: from 0x0000, g_a + 02H would store 0002
    // whether or not the address was added.
    f.Decoder.StartAddress = 0x0100;
    EXPECT_TRUE(f.Decoder.Decode());
    // The checks below make sense only with both arrays there. If p was refused, the console text
    // added here tells why.
    ASSERT_EQ(f.Decoder.Arrays.Count(), 2) << f.Console.Text();
    EXPECT_EQ(Describe(f.Decoder.Arrays), "g_a@0100 k2:0000 " + c.Bytes);
    // An offset that cannot be used is dropped without a message, so this holds for the cases of
    // that kind too.
    EXPECT_EQ(f.Console.Text(), "");
}

// A word stores the low 16 bits of the sum: 0x0100 - 0x0200 gives FF00, and 0x0100 + 0xFFFFFFFF
// gives 00FF. A byte stores the low 8, so 0x0101 leaves 01. What follows on the symbol's line is
// dropped: in "DW g_a + 02H, 05H" the 05H is no value, and the third byte comes from the 7H on the
// next line. A decimal offset goes up to 4294967295; one more is not taken as an offset and leaves
// the address 0x0100.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolOffsetTest,
    testing::Values(
        TOffsetCase{"PlusHex", "DW g_a + 02H", 2, "p@0102 k2:0102"},
        TOffsetCase{"PlusHexLetters", "DW g_a + 0AH", 2, "p@0102 k2:010A"},
        TOffsetCase{"MinusHex", "DW g_a - 01H", 2, "p@0102 k2:00FF"},
        TOffsetCase{"PlusDecimalZero", "DW g_a + 0", 2, "p@0102 k2:0100"},
        TOffsetCase{"PlusDecimal", "DW g_a + 3", 2, "p@0102 k2:0103"},
        TOffsetCase{"WithoutBlanks", "DW g_a+02H", 2, "p@0102 k2:0102"},
        TOffsetCase{"BeforeAComment", "DW g_a + 02H ; &g_a[1]", 2, "p@0102 k2:0102"},
        TOffsetCase{"RestOfTheLinePassedOver", "DW g_a + 02H, 05H\nDB 7H", 3, "p@0102 k3:010207"},
        TOffsetCase{"OnlyTheFirstOffset", "DW g_a + 02H + 01H", 2, "p@0102 k2:0102"},
        TOffsetCase{"BelowZeroWraps", "DW g_a - 0200H", 2, "p@0102 k2:FF00"},
        TOffsetCase{"LargestHexWraps", "DW g_a + 0FFFFFFFFH", 2, "p@0102 k2:00FF"},
        TOffsetCase{"LargestDecimalWraps", "DW g_a + 4294967295", 2, "p@0102 k2:00FF"},
        TOffsetCase{"ByteTakesTheLowByte", "DB g_a + 1", 1, "p@0102 k1:01"},
        TOffsetCase{"ByteOfALargerSum", "DB g_a + 0FFH", 1, "p@0102 k1:FF"},
        // No offset: the address alone, the rest of the line passed over.
        TOffsetCase{"DecimalTooLarge", "DW g_a + 4294967296", 2, "p@0102 k2:0100"},
        TOffsetCase{"NameAfterSign", "DW g_a + x", 2, "p@0102 k2:0100"},
        TOffsetCase{"QuotedAfterSign", "DW g_a + 'A'", 2, "p@0102 k2:0100"},
        TOffsetCase{"LowerCaseH", "DW g_a + 12h", 2, "p@0102 k2:0100"},
        TOffsetCase{"TwoSigns", "DW g_a + -1", 2, "p@0102 k2:0100"},
        TOffsetCase{"CommaInsteadOfSign", "DW g_a , 05H\nDB 7H", 3, "p@0102 k3:010007"},
        TOffsetCase{"LoneSign", "DW g_a +", 2, "p@0102 k2:0100"},
        TOffsetCase{"SignBeforeComment", "DW g_a + ; c", 2, "p@0102 k2:0100"},
        // A symbol that ended its line takes nothing from the next one.
        TOffsetCase{"SymbolEndedItsLine", "DW g_a\nDB 05H", 3, "p@0102 k3:010005"}),
    [](const testing::TestParamInfo<TOffsetCase>& info) { return std::string(info.param.Name); });

// In a link run, a value that names no array decoded before it is kept as
// a reference for the run to resolve (its value 0 until then): not a count,
// not a value of the start record, not an operand of a record passed over,
// and never in the two-argument run. A data-class record named
// g_iStartAddress before the start record is the start record.
struct TReferenceCase {
    const char* Name;
    std::string Source;
    // False in the cases which show that the two-argument run refuses what a link run accepts.
    bool LinkRun;
    bool Result;
    int StartAddress;  // the decoder starts at 0x0100
    // A reference already takes up its one or two bytes, so the addresses of the arrays behind it
    // do not depend on how it is resolved.
    std::string Table;
    // The array is given by its index in the table, counted from 0, and `at` is the byte within
    // its data: ext+00000000@1:1b is byte 1 of the second array. An empty string means that
    // nothing was left to resolve.
    std::string References;  // "name+offset@array:at" with w or b, in order
    std::string Console;
};

void PrintTo(const TReferenceCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

// Follows the order in which the decoder stored the references, which in these cases is their
// order in the source.
std::string DescribeReferences(const TDecodeSrc& decoder) {
    std::string text;
    for (const TSymbolReference& r : decoder.References) {
        char line[128];
        // The offset is printed as eight hex digits, so a negative one appears in two's
        // complement: "- 1" becomes FFFFFFFF and "- 02H" becomes FFFFFFFE. The last letter tells
        // how much is to be filled in, w for two bytes and b for one.
        std::snprintf(line, sizeof line, "%s%s+%08X@%d:%d%c", text.empty() ? "" : " ", r.Name.c_str(), r.Offset,
                      r.Array, r.At, r.Word ? 'w' : 'b');
        text += line;
    }
    return text;
}

class LinkReferenceTest : public testing::TestWithParam<TReferenceCase> {};

TEST_P(LinkReferenceTest, KeepsWhatTheRunResolves) {
    const TReferenceCase& c = GetParam();
    TDecoderFixture f(c.Source);
    // Has to be set before Decode, because it settles whether an unknown name is kept as a
    // reference or gives Error 010.
    f.Decoder.LinkRun = c.LinkRun;
    f.Decoder.StartAddress = 0x0100;
    EXPECT_EQ(f.Decoder.Decode(), c.Result);
    EXPECT_EQ(f.Decoder.StartAddress, c.StartAddress);
    EXPECT_EQ(Describe(f.Decoder.Arrays), c.Table);
    // A refused record must take its references with it. Since they point into the table by index,
    // one left over would name an array that is not there, or a wrong one.
    EXPECT_EQ(DescribeReferences(f.Decoder), c.References);
    EXPECT_EQ(f.Console.Text(), c.Console);
}

// Its address differs from the 00200H in the records beside it, so the result shows which one was
// used: 0x0300 means this record, 0x0200 the other.
const std::string kFixedStartRecord = "DB 002H\nDW g_iStartAddress\nDW 00300H\n";

// In WhereInTheTableAndTheData the record p has six bytes: 1H at 0, ext at 1, and the words ?C_X
// at 2 and _x1 at 4, all but the first kept as zeros. A name that is already in the table leaves
// no reference, so a + 1 is stored at once as 0101. Tokens that are no names, such as 12h, zz\q or
// the directive DB, still end the table with a format error. A reference has to fit like a number
// does: a word in an array of one byte gives Error 012.
INSTANTIATE_TEST_SUITE_P(
    References, LinkReferenceTest,
    testing::Values(
        TReferenceCase{"ALaterArrayOfItsModule", kStart + "DB 2H\nDW p\nDW q + 02H\nDB 1H\nDW q\nDB 5H\nEND\n", true,
                       true, 0x0100, "p@0100 k2:0000 q@0102 k1:05", "q+00000002@0:0w", ""},
        TReferenceCase{"AByteWithANegativeOffset", kStart + "DB 1H\nDW p\nDB ext - 1\nEND\n", true, true, 0x0100,
                       "p@0100 k1:00", "ext+FFFFFFFF@0:0b", ""},
        TReferenceCase{"WhereInTheTableAndTheData",
                       kStart + "DB 1H\nDW a\nDB 7H\nDB 6H\nDW p\nDB 1H, ext + 0\nDW ?C_X\nDW _x1 - 02H ; c\nEND\n",
                       true, true, 0x0100, "a@0100 k1:07 p@0101 k3:010000000000",
                       "ext+00000000@1:1b ?C_X+00000000@1:2w _x1+FFFFFFFE@1:4w", ""},
        TReferenceCase{"AnEarlierArrayIsResolvedAtOnce", kStart + "DB 1H\nDW a\nDB 7H\nDB 2H\nDW p\nDW a + 1\nEND\n",
                       true, true, 0x0100, "a@0100 k1:07 p@0101 k2:0101", "", ""},
        TReferenceCase{"ARefusedRecordDropsItsReferences",
                       kStart + "DB 1H\nDW a\nDW ext\nDB 3H\nDW p\nDW ext\nDB 12h\nEND\n", true, true, 0x0100, "",
                       "",
                       "Error 012: Word value exceeds array size ' DB 3H\n '\nError 020 : Scan a\n"},
        TReferenceCase{"ARefusedRecordAfterAnArray",
                       kStart + "DB 2H\nDW a\nDW ext\nDB 3H\nDW p\nDW ext\nDB 12h\nEND\n", true, true, 0x0100,
                       "a@0100 k2:0000", "ext+00000000@0:0w",
                       "Error 009: format error ' END\n '\nError 006: Scan data ' END\n '\n"
                       "           Scan data number 2,total number 3\nError 020 : Scan p\n"},
        // What is no name stays an error, as in the two-argument run (the
        // line shown is the one after the token that ended its line).
        TReferenceCase{"ATypo", kStart + "DB 1H\nDW p\nDB 12h\nEND\n", true, true, 0x0100, "", "",
                       "Error 009: format error ' END\n '\nError 006: Scan data ' END\n '\n"
                       "           Scan data number 0,total number 1\nError 020 : Scan p\n"},
        TReferenceCase{"ABackslash", kStart + "DB 2H\nDW p\nDW zz\\q\nEND\n", true, true, 0x0100, "", "",
                       "Error 010: format error ' END\n ' pos 0\n" + kSect + "zz\\q\n"
                       "Error 007: Scan data ' END\n '\n           Scan data number 0,total number 2\n"
                       "Error 020 : Scan p\n"},
        TReferenceCase{"TheSourceEndsInsideARecord", kStart + "DB 2H\nDW p\nDW", true, true, 0x0100, "", "",
                       "Error 010: format error ' DW ' pos 2\n" + kSect + "END\n"
                       "Error 007: Scan data ' DW '\n           Scan data number 0,total number 2\n"
                       "Error 020 : Scan p\n"},
        TReferenceCase{"ADirectiveIsNoName", kStart + "DB 2H\nDW p\nDW DB\nEND\n", true, true, 0x0100, "", "",
                       "Error 010: format error ' END\n ' pos 0\n" + kSect + "DB\n"
                       "Error 007: Scan data ' END\n '\n           Scan data number 0,total number 2\n"
                       "Error 020 : Scan p\n"},
        TReferenceCase{"ACountIsNeverDeferred", kStart + "DB 1H\nDW a\nDB ext\nDB cnt\nDW p\nEND\n", true, true, 0x0100,
                       "a@0100 k1:00", "ext+00000000@0:0b",
                       "Error 010: format error ' DW p\n ' pos 0\n" + kSect + "cnt\n"
                       "Error 002: Check count invalidate ' DW p\n '\n"},
        TReferenceCase{"NorAStartValue", kSeg + "DB 2H\nDW g_iStartAddress\nDW ext\nDB 1H\nDW a\nDB 1H\n", true,
                       false, 0x0100, "", "",
                       "Error 010: format error ' DB 1H\n ' pos 0\n" + kSect + "ext\n"
                       "Error 007: Scan data ' DB 1H\n '\n           Scan data number 0,total number 2\n"
                       "Error 020 : Scan g_iStartAddress\n"},
        TReferenceCase{"NorAnOperandOfARecordPassedOver", kStart + "DB 002H\nDB x\nDW ext\nDB 1H\nDW a\nDB 1H\n",
                       true, true, 0x0100, "a@0100 k1:01", "", ""},
        TReferenceCase{"NorAValueOfTheTwoArgumentRun", kStart + "DB 2H\nDW p\nDW ext\nEND\n", false, true, 0x0100,
                       "", "",
                       "Error 010: format error ' END\n ' pos 0\n" + kSect + "ext\n"
                       "Error 007: Scan data ' END\n '\n           Scan data number 0,total number 2\n"
                       "Error 020 : Scan p\n"}),
    [](const testing::TestParamInfo<TReferenceCase>& info) { return std::string(info.param.Name); });

// An array that fixes no address of its own, so the address it gets in the table shows the start
// address in force when it was laid out.
const std::string kArrayA = "DB 041H\nDW a\nDB 7H\nEND\n";

// Behind DB the variable may stand alone or inside LOW and parentheses, with or without blanks and
// tabs. HIGH, an offset, a missing or followed parenthesis, a longer name or a class 11 record
// does not make a start record, and the one behind it is used. Two single bytes are joined with
// the high one first: 002H,001H gives 0x0201. The size is checked before surplus values are, so a
// count of 1 followed by two values gives Error 014, not Error 023. Once a start record has been
// read, a second one of class 00 is passed over.
INSTANTIATE_TEST_SUITE_P(
    StartRecords, LinkReferenceTest,
    testing::Values(
        TReferenceCase{"ExternalData", kSeg + "DB 002H\nDW g_iStartAddress\nDW 00200H\n" + kArrayA, true, true, 0x0200,
                       "a@0200 k1:07", "", ""},
        TReferenceCase{"InternalData", kSeg + "DB 002H\nDB g_iStartAddress\nDW 00200H\n" + kArrayA, true, true,
                       0x0200, "a@0200 k1:07", "", ""},
        TReferenceCase{"InternalDataAsBytes", kSeg + "DB 002H\nDB g_iStartAddress\nDB 002H,001H\n" + kArrayA, true,
                       true, 0x0201, "a@0201 k1:07", "", ""},
        TReferenceCase{"InternalDataFloating", kSeg + "DB 002H\nDB g_iStartAddress\nDW 0FFFFH\n" + kArrayA, true, true,
                       0x0100, "a@0100 k1:07", "", ""},
        TReferenceCase{"PagedData", kSeg + "DB 082H\nDB LOW (g_iStartAddress)\nDW 00200H\n" + kArrayA, true, true,
                       0x0200, "a@0200 k1:07", "", ""},
        TReferenceCase{"PagedDataWithoutBlanks", kSeg + "DB 082H\nDB LOW(g_iStartAddress)\nDW 00200H\n" + kArrayA,
                       true, true, 0x0200, "a@0200 k1:07", "", ""},
        TReferenceCase{"PagedDataWithBlanksAndTabs",
                       kSeg + "DB 082H\nDB LOW \t( g_iStartAddress\t)\t; c\nDW 00200H\n" + kArrayA, true, true, 0x0200,
                       "a@0200 k1:07", "", ""},
        TReferenceCase{"InternalDataAfterOthersPassedOver",
                       kSeg + "DB 001H\nDB x\nDB 0H\nDB 0C1H, b + 000H\nDB 002H\nDB g_iStartAddress\nDW 00200H\n" +
                           kArrayA,
                       true, true, 0x0200, "a@0200 k1:07", "", ""},
        // Other names are passed over, and the next record is the start.
        TReferenceCase{"ALongerName", kSeg + "DB 082H\nDB LOW (g_iStartAddressX)\nDW 00200H\n" + kFixedStartRecord + kArrayA,
                       true, true, 0x0300, "a@0300 k1:07", "", ""},
        TReferenceCase{"HighByte", kSeg + "DB 082H\nDB HIGH (g_iStartAddress)\nDW 00200H\n" + kFixedStartRecord + kArrayA,
                       true, true, 0x0300, "a@0300 k1:07", "", ""},
        TReferenceCase{"AnOffset", kSeg + "DB 002H\nDB g_iStartAddress + 1\nDW 00200H\n" + kFixedStartRecord + kArrayA,
                       true, true, 0x0300, "a@0300 k1:07", "", ""},
        TReferenceCase{"NoClosingParenthesis",
                       kSeg + "DB 082H\nDB LOW (g_iStartAddress\nDW 00200H\n" + kFixedStartRecord + kArrayA, true, true,
                       0x0300, "a@0300 k1:07", "", ""},
        TReferenceCase{"MoreAfterTheParenthesis",
                       kSeg + "DB 082H\nDB LOW (g_iStartAddress) + 1\nDW 00200H\n" + kFixedStartRecord + kArrayA, true,
                       true, 0x0300, "a@0300 k1:07", "", ""},
        TReferenceCase{"ABit", kSeg + "DB 0C1H, g_iStartAddress + 000H\n" + kFixedStartRecord + kArrayA, true, true, 0x0300,
                       "a@0300 k1:07", "", ""},
        TReferenceCase{"OneAfterTheStartIsPassedOver",
                       kSeg + kFixedStartRecord + "DB 002H\nDB g_iStartAddress\nDW 00200H\n" + kArrayA, true, true, 0x0300,
                       "a@0300 k1:07", "", ""},
        // Its faults are the start record's.
        TReferenceCase{"OneByte", kSeg + "DB 001H\nDB g_iStartAddress\nDB 002H\n" + kArrayA, true, false, 0x0100, "",
                       "", "Error 014: g_iStartAddress needs 2 bytes\n"},
        TReferenceCase{"AValueThatCannotBeRead", kSeg + "DB 002H\nDB g_iStartAddress\nDW ext\n" + kArrayA, true,
                       false, 0x0100, "", "",
                       "Error 010: format error ' DB 041H\n ' pos 0\n" + kSect + "ext\n"
                       "Error 007: Scan data ' DB 041H\n '\n           Scan data number 0,total number 2\n"
                       "Error 020 : Scan g_iStartAddress\n"},
        TReferenceCase{"SurplusValues", kSeg + "DB 001H\nDB g_iStartAddress\nDB 002H,003H\n" + kArrayA, true, false,
                       0x0100, "", "", "Error 014: g_iStartAddress needs 2 bytes\n"},
        TReferenceCase{"TheTwoArgumentRunRefusesIt", kSeg + "DB 002H\nDB g_iStartAddress\nDW 00200H\n" + kArrayA,
                       false, false, 0x0100, "", "", "Error 005: Check Array Name ' DB g_iStartAddress\n ',DB != DW\n"}),
    [](const testing::TestParamInfo<TReferenceCase>& info) { return std::string(info.param.Name); });

TEST(DecodeFileTest, MissingSourceLeavesTheTableAlone) {
    TDecoderFixture f("");
    // Put in by hand, so that the count of 1 below can only mean that the table was not touched: a
    // missing source is noticed before the old arrays are dropped.
    f.AddArray("kept", 1);
    f.Decoder.SrcFileName = f.Dir / "missing.src";
    EXPECT_FALSE(f.Decoder.Decode());
    EXPECT_EQ(f.Decoder.Arrays.Count(), 1);
    // This message ends without a line break, unlike Error 017 for a source that cannot be opened.
    EXPECT_EQ(f.Console.Text(), "Error 016: File not found '" + (f.Dir / "missing.src") + "'");
}

TEST(DecodeFileTest, DirectoryCountsAsMissing) {
    TDecoderFixture f("");
    // The path exists but is no regular file. A test for mere existence would let it through to
    // the opening and give another message.
    f.Decoder.SrcFileName = f.Dir.Path();
    EXPECT_FALSE(f.Decoder.Decode());
    EXPECT_EQ(f.Console.Text(), "Error 016: File not found '" + f.Dir.Path() + "'");
}

TEST(DecodeFileTest, SourceThatCannotBeOpened) {
    // The source itself has no fault, so opening it is the one step that can fail here.
    TDecoderFixture f(kStart + "DB 1H\nDW a\nDB 1H\n");
    // The fixture's reader is given up before opening is made to fail, so that Decode cannot fall
    // back on what it holds.
    f.Reader.reset();
    // Starts as true, so the check below can pass only if Decode itself returned false.
    bool decoded = true;
    {
#ifdef _WIN32
        // Blocks this one file, while the other branch makes opening fail for the whole process.
        testsupport::TUnreadableFile unreadable(f.Decoder.SrcFileName);
#else
        // While this object lives, the process cannot open anything, so its block holds nothing
        // but the decode. The checks come after it, when descriptors are to be had again and a
        // failure can be reported normally.
        testsupport::TNoFreeDescriptors unreadable;  // works for root too
#endif
        decoded = f.Decoder.Decode();
    }
    EXPECT_FALSE(decoded);
    // The file is there and is found, so the message is Error 017 and not the Error 016 of a
    // missing source.
    EXPECT_EQ(f.Console.Text(), "Error 017: Cannot open '" + f.Decoder.SrcFileName + "'\n");
}

TEST(DecodeFileTest, DecodingEmptiesTheTableFirst) {
    TDecoderFixture f(kStart + "DB 1H\nDW a\nDB 1H\n");
    // Takes the place of a table left from an earlier decode. Unlike the missing source above, a
    // source that can be read must make it disappear.
    f.AddArray("old", 1);
    EXPECT_TRUE(f.Decoder.Decode());
    // This test sets no StartAddress, and the start word 0FFFFH gives none, so the array lies at
    // 0x0000. The byte of the old array does not push it to 0x0001.
    EXPECT_EQ(Describe(f.Decoder.Arrays), "a@0000 k1:01");
}

}  // namespace
