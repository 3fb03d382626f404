// Operand values: the three forms, their order, and the readers' messages.

#include "DecoderFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TDecoderFixture;

struct THexCase {
    const char* Token;
    bool Matches;
    // Compared only if Matches is true; the rows that are refused carry a 0 that is not looked at.
    int Value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const THexCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Token)); }

class ParseHexTest : public testing::TestWithParam<THexCase> {};

// ParseHex is called on the class, without a decoder or a stream, so the token is all that it
// depends on.
TEST_P(ParseHexTest, ReadsHexWithTrailingH) {
    // A start value that no row expects. If the token is refused it must still be there, so a
    // caller's variable is not changed by a failed try.
    int value = 12345;
    EXPECT_EQ(TDecodeSrc::ParseHex(GetParam().Token, value), GetParam().Matches);
    EXPECT_EQ(value, GetParam().Matches ? GetParam().Value : 12345);
}

// The limit is 32 bits of value, not the number of digits: 0000000000FFH is 255, while 100000000H
// is refused. From 80000000H on the result is negative as an int, down from INT32_MIN and up to -1
// for 0FFFFFFFFH. The final H must be a capital, though the digits may be in either case.
INSTANTIATE_TEST_SUITE_P(Cases, ParseHexTest,
                         testing::Values(THexCase{"0A5H", true, 165}, THexCase{"0FFFFH", true, 65535},
                                         THexCase{"FFFFH", true, 65535}, THexCase{"0H", true, 0},
                                         THexCase{"0ffH", true, 255}, THexCase{"000012H", true, 18},
                                         THexCase{"1234H", true, 0x1234}, THexCase{"7FFFFFFFH", true, 0x7FFFFFFF},
                                         THexCase{"80000000H", true, INT32_MIN}, THexCase{"0FFFFFFFFH", true, -1},
                                         THexCase{"0000000000FFH", true, 255}, THexCase{"100000000H", false, 0},
                                         THexCase{"12h", false, 0}, THexCase{"H", false, 0},
                                         THexCase{"0x12H", false, 0}, THexCase{"$12H", false, 0},
                                         THexCase{"12HH", false, 0}, THexCase{"1 2H", false, 0},
                                         THexCase{"-1H", false, 0}, THexCase{"12", false, 0},
                                         THexCase{"", false, 0}));

struct TCharCase {
    std::string Token;
    bool Matches;
    int Value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TCharCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Token)); }

class ParseCharTest : public testing::TestWithParam<TCharCase> {};

// The character is taken as a signed byte, so '\xA3' gives 0xA3 - 0x100 = -93. As with hex, a
// refused token leaves the variable alone.
TEST_P(ParseCharTest, ReadsQuotedCharactersWithSign) {
    int value = 12345;
    EXPECT_EQ(TDecodeSrc::ParseChar(GetParam().Token, value), GetParam().Matches);
    EXPECT_EQ(value, GetParam().Matches ? GetParam().Value : 12345);
}

// Quotes are needed around exactly one character at the start of the token. What follows the
// closing quote does not matter, so 'A'x is still 65, but 'AB' has no quote in third place and is
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCharTest,
                         testing::Values(TCharCase{"'A'", true, 65}, TCharCase{"'\x80'", true, -128},
                                         TCharCase{"'\xA3'", true, -93}, TCharCase{"'\xFF'", true, -1},
                                         TCharCase{"';'", true, ';'}, TCharCase{"'AB'", false, 0},
                                         TCharCase{"'A'x", true, 65}, TCharCase{"'", false, 0},
                                         TCharCase{"'A", false, 0}, TCharCase{"A'A'", false, 0}));

// Lookup goes by the full name and by table order. The later tab at 0x300 never hides the one at
// 0x100.
TEST(ParseSymbolTest, NamesTheFirstArrayOfThatName) {
    TDecoderFixture f("");
    int value = 0;
    EXPECT_FALSE(f.Decoder.ParseSymbol("tab", value)) << "empty table";
    f.AddArray("tab", 0x100);
    f.AddArray("other", 0x200);
    f.AddArray("tab", 0x300);
    EXPECT_TRUE(f.Decoder.ParseSymbol("tab", value));
    EXPECT_EQ(value, 0x100);
    EXPECT_TRUE(f.Decoder.ParseSymbol("other", value));
    EXPECT_EQ(value, 0x200);
    // Names must match in case and in length: neither Tab nor the beginning ta finds tab.
    EXPECT_FALSE(f.Decoder.ParseSymbol("Tab", value));
    EXPECT_FALSE(f.Decoder.ParseSymbol("ta", value));
}

// What one reader call gives: success, the value, the next token after it,
// and the console output.
struct TReadCase {
    const char* Name;
    bool Word;           // ReadWordValue, else ReadByteValue
    std::string Source;
    bool Read;
    // Compared only when Read is true, so the failing rows just carry 0.
    int Value;
    // Shows how far the reader got, which decides where the next value is looked for. "END" is
    // also what the end of the source gives.
    const char* NextToken;
    std::string Console;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.Name)); }

class ReadValueTest : public testing::TestWithParam<TReadCase> {};

// Calls one of the two readers, then takes the next token from the same stream to see where the
// reader stopped.
TEST_P(ReadValueTest, ReadsOneOperand) {
    const TReadCase& c = GetParam();
    TDecoderFixture f(c.Source);
    f.AddArray("tab", 0x0123);
    // The names are chosen to look like hex. abch ends in a small h and can only be a symbol,
    // 0x0456. ABCDH is valid hex as well, and hex is tried first, so the read gives 0xABCD and not
    // 0x0789.
    f.AddArray("abch", 0x0456);
    f.AddArray("ABCDH", 0x0789);
    int value = 777;
    const bool read = c.Word ? f.Decoder.ReadWordValue(*f.Stream, value) : f.Decoder.ReadByteValue(*f.Stream, value);
    EXPECT_EQ(read, c.Read);
    if (c.Read) {
        EXPECT_EQ(value, c.Value);
    }
    // Moves the stream on, so it has to come after the read. The console check after it therefore
    // also covers this call.
    EXPECT_EQ(f.Decoder.NextToken(*f.Stream), c.NextToken);
    EXPECT_EQ(f.Console.Text(), c.Console);
}

// The byte reader steps over commas and "DB" before a value; the word reader refuses both, as
// WordOnComma and WordOnDb show. For a symbol, tab + 05H is 0x0123 + 5 = 0x0128 and the x after it
// is lost with the line. Where the expected token is "DB" or "END" the literal is split after
// \xBA, because D and E are hex digits and would otherwise lengthen the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadValueTest,
    testing::Values(
        TReadCase{"ByteSkipsCommasAndDb", false, "DB , ,\nDB 5H x\n", true, 5, "x", ""},
        TReadCase{"ByteHasNoRangeCheck", false, "1234H\n", true, 0x1234, "END", ""},
        TReadCase{"ByteQuotedFF", false, "'\xFF' x\n", true, -1, "x", ""},
        TReadCase{"WordAllOnes", true, "0FFFFFFFFH x\n", true, -1, "x", ""},
        TReadCase{"WordChar", true, "'A' x\n", true, 65, "x", ""},
        TReadCase{"HexBeatsSymbol", true, "ABCDH x\n", true, 0xABCD, "x", ""},
        TReadCase{"LowerCaseHIsASymbol", true, "abch x\nnext\n", true, 0x0456, "next", ""},
        // After a symbol its offset is taken and the rest of its line passed over ...
        TReadCase{"SymbolTakesItsOffset", true, "tab + 05H x\nnext\n", true, 0x0128, "next", ""},
        TReadCase{"ByteSymbolPassesOverItsLine", false, "tab,1,2\nnext\n", true, 0x0123, "next", ""},
        // ... but a symbol that ended its line leaves the next line alone.
        TReadCase{"SymbolAtLineEnd", true, "tab\nnext\n", true, 0x0123, "next", ""},
        TReadCase{"SymbolBeforeComment", true, "tab;c\nnext\n", true, 0x0123, "next", ""},
        TReadCase{"ByteEnd", false, "DB\nEND\n", false, 0, "END", "Error 008: format error ' END\n '\n"},
        TReadCase{"ByteEndOfFile", false, "DB ,", false, 0, "END", "Error 008: format error ' DB , '\n"},
        TReadCase{"ByteUnknown", false, "zz 1\n", false, 0, "1", "Error 009: format error ' zz 1\n '\n"},
        TReadCase{"ByteUnknownAtLineEnd", false, "zz\nnext 1\n", false, 0, "next",
                  "Error 009: format error ' next 1\n '\n"},
        TReadCase{"ByteTooWide", false, "100000000H\n", false, 0, "END",
                  "Error 009: format error ' 100000000H\n '\n"},
        TReadCase{"WordOnComma", true, ",5H\n", false, 0, "5H",
                  "Error 010: format error ' ,5H\n ' pos 1\n           sSect \xA3\xBA,\n"},
        TReadCase{"WordOnDb", true, "DB 5H\n", false, 0, "5H",
                  "Error 010: format error ' DB 5H\n ' pos 2\n           sSect \xA3\xBA" "DB\n"},
        TReadCase{"WordAtLineEnd", true, "zz\nnext\n", false, 0, "next",
                  "Error 010: format error ' next\n ' pos 0\n           sSect \xA3\xBAzz\n"},
        TReadCase{"WordOnEnd", true, "", false, 0, "END",
                  "Error 010: format error '  ' pos 0\n           sSect \xA3\xBA" "END\n"},
        TReadCase{"QuoteAloneIsASymbolTry", true, "' x\n", false, 0, "x",
                  "Error 010: format error ' ' x\n ' pos 1\n           sSect \xA3\xBA'\n"}),
    [](const testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

TEST(ReadValueTest, ASymbolNamesOnlyArraysAlreadyInTheTable) {
    TDecoderFixture f("later\n");
    int value = 0;
    EXPECT_FALSE(f.Decoder.ReadWordValue(*f.Stream, value));
    f.AddArray("later", 0x10);  // added after the read: not seen
    // The source has no second line to move on to, so its only line is quoted with pos at its end:
    // five letters and the line end make 6.
    EXPECT_EQ(f.Console.Text(), "Error 010: format error ' later\n ' pos 6\n           sSect \xA3\xBAlater\n");
}

}  // namespace
