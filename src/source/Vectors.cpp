#include "source/Vectors.h"

#include <cstdlib>
#include <cstring>

namespace vectors {

bool LimitedToSse2() {
    static const bool limited = [] {
        const char* value = std::getenv("DECODESRC_SIMD");
        return value != nullptr && std::strcmp(value, "sse2") == 0;
    }();
    return limited;
}

bool UseAvx2() {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    static const bool avx2 = [] {
        // The runtime's answer counts the system's support of the registers;
        // it may be asked before the runtime has looked at the processor.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && !LimitedToSse2();
    }();
    return avx2;
#else
    return false;
#endif
}

}  // namespace vectors
