// The scanline forms of the processor groups: the columns of one row between a left and a right edge,
// clamped to the clip columns as each form computes them, and the walk over a triangle's rows with the
// gradients of the attributes present.
#pragma once

#include "engine/raster/polygon_setup.h"
#include "engine/raster/raster_state.h"
#include "platform/x86.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// The forms: the columns, the precision of the gradients and the conversion of the integer steps.
// kPairSteps: the MMX and Pentium II spans also take the texture steps over two pixels, and the intensity
// steps as 16-bit words.
struct FormC : ColumnsC {
    static constexpr bool kPairSteps = false;
    using Real = double;
    static std::int32_t Convert(double v) { return x86::TruncToInt32(v); }
};
struct FormMX : ColumnsMX {
    static constexpr bool kPairSteps = true;
    using Real = double;
    static std::int32_t Convert(double v) { return x86::TruncToInt32(v); }
};
struct FormII : ColumnsII {
    static constexpr bool kPairSteps = true;
    using Real = double;
    static std::int32_t Convert(double v) { return x86::TruncToInt32(v); }
};
struct FormK63D : ColumnsK63D {
    static constexpr bool kPairSteps = false;
    using Real = float;
    static std::int32_t Convert(float v) { return x86::TruncToInt32Saturate(v); }
};

// v x 64 (or x 128), wrapping in 32 bits.
inline std::int32_t ScanlineTimes64(std::int32_t v, std::uint32_t factor = 64u) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * factor);
}

template <class Form>
void ScanlineRowRange(RasterEdge* left, RasterEdge* right, std::int32_t from, std::int32_t to,
                      RasterSpanRoutine span, unsigned attributes, bool zRows) {
    // A depth-only triangle has no target row to advance.
    const bool targetRows = rasterSpanRow != nullptr;
    for (std::int32_t row = from; row < to; ++row) {
        const auto [first, end] = Form::Clamp(*left, *right);
        if (first < end && row >= rasterDrawnRowFirst && row < rasterDrawnRowEnd) {
            rasterSpanX = first;
            rasterSpanXEnd = end;
            span(first, end, left, right);
        }
        if (targetRows)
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

// A triangle's gradients and rows: attributes as kEdgeW, kEdgeUV and kEdgeI; perspective when u and v are
// u*w and v*w (else the texture and depth steps are integers for the spans); zRows when the z-buffer row
// goes with the target row. Equal slopes draw nothing.
template <class Form>
void ScanlineRows(RasterEdge* left, RasterEdge* right, std::int32_t endRow, unsigned attributes,
                  bool perspective, bool zRows) {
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
            const std::int32_t nu = Form::Convert(du), nv = Form::Convert(dv);
            rasterUVStep64[0] = ScanlineTimes64(nu);
            rasterUVStep64[1] = ScanlineTimes64(nv);
            if constexpr (Form::kPairSteps) {
                rasterUPairStep64[0] = rasterUPairStep64[1] = ScanlineTimes64(nu, 128u);
                rasterVPairStep64[0] = rasterVPairStep64[1] = ScanlineTimes64(nv, 128u);
            }
        }
    }
    if (attributes & kEdgeI) {
        const Real di = (Real(right->didy) - Real(left->didy)) * r;
        rasterDiDx = static_cast<float>(di);
        rasterIStep = Form::Convert(di);
        if constexpr (Form::kPairSteps) {
            rasterIStep &= 0xffff;
            const auto pair = static_cast<std::uint16_t>(rasterIStep * 2);
            std::fill(std::begin(rasterIPairStep64), std::end(rasterIPairStep64), pair);
        }
    }

    ScanlineRowRange<Form>(left, right, left->firstRow, endRow, span, attributes, zRows);
    RasterEdge* nextLeft = rasterNextLeftEdge;
    RasterEdge* nextRight = rasterNextRightEdge;
    rasterNextLeftEdge = nullptr;
    // An edge that continues into the lower part was stepped to its first row with the others.
    if (nextLeft != nullptr && nextRight != nullptr && endRow < nextLeft->endRow)
        ScanlineRowRange<Form>(nextLeft, nextRight, endRow, nextLeft->endRow, span, attributes, zRows);
}

} // namespace Velkgen
