// Scanline routines of the panorama modes: the triangle's gradients across x, then its rows.
#include "engine/raster/scanline_forms.h"
#include "engine/raster/warp_modes.h"

#include "platform/x86.h"

#include <algorithm>
#include <utility>

namespace Velkgen {

// The panorama interpolates w, u*w and v*w and has no z-buffer.
constexpr unsigned kAttributes = kEdgeW | kEdgeUV;

void WarpScanlineC(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<FormC>(left, right, endRow, kAttributes, true, false);
}

void WarpScanlineMX(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<FormMX>(left, right, endRow, kAttributes, true, false);
}

void WarpScanlineII(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<FormII>(left, right, endRow, kAttributes, true, false);
}

void WarpScanlineK63D(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<FormK63D>(left, right, endRow, kAttributes, true, false);
}

} // namespace Velkgen
