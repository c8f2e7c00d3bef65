// Where a perspective span starts: w, u*w and v*w at the centre of its first pixel, stepped along the row
// by the triangle's gradients.
#pragma once

#include "engine/raster/raster_state.h"

#include <cstdint>

namespace Velkgen {

// The interpolants at the centre of the span's first pixel.
template <typename Real> struct SpanStart {
    Real w, uw, vw;
    SpanStart(std::int32_t first, const RasterEdge& left) {
        const Real dx = Real(first + 1) - Real(left.x);
        w = Real(left.w) + dx * Real(rasterDwDx);
        uw = Real(left.u) + dx * Real(rasterDuDx);
        vw = Real(left.v) + dx * Real(rasterDvDx);
    }
    void Advance(Real pixels) {
        w += pixels * Real(rasterDwDx);
        uw += pixels * Real(rasterDuDx);
        vw += pixels * Real(rasterDvDx);
    }
    void AdvanceBlock() {
        w += Real(rasterDwDx32);
        uw += Real(rasterDuDx32);
        vw += Real(rasterDvDx32);
    }
};

} // namespace Velkgen
