// The K6-3D group of the mode table (id 0x610), used on processor classes 18 and 19.
#pragma once

#include "engine/raster/raster_mode.h"

#include <span>

namespace Velkgen {

// The group's records in table order: "Zi32b15AsmMMX3", then 52 Linear and FastPerspective pairs.
std::span<const RasterMode> K63DModes();

} // namespace Velkgen
