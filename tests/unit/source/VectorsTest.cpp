// The switch that keeps the reader's searches to SSE2. The suite runs the
// reader's tests a second time with DECODESRC_SIMD=sse2 (the ctest entry
// reader_sse2), where this test sees the switch set.

#include "source/Vectors.h"
#include "source/WordScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(VectorsTest, TheSwitchKeepsTheSearchesToSse2) {
    const char* value = std::getenv("DECODESRC_SIMD");
    const bool limited = value != nullptr && std::strcmp(value, "sse2") == 0;
    EXPECT_EQ(vectors::LimitedToSse2(), limited);
    if (limited) {
        EXPECT_FALSE(vectors::UseAvx2());
        EXPECT_EQ(TWordScan::Widest(), TWordScan::TVectors::Sse2);
    }
#if defined(__x86_64__) || defined(__i386__)
    if (!limited) {
        __builtin_cpu_init();
        EXPECT_EQ(vectors::UseAvx2(), static_cast<bool>(__builtin_cpu_supports("avx2")));
    }
#endif
    EXPECT_EQ(TWordScan::Widest() == TWordScan::TVectors::Avx2, vectors::UseAvx2());
}

}  // namespace
