/*
 * Supplies the constant data behind block decoding: a scan order, two base quantiser tables,
 * integer transform scale factors and a spiral numbering of displacements. A quality is clamped,
 * turned into quantisers in natural order, then multiplied by the scale factors and reordered by
 * scan position into dequantisers. The scale factors and both spiral lookups are built on first
 * use and kept as function-local statics, so later calls only return or index them.
 */
#include "engine/media/hnm6_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velkgen {

const std::array<std::uint8_t, 64> kHnm6ZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

const std::array<std::uint8_t, 64> kHnm6BaseLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

const std::array<std::uint8_t, 64> kHnm6BaseChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

const std::array<std::int32_t, 64>& Hnm6ScaleFactors() {
    static const std::array<std::int32_t, 64> table = [] {
        const double pi = std::acos(-1.0);
        auto f = [pi](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16.0); };
        std::array<std::int32_t, 64> t{};
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v)
                t[8 * u + v] = static_cast<std::int32_t>(std::lround(16384.0 * f(u) * f(v)));
        return t;
    }();
    return table;
}

int Hnm6QualityOfField(std::int32_t field) {
    // Tested before std::abs, whose result for this value does not fit an int.
    if (field == INT32_MIN)
        return 1;
    return std::clamp(std::abs(field), 1, 100);
}

Hnm6Quantisers Hnm6QuantisersForQuality(int quality) {
    // Quality 0 would divide by zero; it counts as 1.
    const int q = std::clamp(quality, 1, 100);
    // The scale is a percentage: quality 25 gives 200, 50 gives 100 and 100 gives 0. A base of 16
    // thus becomes 32, 16 and 0, and the last is raised to the floor of 8.
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    auto scaled = [scale](int base) { return std::min(std::max((base * scale + 50) / 100, 8), 255); };
    Hnm6Quantisers result{};
    for (int k = 0; k < 64; ++k) {
        result.luminance[k] = scaled(kHnm6BaseLuminance[k]);
        result.chrominance[k] = scaled(kHnm6BaseChrominance[k]);
    }
    return result;
}

Hnm6Dequantisers Hnm6DequantisersForQuality(int quality) {
    const Hnm6Quantisers q = Hnm6QuantisersForQuality(quality);
    const auto& aan = Hnm6ScaleFactors();
    Hnm6Dequantisers result{};
    for (int i = 0; i < 64; ++i) {
        // Both factors are in natural order, so one index k serves both; only the result is in
        // scan order.
        const int k = kHnm6ZigZag[i];
        // For Q = 16 at k = 0 this is (16 * 16384) >> 13 = 32, twice Q times the scale factor. The
        // largest products stay near 8 million, well inside 32 bits.
        result.luminance[i] = (q.luminance[k] * aan[k]) >> 13;
        result.chrominance[i] = (q.chrominance[k] * aan[k]) >> 13;
    }
    return result;
}

const std::array<Hnm6Vector, 4096>& Hnm6SpiralTable() {
    static const std::array<Hnm6Vector, 4096> table = [] {
        std::array<Hnm6Vector, 4096> t{};
        // From the outer corner inward: each entry is the position before its step.
        static constexpr int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        int index = 4095;
        Hnm6Vector pos{32, 32};
        // Each ring stores 4 * run entries and ends where it began; runs 63, 61, ... 1 add up to
        // exactly 4096. The last ring stores (1,1), (0,1), (0,0), (1,0) as codes 3 to 0, so no
        // displacement is code 1, not 0.
        for (int run = 63; run >= 1; run -= 2) {
            for (const auto& step : kSteps)
                for (int n = 0; n < run; ++n) {
                    t[index--] = pos;
                    pos.dx += step[0];
                    pos.dy += step[1];
                }
            pos.dx -= 1;
            pos.dy -= 1;
        }
        return t;
    }();
    return table;
}

int Hnm6SpiralCode(int dx, int dy) {
    static const std::array<std::int16_t, 64 * 64> codes = [] {
        std::array<std::int16_t, 64 * 64> c{};
        const auto& spiral = Hnm6SpiralTable();
        for (int i = 0; i < 4096; ++i)
            c[(spiral[i].dy + 31) * 64 + (spiral[i].dx + 31)] = static_cast<std::int16_t>(i);
        return c;
    }();
    // Must precede the lookup: dx = 33 would otherwise land in column 0 of the next row.
    if (dx < -31 || dx > 32 || dy < -31 || dy > 32)
        return -1;
    return codes[(dy + 31) * 64 + (dx + 31)];
}

} // namespace Velkgen
