// Which vector instructions the reader's searches use: the widest the
// processor has (AVX2 where it has it, else SSE2), unless the environment
// variable DECODESRC_SIMD is "sse2", which keeps them to the sixteen-byte
// ones. That is a diagnostic switch: the bench measures, and the tests
// check, the narrower path on a machine that has the wider one. Both the
// processor and the variable are asked once.
#pragma once

namespace vectors {

// Whether the searches use AVX2.
bool UseAvx2();

// Whether DECODESRC_SIMD asks for SSE2 (its value alone, whatever the
// processor has).
bool LimitedToSse2();

}  // namespace vectors
