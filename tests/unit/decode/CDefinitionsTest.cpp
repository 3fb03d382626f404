// The C definitions among a source's comment lines: the numbers a dimension
// may be, and the #define lines whose numbers replace a dimension's name.
// (What a header declares for each kind of definition is run end to end in
// HeaderDeclarationTest, with the host's C compiler.)

#include "decode/CDefinitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CDefinitionsTest, NumbersAsCReadsThem) {
    const struct {
        const char* Text;
        bool Number;
        uint64_t Value;
    } cases[] = {
        {"0", true, 0},       {"12", true, 12},     {"010", true, 8},    {"007", true, 7},    {"08", false, 0},
        {"019", false, 0},    {"0x1F", true, 31},   {"0X1f", true, 31},  {"0x", false, 0},    {"0xg", false, 0},
        {"5U", true, 5},      {"5u", true, 5},      {"5L", true, 5},     {"5UL", true, 5},    {"5lu", true, 5},
        {"0x10LU", true, 16}, {"5ULL", false, 0},   {"5UU", false, 0},   {"U", false, 0},     {"", false, 0},
        {"-1", false, 0},     {"1 2", false, 0},    {"1.0", false, 0},   {"N", false, 0},     {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t value = 99;
        EXPECT_EQ(TCDefinitions::IsNumber(c.Text, value), c.Number) << c.Text;
        if (c.Number) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
}

// What Find gives for an array named "t" of `Size` bytes, after `Lines`.
struct TFindCase {
    const char* Name;
    std::vector<std::string> Lines;
    int Size;
    std::string Declaration;  // empty: none
};

void PrintTo(const TFindCase& c, std::ostream* os) { *os << c.Name; }

class CDefinitionsFindTest : public testing::TestWithParam<TFindCase> {};

TEST_P(CDefinitionsFindTest, Finds) {
    TCDefinitions definitions;
    for (const std::string& line : GetParam().Lines) definitions.AddCommentLine(line);
    std::string declaration;
    const bool found = definitions.Find("t", GetParam().Size, declaration);
    EXPECT_EQ(found, !GetParam().Declaration.empty());
    if (found) {
        EXPECT_EQ(declaration, GetParam().Declaration);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CDefinitionsFindTest,
    testing::Values(
        TFindCase{"Plain", {"; char t[2] = {1, 2};"}, 2, "char xdata t[2]"},
        TFindCase{"ASemicolonEndsItToo", {"; int t;"}, 2, "int xdata t"},
        TFindCase{"AnExternDeclarationIsNone", {"; extern char t[2];"}, 2, ""},
        TFindCase{"DefineWithTabsAndAComment", {";\t#define\tN\t3\t// three", "; char t[N];"}, 3, "char xdata t[3]"},
        TFindCase{"DefineAfterTheDefinition", {"; char t[N] = \"ab\";", "; #define N 0x3"}, 3, "char xdata t[0x3]"},
        TFindCase{"DefineWithACommentRightAfter", {"; #define N 3// three", "; char t[N];"}, 3, "char xdata t[3]"},
        TFindCase{"DefineWithASlashAfter", {"; #define N 3/ 1", "; char t[N];"}, 3, ""},
        TFindCase{"DefineWithMoreText", {"; #define N 3 + 1", "; char t[N];"}, 3, ""},
        TFindCase{"DefineWithoutBlank", {"; #define N", "; char t[N];"}, 3, ""},
        TFindCase{"ALaterDefineThatIsANumber", {"; #define N (3)", "; #define N 3", "; char t[N];"}, 3,
                  "char xdata t[3]"},
        TFindCase{"NoBlankAfterTheSemicolon", {";char t[2];"}, 2, ""},
        TFindCase{"TwoBlanks", {";  char t[2];"}, 2, ""},
        TFindCase{"NothingFollows", {"; char t[2]"}, 2, ""},
        TFindCase{"SomethingElseFollows", {"; char t[2] /* c */ = {1, 2};"}, 2, ""},
        TFindCase{"AFunction", {"; char t(void);"}, 2, ""},
        TFindCase{"AStatement", {"; return t;", "; goto t;", "; t = 1;"}, 2, ""},
        TFindCase{"AnUnclosedDimension", {"; char t[2 = {1};"}, 2, ""},
        TFindCase{"BlanksAroundTheDimensions", {"; char  t [ 2 ] [3]={0};"}, 6, "char xdata t [ 2 ] [3]"},
        TFindCase{"ANameThatIsAMemorySpaceWordElsewhere", {"; char * xdata * xdata t = 0;"}, 2,
                  "char * xdata * xdata t"},
        TFindCase{"StarsWithoutBlanks", {"; char**t = 0;"}, 3, "char**xdata t"}),
    [](const testing::TestParamInfo<TFindCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The raw judgement passes over only lines that AddCommentLine would drop:
// every comment line of a random mixture, CRs anywhere, is judged on its
// raw bytes (at every cut of what is at hand) and kept the same way.
TEST(CDefinitionsTest, TheRawJudgementNeverDropsALineThatIsKept) {
    const char* const parts[] = {";", " ", "\t", "\r", "#define", "#", "x", "_", "9", "=", "[", "*", "N 3", "//",
                                 "#def", "#dex", "(", "E"};
    uint32_t seed = 5;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 20000; ++round) {
        std::string raw = ";";
        for (int i = static_cast<int>(next() % 8); i > 0; --i) raw += parts[next() % (sizeof parts / sizeof parts[0])];
        std::string cleaned;
        for (const char c : raw) {
            if (c != '\r') cleaned += c;
        }
        const bool kept = TCDefinitions::Keeps(cleaned);
        if (!kept) continue;
        // The bytes at hand may go on past the line's end: the next line
        // holds what a definition needs, but is not this line.
        raw += next() % 2 ? "\n; x = 1;" : "\r\n";
        for (size_t cut = 1; cut <= raw.size(); ++cut) {
            EXPECT_TRUE(TCDefinitions::MayBeKept(raw.data(), raw.data() + cut))
                << testing::PrintToString(raw) << " cut at " << cut;
        }
    }
}

TEST(CDefinitionsTest, OnlyLinesThatCanBeDefinitionsOrDefinesAreKept) {
    // A definition's line needs a '=' or ';'; a #define's head needs a blank
    // after "#define". What is not kept takes no room.
    const struct {
        const char* Line;
        bool Kept;
    } cases[] = {
        {"; char t[2] = {1, 2};", true}, {"; int t;", true},           {"; void main(void)", false},
        {";  #define N 3", true},        {";\t#define\tN 3", true},     {"; #definex 3", false},
        {"; #define", false},            {"; # define N 3", false},     {";\tx = 1;", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCDefinitions::Keeps(c.Line), c.Kept) << c.Line;
        TCDefinitions definitions;
        definitions.AddCommentLine(c.Line);
        EXPECT_EQ(definitions.KeptBytes(), c.Kept ? std::string(c.Line).size() : 0u) << c.Line;
    }
}

TEST(CDefinitionsTest, EachOfManyLinesThatBeginAlikeIsKept) {
    // Lines kept once each are told apart by their whole text: forty
    // definitions that begin alike (and the same forty again) are each found,
    // and the second forty keep nothing more.
    TCDefinitions definitions;
    size_t distinctBytes = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            const std::string line = "; unsigned char xdata g_abTable" + std::to_string(i) + "[" +
                                     std::to_string(i + 1) + "] = {0};";
            if (round == 0) distinctBytes += line.size();
            definitions.AddCommentLine(line);
        }
        EXPECT_EQ(definitions.KeptBytes(), distinctBytes) << "round " << round;
    }
    for (int i = 0; i < 40; ++i) {
        std::string declaration;
        const std::string name = "g_abTable" + std::to_string(i);
        ASSERT_TRUE(definitions.Find(name, i + 1, declaration)) << name;
        EXPECT_EQ(declaration, "unsigned char xdata " + name + "[" + std::to_string(i + 1) + "]");
    }
}

TEST(CDefinitionsTest, TheRawJudgementPassesOverTheCommonCommentLines) {
    // The lines of a function, its head and its end; a #include; each with
    // the next line at hand, which may hold a definition.
    for (const std::string line : {"; void main(void)\n", "; END OF main\n", ";     x = 1;\n", "; {\n", "; }\n",
                                   "; #include \"x.h\"\n", "; 12 t = 0;\n", ";  #defin\n", "; SOURCE LINE # 3\r\n",
                                   "; void a_function_with_a_long_name(unsigned char parameter)\r\n"}) {
        const std::string raw = line + "; char t[2] = {1, 2};\n";
        EXPECT_FALSE(TCDefinitions::MayBeKept(raw.data(), raw.data() + raw.size())) << testing::PrintToString(line);
    }
    for (const std::string line : {"; bit b;\n", "; char t[2] =\n", ";\t#define N 2\n", "; x\r= 1;\n", "; void f(voi",
                                   "; unsigned char xdata a_table_with_a_long_name[2];\n",
                                   "; unsigned char xdata a_table_with_a_long_name[2] = {1, 2}\n"}) {
        EXPECT_TRUE(TCDefinitions::MayBeKept(line.data(), line.data() + line.size())) << testing::PrintToString(line);
    }
}

}  // namespace
