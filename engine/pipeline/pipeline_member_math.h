// Arithmetic shared by the per-processor members of the pipeline's stages. Each member computes in its
// processor's number format: Real is double for the x87 members (stored as floats) and float for the SSE
// and 3DNow! members; the reciprocal estimates of the latter are exact single-precision divisions. The
// callers run under rounding toward zero (x86::ScopedRounding).
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/float_math.h"
#include "engine/3d/frame.h"
#include "engine/pipeline/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Velkgen::Members {

using Cache = ObjectTransformCache;

template <class Real> struct V3 { Real x, y, z; };

template <class Real> struct Q4 { Real x, y, z, w; };

template <class Real> V3<Real> Widen(const Vec3& v) {
    return {Real(v.x), Real(v.y), Real(v.z)};
}

template <class Real> Q4<Real> Widen(const Quaternion& q) {
    return {Real(q.x), Real(q.y), Real(q.z), Real(q.w)};
}

// Hamilton product p q.
template <class Real> Q4<Real> Multiply(const Q4<Real>& p, const Q4<Real>& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

template <class Real> Q4<Real> Conjugate(const Q4<Real>& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// conj(q) v q: v rotated by the inverse of q.
template <class Real> V3<Real> InverseRotate(const Quaternion& rotation, const V3<Real>& v) {
    const Q4<Real> q = Widen<Real>(rotation);
    const Q4<Real> r = Multiply(Multiply(Conjugate(q), Q4<Real>{v.x, v.y, v.z, Real(0)}), q);
    return {r.x, r.y, r.z};
}

// The object-to-camera transform: translation = (object position - camera position) rotated by the
// inverse of the camera's rotation, over the camera's scale; matrix = the relative rotation times the
// ratio of the scales.
template <class Real> void ComputeObjectTransform(Cache& cache, const Camera& camera, const Frame3D& object) {
    const Frame3D& eye = camera.frame;
    const Real inverse = Real(1) / Real(NonZeroScale(eye.WorldScale()));
    const V3<Real> a = Widen<Real>(eye.WorldPosition()), b = Widen<Real>(object.WorldPosition());
    const V3<Real> t = InverseRotate<Real>(eye.WorldRotation(), {b.x - a.x, b.y - a.y, b.z - a.z});
    cache.translation[0] = static_cast<float>(t.x * inverse);
    cache.translation[1] = static_cast<float>(t.y * inverse);
    cache.translation[2] = static_cast<float>(t.z * inverse);
    const Q4<Real> r =
        Multiply(Conjugate(Widen<Real>(eye.WorldRotation())), Widen<Real>(object.WorldRotation()));
    const Real s = Real(NonZeroScale(object.WorldScale())) * inverse;
    const Real two = 2;
    const Real m[3][3] = {
        {Real(1) - two * r.y * r.y - two * r.z * r.z, two * r.x * r.y - two * r.z * r.w,
         two * r.x * r.z + two * r.y * r.w},
        {two * r.x * r.y + two * r.z * r.w, Real(1) - two * r.x * r.x - two * r.z * r.z,
         two * r.y * r.z - two * r.x * r.w},
        {two * r.x * r.z - two * r.y * r.w, two * r.y * r.z + two * r.x * r.w,
         Real(1) - two * r.x * r.x - two * r.y * r.y},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            cache.matrix[row][column] = static_cast<float>(m[row][column] * s);
    cache.scaleRatio = static_cast<float>(s);
    cache.rotation = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z),
                      static_cast<float>(r.w)};
    cache.bits |= Cache::kTransform;
}

template <class Real> void EnsureObjectTransform(Cache& cache, const Camera& camera, const Frame3D& object) {
    if ((cache.bits & Cache::kTransform) != 0)
        return;
    // The members' own frame updates (UpdateWorldX87, UpdateWorldSSE) walk up to a valid frame or the
    // WorldFrame and back down, as Frame3D::UpdateWorld does, with its rule for a world scale of 0.
    if (!camera.frame.WorldValid())
        camera.frame.UpdateWorld();
    if (!object.WorldValid())
        object.UpdateWorld();
    ComputeObjectTransform<Real>(cache, camera, object);
}

// matrix row . v (+ translation), in Real.
template <class Real> Real Row(const Cache& c, int row, const V3<Real>& v) {
    return Real(c.matrix[row][0]) * v.x + Real(c.matrix[row][1]) * v.y + Real(c.matrix[row][2]) * v.z;
}

template <class Real> V3<Real> Apply(const Cache& c, const V3<Real>& v) {
    return {Row(c, 0, v) + Real(c.translation[0]), Row(c, 1, v) + Real(c.translation[1]),
            Row(c, 2, v) + Real(c.translation[2])};
}

template <class Real> Vec3 Narrow(const V3<Real>& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The cached transform in local values for a loop: the loops' stores could otherwise alias the cache.
template <class Real> struct Affine {
    Real m[3][3];
    Real t[3];

    explicit Affine(const Cache& c) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                m[row][column] = Real(c.matrix[row][column]);
            t[row] = Real(c.translation[row]);
        }
    }
    Real Row(int row, const V3<Real>& v) const { return m[row][0] * v.x + m[row][1] * v.y + m[row][2] * v.z; }
    V3<Real> Apply(const V3<Real>& v) const { return {Row(0, v) + t[0], Row(1, v) + t[1], Row(2, v) + t[2]}; }
};

// The box's centre and its three axes (already times their half-lengths) into camera space.
template <class Real> void TransformBox(Cache& c, const Vec3& centre, const Vec3 axes[3]) {
    c.boxCentre = Narrow(Apply(c, Widen<Real>(centre)));
    for (int k = 0; k < 3; ++k) {
        const V3<Real> a = Widen<Real>(axes[k]);
        c.boxAxes[k] = Narrow(V3<Real>{Row(c, 0, a), Row(c, 1, a), Row(c, 2, a)});
    }
    c.bits |= Cache::kBox;
}

// 0x40 when the box lies wholly outside one plane (near, far, left, right, top, bottom in this order),
// else the bits of the planes it crosses; touching a plane sets no bit.
template <class Real> std::uint32_t ClassifyBox(const Cache& c, const Camera& camera) {
    const V3<Real> centre = Widen<Real>(c.boxCentre);
    const V3<Real> k[3] = {Widen<Real>(c.boxAxes[0]), Widen<Real>(c.boxAxes[1]), Widen<Real>(c.boxAxes[2])};
    std::uint32_t code = 0;
    const Real e = std::abs(k[0].z) + std::abs(k[1].z) + std::abs(k[2].z);
    const Real depths[2] = {Real(camera.Near()) - centre.z, centre.z - Real(camera.Far())};
    const std::uint32_t depthBits[2] = {kClipNear, kClipFar};
    for (int i = 0; i < 2; ++i) {
        if (depths[i] > e)
            return kClipOutside;
        if (depths[i] > -e)
            code |= depthBits[i];
    }
    // Left and right read the normals' (x, z), top and bottom their (y, z).
    const struct {
        const Vec3& n;
        bool vertical;
        std::uint32_t bit;
    } sides[4] = {{camera.NormalLeft(), false, kClipLeft},
                  {camera.NormalRight(), false, kClipRight},
                  {camera.NormalTop(), true, kClipTop},
                  {camera.NormalBottom(), true, kClipBottom}};
    for (const auto& side : sides) {
        const Real a = Real(side.vertical ? side.n.y : side.n.x), z = Real(side.n.z);
        auto dot = [&](const V3<Real>& v) { return a * (side.vertical ? v.y : v.x) + z * v.z; };
        const Real s = dot(centre);
        const Real r = std::abs(dot(k[0])) + std::abs(dot(k[1])) + std::abs(dot(k[2]));
        if (s > r)
            return kClipOutside;
        if (std::abs(s) < r)
            code |= side.bit;
    }
    return code;
}

// Rows 0 and 1 of the cached matrix (and tx, ty) times fx and fy, once for the object, for the fast
// paths' transform-and-project; nothing of the object reads the plain matrix after this.
template <class Real> void Premultiply(Cache& c) {
    if ((c.bits & Cache::kPremultiplied) != 0)
        return;
    const Real focal[2] = {c.focalX, c.focalY};
    for (int row = 0; row < 2; ++row) {
        for (float& e : c.matrix[row])
            e = static_cast<float>(e * focal[row]);
        c.translation[row] = static_cast<float>(c.translation[row] * focal[row]);
    }
    c.bits |= Cache::kPremultiplied;
}

inline void CopyCameraConstants(Cache& c, const Camera& camera) {
    if ((c.bits & Cache::kCamera) != 0)
        return;
    c.left = camera.SlopeLeft();
    c.top = camera.SlopeTop();
    c.right = camera.SlopeRight();
    c.bottom = camera.SlopeBottom();
    c.nearZ = camera.Near();
    c.farZ = camera.Far();
    c.centerX = camera.CenterX();
    c.centerY = camera.CenterY();
    c.focalX = camera.FocalX();
    c.focalY = camera.FocalY();
    c.depthA = camera.DepthScale();
    c.depthB = camera.DepthOffset();
    c.bits |= Cache::kCamera;
}

// Which of the far-side planes also set their bit on equality.
struct OutcodeRule {
    bool rightOnEqual = false;
    bool bottomOnEqual = false;
    bool farOnEqual = false;
};

// The camera's planes in local values for a loop.
template <class Real> struct ViewPlanes {
    Real left, top, right, bottom, nearZ, farZ;

    explicit ViewPlanes(const Cache& c)
        : left(c.left), top(c.top), right(c.right), bottom(c.bottom), nearZ(c.nearZ), farZ(c.farZ) {}

    // Six independent tests: a point behind the eye may carry both bits of a pair.
    std::uint8_t Outcode(Real x, Real y, Real z, OutcodeRule rule) const {
        const Real r = z * right, b = z * bottom;
        const bool lBit = x < z * left;
        const bool tBit = y < z * top;
        const bool rBit = rule.rightOnEqual ? x >= r : x > r;
        const bool bBit = rule.bottomOnEqual ? y >= b : y > b;
        const bool nBit = z < nearZ;
        const bool fBit = rule.farOnEqual ? z >= farZ : z > farZ;
        return static_cast<std::uint8_t>(lBit * kClipLeft | tBit * kClipTop | rBit * kClipRight |
                                         bBit * kClipBottom | nBit * kClipNear | fBit * kClipFar);
    }
};

// The camera's position in the object's coordinates, after the frames' world values are brought up to
// date; the scale is divided in double in every member.
template <class Real> Vec3 EyePoint(const Camera& camera, const Frame3D& object) {
    object.UpdateWorld();
    camera.frame.UpdateWorld();
    const V3<Real> a = Widen<Real>(object.WorldPosition()), b = Widen<Real>(camera.frame.WorldPosition());
    const V3<Real> e = InverseRotate<Real>(object.WorldRotation(), {b.x - a.x, b.y - a.y, b.z - a.z});
    const Real inverse = static_cast<Real>(1.0 / static_cast<double>(NonZeroScale(object.WorldScale())));
    return Narrow(V3<Real>{e.x * inverse, e.y * inverse, e.z * inverse});
}

// Steps 3 and 4 of the plane test with rejection: culled when one plane has all three vertices outside,
// else the vertices are marked and the face gets the OR of the marked outcodes.
inline std::uint8_t KeepFaceMarked(std::uint8_t* codes, const std::uint16_t* index) {
    std::uint8_t& c0 = codes[index[0]];
    std::uint8_t& c1 = codes[index[1]];
    std::uint8_t& c2 = codes[index[2]];
    if ((c0 & c1 & c2 & kClipPlanes) != 0)
        return kFaceCulled;
    c0 |= kOutcodeUsed;
    c1 |= kOutcodeUsed;
    c2 |= kOutcodeUsed;
    return static_cast<std::uint8_t>(c0 | c1 | c2);
}

// The no-clip variant: the outcodes are set to 0x80 and the face code is 0.
inline std::uint8_t KeepFaceNoClip(std::uint8_t* codes, const std::uint16_t* index) {
    codes[index[0]] = codes[index[1]] = codes[index[2]] = kOutcodeUsed;
    return 0;
}

} // namespace Velkgen::Members
