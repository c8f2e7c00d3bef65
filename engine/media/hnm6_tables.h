// The fixed tables of the HNM6 picture coder: scan order, base quantisers and their quality scaling,
// the transform's scale factors, and the vector geometry of block copies.
#pragma once

#include <array>
#include <cstdint>

namespace Velkgen {

// A pixel displacement.
struct Hnm6Vector {
    int dx = 0;
    int dy = 0;
};

// Scan position -> natural (row-major) index of an 8 x 8 block.
extern const std::array<std::uint8_t, 64> kHnm6ZigZag;

// The example luminance and chrominance quantisers of the JPEG standard, natural order.
extern const std::array<std::uint8_t, 64> kHnm6BaseLuminance;
extern const std::array<std::uint8_t, 64> kHnm6BaseChrominance;

// aan[8u + v]: the integer nearest to 16384 f(u) f(v), f(0) = 1, f(k) = sqrt(2) cos(k pi / 16).
const std::array<std::int32_t, 64>& Hnm6ScaleFactors();

// The quality a frame's first field stands for: its absolute value clamped to 1..100 (0 and the most
// negative number, which have no absolute value, count as 1).
int Hnm6QualityOfField(std::int32_t field);

// Quantisers for a quality (clamped to 1..100), natural order: the base table scaled as the JPEG
// example code scales it, then kept within 8..255.
struct Hnm6Quantisers {
    std::array<std::int32_t, 64> luminance;
    std::array<std::int32_t, 64> chrominance;
};
Hnm6Quantisers Hnm6QuantisersForQuality(int quality);

// Dequantisers by scan position: (Q x aan) >> 13 of the natural index at that position.
struct Hnm6Dequantisers {
    std::array<std::int32_t, 64> luminance;
    std::array<std::int32_t, 64> chrominance;
};
Hnm6Dequantisers Hnm6DequantisersForQuality(int quality);

// Spiral codes: a square spiral over dx, dy in -31..32, small codes near (0, 0).
const std::array<Hnm6Vector, 4096>& Hnm6SpiralTable();
// The spiral code of a displacement; -1 outside the spiral.
int Hnm6SpiralCode(int dx, int dy);

// Small-vector windows: near (in the previous picture) and self (in the picture being built).
inline Hnm6Vector Hnm6NearWindow(int index) {
    return {31 - (index & 63), 31 - ((index >> 6) & 63)};
}
inline Hnm6Vector Hnm6SelfWindow(int index) {
    return {63 - (index & 127), 6 - ((index >> 7) & 31)};
}

} // namespace Velkgen
