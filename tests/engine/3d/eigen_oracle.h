// Conversions to Eigen, the independent oracle of the math tests, and seeded random inputs.
#pragma once

#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/3d/quaternion.h"
#include "engine/3d/vector.h"

#include <Eigen/Geometry>

#include <numbers>
#include <random>

namespace Velkgen::test {

inline constexpr float kPi = std::numbers::pi_v<float>;

inline Eigen::Vector3d ToEigen(const Vec3& v) {
    return {v.x, v.y, v.z};
}

// Eigen's constructor takes w first.
inline Eigen::Quaterniond ToEigen(const Quaternion& q) {
    return {q.w, q.x, q.y, q.z};
}

inline Eigen::Matrix3d ToEigen(const Matrix33& a) {
    // Indices are row, then column on both sides, so nothing is transposed.
    Eigen::Matrix3d m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m(r, c) = a.m[r][c];
    }
    return m;
}

// Narrows to float, so a value computed in double is rounded here.
inline Vec3 FromEigen(const Eigen::Vector3d& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

inline Quaternion FromEigen(const Eigen::Quaterniond& q) {
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}

// Largest difference of one component. The sign counts: q and -q are up to 2 apart, although they
// turn alike.
inline double Distance(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
    return (a.coeffs() - b.coeffs()).cwiseAbs().maxCoeff();
}

// The same rotation: q and -q are.
inline double RotationDistance(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
    return std::min((a.coeffs() - b.coeffs()).cwiseAbs().maxCoeff(),
                    (a.coeffs() + b.coeffs()).cwiseAbs().maxCoeff());
}

// A world transform computed in double from the frames' local values: p + q (s v) conj(q).
struct Similarity {
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
    Eigen::Vector3d p = Eigen::Vector3d::Zero();
    double s = 1.0;

    Eigen::Vector3d Rotate(const Eigen::Vector3d& v) const {
        // The vector becomes a quaternion with w = 0. Using the conjugate as the inverse needs q
        // to have unit length.
        return (q * Eigen::Quaterniond(0, v.x(), v.y(), v.z()) * q.conjugate()).vec();
    }
    Eigen::Vector3d Apply(const Eigen::Vector3d& v) const { return p + Rotate(s * v); }
    Eigen::Vector3d Inverse(const Eigen::Vector3d& w) const {
        // Undoes Apply in the opposite order: take off p, turn back, divide by s. The scale must
        // not be 0.
        return (q.conjugate() * Eigen::Quaterniond(0, w.x() - p.x(), w.y() - p.y(), w.z() - p.z()) * q)
                   .vec() /
               s;
    }
};

// Climbs to the WorldFrame and combines the local values on the way back. It never reads a frame's
// cached world values, so a stale cache cannot spoil the expectation.
inline Similarity Model(const Frame3D& f) {
    if (f.IsWorldFrame())
        return {};
    const Similarity parent = Model(*f.Parent());
    return {parent.q * ToEigen(f.LocalRotation()), parent.Apply(ToEigen(f.LocalPosition())),
            parent.s * f.LocalScale()};
}

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(engine_); }
    // Both ends can be drawn, whereas Uniform leaves out high.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    Vec3 Vector(float reach) {
        return {Uniform(-reach, reach), Uniform(-reach, reach), Uniform(-reach, reach)};
    }
    // A unit quaternion, uniform over the rotations.
    Quaternion Rotation() {
        Eigen::Quaterniond q;
        // Points are drawn in a cube and kept only inside the unit ball, since the cube's corners
        // would otherwise favour some rotations. Lengths below 0.1 are dropped so that normalizing
        // does not magnify rounding.
        do {
            q = Eigen::Quaterniond(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        } while (q.squaredNorm() < 0.01 || q.squaredNorm() > 1.0);
        return FromEigen(q.normalized());
    }

private:
    std::mt19937 engine_;
};

} // namespace Velkgen::test
