/*
 * Holds single-precision quaternion functions to a double-precision oracle, Eigen. The random
 * tests seed a generator of their own with a fixed number, so they share no state and can run in
 * any order; they convert the inputs with ToEigen, let Eigen compute the expected result and bound
 * the distance between the two. Results rebuilt from a matrix go through RotationDistance, because
 * a matrix fixes a quaternion only up to its sign. Fixed cases add what random samples would
 * hardly hit, such as zero axes and half turns.
 */
#include "engine/3d/matrix.h"
#include "engine/3d/quaternion.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Velkgen {
namespace quaternion {

using test::Distance;
using test::FromEigen;
using test::kPi;
using test::RotationDistance;
using test::ToEigen;

constexpr int kSamples = 4000;
// Single-precision results of unit-sized inputs against the double-precision oracle.
constexpr double kTolerance = 2e-6;

// The comparison is less-or-equal, so a tolerance of 0 demands a distance of exactly 0.
void ExpectNear(const Quaternion& actual, const Quaternion& expected, double tolerance) {
    EXPECT_LE(Distance(ToEigen(actual), ToEigen(expected)), tolerance)
        << "actual (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
        << ") expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w
        << ")";
}

TEST(Quaternion, ProductsAndRotationsMatchEigen) {
    test::Random random(1);
    for (int i = 0; i < kSamples; ++i) {
        const Quaternion p = random.Rotation();
        const Quaternion q = random.Rotation();
        const Vec3 v = random.Vector(10.0f);
        const Eigen::Quaterniond ep = ToEigen(p), eq = ToEigen(q);
        EXPECT_LE(Distance(ToEigen(Quaternion::Multiply(p, q)), ep * eq), kTolerance);
        EXPECT_LE(Distance(ToEigen(Quaternion::ConjugateMultiply(p, q)), ep.conjugate() * eq), kTolerance);
        // Rounding error grows with the length of the rotated vector, so the bound is scaled by
        // the 10 passed to Vector: 4e-5 absolute.
        EXPECT_LE((ToEigen(RotateVec3(q, v)) - eq * ToEigen(v)).norm(), 10 * 4e-6);
        EXPECT_LE((ToEigen(InverseRotateVec3(q, v)) - eq.conjugate() * ToEigen(v)).norm(), 10 * 4e-6);
    }
}

TEST(Quaternion, AxisAngleMatchesEigenForAxesOfAnyLength) {
    test::Random random(2);
    for (int i = 0; i < kSamples; ++i) {
        // The axis is passed as drawn and the oracle normalizes its own copy, so FromAxisAngle has
        // to divide out the length itself.
        const Vec3 axis = random.Vector(5.0f);
        const float angle = random.Uniform(-2 * kPi, 2 * kPi);
        const Eigen::Quaterniond expected(Eigen::AngleAxisd(angle, ToEigen(axis).normalized()));
        EXPECT_LE(Distance(ToEigen(Quaternion::FromAxisAngle(axis, angle)), expected), kTolerance);
    }
}

TEST(Quaternion, AxisAngleEdgeCases) {
    struct Case {
        Vec3 axis;
        float angle;
        Quaternion expected;
    };
    // An axis too short to have a direction yields the identity whatever the angle. The others are
    // (unit axis * sin(angle / 2), cos(angle / 2)): pi about {0, 0, 2} gives sin = 1 and cos = 0,
    // hence {0, 0, 1, 0}.
    const Case cases[] = {
        {{0, 0, 0}, 1.0f, Quaternion::Identity()},
        {{1e-8f, 0, 0}, 1.0f, Quaternion::Identity()},
        {{0, 0, 1e-7f}, 2.0f, Quaternion::Identity()}, // still below the threshold
        {{0, 0, 2}, kPi, {0, 0, 1, 0}},
        {{3, 0, 0}, kPi / 2, {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)}},
    };
    for (const Case& c : cases)
        ExpectNear(Quaternion::FromAxisAngle(c.axis, c.angle), c.expected, 1e-7);
}

TEST(Quaternion, FromMatrixInvertsFromQuaternionOnEveryBranch) {
    test::Random random(3);
    for (int i = 0; i < kSamples; ++i) {
        const Quaternion q = random.Rotation();
        EXPECT_LE(RotationDistance(ToEigen(Quaternion::FromMatrix(Matrix33::FromQuaternion(q))), ToEigen(q)),
                  1e-5);
    }
    // Half turns have a trace of -1 and take the branch by the largest diagonal element.
    const Quaternion halfTurns[] = {
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        FromEigen(Eigen::Quaterniond(Eigen::AngleAxisd(3.1, Eigen::Vector3d(1, 2, 3).normalized())))};
    // The first three put the largest diagonal element in a different row each: {1, 0, 0, 0} has
    // the diagonal (1, -1, -1). The last turns by 3.1, just short of pi, so its trace is 1 + 2
    // cos(3.1), about -0.998, and the axis (1, 2, 3) makes the third element the largest.
    for (const Quaternion& q : halfTurns)
        EXPECT_LE(RotationDistance(ToEigen(Quaternion::FromMatrix(Matrix33::FromQuaternion(q))), ToEigen(q)),
                  1e-6)
            << q.x << " " << q.y << " " << q.z << " " << q.w;
}

TEST(Quaternion, FromMatrixMatchesEigen) {
    test::Random random(4);
    for (int i = 0; i < kSamples; ++i) {
        const Vec3 axis = random.Vector(1.0f);
        const float angle = random.Uniform(-kPi, kPi);
        const Matrix33 m = Matrix33::FromAxisAngle(axis, angle);
        const Eigen::Quaterniond expected(ToEigen(m));
        EXPECT_LE(RotationDistance(ToEigen(Quaternion::FromMatrix(m)), expected), 1e-5);
    }
}

TEST(Quaternion, LookAtTurnsTheZAxisOntoTheDirection) {
    // X is direction x up and Y is direction x X, so Y points away from up. Here (0, 0, 1) x (0,
    // -1, 0) = (1, 0, 0) and (0, 0, 1) x (1, 0, 0) = (0, 1, 0): the axes stay put and the result
    // is the identity.
    ExpectNear(Quaternion::LookAt({0, 0, 1}, {0, -1, 0}), Quaternion::Identity(), 0);
    test::Random random(5);
    for (int i = 0; i < kSamples; ++i) {
        const Vec3 d = random.Vector(3.0f);
        const Vec3 up = random.Vector(3.0f);
        const Eigen::Vector3d ed = ToEigen(d).normalized();
        const Eigen::Vector3d right = ed.cross(ToEigen(up)).normalized();
        const Eigen::Quaterniond q = ToEigen(Quaternion::LookAt(d, up));
        EXPECT_LE((q * Eigen::Vector3d::UnitZ() - ed).norm(), 1e-5);
        EXPECT_LE((q * Eigen::Vector3d::UnitX() - right).norm(), 1e-5);
        EXPECT_LE((q * Eigen::Vector3d::UnitY() - ed.cross(right)).norm(), 1e-5);
    }
}

TEST(Quaternion, SlerpMatchesEigenAlongTheShorterArc) {
    test::Random random(6);
    for (int i = 0; i < kSamples; ++i) {
        const Quaternion p = random.Rotation();
        const Quaternion q = random.Rotation();
        const float t = random.Uniform(0.0f, 1.0f);
        const Eigen::Quaterniond expected = ToEigen(p).slerp(t, ToEigen(q));
        EXPECT_LE(Distance(ToEigen(Quaternion::Slerp(p, q, t)), expected), 2e-5) << i;
    }
}

TEST(Quaternion, SlerpOfARotationWithItselfOrItsNegation) {
    test::Random random(7);
    for (int i = 0; i < 200; ++i) {
        const Quaternion q = random.Rotation();
        const Quaternion minus(-q.x, -q.y, -q.z, -q.w);
        // 1.5 lies outside the arc, but its weights -0.5 and 1.5 still sum to 1, so the result
        // stays q.
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f}) {
            ExpectNear(Quaternion::Slerp(q, q, t), q, 1e-6);
            // Linear weights, the second negated: (1 - t) q + t q.
            ExpectNear(Quaternion::Slerp(q, minus, t), q, 1e-6);
        }
    }
}

TEST(Quaternion, ExpAndLog) {
    ExpectNear(Quaternion::Log(Quaternion::Identity()), Quaternion::Zero(), 0);
    ExpectNear(Quaternion::Exp({0, 0, 0}), Quaternion::Identity(), 0);
    test::Random random(8);
    for (int i = 0; i < kSamples; ++i) {
        // Exp(v) is the rotation by 2|v| about v, hence the doubled angle below. Below pi the sine
        // of |v| is positive and Log can return v itself; a longer v would come back as a shorter
        // vector.
        const Vec3 v = random.Vector(1.5f); // |v| below pi
        const Eigen::Vector3d ev = ToEigen(v);
        const Eigen::Quaterniond expected(Eigen::AngleAxisd(2 * ev.norm(), ev.normalized()));
        const Quaternion e = Quaternion::Exp(v);
        EXPECT_LE(Distance(ToEigen(e), expected), kTolerance);
        const Quaternion l = Quaternion::Log(e);
        EXPECT_EQ(l.w, 0.0f);
        EXPECT_LE((ToEigen(Vec3(l.x, l.y, l.z)) - ev).norm(), 1e-5);
    }
}

TEST(Quaternion, ComponentWiseOperations) {
    // These values and their results are exact in binary floating point, so the comparisons need
    // no tolerance.
    const Quaternion a(1, 2, 3, 4), b(0.5f, -1, 2, 0);
    EXPECT_EQ(Quaternion::Add(a, b), Quaternion(1.5f, 1, 5, 4));
    EXPECT_EQ(Quaternion::Sub(a, b), Quaternion(0.5f, 3, 1, 4));
    EXPECT_EQ(Quaternion::Scale(a, 0.5f), Quaternion(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(Quaternion::Zero(), Quaternion(0, 0, 0, 0));
    EXPECT_EQ(Quaternion::Identity(), Quaternion(0, 0, 0, 1));
}

} // namespace quaternion
} // namespace Velkgen
