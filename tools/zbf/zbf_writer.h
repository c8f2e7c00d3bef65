// Writes depth-buffer images (.zbf): the 36-byte header (28 bytes the loader does not read, then width
// and height) and the rows of "d32" depth values, top row first.
#pragma once

#include "engine/3d/surface.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Velkgen::Tools {

// The 28 bytes in front of the sizes.
using ZbfLeadingBytes = std::array<std::uint8_t, 28>;

// Rows of width values each, top row first; the header's sizes are written as given, so that tests can
// write sizes the values do not match.
std::vector<std::uint8_t> EncodeZbf(std::int32_t width, std::int32_t height, std::span<const float> rows,
                                    const ZbfLeadingBytes& leading = {});

// The pixels of a locked "d32" surface. Throws std::invalid_argument for any other format.
std::vector<std::uint8_t> EncodeZbf(const CSurface& depth, const ZbfLeadingBytes& leading = {});

// A floor seen from above its horizon: depth 0 (farthest) down to the horizon row, then rising linearly
// to `nearest` on the last row.
std::vector<float> SlopedFloorDepths(std::int32_t width, std::int32_t height, std::int32_t horizon,
                                     float nearest);

// Throws std::runtime_error when the file cannot be written.
void WriteZbfFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace Velkgen::Tools
