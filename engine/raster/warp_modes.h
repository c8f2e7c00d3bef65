// The panorama ("warp") rasterizer modes: a face texture of 16-bit texels copied unchanged, perspective
// correct, into a 16-bit target of the same format. Positions are computed exactly every 32 pixels and
// interpolated in between.
//
// Each processor group has its own number format and tail rule:
// - C: texel positions with 8 fraction bits; whole blocks of 32 pixels, the rest interpolated toward the
//   pixel after it. Positions are clamped to the face at every block end.
// - P5: the C format; the last block (1 to 32 pixels) is interpolated toward its own last pixel.
// - MMX (also Pentium II): positions as 31-bit fractions of the side, stepped as 16-bit fractions that
//   wrap around at the face's edges; tail as P5.
// - K6-3D: the MMX format in single precision with saturating conversions; whole blocks, then the rest
//   toward its own last pixel, a one-pixel rest at the block end. Reciprocals are exact divisions where the
//   processor took an estimate of about 14 bits.
// The polygon routines of the processor groups run with rounding toward zero, the C one with rounding to
// nearest; each puts the rounding it found back before it returns.
#pragma once

#include "engine/raster/raster_state.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Velkgen {

// Capability values (the panorama renderer's capability word masked with 0x3e) that a mode needs.
inline constexpr std::uint32_t kWarpPlainCapability = 0x28;
inline constexpr std::uint32_t kWarpDepthCapability = 0x16;

struct WarpMode {
    const char* name;
    std::uint32_t capability;
    // Null for the depth variants, whose inputs (depth plane, bias, cell mask) nothing provides: a choice
    // of one of them draws nothing.
    RasterPolygonRoutine polygon;
    RasterScanlineRoutine scanline;
    RasterSpanRoutine span;
};

// "warpC", "warpP5", "warpMMX", "warpPII", "warpK63D", then "warpZC", "warpZMMX", "warpZPII", "warpZK63D".
std::span<const WarpMode> WarpModes();
// Null for an unknown name.
const WarpMode* FindWarpMode(std::string_view name);

// Polygon routines: the fan of rasterVertices around vertex 0.
void WarpPolygonC();
void ZTexPersPolygonMX(); // warpP5 and warpMMX; also the Zi32 FastPerspective records of the MMX group
void ZTexPersPolygonII(); // warpPII; the Pentium II twin, differing on ties only
void WarpPolygonK63D();

// Scanline routines.
void WarpScanlineC(RasterEdge* left, RasterEdge* right, std::int32_t endRow);
void WarpScanlineMX(RasterEdge* left, RasterEdge* right, std::int32_t endRow);
void WarpScanlineII(RasterEdge* left, RasterEdge* right, std::int32_t endRow);
void WarpScanlineK63D(RasterEdge* left, RasterEdge* right, std::int32_t endRow);

// Span routines.
void WarpSpanC(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge* right);
void WarpSpanP5(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge* right);
void WarpSpanMMX(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge* right);
void WarpSpanK63D(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge* right);

} // namespace Velkgen
