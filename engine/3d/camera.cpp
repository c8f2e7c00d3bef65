/*
 * Projects camera-space points to the screen and back, and tests points, spheres and boxes against
 * the view volume. The setters store an input and then refresh what depends on it: ComputeFocal
 * derives the focal lengths and ends in Update, which derives inverses, side slopes, side normals
 * and depth coefficients. The const tests read these stored values, so a changed input must be
 * followed by Update. Volume tests take depth first, then the sides, and combine the bits unless
 * either step reports the volume as wholly outside.
 */
#include "engine/3d/camera.h"

#include "engine/3d/float_math.h"

#include <cmath>

namespace Velkgen {

namespace {

// Sums and products are kept in double precision and rounded once where they are stored, as the x87
// unit did; so 640 x 480 at 4 : 3 gives equal focal lengths.

double Dot(const Vec3& a, const Vec3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

Vec3 Point(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Points at the caller's normal, so it must not outlive the call that builds it.
struct SidePlane {
    const Vec3* normal;
    std::int32_t bit;
};

// Bits of the side planes that a volume around c crosses, or kClipOutside when it lies wholly outside
// one; extent(n) is the volume's reach along the unit normal n.
template <typename Extent>
std::int32_t SideBits(const Vec3& left, const Vec3& right, const Vec3& top, const Vec3& bottom, const Vec3& c,
                      Extent extent) {
    // In the order they are tested.
    const SidePlane planes[4] = {
        {&left, kClipLeft}, {&right, kClipRight}, {&top, kClipTop}, {&bottom, kClipBottom}};
    std::int32_t code = 0;
    for (const SidePlane& plane : planes) {
        // The planes pass through the eye and their normals point outward, so d is the signed
        // distance of the centre, positive outside. With a reach of 2, d = 3 is outside, d = 1 and
        // d = -1 cross the plane, and d = -3 adds no bit.
        const double d = Dot(*plane.normal, c);
        const double e = extent(*plane.normal);
        if (d > 0.0) {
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
bool ScreenAxisBits(double v, double reach, double low, double high, std::int32_t lowBit,
                    std::int32_t highBit, std::int32_t& code) {
    // A false result means wholly outside and leaves code unchanged. For the range 0 to 639 and a
    // reach of 10, v = 645 sets the high bit because 635 is still in range, while v = 660 fails
    // because 650 is past the end.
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

// Runs the whole chain once, so that the derived members are valid before any setter is called.
// The default angle gives a focal length of about 409.6 on both axes.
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
    // Update is enough here: the focal lengths don't depend on the centre, and ComputeFocal would
    // overwrite values given to SetFocal.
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
    // The angle is in radians and spans the full width, hence the half angle. A perspective focal
    // length is in pixels; the parallel one leaves the width out. The default angle at 320 x 200
    // and 4 : 3 gives about 204.8 for x, and 1.6 / 1.333 = 1.2 times that, about 245.7, for y.
    // Other kinds keep the focal lengths they had.
    const double twoTan = 2.0 * std::tan(static_cast<double>(fieldOfView_ / 2.0f));
    if (Kind() == kPerspective)
        focalX_ = static_cast<float>(width_ / twoTan);
    else if (Kind() == kParallel)
        focalX_ = static_cast<float>(1.0 / twoTan);
    if (Kind() == kPerspective || Kind() == kParallel) {
        const double screenRatio = static_cast<double>(width_) / height_;
        const double aspectRatio = static_cast<double>(aspectX_) / aspectY_;
        focalY_ = static_cast<float>(focalX_ * screenRatio / aspectRatio);
    }
    Update();
}

void Camera::Update() {
    inverseFocalX_ = 1.0f / focalX_;
    inverseFocalY_ = 1.0f / focalY_;
    // A slope is x / z or y / z at a viewport edge. With left = 0, centre 320 and focal length 320
    // it is -321 / 320. Other kinds leave slopes and normals stale, and the clip tests don't read
    // them then.
    if (Kind() == kPerspective) {
        // One pixel wider than the viewport on every side.
        slopeLeft_ = static_cast<float>((viewport_.left - static_cast<double>(centerX_) - 1.0) / focalX_);
        slopeRight_ = static_cast<float>((viewport_.right - static_cast<double>(centerX_) + 1.0) / focalX_);
        slopeTop_ = static_cast<float>((viewport_.top - static_cast<double>(centerY_) - 1.0) / focalY_);
        slopeBottom_ = static_cast<float>((viewport_.bottom - static_cast<double>(centerY_) + 1.0) / focalY_);
        // The left plane holds the points with x = slope * z. Its normal gives slope * z - x
        // before scaling, which is positive for points left of the view; the other three follow
        // the same pattern. Unit length lets SideBits compare the product with a radius.
        normalLeft_ = Normalized({-1.0f, 0.0f, slopeLeft_});
        normalRight_ = Normalized({1.0f, 0.0f, -slopeRight_});
        normalTop_ = Normalized({0.0f, -1.0f, slopeTop_});
        normalBottom_ = Normalized({0.0f, 1.0f, -slopeBottom_});
    }
    // The pair makes scale - offset / z run from 0 at near to 1 at far. The two distances must
    // differ, or this divides by zero.
    depthScale_ = static_cast<float>(far_ / (static_cast<double>(far_) - near_));
    depthOffset_ = near_ * depthScale_;
}

Vec3 Camera::Project(const Vec3& p) const {
    const double x = p.x, y = p.y, z = p.z;
    // Kinds are matched as whole values, not as flags: a kind of 3 takes the default branch. The
    // depth z isn't checked, so z = 0 makes the divisions infinite.
    switch (Kind()) {
    case kPerspective:
        return Point(x * focalX_ / z + centerX_, y * focalY_ / z + centerY_, 1.0 / z);
    case kParallel:
        return Point(x * focalX_ + centerX_, y * focalY_ + centerY_, 1.0 / z);
    case kVanishingPoint: {
        // Parallel at the eye, drawn towards the vanishing point with depth.
        const double h = z / (z - vanishingPoint_.z);
        // h is the share of the vanishing point in the result: with its z at -10, a point at z =
        // 10 has h = 0.5 and is drawn halfway towards it.
        return Point(centerX_ + focalX_ * (h * vanishingPoint_.x + (1.0 - h) * x),
                     centerY_ + focalY_ * (h * vanishingPoint_.y + (1.0 - h) * y), 1.0 / z);
    }
    default:
        return {};
    }
}

Vec3 Camera::Unproject(const Vec3& s) const {
    // Takes 1 / z as Project stores it, so s.z must not be 0. The vanishing-point kind has no
    // inverse here and yields a default vector, as unknown kinds do.
    switch (Kind()) {
    case kPerspective: {
        const double z = 1.0 / s.z;
        return Point(z * (s.x - static_cast<double>(centerX_)) * inverseFocalX_,
                     z * (s.y - static_cast<double>(centerY_)) * inverseFocalY_, z);
    }
    case kParallel:
        return Point((s.x - static_cast<double>(centerX_)) / focalX_,
                     (s.y - static_cast<double>(centerY_)) / focalY_, 1.0 / s.z);
    default:
        return {};
    }
}

std::int32_t Camera::ClipCode(const Vec3& p) const {
    if (Kind() != kPerspective && Kind() != kParallel)
        return 0;
    std::int32_t code = p.z < near_ ? kClipNear : p.z > far_ ? kClipFar : 0;
    if (Kind() == kPerspective) {
        const double z = p.z;
        // Multiplying by z avoids a division, so z = 0 needs no special case. Behind the eye the
        // bounds change places: with slopes -1 and 1, the point x = 0, z = -1 also gets the left
        // bit.
        if (z * slopeLeft_ > p.x)
            code |= kClipLeft;
        else if (z * slopeRight_ < p.x)
            code |= kClipRight;
        if (z * slopeTop_ > p.y)
            code |= kClipTop;
        else if (z * slopeBottom_ < p.y)
            code |= kClipBottom;
        return code;
    }
    // Parallel cameras test the exact viewport bounds, without the extra pixel of the perspective
    // slopes.
    const Vec3 s = Project(p);
    if (s.x < viewport_.left)
        code |= kClipLeft;
    else if (s.x > viewport_.right)
        code |= kClipRight;
    if (s.y < viewport_.top)
        code |= kClipTop;
    else if (s.y > viewport_.bottom)
        code |= kClipBottom;
    return code;
}

// Near and far bits of a volume around depth z reaching r either way, or kClipOutside.
std::int32_t Camera::DepthBits(double z, double r) const {
    // With near 1 and far 100: z = 5, r = 4 touches near and gets its bit; z = 105, r = 10 gets
    // the far bit; z = 120, r = 10 is outside. From in front of the near plane, merely touching it
    // counts as outside: z = 0, r = 1. A large volume can get both bits.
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
        return code;
    }
    if (z < far_) {
        if (z + r > far_)
            code = kClipFar;
    } else {
        // Reached only if near is not less than far, since z is at or before near here.
        if (z - r > far_)
            return kClipOutside;
        code = kClipFar;
    }
    if (z + r <= near_)
        return kClipOutside;
    return code | kClipNear;
}

std::int32_t Camera::ClipSphere(const Vec3& centre, float radius) const {
    if (Kind() != kPerspective && Kind() != kParallel)
        return 0;
    const std::int32_t depth = DepthBits(centre.z, radius);
    // Checked before any OR, because kClipOutside has to stand alone in the result.
    if (depth == kClipOutside)
        return kClipOutside;
    std::int32_t sides;
    if (Kind() == kParallel) {
        const Vec3 s = Project(centre);
        sides = 0;
        // The radius is scaled to screen units per axis, as the two focal lengths may differ.
        if (!ScreenAxisBits(s.x, static_cast<double>(radius) * focalX_, viewport_.left, viewport_.right,
                            kClipLeft, kClipRight, sides) ||
            !ScreenAxisBits(s.y, static_cast<double>(radius) * focalY_, viewport_.top, viewport_.bottom,
                            kClipTop, kClipBottom, sides))
            return kClipOutside;
    } else {
        sides = SideBits(normalLeft_, normalRight_, normalTop_, normalBottom_, centre,
                         [radius](const Vec3&) { return static_cast<double>(radius); });
    }
    return sides == kClipOutside ? kClipOutside : depth | sides;
}

std::int32_t Camera::ClipBox(const Transform3x4& transform, const BoundingVolume& box) const {
    if (Kind() == kParallel) {
        // Parallel cameras use the enclosing sphere instead of the box. A zero radius counts as 1
        // before scaling, and a zero product becomes 1 again.
        float r = (box.radius == 0.0f ? 1.0f : box.radius) * transform.scale;
        if (r == 0.0f)
            r = 1.0f;
        return ClipSphere(transform.Apply(box.centre), r);
    }
    if (Kind() != kPerspective)
        return 0;
    const Vec3 c = transform.Apply(box.centre);
    // Half axes are directions, so they go through the matrix alone; the centre takes the
    // transform's Apply.
    const Vec3 f = Matrix33::MulVec3(transform.matrix, ScaleVec3(box.halfLengths[0], box.axes[0]));
    const Vec3 g = Matrix33::MulVec3(transform.matrix, ScaleVec3(box.halfLengths[1], box.axes[1]));
    const Vec3 k = Matrix33::MulVec3(transform.matrix, ScaleVec3(box.halfLengths[2], box.axes[2]));
    // The box's reach along z is the sum of the absolute z parts of its half axes, whichever
    // corner is the furthest.
    const double ez = std::fabs(f.z) + std::fabs(g.z) + std::fabs(k.z);
    std::int32_t depth;
    if (c.z > near_) {
        depth = DepthBits(c.z, ez);
    } else {
        // Reaching over the near plane, or wholly before it; the far plane is not tested then.
        if (!(near_ < c.z + ez))
            return kClipOutside;
        depth = kClipNear;
    }
    if (depth == kClipOutside)
        return kClipOutside;
    const std::int32_t sides =
        SideBits(normalLeft_, normalRight_, normalTop_, normalBottom_, c, [&](const Vec3& n) {
            // The same sum along the plane's normal: half axes (2, 0, 0), (0, 1, 0) and (0, 0, 3)
            // reach 2 along (1, 0, 0).
            return std::fabs(Dot(n, f)) + std::fabs(Dot(n, g)) + std::fabs(Dot(n, k));
        });
    return sides == kClipOutside ? kClipOutside : depth | sides;
}

} // namespace Velkgen
