// Scanline routines of the panorama modes: the triangle's gradients across x, then its rows.
#include "engine/raster/scanline_columns.h"
#include "engine/raster/warp_modes.h"

#include "platform/x86.h"

#include <algorithm>
#include <utility>

namespace Velkgen {

namespace {

struct FormC : ColumnsC {
    using Real = double;
};
struct FormMX : ColumnsMX {
    using Real = double;
};
struct FormII : ColumnsII {
    using Real = double;
};
struct FormK63D : ColumnsK63D {
    using Real = float;
};

template <class Form>
void Rows(RasterEdge* left, RasterEdge* right, std::int32_t from, std::int32_t to, RasterSpanRoutine span) {
    for (std::int32_t row = from; row < to; ++row) {
        const auto [first, end] = Form::Clamp(*left, *right);
        if (first < end) {
            rasterSpanX = first;
            rasterSpanXEnd = end;
            span(first, end, left, right);
        }
        rasterSpanRow += rasterTargetRowBytes;
        right->x += right->dxdy;
        left->x += left->dxdy;
        left->w += left->dwdy;
        left->u += left->dudy;
        left->v += left->dvdy;
    }
}

template <class Form> void Scanline(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    using Real = typename Form::Real;
    const RasterSpanRoutine span = rasterSpanRoutine;
    const Real across = Real(right->dxdy) - Real(left->dxdy);
    // Equal slopes leave no area, and no finite gradient.
    if (!(across < 0 || across > 0) || span == nullptr)
        return;
    const Real r = Real(1) / across;
    const Real dw = (Real(right->dwdy) - Real(left->dwdy)) * r;
    const Real du = (Real(right->dudy) - Real(left->dudy)) * r;
    const Real dv = (Real(right->dvdy) - Real(left->dvdy)) * r;
    rasterDwDx = static_cast<float>(dw);
    rasterDuDx = static_cast<float>(du);
    rasterDvDx = static_cast<float>(dv);
    rasterDwDx32 = static_cast<float>(dw * Real(32));
    rasterDuDx32 = static_cast<float>(du * Real(32));
    rasterDvDx32 = static_cast<float>(dv * Real(32));

    Rows<Form>(left, right, left->firstRow, endRow, span);
    RasterEdge* nextLeft = rasterNextLeftEdge;
    RasterEdge* nextRight = rasterNextRightEdge;
    rasterNextLeftEdge = nullptr;
    // An edge that continues into the lower part was stepped to its first row with the others.
    if (nextLeft != nullptr && nextRight != nullptr && endRow < nextLeft->endRow)
        Rows<Form>(nextLeft, nextRight, endRow, nextLeft->endRow, span);
}

} // namespace

void WarpScanlineC(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    Scanline<FormC>(left, right, endRow);
}

void WarpScanlineMX(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    Scanline<FormMX>(left, right, endRow);
}

void WarpScanlineII(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    Scanline<FormII>(left, right, endRow);
}

void WarpScanlineK63D(RasterEdge* left, RasterEdge* right, std::int32_t endRow) {
    Scanline<FormK63D>(left, right, endRow);
}

} // namespace Velkgen
