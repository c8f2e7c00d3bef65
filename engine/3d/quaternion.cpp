/*
 * Converts rotations to quaternions from axis and angle or a matrix, and interpolates them,
 * without any shared state. Slerp and Log expect unit quaternions, which the conversions give for
 * a proper rotation. Exp and Log undo each other for vectors shorter than pi, the vector's length
 * being half the turn.
 */
#include "engine/3d/quaternion.h"

#include "engine/3d/float_math.h"
#include "engine/3d/matrix.h"

#include <cmath>

namespace Velkgen {

namespace {

// Below this, axes, arcs and angles count as zero.
constexpr float kEpsilon = 1.1920929e-7f;

float& Component(Quaternion& q, int i) {
    return i == 0 ? q.x : i == 1 ? q.y : q.z;
}

} // namespace

Quaternion Quaternion::FromAxisAngle(const Vec3& axis, float angle) {
    const float n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (n < kEpsilon)
        return Identity();
    const float half = angle / 2.0f;
    const float s = SinF(half) / n;
    return {s * axis.x, s * axis.y, s * axis.z, CosF(half)};
}

Quaternion Quaternion::FromMatrix(const Matrix33& a) {
    const auto& m = a.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s / 2.0f;
        const float r = 0.5f / s;
        q.x = r * (m[2][1] - m[1][2]);
        q.y = r * (m[0][2] - m[2][0]);
        q.z = r * (m[1][0] - m[0][1]);
        return q;
    }
    static constexpr int kNext[3] = {1, 2, 0};
    // With the trace at or below zero w may be near 0, so the component with the largest diagonal
    // entry is the divisor instead. A half turn about z has the diagonal -1, -1, 1, hence i = 2, s
    // = 2, z = 1 and w = 0.
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    const float s = std::sqrt(m[i][i] - (m[k][k] + m[j][j]) + 1.0f);
    Component(q, i) = s / 2.0f;
    const float r = 0.5f / s;
    Component(q, j) = r * (m[i][j] + m[j][i]);
    Component(q, k) = r * (m[i][k] + m[k][i]);
    q.w = r * (m[k][j] - m[j][k]);
    return q;
}

Quaternion Quaternion::LookAt(const Vec3& direction, const Vec3& up) {
    return FromMatrix(Matrix33::LookAt(direction, up));
}

Quaternion Quaternion::Slerp(const Quaternion& p, const Quaternion& q, float t) {
    const float c = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    const bool negative = c < 0.0f;
    const float a = std::fabs(c);
    float wp = 1.0f - t;
    float wq = t;
    // For a tiny arc sinOmega nears 0, so the linear weights stay. This also keeps an a rounded
    // above 1 away from AcosF.
    if (1.0f - a > kEpsilon) {
        const float omega = AcosF(a);
        const float sinOmega = SinF(omega);
        wp = SinF((1.0f - t) * omega) / sinOmega;
        wq = SinF(t * omega) / sinOmega;
    }
    // Negating one weight takes the shorter arc; t = 1 then yields -q, the same rotation as q.
    if (negative)
        wq = -wq;
    return {wp * p.x + wq * q.x, wp * p.y + wq * q.y, wp * p.z + wq * q.z, wp * p.w + wq * q.w};
}

Quaternion Quaternion::Exp(const Vec3& v) {
    const float angle = std::sqrt(v.LengthSquared());
    const float g = angle > kEpsilon ? SinF(angle) / angle : 1.0f;
    return {g * v.x, g * v.y, g * v.z, CosF(angle)};
}

Quaternion Quaternion::Log(const Quaternion& q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Without a vector part there is no axis, so the identity and its negative both give zero.
    const float g = n > 0.0f ? Atan2F(n, q.w) / n : 0.0f;
    return {g * q.x, g * q.y, g * q.z, 0.0f};
}

} // namespace Velkgen
