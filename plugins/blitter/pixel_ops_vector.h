// The blitter's per-pixel arithmetic on whole vectors of pixels, for the levels of platform/simd.h.
//
// Each component is taken out of its place into a 16-bit lane of its own (32-bit where a product needs
// it), worked on there and put back. The portable ops of pixel_ops.h are the reference: every function
// here gives their pixels to the bit, for any screen format PixelLanes accepts.
#pragma once

#include "platform/simd.h"

#include <cstdint>

namespace Velkgen::Blitter {

struct PixelLanes;

// The screen format's components, blue, green and red, as the vector code takes them.
struct VectorFields {
    int shift[3] = {};
    std::uint16_t max[3] = {};
    // The part of a component's 16-bit lane (in the portable code's spread word) from its place up,
    // moved down to bit 0: a sum that passes the lane loses what passes it.
    std::uint16_t wrap[3] = {};
    // The mask that takes a component out of its word moved down: max, or all ones for a component at the
    // top of the word, where the shift leaves nothing else.
    std::uint16_t mask[3] = {};
    // The two screen formats in use, which the kernels know when compiling.
    enum class Known { None, R565, R555 } known = Known::None;
    static VectorFields Of(const PixelLanes& lanes);
};

// A value per component, blue, green and red, taken out of a spread word (PixelLanes::Spread).
struct VectorComponents {
    std::uint16_t value[3] = {};
    static VectorComponents Of(const PixelLanes& lanes, std::uint64_t spread);
};

// Runs shorter than this go to the portable code: a group would cost more than it saves.
inline constexpr int kVectorRunMinimum = 4;

inline bool UseVector(platform::VectorLevel level, int n) {
    return level != platform::VectorLevel::None && n >= kVectorRunMinimum;
}

// The kernels take the colours as the sprite stores them (two bytes a pixel, low byte first) and a level
// for each pixel, or one level for the run when levels is null. A colour pointer of null stands for black.

// NormalOp: dst = colour + dst kept by 32 - level of 32.
void KeepVector(platform::VectorLevel vector, const VectorFields& fields, std::uint16_t* dst,
                const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level, int n);

// TransparentOp: the colour at opacity of 32, over dst less its level times opacity of 1024.
void TransparentVector(platform::VectorLevel vector, const VectorFields& fields, int opacity,
                       std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels,
                       std::uint8_t level, int n);

// LightOp's translucent and shadow pixels; light holds its levels per component (blue, green, red).
// Returns the pixels drawn from the start: it stops before a group that holds a level of 32 or more,
// which the portable code draws.
int LitVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& light,
              std::uint16_t* dst, const std::uint8_t* colours, const std::uint8_t* levels, std::uint8_t level,
              int n);

// LightOp's opaque pixels: each component raised by its light, up to its largest value.
void LitOpaqueVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& light,
                     std::uint16_t* dst, const std::uint8_t* colours, int n);

// ShadowOp: each component of dst darkened by its level (levels, blue, green, red, 0..31) times the
// pixel's cover of 32 (its level byte, or one level for the run when levelBytes is null; 32 or more is 32).
void DarkenVector(platform::VectorLevel vector, const VectorFields& fields, const VectorComponents& levels,
                  std::uint16_t* dst, const std::uint8_t* levelBytes, std::uint8_t level, int n);

} // namespace Velkgen::Blitter
