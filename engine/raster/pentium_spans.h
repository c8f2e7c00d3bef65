// The span routines of the Pentium MMX and Pentium II groups, looked up by a row's flags. One routine
// serves the MMX record and the Pentium II record of a mode.
#pragma once

#include "engine/raster/raster_state.h"

#include <cstdint>

namespace Velkgen {

// The span of a Texture16 or Zi32Texture16 row (flags with or without kStateLinearSibling), or null for
// every other row.
RasterSpanRoutine PentiumTexture16Span(std::uint32_t flags);

} // namespace Velkgen
