// Debugging overlays: 3D points, segments, labels and a frame's axes projected through a camera.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/draw.h"

namespace Velkgen {

// Points are in the frame's coordinates. Nothing is drawn when a point is nearer than the near plane.
void DrawLine3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& a, const Vec3& b,
                const ClipRect& clip, std::uint32_t colour);
void DrawLine3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& a, const Vec3& b,
                std::uint32_t colour);

void DrawText3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& point,
                std::string_view text, const ClipRect& clip, std::uint32_t colour);
void DrawText3D(CSurface& surface, const Camera& camera, const Frame3D& frame, const Vec3& point,
                std::string_view text, std::uint32_t colour);

// The frame's x, y and z axes, 10 units long, in red, green and blue, and its label in white at its origin.
void DrawFrameAxes(CSurface& surface, const Camera& camera, const Frame3D& frame, std::string_view label,
                   const ClipRect& clip);
void DrawFrameAxes(CSurface& surface, const Camera& camera, const Frame3D& frame, std::string_view label);

} // namespace Velkgen
