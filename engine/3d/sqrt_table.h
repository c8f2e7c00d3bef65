// Square roots and reciprocal square roots of positive floats to 16 bits of mantissa (relative error below
// 0.0003), by table lookup: no division and no square-root instruction in the per-vertex paths.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace Velkgen {

struct SqrtTables {
    // Indexed by the lowest exponent bit (index bit 11) and the top 11 mantissa bits; an entry holds the
    // top 16 mantissa bits of the result. The first half serves arguments in [2, 4), the second [1, 2).
    static const std::array<std::uint16_t, 4096> sqrtTable;
    // Every entry stands for a value in (0.5, 1).
    static const std::array<std::uint16_t, 4096> inverseSqrtTable;

    static std::uint32_t Index(std::uint32_t bits) { return (bits >> 12) & 0xFFFu; }

    // Arguments are positive finite floats; 0.0 gives 0.0.
    static float Sqrt(float v) {
        if (v == 0.0f)
            return 0.0f;
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        const std::uint32_t exponent = ((bits + 0x3F800000u) >> 1) & 0x7F800000u;
        return std::bit_cast<float>(exponent | static_cast<std::uint32_t>(sqrtTable[Index(bits)]) << 7);
    }

    static float InvSqrt(float v) {
        if (v == 0.0f)
            return 0.0f;
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        const std::uint32_t exponent = (0x5F000000u - ((bits >> 23) << 22)) & 0xFF800000u;
        return std::bit_cast<float>(exponent | static_cast<std::uint32_t>(inverseSqrtTable[Index(bits)])
                                                   << 7);
    }
};

} // namespace Velkgen
