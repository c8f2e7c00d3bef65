// The enlargement of a 640x480 picture to 800x600 in 16-bit colour: four rows become five and four pixels
// five, each new pixel a weighted mean of its two neighbours, channel by channel, truncated.
//
// In r5g5b5 the red channel is the top six bits (bit 15 takes part); in r5g6b5 green is six bits. The
// results are those of the game's original scalers to the bit.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kTolScaleSourceWidth = 640;
inline constexpr std::int32_t kTolScaleSourceHeight = 480;
inline constexpr std::int32_t kTolScaleWidth = 800;
inline constexpr std::int32_t kTolScaleHeight = 600;

// Pitches count pixels from one row to the next (negative for rows stored bottom-up).
void TolDisplay_ScaleTo800x600_555(const std::uint16_t* source, std::int32_t sourcePitch,
                                   std::uint16_t* destination, std::int32_t destinationPitch);
void TolDisplay_ScaleTo800x600_565(const std::uint16_t* source, std::int32_t sourcePitch,
                                   std::uint16_t* destination, std::int32_t destinationPitch);
