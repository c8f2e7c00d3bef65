// Row-major 3x3 float matrix; multiplies column vectors from the left. Rotation matrices built here
// hold the rotated axes as columns.
#pragma once

#include "engine/3d/quaternion.h"
#include "engine/3d/vector.h"

namespace Velkgen {

struct Matrix33 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    Matrix33() = default;

    static Vec3 MulVec3(const Matrix33& a, const Vec3& v) {
        return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
                a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
                a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
    }

    // The axis is normalised first; it must not be zero.
    static Matrix33 FromAxisAngle(const Vec3& axis, float angle);
    // Not normalised: MulVec3 of the result equals RotateVec3 for a unit q.
    static Matrix33 FromQuaternion(const Quaternion& q);
    // Columns right, second and the normalised direction; direction must not be zero.
    static Matrix33 LookAt(const Vec3& direction, const Vec3& up);

    friend bool operator==(const Matrix33&, const Matrix33&) = default;
};

} // namespace Velkgen
