// Cameras: camera-space points to screen points and back, and the classification of points, spheres and
// boxes against the view volume. Camera space has x to the right, y downwards and z forwards.
#pragma once

#include "engine/3d/bounds.h"
#include "engine/3d/clip_rect.h"
#include "engine/3d/frame.h"
#include "engine/3d/transform.h"
#include "engine/3d/vector.h"

#include <cstdint>
#include <string>

namespace Velkgen {

// One convention for vertex codes, face codes and the camera's tests. A z equal to the near or the far
// distance is inside.
enum ClipBits : std::int32_t {
    kClipLeft = 1,
    kClipTop = 2,
    kClipRight = 4,
    kClipBottom = 8,
    kClipNear = 16,
    kClipFar = 32,
    kClipOutside = 64, // alone: wholly outside
};

class Camera {
public:
    // Projection kinds; only the low four bits are tested.
    static constexpr std::int32_t kPerspective = 1;
    static constexpr std::int32_t kParallel = 2;
    static constexpr std::int32_t kVanishingPoint = 4;

    static constexpr float kDefaultFieldOfView = 1.3264503f; // 76 degrees

    Camera();

    // Each setter recomputes the derived values at once.
    void SetNear(float value);
    void SetFar(float value);
    void SetCenter(const Vec2& centre);
    // Lasts until the viewport, the projection or its kind changes: set it after those.
    void SetFocal(const Vec2& focal);
    void SetProjectionKind(std::int32_t kind);
    // A width of -1 changes the field of view alone.
    void SetProjection(float fieldOfView, std::int32_t width, std::int32_t height, std::int32_t aspectX,
                       std::int32_t aspectY);
    void SetViewport(const ClipRect& viewport);
    void SetVanishingPoint(const Vec3& point) { vanishingPoint_ = point; }
    // Focal lengths from the field of view and the sizes, then Update.
    void ComputeFocal();
    // Inverse focal lengths, slopes, side normals and depth coefficients.
    void Update();

    // Screen x, y and 1 / z.
    Vec3 Project(const Vec3& p) const;
    // Screen x, y and 1 / z back to camera space.
    Vec3 Unproject(const Vec3& s) const;
    // ClipBits of a point.
    std::int32_t ClipCode(const Vec3& p) const;
    // 0 inside, the bits of the planes crossed, or kClipOutside.
    std::int32_t ClipSphere(const Vec3& centre, float radius) const;
    std::int32_t ClipBox(const Transform3x4& transform, const BoundingVolume& box) const;

    float FocalX() const { return focalX_; }
    float FocalY() const { return focalY_; }
    float CenterX() const { return centerX_; }
    float CenterY() const { return centerY_; }
    float InverseFocalX() const { return inverseFocalX_; }
    float InverseFocalY() const { return inverseFocalY_; }
    float Near() const { return near_; }
    float Far() const { return far_; }
    float SlopeLeft() const { return slopeLeft_; }
    float SlopeTop() const { return slopeTop_; }
    float SlopeRight() const { return slopeRight_; }
    float SlopeBottom() const { return slopeBottom_; }
    // Outward unit normals of the side planes through the eye.
    const Vec3& NormalLeft() const { return normalLeft_; }
    const Vec3& NormalRight() const { return normalRight_; }
    const Vec3& NormalTop() const { return normalTop_; }
    const Vec3& NormalBottom() const { return normalBottom_; }
    // far / (far - near) and near far / (far - near): depth 0 on the near plane, 1 on the far one.
    float DepthScale() const { return depthScale_; }
    float DepthOffset() const { return depthOffset_; }
    float FieldOfView() const { return fieldOfView_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t AspectX() const { return aspectX_; }
    std::int32_t AspectY() const { return aspectY_; }
    const ClipRect& Viewport() const { return viewport_; }
    std::int32_t ProjectionKind() const { return projectionKind_; }
    const Vec3& VanishingPoint() const { return vanishingPoint_; }

    Frame3D frame;
    std::string name;

private:
    std::int32_t Kind() const { return projectionKind_ & 15; }
    std::int32_t DepthBits(double z, double reach) const;

    float focalX_ = 0.0f;
    float focalY_ = 0.0f;
    float centerX_ = 0.0f;
    float centerY_ = 0.0f;
    float inverseFocalX_ = 0.0f;
    float inverseFocalY_ = 0.0f;
    float near_ = 1.0f;
    float far_ = 32000.0f;
    float slopeLeft_ = 0.0f;
    float slopeTop_ = 0.0f;
    float slopeRight_ = 0.0f;
    float slopeBottom_ = 0.0f;
    Vec3 normalLeft_;
    Vec3 normalRight_;
    Vec3 normalTop_;
    Vec3 normalBottom_;
    float depthScale_ = 0.0f;
    float depthOffset_ = 0.0f;
    float fieldOfView_ = kDefaultFieldOfView;
    std::int32_t width_ = 640;
    std::int32_t height_ = 480;
    std::int32_t aspectX_ = 4;
    std::int32_t aspectY_ = 3;
    ClipRect viewport_;
    std::int32_t projectionKind_ = kPerspective;
    Vec3 vanishingPoint_;
};

} // namespace Velkgen
