// The search for one byte against a plain loop, at every start and end, so
// that every step width and the tail are crossed.

#include "source/ByteScan.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(ByteScanTest, CountAgreesWithAPlainLoop) {
    // Long texts too, so that the sums of more than 255 blocks are crossed.
    std::mt19937 random(2013);
    testsupport::TGuardedBytes guarded(70000);
    for (const size_t length : {0, 1, 15, 16, 17, 100, 4080, 4096, 4111, 70000}) {
        std::string text(length, 'x');
        for (char& c : text) {
            if (random() % 3 == 0) c = '\n';
        }
        if (length == 70000) text.assign(length, '\n');  // every lane at its limit
        const char* begin = guarded.Place(text.data(), length);  // nothing may be read past its end
        for (const size_t from : {size_t{0}, size_t{1}, length / 3}) {
            if (from > length) continue;
            size_t plain = 0;
            for (size_t i = from; i < length; ++i) plain += text[i] == '\n';
            EXPECT_EQ(bytescan::Count(begin + from, begin + length, '\n'), plain) << length << " from " << from;
        }
    }
}

TEST(ByteScanTest, FindAgreesWithAPlainLoop) {
    std::mt19937 random(2012);
    testsupport::TGuardedBytes guarded(400);
    for (int round = 0; round < 60; ++round) {
        std::string text(1 + random() % 400, 'x');
        // Few hits, so that the long steps run; bytes with the high bit set
        // too, so that no signed comparison slips in.
        for (int hit = random() % 4; hit > 0; --hit) text[random() % text.size()] = '\n';
        for (int other = random() % 6; other > 0; --other) text[random() % text.size()] = static_cast<char>(0x8A);
        for (const char byte : {'\n', static_cast<char>(0x8A), '\0'}) {
            for (size_t from = 0; from <= text.size(); ++from) {
                for (size_t to = from; to <= text.size(); to += 1 + random() % 3) {
                    const char* begin = guarded.Place(text.data(), to);  // the text ends at `to`
                    size_t plain = from;
                    while (plain < to && text[plain] != byte) ++plain;
                    ASSERT_EQ(bytescan::Find(begin + from, begin + to, byte) - begin, static_cast<ptrdiff_t>(plain))
                        << "[" << from << ", " << to << ")";
                    ASSERT_EQ(bytescan::FindNarrow(begin + from, begin + to, byte) - begin,
                              static_cast<ptrdiff_t>(plain))
                        << "[" << from << ", " << to << ")";
                }
            }
        }
    }
}

TEST(ByteScanTest, FindPairAgreesWithAPlainLoop) {
    // Line feeds, some followed by the byte or a CR; a pair split across the
    // end of the range is no pair.
    std::mt19937 random(2014);
    testsupport::TGuardedBytes guarded(300);
    for (int round = 0; round < 60; ++round) {
        std::string text(1 + random() % 300, 'x');
        for (int hit = random() % 8; hit > 0; --hit) {
            const size_t at = random() % text.size();
            text[at] = '\n';
            if (at + 1 < text.size() && random() % 2) text[at + 1] = random() % 2 ? ';' : '\r';
        }
        for (size_t from = 0; from <= text.size(); ++from) {
            for (size_t to = from; to <= text.size(); to += 1 + random() % 3) {
                const char* begin = guarded.Place(text.data(), to);
                size_t plain = from;
                while (plain + 1 < to && !(text[plain] == '\n' && (text[plain + 1] == ';' || text[plain + 1] == '\r'))) {
                    ++plain;
                }
                if (plain + 1 >= to) plain = to;
                ASSERT_EQ(bytescan::FindPair(begin + from, begin + to, '\n', ';', '\r') - begin,
                          static_cast<ptrdiff_t>(plain))
                    << "[" << from << ", " << to << ")";
                ASSERT_EQ(bytescan::FindPairNarrow(begin + from, begin + to, '\n', ';', '\r') - begin,
                          static_cast<ptrdiff_t>(plain))
                    << "[" << from << ", " << to << ")";
            }
        }
    }
}

}  // namespace
