/*
 * Draws lines, text and frame axes given in a frame's own coordinates onto a 2D surface. A call
 * first brings the cached world transforms of the frame and the camera up to date, then takes its
 * points from frame to world to camera space, tests them against the near plane and projects them
 * to whole pixels. The overloads without a clip rectangle pass on one for the whole surface.
 */
#include "engine/3d/draw_3d.h"

#include "platform/x86.h"

#include <optional>

namespace Velkgen {

namespace {

// The screen position of a point of the frame, or nothing when it is nearer than the near plane.
// Both world transforms must be current.
std::optional<ScreenPoint> ProjectPoint(const Camera& camera, const Frame3D& frame, const Vec3& p) {
    const Vec3 inCamera = camera.frame.FromWorld(frame.ToWorld(p));
    if (camera.ClipCode(inCamera) & kClipNear)
        return std::nullopt;
    const Vec3 screen = camera.Project(inCamera);
    return ScreenPoint{x86::TruncToInt32(screen.x), x86::TruncToInt32(screen.y)};
}

// ToWorld and FromWorld read cached values without refreshing them, so this has to run before the
// first ProjectPoint of a drawing call.
void UpdateBoth(const Camera& camera, const Frame3D& frame) {
    frame.UpdateWorld();
    camera.frame.UpdateWorld();
}

} // namespace

void DrawLine3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& a, const Vec3& b,
                const ClipRect& clip, std::uint32_t colour) {
    UpdateBoth(camera, frame);
    const auto pa = ProjectPoint(camera, frame, a);
    const auto pb = ProjectPoint(camera, frame, b);
    // A segment that crosses the near plane is dropped whole, not cut at the plane.
    if (pa && pb)
        DrawLine(surface, *pa, *pb, clip, colour);
}

void DrawLine3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& a, const Vec3& b,
                std::uint32_t colour) {
    DrawLine3D(surface, camera, frame, a, b, WholeSurfaceRect(surface), colour);
}

void DrawText3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& point,
                std::string_view text, const ClipRect& clip, std::uint32_t colour) {
    UpdateBoth(camera, frame);
    if (const auto p = ProjectPoint(camera, frame, point))
        DrawText(surface, *p, text, clip, colour);
}

void DrawText3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& point,
                std::string_view text, std::uint32_t colour) {
    DrawText3D(surface, camera, frame, point, text, WholeSurfaceRect(surface), colour);
}

void DrawFrameAxes(CSurface& surface, const Camera& camera, const Frame3D& frame, std::string_view label,
                   const ClipRect& clip) {
    UpdateBoth(camera, frame);
    // The tips go through the frame's world scale too: at scale 2 an axis spans 20 world units.
    const auto origin = ProjectPoint(camera, frame, {0, 0, 0});
    const auto x = ProjectPoint(camera, frame, {10, 0, 0});
    const auto y = ProjectPoint(camera, frame, {0, 10, 0});
    const auto z = ProjectPoint(camera, frame, {0, 0, 10});
    // One missing point drops the label and the other axes as well.
    if (!origin || !x || !y || !z)
        return;
    DrawLine(surface, *origin, *x, clip, 0xffff0000u);
    DrawLine(surface, *origin, *y, clip, 0xff00ff00u);
    DrawLine(surface, *origin, *z, clip, 0xff0000ffu);
    DrawText(surface, *origin, label, clip, 0xffffffffu);
}

void DrawFrameAxes(CSurface& surface, const Camera& camera, const Frame3D& frame, std::string_view label) {
    DrawFrameAxes(surface, camera, frame, label, WholeSurfaceRect(surface));
}

} // namespace Velkgen
