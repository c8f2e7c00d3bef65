/*
 * Checks the transform that Transform3x4::FromFrames builds from two frames, first on worked pairs
 * and then against an Eigen model of the same frames. The transform takes b's coordinates into
 * a's. Its scale is b's world scale over a's, and a full transform carries that scale in its
 * matrix as well, so the rows of the matrix have that length.
 */
#include "engine/3d/transform.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Velkgen {
namespace {

using test::Model;
using test::ToEigen;

// A pure rotation has rows of length one, so the length of a row is the scale folded into the
// matrix.
double RowLength(const Transform3x4& t, int row) {
    return ToEigen(t.matrix).row(row).norm();
}

TEST(Transform3x4, WorkedPairsOfFrames) {
    struct Case {
        const char* what;
        float scaleA, scaleB;
        Vec3 positionB;
        float rowLength, scale;
        Vec3 translation;
    };
    // The translation is the offset between the positions divided by a's scale: in the last case
    // (0, 0, 8 - 6) / 2 = (0, 0, 1), with a scale of 1 / 2 = 0.5.
    const Case cases[] = {
        {"same world transform", 1.5f, 1.5f, {4, 5, 6}, 1.0f, 1.0f, {0, 0, 0}},
        {"object twice the camera's scale", 1.0f, 2.0f, {4, 5, 6}, 2.0f, 2.0f, {0, 0, 0}},
        {"camera twice the object's scale", 2.0f, 1.0f, {4, 5, 8}, 0.5f, 0.5f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame3D a(WorldFrame(), {4, 5, 6}, Quaternion::Identity(), c.scaleA);
        Frame3D b(WorldFrame(), c.positionB, Quaternion::Identity(), c.scaleB);
        const Transform3x4 t = Transform3x4::FromFrames(a, b, Transform3x4::kFull);
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(RowLength(t, row), c.rowLength, 1e-6);
        EXPECT_EQ(t.scale, c.scale);
        EXPECT_EQ(t.translation, c.translation);
        EXPECT_LE((ToEigen(t.matrix) / c.rowLength - Eigen::Matrix3d::Identity()).norm(), 1e-6);
    }
}

TEST(Transform3x4, RotationKindIgnoresPositionsAndScales) {
    Frame3D a(WorldFrame(), {1, 2, 3}, Quaternion::FromAxisAngle({0, 1, 0}, 0.5f), 2.0f);
    Frame3D b(WorldFrame(), {-4, 0, 9}, Quaternion::FromAxisAngle({1, 0, 0}, 1.0f), 3.0f);
    const Transform3x4 t = Transform3x4::FromFrames(a, b, Transform3x4::kRotation);
    EXPECT_EQ(t.translation, Vec3());
    EXPECT_EQ(t.scale, 1.0f);
    // Both frames hang directly from the world frame, so their local rotations are also their
    // world rotations.
    const Eigen::Matrix3d expected =
        (ToEigen(a.LocalRotation()).conjugate() * ToEigen(b.LocalRotation())).toRotationMatrix();
    EXPECT_LE((ToEigen(t.matrix) - expected).cwiseAbs().maxCoeff(), 1e-6);

    // These kinds must give the identity even though the two frames differ in position, rotation
    // and scale.
    for (std::int32_t kind : {0, 1, 3, 6, 8}) {
        const Transform3x4 identity = Transform3x4::FromFrames(a, b, kind);
        EXPECT_EQ(identity.translation, Vec3());
        EXPECT_EQ(identity.matrix, Matrix33());
        EXPECT_EQ(identity.scale, 1.0f);
    }
}

// Apply takes b's coordinates into a's: a's inverse world transform after b's.
TEST(Transform3x4, TakesPointsOfOneFrameIntoAnotherAsEigenDoes) {
    test::Random random(41);
    for (int i = 0; i < 2000; ++i) {
        Frame3D parentA(WorldFrame(), random.Vector(5.0f), random.Rotation(), random.Uniform(0.5f, 2.0f));
        Frame3D a(parentA, random.Vector(5.0f), random.Rotation(), random.Uniform(0.5f, 2.0f));
        // The draw puts b either under a's own parent or directly under the world frame, so shared
        // and separate ancestors are both tried.
        Frame3D b(random.Int(0, 1) ? parentA : WorldFrame(), random.Vector(5.0f), random.Rotation(),
                  random.Uniform(0.5f, 2.0f));
        const Transform3x4 t = Transform3x4::FromFrames(a, b, Transform3x4::kFull);
        const test::Similarity ma = Model(a), mb = Model(b);
        EXPECT_NEAR(t.scale, mb.s / ma.s, 1e-5 * mb.s / ma.s);
        for (int k = 0; k < 3; ++k) {
            const Vec3 p = random.Vector(4.0f);
            const Eigen::Vector3d expected = ma.Inverse(mb.Apply(ToEigen(p)));
            EXPECT_LE((ToEigen(t.Apply(p)) - expected).norm(), 2e-5 * (1 + expected.norm()));
        }
    }
}

TEST(Transform3x4, StaleFramesAreBroughtUpToDateFirst) {
    Frame3D a;
    Frame3D parent;
    Frame3D b(parent, {1, 0, 0}, Quaternion::Identity(), 1.0f);
    EXPECT_EQ(Transform3x4::FromFrames(a, b, Transform3x4::kFull).translation, Vec3(1, 0, 0));
    // Only the parent moves after b's position has been used once; b must still follow it, giving
    // (1, 0, 0) + (0, 2, 0).
    parent.Translate(WorldFrame(), {0, 2, 0});
    EXPECT_EQ(Transform3x4::FromFrames(a, b, Transform3x4::kFull).translation, Vec3(1, 2, 0));
}

// With both scales zero, the offset 3 - 1 = 2 is divided by one and comes out unchanged.
TEST(Transform3x4, ZeroWorldScaleCountsAsOne) {
    Frame3D a(WorldFrame(), {1, 0, 0}, Quaternion::Identity(), 0.0f);
    Frame3D b(WorldFrame(), {3, 0, 0}, Quaternion::Identity(), 0.0f);
    const Transform3x4 t = Transform3x4::FromFrames(a, b, Transform3x4::kFull);
    EXPECT_EQ(t.translation, Vec3(2, 0, 0));
    EXPECT_EQ(t.matrix, Matrix33());
    EXPECT_EQ(t.scale, 1.0f);
}

} // namespace
} // namespace Velkgen
