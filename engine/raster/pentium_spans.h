// The span routines of the Pentium MMX and Pentium II groups, looked up by a row's flags. One routine
// serves the MMX record and the Pentium II record of a mode.
#pragma once

#include "engine/raster/raster_state.h"

#include <cstdint>

namespace Velkgen {

// The span of a Texture16 or Zi32Texture16 row (flags with or without kStateLinearSibling), or null for
// every other row.
RasterSpanRoutine PentiumTexture16Span(std::uint32_t flags);
// The same for a Texture8 or Zi32Texture8 row.
RasterSpanRoutine PentiumTexture8Span(std::uint32_t flags);

// The span of the depth-only mode "Zi32b15AsmMMX3": 16-bit z entries only, the target never touched.
void Zi32b15Span(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge* right);

} // namespace Velkgen
