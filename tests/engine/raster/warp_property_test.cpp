// The panorama modes against independent references: triangles sharing an edge, a textured face under a
// perspective view, texture positions beyond the face, and the floating-point rounding they run with.
#include "tests/engine/raster/warp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

namespace Velkgen {
namespace warp_property {

using namespace WarpTest;

struct Point {
    double x, y;
};

double Cross(Point a, Point b, Point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool Inside(Point p, Point a, Point b, Point c) {
    const double d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// Random coordinates, some of them on the pixel grid or on pixel centres so that ties occur.
float RandomCoordinate(std::mt19937& random, float from, float to) {
    float v = std::uniform_real_distribution<float>(from, to)(random);
    switch (random() % 4) {
    case 0:
        return std::round(v);
    case 1:
        return std::round(v) + 0.5f;
    case 2:
        return std::round(v * 4) / 4;
    default:
        return v;
    }
}

Vertex RandomVertex(std::mt19937& random) {
    Vertex v{RandomCoordinate(random, -12, 76), RandomCoordinate(random, -12, 76)};
    v.w = std::uniform_real_distribution<float>(0.25f, 4)(random);
    v.u = std::uniform_real_distribution<float>(0, 1)(random);
    v.v = std::uniform_real_distribution<float>(0, 1)(random);
    return v;
}

Point At(const Vertex& v) {
    return {v.x, v.y};
}

// The processor groups settle a triangle with two vertices of one row and equal x by x alone (a documented
// tie, which can swap the sides of a genuine triangle); the pairs avoid it.
bool HasFlatTie(const Vertex& a, const Vertex& b, const Vertex& c) {
    const auto tie = [](const Vertex& p, const Vertex& q) {
        return p.x == q.x && std::trunc(p.y + 0.5f) == std::trunc(q.y + 0.5f);
    };
    return tie(a, b) || tie(b, c) || tie(a, c);
}

TEST(WarpModes, TrianglesSharingAnEdgeNeitherOverlapNorLeaveAGap) {
    Face face;
    face.Fill([](std::int32_t, std::int32_t) { return std::uint16_t(0x1234); });
    const ClipRect clip(4, 4, 59, 59);
    constexpr double kMargin = 0.01; // pixel centres nearer the outer edges may go either way
    for (const PlainMode& mode : kPlainModes) {
        SCOPED_TRACE(mode.name);
        std::mt19937 random(20240611);
        Target first(64, 64), second(64, 64), fan(64, 64);
        int pairs = 0, failures = 0;
        while (pairs < 2000 && failures < 5) {
            // p and q share the edge; a and b lie on either side of it.
            const Vertex p = RandomVertex(random), q = RandomVertex(random);
            const Vertex a = RandomVertex(random), b = RandomVertex(random);
            const double sa = Cross(At(p), At(q), At(a)), sb = Cross(At(p), At(q), At(b));
            if (!(sa * sb < 0) || std::abs(sa) < 1 || std::abs(sb) < 1 || HasFlatTie(p, a, q) ||
                HasFlatTie(p, q, b))
                continue;
            ++pairs;
            // The fan (p, a, q, b) draws (p, a, q) and (p, q, b).
            UseMode(mode, face, first, clip);
            Draw({p, a, q});
            UseMode(mode, face, second, clip);
            Draw({p, q, b});
            UseMode(mode, face, fan, clip);
            Draw({p, a, q, b});
            int wrong = 0;
            const double left = std::min({p.x, a.x, q.x, b.x}) - 1,
                         right = std::max({p.x, a.x, q.x, b.x}) + 1;
            const double top = std::min({p.y, a.y, q.y, b.y}) - 1,
                         bottom = std::max({p.y, a.y, q.y, b.y}) + 1;
            for (std::int32_t y = 0; y < 64; ++y)
                for (std::int32_t x = 0; x < 64; ++x) {
                    const bool one = first.Drawn(x, y), two = second.Drawn(x, y);
                    const Point centre{x + 0.5, y + 0.5};
                    bool ok = fan.Drawn(x, y) == (one || two);
                    if (centre.x < left || centre.x > right || centre.y < top || centre.y > bottom ||
                        !clip.Contains(x, y)) {
                        ok = ok && !one && !two;
                    } else {
                        const bool inside =
                            Inside(centre, At(p), At(a), At(q)) || Inside(centre, At(p), At(q), At(b));
                        // A pixel centre on p or q itself is decided by the edges that end there, each with
                        // its own rounding.
                        const bool onEnd = std::min(std::hypot(centre.x - p.x, centre.y - p.y),
                                                    std::hypot(centre.x - q.x, centre.y - q.y)) < kMargin;
                        ok = ok && !(one && two && !onEnd) && first.At(x, y) != kGuard &&
                             second.At(x, y) != kGuard;
                        // The distance to the outer edges is measured only where it decides.
                        if (ok && (one || two) != inside) {
                            const double nearOuter = std::min({SegmentDistance(centre, At(p), At(a)),
                                                               SegmentDistance(centre, At(a), At(q)),
                                                               SegmentDistance(centre, At(q), At(b)),
                                                               SegmentDistance(centre, At(b), At(p))});
                            ok = nearOuter <= kMargin;
                        }
                    }
                    if (!ok && wrong++ < 3)
                        ADD_FAILURE()
                            << "pixel " << x << "," << y << " first " << one << " second " << two << " fan "
                            << fan.Drawn(x, y) << "\np (" << p.x << ", " << p.y << ") a (" << a.x << ", "
                            << a.y << ") q (" << q.x << ", " << q.y << ") b (" << b.x << ", " << b.y << ")";
                }
            failures += wrong > 0;
        }
        EXPECT_EQ(pairs, 2000);
    }
}

// A cube face (u and v from 0.02 to 0.98) seen through a 640 x 480 camera of focal length 320, turned by
// yaw and pitch.
struct View {
    const char* name;
    double yaw, pitch;
};

std::vector<Vertex> FaceThroughCamera(const View& view) {
    const double s = 0.96;
    const double corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
    std::vector<Vertex> polygon;
    for (const auto& c : corners) {
        const double x0 = c[0], y0 = c[1], z0 = 1;
        const double x1 = std::cos(view.yaw) * x0 - std::sin(view.yaw) * z0;
        const double z1 = std::sin(view.yaw) * x0 + std::cos(view.yaw) * z0;
        const double y2 = std::cos(view.pitch) * y0 - std::sin(view.pitch) * z1;
        const double z2 = std::sin(view.pitch) * y0 + std::cos(view.pitch) * z1;
        EXPECT_GT(z2, 0.1);
        polygon.push_back({float(320 + 320 * x1 / z2), float(240 + 320 * y2 / z2), float(1 / z2),
                           float((x0 + 1) / 2), float((y0 + 1) / 2)});
    }
    return polygon;
}

// w and u*w (or v*w) are affine on the screen: fitted exactly through three vertices.
struct Affine {
    double a, bx, by;
    double operator()(double x, double y) const { return a + bx * x + by * y; }
};
Affine Fit(const std::vector<Vertex>& p, double (*value)(const Vertex&)) {
    const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
    const double f0 = value(p[0]), f1 = value(p[1]), f2 = value(p[2]);
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    const double bx = ((f1 - f0) * (y2 - y0) - (f2 - f0) * (y1 - y0)) / det;
    const double by = ((x1 - x0) * (f2 - f0) - (x2 - x0) * (f1 - f0)) / det;
    return {f0 - bx * x0 - by * y0, bx, by};
}

TEST(WarpModes, TexturedFaceMatchesThePerspectiveReference) {
    // Per mode, the error of its number format over a block: C and P5 step in 1/256 of a texel, the
    // others in 1/128 (a 16-bit fraction of 512 texels), at most 31 times.
    const struct {
        const char* name;
        double format;
    } kFormatError[] = {
        {"warpC", 0.2}, {"warpP5", 0.2}, {"warpMMX", 0.35}, {"warpPII", 0.35}, {"warpK63D", 0.35}};
    const View kViews[] = {{"turned right", 0.5, 0.2}, {"looking down", -0.15, 0.55}};
    Face columns, rows;
    columns.Fill([](std::int32_t x, std::int32_t) { return std::uint16_t(x); });
    rows.Fill([](std::int32_t, std::int32_t y) { return std::uint16_t(y); });
    Target target(640, 480);
    const ClipRect clip(0, 0, 639, 479);
    for (const View& view : kViews)
        for (std::size_t m = 0; m < std::size(kPlainModes); ++m) {
            const PlainMode& mode = kPlainModes[m];
            SCOPED_TRACE(testing::Message() << view.name << " / " << mode.name);
            const std::vector<Vertex> polygon = FaceThroughCamera(view);
            const Affine w = Fit(polygon, [](const Vertex& v) { return double(v.w); });
            for (int axis = 0; axis < 2; ++axis) {
                const Affine tw = axis == 0 ? Fit(polygon, [](const Vertex& v) { return double(v.u) * v.w; })
                                            : Fit(polygon, [](const Vertex& v) { return double(v.v) * v.w; });
                UseMode(mode, axis == 0 ? columns : rows, target, clip);
                Draw(polygon);
                std::int64_t drawn = 0;
                double worst = 0;
                for (std::int32_t y = 0; y < 480; ++y) {
                    // Linear interpolation over a block of 32 pixels departs from the perspective curve
                    // by at most 32^2 / 8 times its second derivative along the row.
                    double interpolation = 0;
                    for (std::int32_t x = 0; x < 640; ++x)
                        if (target.Drawn(x, y)) {
                            const double c = w(0, y + 0.5), d = w.bx, a = tw(0, y + 0.5), b = tw.bx;
                            const double second =
                                std::abs(2 * d * (b * c - a * d) / std::pow(c + d * (x + 0.5), 3));
                            interpolation = std::max(interpolation, 128 * second * kSide);
                        }
                    for (std::int32_t x = 0; x < 640; ++x) {
                        if (!target.Drawn(x, y))
                            continue;
                        ++drawn;
                        const double exact = tw(x + 0.5, y + 0.5) / w(x + 0.5, y + 0.5) * kSide;
                        const double error = target.At(x, y) - exact;
                        const double tolerance = kFormatError[m].format + interpolation;
                        worst = std::max(worst, std::abs(error) - interpolation);
                        if (!(error > -1 - tolerance && error <= tolerance)) {
                            ADD_FAILURE() << "axis " << axis << " pixel " << x << "," << y << " texel "
                                          << target.At(x, y) << " exact " << exact;
                            return;
                        }
                    }
                }
                EXPECT_GT(drawn, 100000);
                EXPECT_LT(worst, 1 + kFormatError[m].format);
            }
        }
}

TEST(WarpModes, PositionsBeyondTheFaceAreClampedOrWrappedAndNeverReadOutsideIt) {
    SmallScene scene;
    Target& target = scene.target;
    // u from -0.45 to -0.05 across the square: the C and P5 spans stay on column 0, the others wrap around
    // to the right side of the face.
    const std::vector<Vertex> left = {{0, 0, 1, -0.45f, 0.5f},
                                      {64, 0, 1, -0.05f, 0.5f},
                                      {64, 64, 1, -0.05f, 0.5f},
                                      {0, 64, 1, -0.45f, 0.5f}};
    for (const PlainMode& mode : kPlainModes) {
        SCOPED_TRACE(mode.name);
        scene.Use(mode);
        Draw(left);
        const bool clamps = mode.processorBit <= 0x02;
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = 0; x < 64; ++x) {
                ASSERT_TRUE(target.Drawn(x, y));
                const double wrapped = (1 + (-0.45 + 0.4 * (x + 0.5) / 64)) * kSide;
                if (clamps)
                    ASSERT_EQ(target.At(x, y), 0) << x << "," << y;
                else
                    ASSERT_NEAR(target.At(x, y), wrapped, 1.0) << x << "," << y;
            }
    }
    // Coordinates that no view gives: far beyond the face, a vertex almost at the eye, infinities and NaN.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Vertex>> wild = {
        {{0, 0, 1, -40, 7}, {64, 0, 1, 90, -3}, {64, 64, 1, 3, 55}, {0, 64, 1, -9, -60}},
        {{0, 0, 1e-30f, 0.5f, 0.5f}, {64, 0, 1, 0.5f, 0.5f}, {32, 64, 1e-7f, 2, -1}},
        {{0, 0, 1, inf, 0.5f}, {64, 0, nan, 0.5f, 0.5f}, {32, 64, -1, 0.5f, -inf}},
        {{-3e9f, 10, 1, 0.2f, 0.2f}, {3e9f, 20, 1, 0.8f, 0.3f}, {30, 60, 1, 0.5f, 0.9f}},
        {{10, -3e9f, 1, 0.2f, 0.2f}, {50, 3e9f, 1, 0.8f, 0.3f}, {nan, 30, 1, 0.5f, 0.9f}},
    };
    for (const PlainMode& mode : kPlainModes)
        for (const auto& polygon : wild) {
            SCOPED_TRACE(mode.name);
            scene.Use(mode);
            Draw(polygon);
            for (std::int32_t y = 0; y < 64; ++y)
                for (std::int32_t x = 0; x < 64; ++x)
                    ASSERT_NE(target.At(x, y), kGuard) << x << "," << y;
        }
}

TEST(WarpModes, FacesOfOtherSizes) {
    // The top left 256 x 256 texels of the face as a face of their own: positions scale to its side.
    SmallScene scene;
    const std::vector<Vertex> square = {
        {0, 0, 1, 0.1f, 0.5f}, {64, 0, 1, 0.9f, 0.5f}, {64, 64, 1, 0.9f, 0.5f}, {0, 64, 1, 0.1f, 0.5f}};
    for (const PlainMode& mode : kPlainModes) {
        SCOPED_TRACE(mode.name);
        scene.Use(mode);
        WriteWarpTextureState(256, 256, scene.face.Pitch(), mode.processorBit);
        Draw(square);
        for (std::int32_t x = 0; x < 64; ++x)
            ASSERT_NEAR(scene.target.At(x, 10), (0.1 + 0.8 * (x + 0.5) / 64) * 256, 1.0) << x;
    }
}

TEST(WarpModes, EdgesOfEqualSlopeDrawNothing) {
    SmallScene scene;
    Target& target = scene.target;
    for (const PlainMode& mode : kPlainModes) {
        SCOPED_TRACE(mode.name);
        scene.Use(mode);
        // Parallel left and right edges ten pixels apart: no triangle has them, and their gradients are
        // infinite.
        RasterEdge left, right;
        left.firstRow = right.firstRow = 5;
        left.endRow = right.endRow = 20;
        left.x = 10.5f;
        right.x = 20.5f;
        left.dxdy = right.dxdy = 0.25f;
        right.dwdy = 1;
        right.dudy = 1e6f;
        left.w = 1;
        rasterNextLeftEdge = nullptr;
        rasterSpanRow = rasterTargetPixels + 5 * rasterTargetRowBytes;
        rasterScanlineRoutine(&left, &right, 20);
        EXPECT_EQ(Picture(target), "");
        // Three collinear vertices.
        Draw({{8, 8}, {16, 16}, {24, 24}});
        Draw({{8, 8}, {24, 24}, {16, 16}});
        EXPECT_EQ(Picture(target), "");
    }
}

TEST(WarpModes, RoundingIsChangedOnlyWhileAPolygonIsDrawn) {
    SmallScene scene;
    Target& target = scene.target;
    for (const int outside : {FE_TONEAREST, FE_UPWARD}) {
        for (const PlainMode& mode : kPlainModes) {
            SCOPED_TRACE(mode.name);
            scene.Use(mode);
            // The rounding the routines run with, seen from the scanline routine.
            static int seen = -1;
            static RasterScanlineRoutine scanline = nullptr;
            scanline = rasterScanlineRoutine;
            rasterScanlineRoutine = [](RasterEdge* l, RasterEdge* r, std::int32_t e) {
                seen = std::fegetround();
                scanline(l, r, e);
            };
            std::fesetround(outside);
            Draw({{10, 10}, {40, 12}, {20, 50}});
            const int after = std::fegetround();
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(after, outside);
            EXPECT_EQ(seen, mode.processorBit == 0x01 ? FE_TONEAREST : FE_TOWARDZERO);
            EXPECT_NE(Picture(target), "");
        }
    }
}

TEST(WarpModes, GroupSetUpRoundsTowardZeroAndTheCSetUpToNearest) {
    // The edge from (10, 10) to (20, 30) started at row 10: dxdy 0.5 and x 10.75, one unit in the last
    // place lower where every result rounds toward zero.
    SmallScene scene;
    for (const PlainMode& mode : kPlainModes) {
        SCOPED_TRACE(mode.name);
        scene.Use(mode);
        static RasterEdge long_;
        rasterScanlineRoutine = [](RasterEdge* l, RasterEdge* r, std::int32_t) {
            long_ = l->dxdy > r->dxdy ? *l : *r;
        };
        Draw({{10, 10}, {20, 30}, {0, 20}});
        EXPECT_EQ(long_.firstRow, 10);
        if (mode.processorBit == 0x01) {
            EXPECT_EQ(long_.dxdy, 0.5f);
            EXPECT_EQ(long_.x, 10.75f);
        } else {
            EXPECT_EQ(long_.dxdy, std::nextafter(0.5f, 0.0f));
            EXPECT_EQ(long_.x, std::nextafter(10.75f, 0.0f));
        }
    }
}

} // namespace warp_property
} // namespace Velkgen
