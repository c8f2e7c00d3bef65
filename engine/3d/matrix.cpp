/*
 * Builds rotation matrices from an axis and angle, from a quaternion or from a viewing direction,
 * writing the rotated axes as columns.
 */
#include "engine/3d/matrix.h"

#include "engine/3d/float_math.h"

namespace Velkgen {

// The angle is in radians. A quarter turn about z has c = 0, s = 1 and t = 1, which sends (1, 0,
// 0) to (0, 1, 0).
Matrix33 Matrix33::FromAxisAngle(const Vec3& axis, float angle) {
    const Vec3 u = Normalized(axis);
    const float x = u.x, y = u.y, z = u.z;
    const float c = CosF(angle);
    const float s = SinF(angle);
    const float t = 1.0f - c;
    Matrix33 r;
    r.m[0][0] = c + t * x * x;
    r.m[0][1] = t * x * y - s * z;
    r.m[0][2] = t * x * z + s * y;
    r.m[1][0] = t * x * y + s * z;
    r.m[1][1] = c + t * y * y;
    r.m[1][2] = t * y * z - s * x;
    r.m[2][0] = t * x * z - s * y;
    r.m[2][1] = t * y * z + s * x;
    r.m[2][2] = c + t * z * z;
    return r;
}

Matrix33 Matrix33::FromQuaternion(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix33 r;
    // The diagonal relies on x² + y² + z² + w² = 1; other lengths give a matrix that is no pure
    // rotation.
    r.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    r.m[0][1] = 2.0f * x * y - 2.0f * z * w;
    r.m[0][2] = 2.0f * x * z + 2.0f * y * w;
    r.m[1][0] = 2.0f * x * y + 2.0f * z * w;
    r.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    r.m[1][2] = 2.0f * y * z - 2.0f * x * w;
    r.m[2][0] = 2.0f * x * z - 2.0f * y * w;
    r.m[2][1] = 2.0f * y * z + 2.0f * x * w;
    r.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return r;
}

Matrix33 Matrix33::LookAt(const Vec3& direction, const Vec3& up) {
    const Vec3 d = Normalized(direction);
    // Direction (0, 0, 1) with up (0, 1, 0) gives right (-1, 0, 0) and second (0, -1, 0), so the
    // second column points away from up.
    Vec3 right = Cross(d, up);
    // Up (nearly) along the direction: the up vector with its components rotated one place.
    if (right.LengthSquared() < 0.00001f)
        right = Cross(d, {up.y, up.z, up.x});
    right = Normalized(right);
    // Both factors are perpendicular unit vectors, so the product needs no normalising.
    const Vec3 second = Cross(d, right);
    Matrix33 r;
    const Vec3 columns[3] = {right, second, d};
    for (int c = 0; c < 3; ++c) {
        r.m[0][c] = columns[c].x;
        r.m[1][c] = columns[c].y;
        r.m[2][c] = columns[c].z;
    }
    return r;
}

} // namespace Velkgen
