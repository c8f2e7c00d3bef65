// Scanline routines of the mode table's groups: the triangle's gradients across x and the spans' integer
// steps, then its rows.
#include "engine/raster/polygon_setup.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/scanline_forms.h"

#include "platform/x86.h"

#include <cmath>

namespace Velkgen {

// Works out the attribute set at run time from the selected state, so one function serves every
// combination; the K6-3D version below gets the set from its template arguments.
void GroupScanlineC(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    const std::uint32_t state = rasterSelectedState;
    unsigned attributes = 0;
    if (state & kStateInterpolateW)
        attributes |= kEdgeW;
    if (state & kStateTextured)
        attributes |= kEdgeUV;
    if (state & kStateGouraudmono)
        attributes |= kEdgeI;
    // Both bits are required: fast perspective without an interpolated w runs as the
    // non-perspective case.
    constexpr std::uint32_t kPerspective = kStateFastPerspective | kStateInterpolateW;
    ScanlineRows<FormC>(left, right, endRow, attributes, (state & kPerspective) == kPerspective,
                        (state & kStateZBuffer) != 0);
}

// Only the depth test is still read from the state. The attributes and perspective are fixed by
// the instantiation, so the one chosen has to agree with the selected state.
template <unsigned Attributes, bool Perspective>
void GroupScanlineK63D(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    ScanlineRows<FormK63D>(left, right, endRow, Attributes, Perspective,
                           (rasterSelectedState & kStateZBuffer) != 0);
}

// The nine pairs' attribute sets.
template void GroupScanlineK63D<kEdgeW, false>(RasterEdge*, RasterEdge*, std::int32_t);
// The template's body is in this source file, so a combination used elsewhere needs its own line
// here to link. Perspective is instantiated only for sets that hold both kEdgeW and kEdgeUV.
template void GroupScanlineK63D<kEdgeW | kEdgeUV, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV, true>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV | kEdgeI, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV | kEdgeI, true>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeUV, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeUV | kEdgeI, false>(RasterEdge*, RasterEdge*, std::int32_t);

} // namespace Velkgen
