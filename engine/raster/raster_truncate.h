// The truncating conversion of the rasterizer's hot paths: x86::TruncToInt32 as the one instruction that
// gives it (the integer indefinite for NaN and out-of-range values alike), without the tests that its
// portable form needs.
#pragma once

#include "platform/x86.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velkgen {

inline std::int32_t RasterTruncate(double v) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(v));
#else
    return x86::TruncToInt32(v);
#endif
}

} // namespace Velkgen
