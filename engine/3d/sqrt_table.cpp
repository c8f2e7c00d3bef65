#include "engine/3d/sqrt_table.h"

namespace Velkgen {

namespace {

// The tables are filled at compile time, so they are ready before any static initialiser runs. Single-
// precision square roots and quotients are correctly rounded, so integer arithmetic gives their exact
// float results.

constexpr std::uint64_t IntegerSqrt(std::uint64_t n) {
    std::uint64_t root = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

// Mantissa of the float square root of m, m in [1, 4), given as m * 2^46: s = result * 2^23, rounded
// to nearest (a tie cannot occur).
constexpr std::uint64_t SqrtMantissa(std::uint64_t scaled) {
    const std::uint64_t s = IntegerSqrt(scaled);
    return scaled - s * s > s ? s + 1 : s;
}

// The top 16 mantissa bits of a float in [1, 2) with the mantissa s * 2^-23.
constexpr std::uint16_t Entry(std::uint64_t s) {
    return static_cast<std::uint16_t>((s >> 7) & 0xFFFF);
}

// 1.0f divided by the float s * 2^-23 (s in (2^23, 2^24)), a value in (0.5, 1) with mantissa r * 2^-24,
// rounded to nearest even.
constexpr std::uint64_t ReciprocalMantissa(std::uint64_t s) {
    const std::uint64_t numerator = std::uint64_t{1} << 47;
    std::uint64_t r = numerator / s;
    const std::uint64_t remainder = numerator % s;
    if (2 * remainder > s || (2 * remainder == s && (r & 1) != 0))
        ++r;
    return r;
}

struct Tables {
    std::array<std::uint16_t, 4096> sqrt{};
    std::array<std::uint16_t, 4096> inverse{};
};

constexpr Tables MakeTables() {
    Tables t;
    for (std::uint64_t i = 0; i < 2048; ++i) {
        // 2 (1 + i / 2048) and 1 + i / 2048, times 2^46
        t.sqrt[i] = Entry(SqrtMantissa((std::uint64_t{1} << 47) + (i << 36)));
        t.sqrt[2048 + i] = Entry(SqrtMantissa((std::uint64_t{1} << 46) + (i << 35)));
    }
    for (std::uint64_t i = 0; i < 2048; ++i) {
        t.inverse[i] = Entry(ReciprocalMantissa(SqrtMantissa((std::uint64_t{1} << 47) + (i << 36))));
        const std::uint64_t s = SqrtMantissa((std::uint64_t{1} << 46) + (i << 35));
        // 1 / sqrt(1) is 1.0 exactly, whose mantissa bits are 0; it is set to 0xFFFF below.
        t.inverse[2048 + i] = s == (std::uint64_t{1} << 23) ? 0 : Entry(ReciprocalMantissa(s));
    }
    t.inverse[2048] = 0xFFFF;
    return t;
}

constexpr Tables kTables = MakeTables();

} // namespace

constinit const std::array<std::uint16_t, 4096> SqrtTables::sqrtTable = kTables.sqrt;
constinit const std::array<std::uint16_t, 4096> SqrtTables::inverseSqrtTable = kTables.inverse;

} // namespace Velkgen
