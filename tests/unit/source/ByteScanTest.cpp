// The search for one byte against a plain loop, at every start and end, so
// that every step width and the tail are crossed.

#include "source/ByteScan.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The first and the last.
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
                    size_t last = to;
                    for (size_t i = to; i > from; --i) {
                        if (text[i - 1] == byte) {
                            last = i - 1;
                            break;
                        }
                    }
                    ASSERT_EQ(bytescan::FindLast(begin + from, begin + to, byte) - begin, static_cast<ptrdiff_t>(last))
                        << "last in [" << from << ", " << to << ")";
                }
            }
        }
    }
}

TEST(ByteScanTest, FindLineMarkAgreesWithAPlainLoop) {
    // The marks of a watch of "; x" lines and of lines holding "#define":
    // line feeds with and without "; " and a byte from 'A' to 'z' after them
    // (and the bytes just outside: '@', '{', a digit, a blank, a control
    // byte, one with the high bit set), "#d", stray CRs and
    // CR LF, a Ctrl-Z; places near the end report what their first byte
    // could begin.
    auto plain = [](const char* p, const char* to) {
        const ptrdiff_t left = to - p;
        if (*p == 0x1A) return true;
        if (*p == '\r') return left < 2 || p[1] != '\n';
        if (*p == '\n') return left < 4 || (p[1] == ';' && p[2] == ' ' && p[3] >= 'A' && p[3] <= 'z');
        if (*p == '#') return left < 2 || p[1] == 'd';
        return false;
    };
    const char* const parts[] = {"\n; x", "\n; A", "\n; z", "\n; @", "\n; {", "\n; 7", "\n; ", "\n;  ", "\n; \t", "\n;\x01", "\n; \xE9", "\n", ";", " ", "#d", "#",
                                 "d", "\r\n", "\r", "\x1A", "x", "\n; #define", "\n;  #"};
    std::mt19937 random(2015);
    testsupport::TGuardedBytes guarded(400);
    for (int round = 0; round < 60; ++round) {
        std::string text;
        while (text.size() < 1 + random() % 300) text += parts[random() % (sizeof parts / sizeof parts[0])];
        for (size_t from = 0; from <= text.size(); ++from) {
            for (size_t to = from; to <= text.size(); to += 1 + random() % 3) {
                const char* begin = guarded.Place(text.data(), to);
                size_t expected = from;
                while (expected < to && !plain(begin + expected, begin + to)) ++expected;
                ASSERT_EQ(bytescan::FindLineMark(begin + from, begin + to, ';', ' ', "#define") - begin,
                          static_cast<ptrdiff_t>(expected))
                    << testing::PrintToString(text) << " [" << from << ", " << to << ")";
                ASSERT_EQ(bytescan::FindLineMarkNarrow(begin + from, begin + to, ';', ' ', "#define") - begin,
                          static_cast<ptrdiff_t>(expected))
                    << testing::PrintToString(text) << " [" << from << ", " << to << ")";
            }
        }
    }
}

TEST(ByteScanTest, FindLineMarkFindsEachMarkAloneAmongPlainBytes) {
    // One mark of each kind at every place of a run of plain bytes, so that
    // no other mark shares its block: each is found where it stands.
    const char* const marks[] = {"\n; x", "#d", "\rx", "\x1A"};
    testsupport::TGuardedBytes guarded(200);
    for (const char* mark : marks) {
        for (size_t at = 0; at < 100; ++at) {
            std::string text(140, 'x');
            text.replace(at, std::strlen(mark), mark);
            const char* begin = guarded.Place(text.data(), text.size());
            const char* end = begin + text.size();
            EXPECT_EQ(bytescan::FindLineMark(begin, end, ';', ' ', "#define") - begin, static_cast<ptrdiff_t>(at))
                << testing::PrintToString(mark) << " at " << at;
            EXPECT_EQ(bytescan::FindLineMarkNarrow(begin, end, ';', ' ', "#define") - begin, static_cast<ptrdiff_t>(at))
                << testing::PrintToString(mark) << " at " << at;
        }
    }
}

}  // namespace
