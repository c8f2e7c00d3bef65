// The columns of one row between a left and a right edge, clamped to the clip columns, as each processor
// group's scanline form computes them.
#pragma once

#include "engine/raster/raster_state.h"
#include "platform/x86.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Velkgen {

using Columns = std::pair<std::int32_t, std::int32_t>;

struct ColumnsC {
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        return {std::max(x86::TruncToInt32(rasterClipLeftF), x86::TruncToInt32(l.x)),
                std::min(x86::TruncToInt32(r.x), rasterClipRightEnd)};
    }
};

struct ColumnsMX {
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        return {std::max(x86::TruncToInt32(l.x), rasterClipLeft),
                std::min(x86::TruncToInt32(r.x), rasterClipRightEnd)};
    }
};

// The left end clamped in floating point first; the same columns as the MMX form.
struct ColumnsII {
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        return {std::max(x86::TruncToInt32(std::max(l.x, rasterClipLeftF)), rasterClipLeft),
                std::min(x86::TruncToInt32(r.x), rasterClipRightEnd)};
    }
};

// Both ends clamped in floating point with the pair (right + 1, -left), then converted with saturation.
struct ColumnsK63D {
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        const float left = -std::min(-l.x, rasterClipRightLeftF64[1]);
        const float right = std::min(r.x, rasterClipRightLeftF64[0]);
        return {std::max(x86::TruncToInt32Saturate(left), rasterClipLeft),
                std::min(x86::TruncToInt32Saturate(right), rasterClipRightEnd)};
    }
};

} // namespace Velkgen
