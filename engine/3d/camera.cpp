#include "engine/3d/camera.h"

#include "engine/3d/float_math.h"

#include <cmath>

namespace Velkgen {

namespace {

// Side planes in the order they are tested.
struct SidePlane {
    const Vec3& normal;
    std::int32_t bit;
};

// Bits of the side planes that a volume around c crosses, or kClipOutside when it lies wholly outside
// one; extent(n) is the volume's reach along the unit normal n.
template <typename Extent> std::int32_t SideBits(const SidePlane (&planes)[4], const Vec3& c, Extent extent) {
    std::int32_t code = 0;
    for (const SidePlane& plane : planes) {
        const float d = DotVec3(plane.normal, c);
        const float e = extent(plane.normal);
        if (d > 0.0f) {
            if (d > e)
                return kClipOutside;
            code |= plane.bit;
        } else if (e > -d) {
            code |= plane.bit;
        }
    }
    return code;
}

// The bits of one screen axis of a parallel camera: a centre inside [low, high] adds nothing.
bool ScreenAxisBits(float v, float reach, float low, float high, std::int32_t lowBit, std::int32_t highBit,
                    std::int32_t& code) {
    if (v >= low && !(v > high))
        return true;
    if (v > high) {
        if (v - reach > high)
            return false;
        code |= highBit;
        return true;
    }
    if (v + reach >= low) {
        code |= lowBit;
        return true;
    }
    return false;
}

} // namespace

Camera::Camera() {
    SetProjection(kDefaultFieldOfView, 640, 480, 4, 3);
}

void Camera::SetNear(float value) {
    near_ = value;
    Update();
}

void Camera::SetFar(float value) {
    far_ = value;
    Update();
}

void Camera::SetCenter(const Vec2& centre) {
    centerX_ = centre.x;
    centerY_ = centre.y;
    Update();
}

void Camera::SetFocal(const Vec2& focal) {
    focalX_ = focal.x;
    focalY_ = focal.y;
    Update();
}

void Camera::SetProjectionKind(std::int32_t kind) {
    projectionKind_ = kind;
    ComputeFocal();
}

void Camera::SetProjection(float fieldOfView, std::int32_t width, std::int32_t height, std::int32_t aspectX,
                           std::int32_t aspectY) {
    fieldOfView_ = fieldOfView;
    if (width != -1) {
        width_ = width;
        height_ = height;
        aspectX_ = aspectX;
        aspectY_ = aspectY;
    }
    ComputeFocal();
}

void Camera::SetViewport(const ClipRect& viewport) {
    viewport_ = viewport;
    ComputeFocal();
}

void Camera::ComputeFocal() {
    const float twoTan = 2.0f * TanF(fieldOfView_ / 2.0f);
    if (Kind() == kPerspective)
        focalX_ = static_cast<float>(width_) / twoTan;
    else if (Kind() == kParallel)
        focalX_ = 1.0f / twoTan;
    if (Kind() == kPerspective || Kind() == kParallel) {
        const float screenRatio = static_cast<float>(width_) / static_cast<float>(height_);
        const float aspectRatio = static_cast<float>(aspectX_) / static_cast<float>(aspectY_);
        focalY_ = focalX_ * screenRatio / aspectRatio;
    }
    Update();
}

void Camera::Update() {
    inverseFocalX_ = 1.0f / focalX_;
    inverseFocalY_ = 1.0f / focalY_;
    if (Kind() == kPerspective) {
        // One pixel wider than the viewport on every side.
        slopeLeft_ = (static_cast<float>(viewport_.left) - centerX_ - 1.0f) / focalX_;
        slopeRight_ = (static_cast<float>(viewport_.right) - centerX_ + 1.0f) / focalX_;
        slopeTop_ = (static_cast<float>(viewport_.top) - centerY_ - 1.0f) / focalY_;
        slopeBottom_ = (static_cast<float>(viewport_.bottom) - centerY_ + 1.0f) / focalY_;
        normalLeft_ = Normalized({-1.0f, 0.0f, slopeLeft_});
        normalRight_ = Normalized({1.0f, 0.0f, -slopeRight_});
        normalTop_ = Normalized({0.0f, -1.0f, slopeTop_});
        normalBottom_ = Normalized({0.0f, 1.0f, -slopeBottom_});
    }
    depthScale_ = far_ / (far_ - near_);
    depthOffset_ = near_ * depthScale_;
}

Vec3 Camera::Project(const Vec3& p) const {
    switch (Kind()) {
    case kPerspective:
        return {p.x * focalX_ / p.z + centerX_, p.y * focalY_ / p.z + centerY_, 1.0f / p.z};
    case kParallel:
        return {p.x * focalX_ + centerX_, p.y * focalY_ + centerY_, 1.0f / p.z};
    case kVanishingPoint: {
        // Parallel near the eye, drawn towards the vanishing point with depth.
        const float h = p.z / (p.z - vanishingPoint_.z);
        const float g = 1.0f - h;
        return {centerX_ + focalX_ * (h * vanishingPoint_.x + g * p.x),
                centerY_ + focalY_ * (h * vanishingPoint_.y + g * p.y), 1.0f / p.z};
    }
    default:
        return {};
    }
}

Vec3 Camera::Unproject(const Vec3& s) const {
    switch (Kind()) {
    case kPerspective: {
        const float z = 1.0f / s.z;
        return {z * (s.x - centerX_) * inverseFocalX_, z * (s.y - centerY_) * inverseFocalY_, z};
    }
    case kParallel:
        return {(s.x - centerX_) / focalX_, (s.y - centerY_) / focalY_, 1.0f / s.z};
    default:
        return {};
    }
}

std::int32_t Camera::ClipCode(const Vec3& p) const {
    if (Kind() != kPerspective && Kind() != kParallel)
        return 0;
    std::int32_t code = p.z < near_ ? kClipNear : p.z > far_ ? kClipFar : 0;
    if (Kind() == kPerspective) {
        if (p.z * slopeLeft_ > p.x)
            code |= kClipLeft;
        else if (p.z * slopeRight_ < p.x)
            code |= kClipRight;
        if (p.z * slopeTop_ > p.y)
            code |= kClipTop;
        else if (p.z * slopeBottom_ < p.y)
            code |= kClipBottom;
        return code;
    }
    const Vec3 s = Project(p);
    if (s.x < static_cast<float>(viewport_.left))
        code |= kClipLeft;
    else if (s.x > static_cast<float>(viewport_.right))
        code |= kClipRight;
    if (s.y < static_cast<float>(viewport_.top))
        code |= kClipTop;
    else if (s.y > static_cast<float>(viewport_.bottom))
        code |= kClipBottom;
    return code;
}

std::int32_t Camera::ClipSphere(const Vec3& centre, float radius) const {
    if (Kind() != kPerspective && Kind() != kParallel)
        return 0;
    const float z = centre.z;
    const float r = radius;
    std::int32_t code = 0;
    if (z > near_) {
        if (z - r <= near_)
            code = kClipNear;
        if (z >= far_) {
            if (z - r > far_)
                return kClipOutside;
            code |= kClipFar;
        } else if (z + r > far_) {
            code |= kClipFar;
        }
    } else {
        if (z < far_) {
            if (z + r > far_)
                code = kClipFar;
        } else {
            if (z - r > far_)
                return kClipOutside;
            code = kClipFar;
        }
        if (z + r <= near_)
            return kClipOutside;
        code |= kClipNear;
    }
    if (Kind() == kParallel)
        return code | ClipSphereParallel(centre, radius);
    const SidePlane planes[4] = {{normalLeft_, kClipLeft},
                                 {normalRight_, kClipRight},
                                 {normalTop_, kClipTop},
                                 {normalBottom_, kClipBottom}};
    const std::int32_t sides = SideBits(planes, centre, [r](const Vec3&) { return r; });
    return sides == kClipOutside ? kClipOutside : code | sides;
}

std::int32_t Camera::ClipSphereParallel(const Vec3& centre, float radius) const {
    const Vec3 s = Project(centre);
    std::int32_t code = 0;
    if (!ScreenAxisBits(s.x, radius * focalX_, static_cast<float>(viewport_.left),
                        static_cast<float>(viewport_.right), kClipLeft, kClipRight, code) ||
        !ScreenAxisBits(s.y, radius * focalY_, static_cast<float>(viewport_.top),
                        static_cast<float>(viewport_.bottom), kClipTop, kClipBottom, code))
        return kClipOutside;
    return code;
}

std::int32_t Camera::ClipBox(const Transform3x4& transform, const BoundingVolume& box) const {
    if (Kind() == kParallel) {
        float r = (box.radius == 0.0f ? 1.0f : box.radius) * transform.scale;
        if (r == 0.0f)
            r = 1.0f;
        return ClipSphere(transform.Apply(box.centre), r);
    }
    if (Kind() != kPerspective)
        return 0;
    const Vec3 c = transform.Apply(box.centre);
    const Vec3 f = Matrix33::MulVec3(transform.matrix, ScaleVec3(box.halfLengths[0], box.axes[0]));
    const Vec3 g = Matrix33::MulVec3(transform.matrix, ScaleVec3(box.halfLengths[1], box.axes[1]));
    const Vec3 k = Matrix33::MulVec3(transform.matrix, ScaleVec3(box.halfLengths[2], box.axes[2]));
    const float ez = std::fabs(f.z) + std::fabs(g.z) + std::fabs(k.z);
    std::int32_t code = 0;
    if (c.z > near_) {
        if (c.z - ez <= near_)
            code = kClipNear;
        if (c.z >= far_) {
            if (c.z - ez > far_)
                return kClipOutside;
            code |= kClipFar;
        } else if (c.z + ez > far_) {
            code |= kClipFar;
        }
    } else {
        // Reaching over the near plane; the far plane is not tested then.
        if (!(near_ < c.z + ez))
            return kClipOutside;
        code = kClipNear;
    }
    const SidePlane planes[4] = {{normalLeft_, kClipLeft},
                                 {normalRight_, kClipRight},
                                 {normalTop_, kClipTop},
                                 {normalBottom_, kClipBottom}};
    const std::int32_t sides = SideBits(planes, c, [&](const Vec3& n) {
        return std::fabs(DotVec3(n, f)) + std::fabs(DotVec3(n, g)) + std::fabs(DotVec3(n, k));
    });
    return sides == kClipOutside ? kClipOutside : code | sides;
}

} // namespace Velkgen
