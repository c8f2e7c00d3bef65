/*
 * Ties each panorama mode name to its capability value and its three drawing routines, in one
 * constant table handed out whole or searched by name.
 */
#include "engine/raster/warp_modes.h"

namespace Velkgen {

namespace {

// warpP5 and warpMMX differ in the span routine alone; warpPII pairs its own set-up with the MMX
// span.
const WarpMode kWarpModes[] = {
    {"warpC", kWarpPlainCapability, WarpPolygonC, WarpScanlineC, WarpSpanC},
    {"warpP5", kWarpPlainCapability, ZTexPersPolygonMX, WarpScanlineMX, WarpSpanP5},
    {"warpMMX", kWarpPlainCapability, ZTexPersPolygonMX, WarpScanlineMX, WarpSpanMMX},
    {"warpPII", kWarpPlainCapability, ZTexPersPolygonII, WarpScanlineII, WarpSpanMMX},
    {"warpK63D", kWarpPlainCapability, WarpPolygonK63D, WarpScanlineK63D, WarpSpanK63D},
    {"warpZC", kWarpDepthCapability, nullptr, nullptr, nullptr},
    {"warpZMMX", kWarpDepthCapability, nullptr, nullptr, nullptr},
    {"warpZPII", kWarpDepthCapability, nullptr, nullptr, nullptr},
    {"warpZK63D", kWarpDepthCapability, nullptr, nullptr, nullptr},
};

} // namespace

std::span<const WarpMode> WarpModes() {
    return kWarpModes;
}

// The match is exact, case included. Depth names such as warpZC are found too, so a non-null
// result can still hold null routines.
const WarpMode* FindWarpMode(std::string_view name) {
    for (const WarpMode& m : kWarpModes)
        if (name == m.name)
            return &m;
    return nullptr;
}

} // namespace Velkgen
