// Runs of carriage returns longer than the reader's window: every CR goes,
// wherever it stands, and the source ends only at its real end.

#include "DecoderFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TDecoderFixture;

// The position of the run in the source that SourceWithRun builds. CaseName uses these values as
// indexes into its table of names, so a new or moved value needs the same change there.
enum class TPlace { BeforeSegment, InsideRecord, BeforeExtern };

struct TRunCase {
    TPlace Place;
    // Counted in CRs. The instantiation below gives literal sizes, so they don't follow a change
    // of TTextReader::DefaultWindow; the last test takes its lengths from that constant and does.
    size_t Length;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TRunCase& c, std::ostream* os) { *os << static_cast<int>(c.Place) << "/" << c.Length; }

std::string SourceWithRun(const TRunCase& c) {
    const std::string run(c.Length, '\r');
    // Yields the run for the case's own place and an empty string for the other two, so each
    // source holds exactly one run. For InsideRecord it splits the DB line after "001H,", and the
    // values 002H and 003H must still join the same record.
    auto at = [&](TPlace place) { return c.Place == place ? run : std::string(); };
    return "; module\r\n" + at(TPlace::BeforeSegment) +
           "\tRSEG\t?C_INITSEG\r\n\tDB\t002H\r\n\tDW\tg_iStartAddress\r\n\tDW\t0FFFFH\r\n"
           "\tDB\t043H\r\n\tDW\tg_abTab\r\n\tDB\t001H," +
           at(TPlace::InsideRecord) + "002H,003H\r\n\tEND\r\n" + at(TPlace::BeforeExtern) +
           "; extern unsigned char xdata g_abTab[3];\r\n";
}

std::string CaseName(const testing::TestParamInfo<TRunCase>& info) {
    static const char* const places[] = {"BeforeSegment", "InsideRecord", "BeforeExtern"};
    // GoogleTest accepts only letters, digits and underscores here, hence "_" where PrintTo has
    // "/", as in InsideRecord_262145.
    return std::string(places[static_cast<int>(info.param.Place)]) + "_" + std::to_string(info.param.Length);
}

class CarriageReturnRunTest : public testing::TestWithParam<TRunCase> {};

TEST_P(CarriageReturnRunTest, DecoderAndIndexReadThroughTheRun) {
    TDecoderFixture f(SourceWithRun(GetParam()));
    f.Decoder.StartAddress = 0x0100;
    EXPECT_TRUE(f.Decoder.Decode());
    // An assertion that stops the test, because Get(0) below needs the array to exist.
    ASSERT_EQ(f.Decoder.Arrays.Count(), 1) << f.Console.Text();
    const TDecodeSrcArray& tab = *f.Decoder.Arrays.Get(0);
    EXPECT_EQ(tab.Name, "g_abTab");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tab.GetData()), 3), "\x01\x02\x03");
    EXPECT_EQ(f.Console.Text(), "");

    // A second pass over the same file, by the declaration search: the run must hide the extern
    // line from neither reader.
    TSearchVariable index(f.Decoder.SrcFileName);
    std::string declaration;
    EXPECT_TRUE(index.Find("g_abTab", declaration));
    EXPECT_EQ(declaration, "unsigned char xdata g_abTab[3]");
}

// One whole window of CRs, one more than that, and about 1 MiB.
INSTANTIATE_TEST_SUITE_P(
    Runs, CarriageReturnRunTest,
    testing::Values(TRunCase{TPlace::BeforeSegment, 262144}, TRunCase{TPlace::BeforeSegment, 262145},
                    TRunCase{TPlace::BeforeSegment, 1048583}, TRunCase{TPlace::InsideRecord, 262144},
                    TRunCase{TPlace::InsideRecord, 262145}, TRunCase{TPlace::InsideRecord, 1048583},
                    TRunCase{TPlace::BeforeExtern, 262144}, TRunCase{TPlace::BeforeExtern, 262145},
                    TRunCase{TPlace::BeforeExtern, 1048583}),
    CaseName);

TEST(CarriageReturnRunTest, AWindowOfNothingButCarriageReturnsReadsOn) {
    // Runs that fill the reader's first read exactly, and more.
    for (size_t length : {TTextReader::DefaultWindow, TTextReader::DefaultWindow + 1, 4 * TTextReader::DefaultWindow}) {
        testsupport::TTempDir dir;
        testsupport::WriteFile(dir / "src", std::string(length, '\r') + "a\r\n" + std::string(length, '\r') + "b");
        auto reader = TTextReader::Open(dir / "src");
        char buffer[512];
        // Two characters are stored, 'a' and the line feed; neither the run nor the CR before the
        // line feed counts.
        ASSERT_EQ(reader->ReadPiece(buffer, sizeof buffer), 2) << length;
        EXPECT_STREQ(buffer, "a\n");
        EXPECT_FALSE(reader->AtEnd());
        ASSERT_EQ(reader->ReadPiece(buffer, sizeof buffer), 1) << length;
        EXPECT_STREQ(buffer, "b");
        // "b" has no line feed, so the read goes on to the real end and sets the indicator.
        EXPECT_TRUE(reader->AtEnd());
    }
}

}  // namespace
