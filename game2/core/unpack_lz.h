// The unpacker of the game's packed files: a 4-byte unpacked size, then a stream of 32-bit control words
// (read from their top bit down) and the literal and match bytes they govern.
#pragma once

#include "platform/file_bounds.h"

#include <cstddef>
#include <cstdint>

// A packed file's unpacked size is refused above this before anything is allocated.
inline constexpr std::uint32_t kPackedSizeLimit = std::uint32_t(platform::bounds::kGameAnimationBank.bytes);

// Unpacks the stream of packedLength bytes into output, which holds outputSize bytes. The number of bytes
// written up to the end marker, or -1 when the stream would write past the output, copy from before
// the output's start, or runs out before its end marker.
std::int32_t UnpackLz(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* output,
                      std::size_t outputSize);
