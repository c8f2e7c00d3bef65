// Scanline routines of the mode table's groups: the triangle's gradients across x and the spans' integer
// steps, then its rows.
#include "engine/raster/polygon_setup.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/scanline_columns.h"

#include "platform/x86.h"

#include <cmath>

namespace Velkgen {

namespace {

std::int32_t Times64(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 64u);
}

struct FormC : ColumnsC {
    using Real = double;
    static std::int32_t Convert(double v) { return x86::TruncToInt32(v); }
};

struct FormK63D : ColumnsK63D {
    using Real = float;
    static std::int32_t Convert(float v) { return x86::TruncToInt32Saturate(v); }
};

template <class Form>
void Rows(RasterEdge* left, RasterEdge* right, std::int32_t from, std::int32_t to, RasterSpanRoutine span,
          unsigned attributes, bool zRows) {
    for (std::int32_t row = from; row < to; ++row) {
        const auto [first, end] = Form::Clamp(*left, *right);
        if (first < end) {
            rasterSpanX = first;
            rasterSpanXEnd = end;
            span(first, end, left, right);
        }
        rasterSpanRow += rasterTargetRowBytes;
        if (zRows)
            rasterSpanZRow += rasterZRowBytes;
        right->x += right->dxdy;
        left->x += left->dxdy;
        if (attributes & kEdgeW)
            left->w += left->dwdy;
        if (attributes & kEdgeUV) {
            left->u += left->dudy;
            left->v += left->dvdy;
        }
        if (attributes & kEdgeI)
            left->i += left->didy;
    }
}

template <class Form>
void Scanline(RasterEdge* left, RasterEdge* right, std::int32_t endRow, unsigned attributes, bool perspective,
              bool zRows) {
    using Real = typename Form::Real;
    const RasterSpanRoutine span = rasterSpanRoutine;
    const Real across = Real(right->dxdy) - Real(left->dxdy);
    // Equal slopes leave no area, and no finite gradient.
    if (!(across < 0 || across > 0) || span == nullptr)
        return;
    const Real r = Real(1) / across;
    if (attributes & kEdgeW) {
        const Real dw = (Real(right->dwdy) - Real(left->dwdy)) * r;
        rasterDwDx = static_cast<float>(dw);
        rasterDwDx32 = static_cast<float>(dw * Real(32));
        // Perspective modes interpolate w itself; the others w x 2^31, the depth value.
        rasterZStep = Form::Convert(perspective ? dw * Real(2147483648.0) : dw);
    }
    if (attributes & kEdgeUV) {
        const Real du = (Real(right->dudy) - Real(left->dudy)) * r;
        const Real dv = (Real(right->dvdy) - Real(left->dvdy)) * r;
        rasterDuDx = static_cast<float>(du);
        rasterDvDx = static_cast<float>(dv);
        if (perspective) {
            rasterDuDx32 = static_cast<float>(du * Real(32));
            rasterDvDx32 = static_cast<float>(dv * Real(32));
        } else {
            rasterUVStep64[0] = Times64(Form::Convert(du));
            rasterUVStep64[1] = Times64(Form::Convert(dv));
        }
    }
    if (attributes & kEdgeI) {
        const Real di = (Real(right->didy) - Real(left->didy)) * r;
        rasterDiDx = static_cast<float>(di);
        rasterIStep = Form::Convert(di);
    }

    Rows<Form>(left, right, left->firstRow, endRow, span, attributes, zRows);
    RasterEdge* nextLeft = rasterNextLeftEdge;
    RasterEdge* nextRight = rasterNextRightEdge;
    rasterNextLeftEdge = nullptr;
    // An edge that continues into the lower part was stepped to its first row with the others.
    if (nextLeft != nullptr && nextRight != nullptr && endRow < nextLeft->endRow)
        Rows<Form>(nextLeft, nextRight, endRow, nextLeft->endRow, span, attributes, zRows);
}

} // namespace

void GroupScanlineC(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    const std::uint32_t state = rasterSelectedState;
    unsigned attributes = 0;
    if (state & kStateInterpolateW)
        attributes |= kEdgeW;
    if (state & kStateTextured)
        attributes |= kEdgeUV;
    if (state & kStateGouraudmono)
        attributes |= kEdgeI;
    constexpr std::uint32_t kPerspective = kStateFastPerspective | kStateInterpolateW;
    Scanline<FormC>(left, right, endRow, attributes, (state & kPerspective) == kPerspective,
                    (state & kStateZBuffer) != 0);
}

template <unsigned Attributes, bool Perspective>
void GroupScanlineK63D(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    Scanline<FormK63D>(left, right, endRow, Attributes, Perspective,
                       (rasterSelectedState & kStateZBuffer) != 0);
}

// The nine pairs' attribute sets.
template void GroupScanlineK63D<kEdgeW, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV, true>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV | kEdgeI, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeW | kEdgeUV | kEdgeI, true>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeUV, false>(RasterEdge*, RasterEdge*, std::int32_t);
template void GroupScanlineK63D<kEdgeUV | kEdgeI, false>(RasterEdge*, RasterEdge*, std::int32_t);

} // namespace Velkgen
