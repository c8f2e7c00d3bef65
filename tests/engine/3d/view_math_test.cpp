/*
 * Checks the sphere overlap test and the two functions that carry one camera's rectangle onto
 * another camera's screen. ProjectRectToCamera is compared with ExpectedRect, which repeats the
 * geometry in double precision, and ExpectNear absorbs the rounding between the two.
 * ClipRectToCamera is then checked on pairs of views whose shared part can be worked out by hand.
 * Rectangles include their right and bottom edges, so (0, 0, 639, 479) covers a 640x480 screen.
 */
#include "engine/3d/view_math.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace Velkgen {
namespace {

using test::kPi;
using test::Model;
using test::ToEigen;

Camera OrientedScreenCamera(const Quaternion& orientation = Quaternion::Identity(),
                            float fieldOfView = 1.3264503f) {
    Camera c;
    c.SetCenter({320, 240});
    c.SetViewport({0, 0, 639, 479});
    c.SetProjection(fieldOfView, 640, 480, 4, 3);
    c.frame.SetOrientation(WorldFrame(), orientation);
    return c;
}

// A positive angle about the y axis turns the view to the right.
Quaternion Turn(float radians) {
    return Quaternion::FromAxisAngle({0, 1, 0}, radians);
}

TEST(SpheresOverlap, ComparesTheSumOfTheSquaredRadii) {
    struct Case {
        float distance, ra, rb;
        bool overlap;
    };
    const Case cases[] = {
        {1.5f, 1, 1, false}, // the spheres intersect, but 2 does not exceed 2.25
        {1.2f, 1, 1, true},  {0.0f, 0, 0, false}, {5.0f, 3, 4, false}, // 25 does not exceed 25
        {4.9f, 3, 4, true},
    };
    // Each pair is tried in both orders and along two axes, since the answer must depend on the
    // distance alone. The comparison is strict: 4.9 squared is 24.01, below 9 + 16 = 25, while two
    // zero radii at distance 0 do not overlap.
    for (const Case& c : cases) {
        const Vec3 a(1, -2, 3);
        EXPECT_EQ(SpheresOverlap(a, c.ra, a + Vec3(0, c.distance, 0), c.rb), c.overlap) << c.distance;
        EXPECT_EQ(SpheresOverlap(a + Vec3(c.distance, 0, 0), c.rb, a, c.ra), c.overlap) << c.distance;
    }
}

// The same result worked out in double: the rectangle's far corners in a's camera space, the polygon cut
// at a's near plane, its vertices projected, truncated and the box grown by one pixel.
ClipRect ExpectedRect(const Camera& a, const Camera& b, const ClipRect& r) {
    const test::Similarity ma = Model(a.frame), mb = Model(b.frame);
    const double corners[4][2] = {{double(r.left), double(r.top)},
                                  {double(r.right), double(r.top)},
                                  {double(r.right), double(r.bottom)},
                                  {double(r.left), double(r.bottom)}};
    std::vector<Eigen::Vector3d> polygon;
    for (const auto& c : corners) {
        // The corners are placed at a depth of 10000 in b's space by undoing the projection: x = z
        // * (screen x - centre) / focal length.
        const double z = 10000.0;
        const Eigen::Vector3d inB(z * (c[0] - b.CenterX()) / b.FocalX(),
                                  z * (c[1] - b.CenterY()) / b.FocalY(), z);
        polygon.push_back(ma.Inverse(mb.Apply(inB)));
    }
    std::vector<Eigen::Vector3d> kept;
    const double nearZ = a.Near();
    // Walks the edges p to q in order: a corner on or beyond the near plane is kept, and an edge
    // with its ends on different sides adds the point where it crosses. The divisor cannot be zero
    // there, because the two depths differ.
    for (size_t i = 0; i < 4; ++i) {
        const Eigen::Vector3d& p = polygon[i];
        const Eigen::Vector3d& q = polygon[(i + 1) % 4];
        if (p.z() >= nearZ)
            kept.push_back(p);
        if ((p.z() < nearZ) != (q.z() < nearZ))
            kept.push_back(p + (q - p) * ((nearZ - p.z()) / (q.z() - p.z())));
    }
    // A crossing needs one end at or beyond the near plane, so with no such corner nothing is kept
    // and the answer is a rectangle of zeros.
    if (kept.empty() || std::none_of(polygon.begin(), polygon.end(), [&](auto& p) { return p.z() >= nearZ; }))
        return {};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Eigen::Vector3d& p : kept) {
        // Truncation goes toward zero, as a float to integer conversion does: -0.5 becomes 0, not
        // -1.
        const double x = std::trunc(p.x() * a.FocalX() / p.z() + a.CenterX());
        const double y = std::trunc(p.y() * a.FocalY() / p.z() + a.CenterY());
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
    }
    return {int(minX) - 1, int(minY) - 1, int(maxX) + 1, int(maxY) + 1};
}

// Points close to the near plane project far off screen, where the single-precision cut points are off by
// up to a thousandth.
void ExpectNear(const ClipRect& actual, const ClipRect& expected) {
    // One pixel of slack plus a thousandth of the expected value: an expected edge at 5000 may be
    // off by 6.
    const auto near = [](std::int32_t a, std::int32_t e) {
        return std::abs(double(a) - e) <= 1 + 1e-3 * std::abs(double(e));
    };
    EXPECT_TRUE(near(actual.left, expected.left) && near(actual.top, expected.top) &&
                near(actual.right, expected.right) && near(actual.bottom, expected.bottom))
        << "actual (" << actual.left << ", " << actual.top << ", " << actual.right << ", " << actual.bottom
        << ") expected (" << expected.left << ", " << expected.top << ", " << expected.right << ", "
        << expected.bottom << ")";
}

TEST(ProjectRectToCamera, IdenticalCamerasGrowTheRectangleByOnePixel) {
    const Camera a = OrientedScreenCamera(), b = OrientedScreenCamera();
    // Projecting into the same camera undoes itself, so what is left is the growth: the single
    // pixel (0, 0, 0, 0) becomes (-1, -1, 1, 1).
    const ClipRect rects[] = {{0, 0, 639, 479}, {100, 50, 200, 60}, {0, 0, 0, 0}};
    for (const ClipRect& r : rects)
        ExpectNear(ProjectRectToCamera(a, b, r), {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
}

TEST(ProjectRectToCamera, MatchesTheGeometryForTurnedCameras) {
    test::Random random(61);
    int cut = 0, empty = 0;
    for (int i = 0; i < 2000; ++i) {
        Camera a = OrientedScreenCamera(random.Rotation(), random.Uniform(0.5f, 2.0f));
        const Camera b = OrientedScreenCamera(random.Rotation(), random.Uniform(0.5f, 2.0f));
        a.frame.SetPosition(WorldFrame(), random.Vector(50.0f));
        // The ranges do not meet, so left stays below right and top below bottom.
        const ClipRect r(random.Int(-10, 300), random.Int(-10, 200), random.Int(310, 650),
                         random.Int(210, 490));
        const ClipRect expected = ExpectedRect(a, b, r);
        const ClipRect actual = ProjectRectToCamera(a, b, r);
        ExpectNear(actual, expected);
        empty += expected == ClipRect();
        // An edge more than 2000 pixels out is taken as a sign that the near plane cut the
        // polygon.
        cut += std::abs(double(expected.left)) > 2000 || std::abs(double(expected.right)) > 2000;
    }
    // Guards the sample itself: without enough cut and empty results, the comparison above would
    // say little about those paths.
    EXPECT_GT(cut, 100);
    EXPECT_GT(empty, 100);
}

TEST(ProjectRectToCamera, RectangleWhollyBehindTheNearPlaneGivesZeros) {
    const Camera a = OrientedScreenCamera();
    // Turned by half a circle, b looks straight away from a, which puts all four far corners
    // behind a.
    const Camera b = OrientedScreenCamera(Turn(kPi));
    EXPECT_EQ(ProjectRectToCamera(a, b, {0, 0, 639, 479}), ClipRect());
}

// Cut points at a tiny near distance lie far outside the integer range; the conversion gives the
// processor's 0x80000000 and the one-pixel growth wraps around.
TEST(ProjectRectToCamera, OutOfRangeScreenPointsGiveTheProcessorsIntegers) {
    Camera a = OrientedScreenCamera();
    a.SetNear(1e-6f);
    // At a quarter turn b's left corners are in front of a and its right corners behind, so the
    // top and bottom edges are both cut at the near plane.
    const Camera b = OrientedScreenCamera(Turn(kPi / 2));
    const ClipRect r = ProjectRectToCamera(a, b, {0, 0, 639, 479});
    // The smallest integer less one wraps round to INT_MAX. Being the smallest, it also loses
    // every maximum, so right and bottom come from the corners that project within range.
    EXPECT_EQ(r.left, INT_MAX);
    EXPECT_EQ(r.top, INT_MAX);
    EXPECT_GT(r.right, 320);
    EXPECT_LT(r.right, 2000);
    EXPECT_GT(r.bottom, 240);
    EXPECT_LT(r.bottom, 2000);
}

TEST(ClipRectToCamera, SharedPartOfTwoViews) {
    struct Case {
        const char* what;
        float turnQ;
        ClipRect viewportQ;
        ClipRectResult expected;
    };
    // The projected rectangle is intersected with p's viewport. Opposite views project to zeros,
    // which still meet the viewport in one pixel and so count as valid. In the last case q's left
    // edge lands near 699, past p's 639, so overlap in height alone is not enough.
    const Case cases[] = {
        {"same view", 0, {0, 0, 639, 479}, {{0, 0, 639, 479}, 1}},
        {"opposite views: the rectangle (0, 0, 0, 0) is the pixel at (0, 0)",
         kPi,
         {0, 0, 639, 479},
         {{0, 0, 0, 0}, 1}},
        {"viewports apart after projection", 0, {1000, 1000, 1100, 1100}, {}},
        {"viewport of q beside p's", 0, {700, 0, 900, 479}, {}},
    };
    for (const Case& c : cases) {
        const Camera p = OrientedScreenCamera();
        Camera q = OrientedScreenCamera(Turn(c.turnQ));
        q.SetViewport(c.viewportQ);
        const ClipRectResult r = ClipRectToCamera(p, q);
        EXPECT_EQ(r.rect, c.expected.rect) << c.what;
        EXPECT_EQ(r.valid, c.expected.valid) << c.what;
    }
}

TEST(ClipRectToCamera, ViewTurnedAsideSharesOneSideOfTheScreen) {
    const Camera p = OrientedScreenCamera();
    const Camera q = OrientedScreenCamera(Turn(kPi / 6)); // 30 degrees to the right
    const ClipRectResult r = ClipRectToCamera(p, q);
    EXPECT_EQ(r.valid, 1);
    // q's left edge, 38 degrees left of its axis, lies 8 degrees left of p's.
    const double edge = 320 + p.FocalX() * std::tan(kPi / 6 - std::atan(321.0 / p.FocalX()));
    EXPECT_NEAR(r.rect.left, edge - 2, 2);
    // q's right edge lies 68 degrees off p's axis, outside p's view, so it is clipped to 639. Its
    // corners are also closer to p in depth and spread further up and down, which takes top and
    // bottom to the screen's limits.
    EXPECT_EQ(r.rect.right, 639);
    EXPECT_EQ(r.rect.top, 0);
    EXPECT_EQ(r.rect.bottom, 479);
}

} // namespace
} // namespace Velkgen
