/*
 * Pins the exact single-precision results of the vector helpers, so the comparisons use equality
 * instead of a tolerance.
 */
#include "engine/3d/vector.h"

#include <gtest/gtest.h>

namespace Velkgen {
namespace {

// The ratio is b over a: 3 / 0.5 = 6. In the last case 1e-30 / 1e30 underflows to zero in single
// precision, so it gives 1 as well.
TEST(ScaleRatio, QuotientOrOneWhenItIsZero) {
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {{2.0f, 0.0f, 1.0f}, {2.0f, 1.0f, 0.5f}, {0.5f, 3.0f, 6.0f}, {1e30f, 1e-30f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(ScaleRatio(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(DivideVec3, MultipliesByTheReciprocal) {
    // 3 * (1 / 3) and 3 / 3 differ in single precision for these values.
    const float s = 3.0f;
    const Vec3 v(10.0f, 7.0f, 0.1f);
    const Vec3 r = DivideVec3(s, v);
    const float inv = 1.0f / s;
    EXPECT_EQ(r, Vec3(v.x * inv, v.y * inv, v.z * inv));
    // Shows that the chosen values can tell the two methods apart: 7 times the rounded reciprocal
    // is about 2.3333335, while 7 / 3 rounds to about 2.3333333.
    EXPECT_NE(r.y, v.y / s);
}

TEST(Vec3, ScaleIsInPlaceAndOtherOperationsLeaveTheirOperands) {
    Vec3 v(1.0f, -2.0f, 3.0f);
    const Vec3 w(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(Vec3::Add(v, w), Vec3(1.5f, -1.5f, 3.5f));
    EXPECT_EQ(Vec3::Sub(v, w), Vec3(0.5f, -2.5f, 2.5f));
    EXPECT_EQ(v * 2.0f, Vec3(2.0f, -4.0f, 6.0f));
    EXPECT_EQ(ScaleVec3(2.0f, v), Vec3(2.0f, -4.0f, 6.0f));
    EXPECT_EQ(DotVec3(v, w), 1.0f);
    EXPECT_EQ(v.LengthSquared(), 14.0f);
    // Has to come before Scale, which changes v itself and returns a reference to it.
    EXPECT_EQ(v, Vec3(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(&v.Scale(2.0f), &v);
    EXPECT_EQ(v, Vec3(2.0f, -4.0f, 6.0f));
    EXPECT_EQ(Vec3(), Vec3(0.0f, 0.0f, 0.0f));
}

} // namespace
} // namespace Velkgen
