// Rotations as quaternions {x, y, z, w}: the vector part first, the scalar part last. The same record
// serves the draw stage as a plain four-component value through the component-wise operations.
#pragma once

#include "engine/3d/vector.h"

namespace Velkgen {

struct Matrix33;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    Quaternion() = default;
    Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // A cleared four-float value, not a rotation.
    static Quaternion Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    static Quaternion Add(const Quaternion& a, const Quaternion& b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    static Quaternion Sub(const Quaternion& a, const Quaternion& b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    static Quaternion Scale(const Quaternion& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }

    // Hamilton product p q.
    static Quaternion Multiply(const Quaternion& p, const Quaternion& q) {
        return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
    }

    // conj(p) q: the rotation q expressed relative to p.
    static Quaternion ConjugateMultiply(const Quaternion& p, const Quaternion& q) {
        return Multiply({-p.x, -p.y, -p.z, p.w}, q);
    }

    // The axis need not be unit length; a (near) zero axis gives the identity.
    static Quaternion FromAxisAngle(const Vec3& axis, float angle);
    static Quaternion FromMatrix(const Matrix33& m);
    // The rotation of the basis of Matrix33::LookAt.
    static Quaternion LookAt(const Vec3& direction, const Vec3& up);
    // Along the shorter arc, not renormalised.
    static Quaternion Slerp(const Quaternion& p, const Quaternion& q, float t);
    // Exponential of the pure quaternion (v, 0).
    static Quaternion Exp(const Vec3& v);
    // Logarithm of a unit quaternion, as (v, 0).
    static Quaternion Log(const Quaternion& q);

    friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

// q v conj(q), without dividing by the norm of q.
inline Vec3 RotateVec3(const Quaternion& q, const Vec3& v) {
    const Quaternion t = Quaternion::Multiply(q, {v.x, v.y, v.z, 0.0f});
    const Quaternion r = Quaternion::Multiply(t, {-q.x, -q.y, -q.z, q.w});
    return {r.x, r.y, r.z};
}

// conj(q) v q: v rotated by the inverse of q.
inline Vec3 InverseRotateVec3(const Quaternion& q, const Vec3& v) {
    const Quaternion t = Quaternion::ConjugateMultiply(q, {v.x, v.y, v.z, 0.0f});
    const Quaternion r = Quaternion::Multiply(t, q);
    return {r.x, r.y, r.z};
}

} // namespace Velkgen
