// Integer results of the x86 processors the games were written for.
//
// C++ leaves out-of-range float-to-integer conversions and shifts by the word size or more undefined;
// the original code relied on what the processor did. Every such conversion or shift in the engine goes
// through these helpers.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace x86 {

// The "integer indefinite" value that cvttss2si / fistp store for NaN and out-of-range inputs.
inline constexpr std::int32_t kIndefinite32 = INT32_MIN;
inline constexpr std::int64_t kIndefinite64 = INT64_MIN;
inline constexpr std::int16_t kIndefinite16 = INT16_MIN;

// Truncation towards zero (a C cast on the original compiler). On x86-64 it is that processor's own
// instruction, which the hot loops of the rasterizers call per span: the portable form's range tests cost
// two compares and branches each time.
inline std::int32_t TruncToInt32(double v) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(v));
#else
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return kIndefinite32;
    return static_cast<std::int32_t>(v);
#endif
}

inline std::int64_t TruncToInt64(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return kIndefinite64;
    return static_cast<std::int64_t>(v);
}

inline std::int16_t TruncToInt16(double v) {
    if (!(v > -32769.0 && v < 32768.0))
        return kIndefinite16;
    return static_cast<std::int16_t>(v);
}

// Truncation that saturates instead of giving the indefinite value, as the 3DNow! conversion (pf2id) does;
// NaN gives the indefinite value.
inline std::int32_t TruncToInt32Saturate(double v) {
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (!(v == v))
        return kIndefinite32;
    return static_cast<std::int32_t>(v);
}

// Conversion in the current rounding mode (fistp; round to nearest even unless a routine changed it).
inline std::int32_t RoundToInt32(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return kIndefinite32;
    return static_cast<std::int32_t>(r);
}

inline std::int16_t RoundToInt16(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -32768.0 && r <= 32767.0))
        return kIndefinite16;
    return static_cast<std::int16_t>(r);
}

// 32-bit addition wraps around, as add does.
inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// 32-bit shifts take their count modulo 32, as shl, shr and sar do.
inline std::uint32_t Shl(std::uint32_t v, unsigned n) { return v << (n & 31u); }
inline std::uint32_t Shr(std::uint32_t v, unsigned n) { return v >> (n & 31u); }
inline std::int32_t Sar(std::int32_t v, unsigned n) { return v >> (n & 31u); }

// 64-bit shifts as the compiler's run-time helpers did them: a count of 64 or more empties the word
// (or fills it with the sign).
inline std::uint64_t Shl64(std::uint64_t v, unsigned n) { return n >= 64 ? 0 : v << n; }
inline std::uint64_t Shr64(std::uint64_t v, unsigned n) { return n >= 64 ? 0 : v >> n; }
inline std::int64_t Sar64(std::int64_t v, unsigned n) { return v >> (n >= 64 ? 63 : n); }

// Sets the floating-point rounding (FE_TONEAREST, FE_TOWARDZERO, ...) for the life of the guard and puts
// back the one it found. Code that runs under a guard is built with -frounding-math, so that the compiler
// neither folds nor moves its arithmetic across the change.
class ScopedRounding {
public:
    explicit ScopedRounding(int mode) : saved_(std::fegetround()) {
        if (saved_ != mode)
            std::fesetround(mode);
    }
    ~ScopedRounding() {
        if (std::fegetround() != saved_)
            std::fesetround(saved_);
    }
    ScopedRounding(const ScopedRounding&) = delete;
    ScopedRounding& operator=(const ScopedRounding&) = delete;

private:
    int saved_;
};

} // namespace x86
