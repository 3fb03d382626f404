// The line finder against reading the file from its start for every place:
// places asked in any order, on both sides of its blocks' edges, after CRs,
// in lines longer than a block, at the file's first and last bytes.

#include "report/LineFinder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The place as a reader from the file's start finds it.
TLineColumn Reference(const std::string& bytes, size_t offset, int index) {
    size_t lineFeeds = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n') {
            ++lineFeeds;
            lineStart = i + 1;
        }
    }
    size_t at = offset;
    for (int seen = 0; at < bytes.size(); ++at) {
        if (seen == index && bytes[at] != '\r') break;
        if (bytes[at] == '\r') continue;
        ++seen;
        if (bytes[at] == '\n') {
            ++lineFeeds;
            lineStart = at + 1;
        }
    }
    if (at >= bytes.size()) return {};
    return {static_cast<int>(lineFeeds + 1), static_cast<int>(at - lineStart + 1)};
}

TEST(LineFinderTest, FindsWhatAReadFromTheStartFinds) {
    std::mt19937 random(7);
    std::string bytes;
    // Short lines, CR LF, lone CRs, and lines of several blocks.
    while (bytes.size() < 40000) {
        const unsigned kind = random() % 10;
        if (kind == 0) bytes += std::string(5000 + random() % 9000, 'x');
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i) bytes += (random() % 17 == 0) ? '\r' : static_cast<char>('a' + random() % 26);
        bytes += kind < 4 ? "\r\n" : "\n";
    }
    testsupport::TTempDir dir;
    testsupport::WriteFile(dir / "a.src", bytes);
    TLineFinder finder(dir / "a.src");
    std::vector<size_t> offsets = {0, 4095, 4096, 4097, 8191, 8192, bytes.size() - 1};
    for (int i = 0; i < 400; ++i) offsets.push_back(random() % bytes.size());
    for (const size_t offset : offsets) {
        for (const int index : {0, 1, 7, 300}) {
            const TLineColumn expected = Reference(bytes, offset, index);
            const TLineColumn found = finder.At(offset, index);
            EXPECT_EQ(found.Line, expected.Line) << offset << "+" << index;
            EXPECT_EQ(found.Column, expected.Column) << offset << "+" << index;
        }
        if (offset % 3 == 0) finder.Close();  // and open again
    }
}

TEST(LineFinderTest, APlaceBeyondTheFileHasNoLine) {
    testsupport::TTempDir dir;
    testsupport::WriteFile(dir / "a.src", "ab\ncd");
    TLineFinder finder(dir / "a.src");
    EXPECT_EQ(finder.At(3, 1).Column, 2);
    EXPECT_EQ(finder.At(3, 2).Line, 0);
    EXPECT_EQ(finder.At(9000, 0).Line, 0);
    EXPECT_EQ(TLineFinder(dir / "missing.src").At(0, 0).Line, 0);
}

}  // namespace
