// The plain C group of the mode table (id 0x601): the modes every processor can run.
#pragma once

#include "engine/raster/raster_mode.h"

#include <span>

namespace Velkgen {

// The group's records in table order.
std::span<const RasterMode> PlainCModes();

// Record 0, "wireframe": the outline of every fan triangle of the vertex list, in white, clipped to the
// clip bounds, drawn into rasterTargetSurface.
void WireframePolygon();

} // namespace Velkgen
