// Helpers of the math code. The transcendental functions are computed in double and rounded once, as the
// x87 unit did before storing to a float.
#pragma once

#include "engine/3d/vector.h"

#include <cmath>

namespace Velkgen {

inline float SinF(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
inline float CosF(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}
inline float AcosF(float a) {
    return static_cast<float>(std::acos(static_cast<double>(a)));
}
inline float Atan2F(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// v times 1 / sqrt(|v|²); no guard against a zero vector.
inline Vec3 Normalized(const Vec3& v) {
    const float r = 1.0f / std::sqrt(v.LengthSquared());
    return v * r;
}

// World scales of 0 stand for 1.0 where they are divided by.
inline float NonZeroScale(float s) {
    return s == 0.0f ? 1.0f : s;
}

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace Velkgen
