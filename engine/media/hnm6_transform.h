// HNM6 transform blocks: the coefficient code, the integer inverse transform and the colour
// conversion to 16-bit pixels.
#pragma once

#include "platform/simd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Velkgen {

// 4-bit values, the low half of each byte first. Reading past the end gives 0 and marks the reader as
// overrun, so a truncated stream ends its block instead of reading on.
class Hnm6NibbleReader {
public:
    Hnm6NibbleReader() = default;
    Hnm6NibbleReader(const std::uint8_t* data, std::size_t bytes) : data_(data), end_(bytes * 2) {}

    int Next() {
        if (position_ >= end_) {
            overrun_ = true;
            return 0;
        }
        const std::size_t p = position_++;
        return (data_[p >> 1] >> ((p & 1) << 2)) & 15;
    }
    // For callers that read on their own: the stream, and moving on past what they read.
    const std::uint8_t* Data() const { return data_; }
    void MoveTo(std::size_t position) { position_ = std::min(position, end_); }
    bool Overrun() const { return overrun_; }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return end_ - std::min(position_, end_); }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t end_ = 0;
    std::size_t position_ = 0;
    bool overrun_ = false;
};

// One component block: 64 dequantised coefficients in natural order, and the mask of the columns
// (bits 0-7) and rows (bits 8-15) that hold a coded coefficient. What a damaged stream stores past
// position 63 falls into the 16 values after them, which nothing reads.
struct Hnm6CoefficientBlock {
    alignas(32) std::int32_t values[64 + 16];
    std::uint32_t mask;
};

// The most 4-bit values one component block takes, damaged or not (2 for the first value, at most 3
// for each of positions 1 to 62, 6 for a last code that runs past 63, 1 after a zero run past it),
// and the 16 that the fast readers may load ahead: where this many remain, a block never overruns.
inline constexpr std::size_t kHnm6MostNibblesOfABlock = 200 + 16;

// Reads one component block from the stream, with dequantisers by scan position. A code that would
// store past position 63 ends the block there. At a vector level above None the codes are read through
// a table, one lookup a code; the values, the mask and the position reached are the same.
void Hnm6ReadCoefficients(Hnm6NibbleReader& stream, const std::int32_t* dequantisers,
                          Hnm6CoefficientBlock& block,
                          platform::VectorLevel level = platform::VectorLevel::None);

// A component block as it is coded: its values in scan order as signed bytes, not yet dequantised, and
// the mask of Hnm6CoefficientBlock. What lies past position 63 is spill that nothing reads.
struct Hnm6CodedBlock {
    alignas(32) std::int8_t values[96];
    std::uint32_t mask;
    std::uint8_t end; // the scan position the codes reached (at most 64): the values from there are zeros
};

// The decoder's reading at level Avx2, where at least kHnm6MostNibblesOfABlock values remain: the block
// left as coded, with the mask and the position of Hnm6ReadCoefficients (whose values are these,
// dequantised into their natural places).
void Hnm6ReadCodedAvx2(Hnm6NibbleReader& stream, Hnm6CodedBlock& block);

// A coded block dequantised (dequantisers in natural order) and transformed into 64 values, as
// Hnm6InverseTransform gives them from the dequantised values; only where the level is Avx2.
void Hnm6InverseTransformCodedAvx2(const Hnm6CodedBlock& block, const std::int32_t* naturalDequantisers,
                                   std::int32_t* values);

// The integer inverse transform in place; the results are 16 times the sample values. The mask
// names every row and column that holds a value other than zero (as the coefficient reader's does).
// At level Avx2 a row of 8 is one vector, and blocks coded in their first column, first row or first
// rows only take shorter ways; the results are the same at every level.
void Hnm6InverseTransform(std::int32_t* values, std::uint32_t mask,
                          platform::VectorLevel level = platform::VectorLevel::None);

// Colour conversion of three transformed blocks into pixels of one depth: 16-bit r5g6b5 or r5g5b5, or
// 24-bit r8g8b8 (three bytes a pixel, blue first).
class Hnm6ColourConverter {
public:
    // Depth 16 (r5g6b5), 15 (r5g5b5) or 24 (r8g8b8); false for another.
    bool Prepare(int depth);
    int Depth() const { return depth_; }

    // The pixel of one position from the transform outputs there (depth 15 or 16).
    std::uint16_t Pixel(std::int32_t y, std::int32_t cb, std::int32_t cr) const;
    // The same at depth 24, as 0xRRGGBB: each part's 6-bit index (0 to 63) widened to 8 bits by
    // repeating its top bits, so that its top 5 or 6 bits are the index the 16-bit pixels keep.
    static std::uint32_t Pixel24(std::int32_t y, std::int32_t cb, std::int32_t cr);

    // 8 x 8 pixels into the picture, rows pitch pixels apart; above level None in 16-bit lanes, a row
    // (Sse2) or two (Avx2) at once, with the same pixels.
    void Convert(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                 std::uint16_t* destination, std::ptrdiff_t pitch,
                 platform::VectorLevel level = platform::VectorLevel::None) const;
    // The same for a block whose colour differences are one value each (only a first coefficient).
    void ConvertFlatColour(const std::int32_t* y, std::int32_t cb, std::int32_t cr,
                           std::uint16_t* destination, std::ptrdiff_t pitch,
                           platform::VectorLevel level = platform::VectorLevel::None) const;
    // 8 x 8 pixels of depth 24 into the picture, rows pitch pixels (3 pitch bytes) apart.
    static void Convert24(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                          std::uint8_t* destination, std::ptrdiff_t pitch);

private:
    int depth_ = 0;
    // Per colour part: the shift of the index, its largest value and its place in the pixel.
    int shift_[3] = {};
    int limit_[3] = {};
    int place_[3] = {};
};

} // namespace Velkgen
