// Scanline routines of the panorama modes: the triangle's gradients across x, then its rows.
#include "engine/raster/warp_modes.h"

#include "platform/x86.h"

#include <algorithm>
#include <utility>

namespace Velkgen {

namespace {

using x86::TruncToInt32;

using Columns = std::pair<std::int32_t, std::int32_t>;

struct FormC {
    using Real = double;
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        return {std::max(TruncToInt32(rasterClipLeftF), TruncToInt32(l.x)),
                std::min(TruncToInt32(r.x), rasterClipRightEnd)};
    }
};

struct FormMX {
    using Real = double;
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        return {std::max(TruncToInt32(l.x), rasterClipLeft), std::min(TruncToInt32(r.x), rasterClipRightEnd)};
    }
};

// The left end clamped in floating point first; the same columns as the MMX form.
struct FormII {
    using Real = double;
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        return {std::max(TruncToInt32(std::max(l.x, rasterClipLeftF)), rasterClipLeft),
                std::min(TruncToInt32(r.x), rasterClipRightEnd)};
    }
};

// Both ends clamped in floating point with the pair (right + 1, -left), then converted with saturation.
struct FormK63D {
    using Real = float;
    static Columns Clamp(const RasterEdge& l, const RasterEdge& r) {
        const float left = -std::min(-l.x, rasterClipRightLeftF64[1]);
        const float right = std::min(r.x, rasterClipRightLeftF64[0]);
        return {std::max(x86::TruncToInt32Saturate(left), rasterClipLeft),
                std::min(x86::TruncToInt32Saturate(right), rasterClipRightEnd)};
    }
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
