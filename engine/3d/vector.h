// Two- and three-component float vectors of all 3D code.
#pragma once

namespace Velkgen {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    Vec2() = default;
    Vec2(float x_, float y_) : x(x_), y(y_) {}

    Vec2& Set(float x_, float y_) {
        x = x_;
        y = y_;
        return *this;
    }

    static Vec2 Add(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
    static Vec2 Sub(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
    static Vec2 Scale(const Vec2& v, float s) { return {v.x * s, v.y * s}; }

    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Set and Scale change the vector itself and return a reference to it, so calls can be
    // chained; Add, Sub and the operators return new vectors and leave their operands alone.
    Vec3& Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }

    // The one in-place operation.
    Vec3& Scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // No square root is taken, so compare the result with squared distances: (1, 2, 2) gives 9,
    // not 3.
    float LengthSquared() const { return x * x + y * y + z * z; }

    static Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

    friend Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
    friend Vec3 operator+(const Vec3& a, const Vec3& b) { return Add(a, b); }
    friend Vec3 operator-(const Vec3& a, const Vec3& b) { return Sub(a, b); }
    // Compares the components exactly, with no tolerance: values that differ only by rounding are
    // unequal, and a NaN component makes a vector unequal even to itself.
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline Vec3 ScaleVec3(float s, const Vec3& v) {
    return {s * v.x, s * v.y, s * v.z};
}

// The reciprocal is formed once and multiplied in.
inline Vec3 DivideVec3(float s, const Vec3& v) {
    // With s = 0 the reciprocal is infinite, so non-zero components become infinite and zero ones
    // NaN.
    const float r = 1.0f / s;
    return {v.x * r, v.y * r, v.z * r};
}

inline float DotVec3(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// b / a, or 1.0 when that quotient is exactly 0.
inline float ScaleRatio(float a, float b) {
    // ScaleRatio(2, 6) is 3, while ScaleRatio(2, 0) gives 1.0 instead of 0. Only the quotient is
    // tested: a = 0 still yields an infinity or NaN.
    const float r = b / a;
    return r == 0.0f ? 1.0f : r;
}

} // namespace Velkgen
