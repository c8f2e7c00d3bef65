/*
 * Compares Matrix33 with Eigen's double-precision results and with small values worked out by
 * hand. Random inputs go through both the engine and Eigen, and the results meet in MaxDifference
 * or a vector norm. LookAt has two tests because an up vector nearly parallel to the direction is
 * replaced before the basis is built.
 */
#include "engine/3d/matrix.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

namespace Velkgen {
namespace matrix {

using test::kPi;
using test::ToEigen;

constexpr int kSamples = 4000;

double MaxDifference(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
    return (a - b).cwiseAbs().maxCoeff();
}

TEST(Matrix33, DefaultIsIdentityAndMulVec3TakesColumnVectors) {
    EXPECT_EQ(MaxDifference(ToEigen(Matrix33()), Eigen::Matrix3d::Identity()), 0.0);
    Matrix33 m;
    // The rows become 1 2 3, 4 5 6 and 7 8 9. With column vectors, (1, 0, 0) picks the first
    // column, (1, 4, 7); a transposed product would give (1, 2, 3).
    float n = 1.0f;
    for (auto& row : m.m) {
        for (float& e : row)
            e = n++;
    }
    EXPECT_EQ(Matrix33::MulVec3(m, {1, 0, 0}), Vec3(1, 4, 7));
    EXPECT_EQ(Matrix33::MulVec3(m, {1, 2, 3}), Vec3(14, 32, 50));
}

TEST(Matrix33, FromQuaternionMatchesEigenAndRotateVec3) {
    test::Random random(11);
    for (int i = 0; i < kSamples; ++i) {
        const Quaternion q = random.Rotation();
        const Matrix33 m = Matrix33::FromQuaternion(q);
        EXPECT_LE(MaxDifference(ToEigen(m), ToEigen(q).toRotationMatrix()), 1e-6);
        const Vec3 v = random.Vector(10.0f);
        EXPECT_LE((ToEigen(Matrix33::MulVec3(m, v)) - ToEigen(RotateVec3(q, v))).norm(), 2e-5);
    }
}

TEST(Matrix33, FromAxisAngleMatchesEigen) {
    test::Random random(12);
    for (int i = 0; i < kSamples; ++i) {
        const Vec3 axis = random.Vector(4.0f);
        const float angle = random.Uniform(-2 * kPi, 2 * kPi);
        // Only Eigen's axis is normalized here, so FromAxisAngle has to cope with an axis of
        // another length itself.
        const Eigen::Matrix3d expected =
            Eigen::AngleAxisd(angle, ToEigen(axis).normalized()).toRotationMatrix();
        EXPECT_LE(MaxDifference(ToEigen(Matrix33::FromAxisAngle(axis, angle)), expected), 2e-6);
    }
}

TEST(Matrix33, LookAtIsAnOrthonormalBasisAlongTheDirection) {
    test::Random random(13);
    for (int i = 0; i < kSamples; ++i) {
        const Vec3 d = random.Vector(3.0f);
        const Vec3 up = random.Vector(3.0f);
        const Eigen::Vector3d ed = ToEigen(d).normalized();
        const Eigen::Vector3d right = ed.cross(ToEigen(up)).normalized();
        Eigen::Matrix3d expected;
        // Eigen's comma initializer sets these vectors side by side as columns: right, direction x
        // right, direction.
        expected << right, ed.cross(right), ed;
        EXPECT_LE(MaxDifference(ToEigen(Matrix33::LookAt(d, up)), expected), 1e-5);
    }
}

TEST(Matrix33, LookAtWithUpAlongTheDirectionRotatesUpsComponents) {
    struct Case {
        Vec3 direction, up, usedUp;
    };
    // usedUp is up with its components moved round, (x, y, z) to (y, z, x). In the last case
    // direction x up is (0, 0, 0.001), short enough to trigger this, so (1, 0.001, 0) becomes
    // (0.001, 0, 1).
    const Case cases[] = {
        {{0, 1, 0}, {0, 2, 0}, {2, 0, 0}},
        {{0, 0, 3}, {0, 0, -1}, {0, -1, 0}},
        {{1, 0, 0}, {1, 0.001f, 0}, {0.001f, 0, 1}}, // cross product below the threshold, not zero
    };
    for (const Case& c : cases) {
        const Eigen::Matrix3d m = ToEigen(Matrix33::LookAt(c.direction, c.up));
        EXPECT_LE(MaxDifference(m.transpose() * m, Eigen::Matrix3d::Identity()), 1e-6);
        const Eigen::Vector3d d = ToEigen(c.direction).normalized();
        const Eigen::Vector3d right = d.cross(ToEigen(c.usedUp)).normalized();
        EXPECT_LE((m.col(0) - right).norm(), 1e-6);
        EXPECT_LE((m.col(2) - d).norm(), 1e-6);
    }
}

} // namespace matrix
} // namespace Velkgen
