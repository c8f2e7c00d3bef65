// Polygon set-up of the panorama modes: the fan, the vertex preparation and the edges of each triangle.
#include "engine/raster/polygon_setup.h"
#include "engine/raster/warp_modes.h"

#include "platform/x86.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <utility>

namespace Velkgen {

namespace {

using x86::TruncToInt32;

// Pixel-centre bias; scaled texture coordinates premultiplied by w, so that they vary linearly on screen.
template <typename Real> void Prepare(RasterVertex& v) {
    v.x = static_cast<float>(Real(v.x) + Real(0.5));
    v.y = static_cast<float>(Real(v.y) + Real(0.5));
    v.u = static_cast<float>(Real(v.u) * Real(rasterTexScaleU) * Real(v.w));
    v.v = static_cast<float>(Real(v.v) * Real(rasterTexScaleV) * Real(v.w));
}

void MarkEmpty(RasterEdge& e) {
    e.dxdy = rasterEmptyEdgeMarker;
}

// Hands a triangle to the scanline routine; its first row's target (and z-buffer) address goes with it.
// A depth-only triangle, or one drawn without a target, gets no target row.
void HandOver(RasterEdge* left, RasterEdge* right, std::int32_t endRow, RasterEdge* nextLeft,
              RasterEdge* nextRight, unsigned attributes) {
    rasterSpanRow = (attributes & kEdgeZOnly) != 0 || rasterTargetPixels == nullptr
                        ? nullptr
                        : rasterTargetPixels + std::ptrdiff_t(left->firstRow) * rasterTargetRowBytes;
    rasterSpanZRow =
        rasterZPixels == nullptr ? nullptr : rasterZPixels + std::ptrdiff_t(left->firstRow) * rasterZRowBytes;
    rasterNextLeftEdge = nextLeft;
    rasterNextRightEdge = nextRight;
    rasterScanlineRoutine(left, right, endRow);
}

// The list to draw, or 0 when there is nothing to draw into.
std::size_t DrawableCount() {
    const std::size_t count = RasterVertexCount();
    return count >= 3 && rasterTargetPixels != nullptr && rasterScanlineRoutine != nullptr ? count : 0;
}

// ---- The C member: vertices ordered by y, edges by division.

// From a to b, with the attributes asked for (none: x alone). False for an edge without rows (marked empty).
bool EdgeC(RasterEdge& e, const RasterVertex* a, const RasterVertex* b, unsigned attributes) {
    if (TruncToInt32(a->y) == TruncToInt32(b->y)) {
        MarkEmpty(e);
        return false;
    }
    if (b->y < a->y)
        std::swap(a, b);
    const std::int32_t top = TruncToInt32(a->y), end = TruncToInt32(b->y);
    if (top >= rasterClipBottomEnd || end <= rasterClipTop) {
        MarkEmpty(e);
        return false;
    }
    e.firstRow = std::max(top, rasterClipTop);
    e.endRow = std::min(end, rasterClipBottomEnd);
    const double dy = double(b->y) - double(a->y);
    const double p = (double(e.firstRow) + 1.0) - double(a->y);
    const double dxdy = (double(b->x) - double(a->x)) / dy;
    e.dxdy = static_cast<float>(dxdy);
    e.x = static_cast<float>(double(a->x) + p * dxdy);
    const auto set = [&](float& value, float& step, float from, float to) {
        const double d = (double(to) - double(from)) / dy;
        step = static_cast<float>(d);
        value = static_cast<float>(double(from) + p * d);
    };
    if (attributes & kEdgeW)
        set(e.w, e.dwdy, a->w, b->w);
    if (attributes & kEdgeUV) {
        set(e.u, e.dudy, a->u, b->u);
        set(e.v, e.dvdy, a->v, b->v);
    }
    if (attributes & kEdgeI)
        set(e.i, e.didy, a->b, b->b);
    return true;
}

void TriangleC(const RasterVertex* top, const RasterVertex* middle, const RasterVertex* bottom,
               unsigned attributes) {
    if (middle->y < top->y)
        std::swap(middle, top);
    if (bottom->y < middle->y)
        std::swap(bottom, middle);
    if (middle->y < top->y)
        std::swap(middle, top);
    // The middle vertex becomes the right one of a pair on the same y.
    if (top->y == middle->y && middle->x < top->x)
        std::swap(top, middle);
    if (bottom->y == middle->y && middle->x < bottom->x)
        std::swap(bottom, middle);

    RasterEdge& longEdge = rasterEdges[0];
    RasterEdge& upper = rasterEdges[1];
    RasterEdge& lower = rasterEdges[2];
    if (!EdgeC(longEdge, top, bottom, attributes))
        return;
    if (!EdgeC(upper, top, middle, attributes)) {
        // Flat top: the long edge and the lower edge; the long one is right on equal x.
        if (!EdgeC(lower, middle, bottom, attributes))
            return;
        RasterEdge* left = longEdge.x < lower.x ? &longEdge : &lower;
        RasterEdge* right = left == &longEdge ? &lower : &longEdge;
        HandOver(left, right, std::min(left->endRow, right->endRow), nullptr, nullptr, attributes);
        return;
    }
    RasterEdge* left = longEdge.dxdy < upper.dxdy ? &longEdge : &upper;
    RasterEdge* right = left == &longEdge ? &upper : &longEdge;
    // The lower edge needs its attributes only when it becomes a left edge.
    const bool middleRight = middle->x > top->x && middle->x > bottom->x;
    RasterEdge* nextLeft = nullptr;
    RasterEdge* nextRight = nullptr;
    if (EdgeC(lower, middle, bottom, middleRight ? 0u : attributes)) {
        if (left->endRow > right->endRow) {
            nextLeft = left;
            nextRight = &lower;
        } else {
            nextLeft = &lower;
            nextRight = right;
        }
    }
    HandOver(left, right, std::min(left->endRow, right->endRow), nextLeft, nextRight, attributes);
}

// ---- The processor-group members: vertices ordered by their truncated rows, one reciprocal per edge.

// MMX group: a compared with b by their bit patterns read as sign-magnitude numbers.
bool SignMagnitudeGreater(float a, float b) {
    const std::uint32_t ba = std::bit_cast<std::uint32_t>(a), bb = std::bit_cast<std::uint32_t>(b);
    if (a > b)
        return true;
    if (ba == 0 && bb == 0x80000000u)
        return true;
    return a == b && (ba >> 31) != 0;
}

struct SetupFormMX {
    using Real = double;
    static Real Reciprocal(Real v) { return 1.0 / v; }
    // a is the long edge's slope, b the upper edge's.
    static bool LongIsRightBySlope(float a, float b) { return SignMagnitudeGreater(a, b); }
    // The part above the middle vertex is clipped away: decided by the two edges' x at the first row.
    static bool LongIsRightClipped(const RasterEdge& longEdge, const RasterEdge& lower) {
        return SignMagnitudeGreater(longEdge.x, lower.x);
    }
    static bool Greater(float a, float b) { return SignMagnitudeGreater(a, b); }
};

// Pentium II group (double precision) and K6-3D group (single precision): ordered floating-point compares.
// The K6-3D processor's reciprocal estimate is an exact division here.
template <typename R> struct SetupFormOrdered {
    using Real = R;
    static Real Reciprocal(Real v) { return Real(1) / v; }
    static bool LongIsRightBySlope(float a, float b) { return a >= b; }
    static bool LongIsRightClipped(const RasterEdge& longEdge, const RasterEdge& lower) {
        return lower.dxdy > longEdge.dxdy;
    }
    static bool Greater(float a, float b) { return a > b; }
};
using SetupFormII = SetupFormOrdered<double>;
using SetupFormK63D = SetupFormOrdered<float>;

template <class Form> struct GroupSetup {
    using Real = typename Form::Real;

    // From p (the upper vertex) to q, rows r0 to re.
    static void Edge(RasterEdge& e, const RasterVertex& p, const RasterVertex& q, std::int32_t r0,
                     std::int32_t re, unsigned attributes) {
        const Real h = Form::Reciprocal(Real(q.y) - Real(p.y));
        const Real pre = (Real(r0) + Real(1)) - Real(p.y);
        const auto set = [&](float& value, float& step, float from, float to) {
            const Real d = (Real(to) - Real(from)) * h;
            step = static_cast<float>(d);
            value = static_cast<float>(Real(from) + pre * d);
        };
        set(e.x, e.dxdy, p.x, q.x);
        if (attributes & kEdgeW)
            set(e.w, e.dwdy, p.w, q.w);
        if (attributes & kEdgeUV) {
            set(e.u, e.dudy, p.u, q.u);
            set(e.v, e.dvdy, p.v, q.v);
        }
        if (attributes & kEdgeI)
            set(e.i, e.didy, p.b, q.b);
        e.firstRow = r0;
        e.endRow = re;
    }

    // Vertex a is tested first: it gets the left edge unless its x compares greater.
    static bool FirstIsLeft(const RasterVertex& a, const RasterVertex& b) { return !Form::Greater(a.x, b.x); }

    // Both edges run from the top row to the bottom vertex, or from the top vertex to the bottom row.
    static void Flat(const RasterVertex& first, const RasterVertex& second, const RasterVertex& apex,
                     bool flatTop, std::int32_t rowTop, std::int32_t rowBottom, unsigned attributes) {
        const std::int32_t s = std::max(rowTop, rasterClipTop);
        const std::int32_t end = std::min(rowBottom, rasterClipBottomEnd);
        const bool firstLeft = FirstIsLeft(first, second);
        const RasterVertex& l = firstLeft ? first : second;
        const RasterVertex& r = firstLeft ? second : first;
        RasterEdge& left = rasterEdges[0];
        RasterEdge& right = rasterEdges[1];
        if (flatTop) {
            Edge(left, l, apex, s, end, attributes);
            Edge(right, r, apex, s, end, attributes);
        } else {
            Edge(left, apex, l, s, end, attributes);
            Edge(right, apex, r, s, end, attributes);
        }
        HandOver(&left, &right, end, nullptr, nullptr, attributes);
    }

    static void ThreeRows(const RasterVertex& t, const RasterVertex& m, const RasterVertex& b,
                          std::int32_t rt, std::int32_t rm, std::int32_t rb, unsigned attributes) {
        const std::int32_t s = std::max(rt, rasterClipTop);
        const std::int32_t bottomEnd = std::min(rb, rasterClipBottomEnd);
        const std::int32_t middleEnd = std::min(rm, rasterClipBottomEnd);
        RasterEdge& longEdge = rasterEdges[0];
        RasterEdge& second = rasterEdges[1];
        RasterEdge& third = rasterEdges[2];
        Edge(longEdge, t, b, s, bottomEnd, attributes);
        if (middleEnd > rasterClipTop) {
            Edge(second, t, m, s, middleEnd, attributes);
            const bool longRight = Form::LongIsRightBySlope(longEdge.dxdy, second.dxdy);
            RasterEdge* left = longRight ? &second : &longEdge;
            RasterEdge* right = longRight ? &longEdge : &second;
            if (middleEnd == rasterClipBottomEnd) {
                HandOver(left, right, middleEnd, nullptr, nullptr, attributes);
                return;
            }
            // Below the middle vertex the lower edge takes the place of the upper one; as a right edge it
            // needs x alone.
            Edge(third, m, b, middleEnd, bottomEnd, longRight ? attributes : 0u);
            if (longRight)
                HandOver(left, right, middleEnd, &third, &longEdge, attributes);
            else
                HandOver(left, right, middleEnd, &longEdge, &third, attributes);
            return;
        }
        Edge(second, m, b, std::max(rm, rasterClipTop), bottomEnd, attributes);
        const bool longRight = Form::LongIsRightClipped(longEdge, second);
        HandOver(longRight ? &second : &longEdge, longRight ? &longEdge : &second, bottomEnd, nullptr,
                 nullptr, attributes);
    }

    // The triangle (vertex 0, vertex k - 1, vertex k) with the rows of its vertices.
    static void Triangle(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2,
                         std::int32_t r0, std::int32_t r1, std::int32_t r2, unsigned a) {
        if (r0 == r1 && r1 == r2)
            return;
        const std::int32_t top = std::min({r0, r1, r2}), bottom = std::max({r0, r1, r2});
        if (top >= rasterClipBottomEnd || bottom <= rasterClipTop)
            return;
        // The flat cases, with the vertex tested first on the shared row.
        if (r0 == r2 && r1 < r0)
            return Flat(v2, v0, v1, false, r1, r0, a);
        if (r1 == r2 && r0 < r1)
            return Flat(v2, v1, v0, false, r0, r1, a);
        if (r0 == r1 && r2 < r0)
            return Flat(v0, v1, v2, false, r2, r0, a);
        if (r1 == r2 && r0 > r1)
            return Flat(v1, v2, v0, true, r1, r0, a);
        if (r0 == r2 && r1 > r0)
            return Flat(v0, v2, v1, true, r0, r1, a);
        if (r0 == r1 && r2 > r0)
            return Flat(v0, v1, v2, true, r0, r2, a);
        const RasterVertex* t = &v0;
        const RasterVertex* m = &v1;
        const RasterVertex* b = &v2;
        std::int32_t rt = r0, rm = r1, rb = r2;
        if (rm < rt) {
            std::swap(t, m);
            std::swap(rt, rm);
        }
        if (rb < rm) {
            std::swap(m, b);
            std::swap(rm, rb);
        }
        if (rm < rt) {
            std::swap(t, m);
            std::swap(rt, rm);
        }
        ThreeRows(*t, *m, *b, rt, rm, rb, a);
    }

    static void Fan(std::size_t count, unsigned attributes, VertexPreparation preparation) {
        x86::ScopedRounding towardZero(FE_TOWARDZERO);
        std::int32_t rows[kRasterVertexCapacity];
        const auto prepare = [&](std::size_t i) {
            preparation(rasterVertices[i]);
            rows[i] = TruncToInt32(rasterVertices[i].y);
        };
        prepare(0);
        prepare(1);
        for (std::size_t k = 2; k < count; ++k) {
            prepare(k);
            Triangle(rasterVertices[0], rasterVertices[k - 1], rasterVertices[k], rows[0], rows[k - 1],
                     rows[k], attributes);
        }
    }

    static void Polygon() {
        if (const std::size_t count = DrawableCount())
            Fan(count, kEdgeW | kEdgeUV, Prepare<Real>);
    }
};

} // namespace

void DrawFanC(std::size_t count, unsigned attributes, VertexPreparation prepare) {
    x86::ScopedRounding nearest(FE_TONEAREST);
    prepare(rasterVertices[0]);
    prepare(rasterVertices[1]);
    for (std::size_t i = 2; i < count; ++i) {
        prepare(rasterVertices[i]);
        TriangleC(&rasterVertices[0], &rasterVertices[i - 1], &rasterVertices[i], attributes);
    }
}

void DrawFanK63D(std::size_t count, unsigned attributes, VertexPreparation prepare) {
    GroupSetup<SetupFormK63D>::Fan(count, attributes, prepare);
}

void DrawFanMX(std::size_t count, unsigned attributes, VertexPreparation prepare) {
    GroupSetup<SetupFormMX>::Fan(count, attributes, prepare);
}

void DrawFanII(std::size_t count, unsigned attributes, VertexPreparation prepare) {
    GroupSetup<SetupFormII>::Fan(count, attributes, prepare);
}

void WarpPolygonC() {
    if (const std::size_t count = DrawableCount())
        DrawFanC(count, kEdgeW | kEdgeUV, Prepare<double>);
}

void ZTexPersPolygonMX() {
    GroupSetup<SetupFormMX>::Polygon();
}

void ZTexPersPolygonII() {
    GroupSetup<SetupFormII>::Polygon();
}

void WarpPolygonK63D() {
    GroupSetup<SetupFormK63D>::Polygon();
}

} // namespace Velkgen
