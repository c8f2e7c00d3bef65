// View math between cameras: what part of one camera's screen another camera shows, and the sphere
// overlap test of the pipeline's texture-coordinate stage.
#pragma once

#include "engine/3d/bounds.h"
#include "engine/3d/camera.h"
#include "engine/3d/clip_rect.h"
#include "engine/3d/vector.h"

namespace Velkgen {

// Compares the sum of the squared radii, not the square of their sum, with the squared distance.
bool SpheresOverlap(const Vec3& a, float ra, const Vec3& b, float rb);

// The rectangle of a's screen that covers what rect of b's screen shows (far away), one pixel wider on
// every side; all zero when none of it lies in front of a's near plane.
ClipRect ProjectRectToCamera(const Camera& a, const Camera& b, const ClipRect& rect);

// The part of p's viewport that q also shows, in p's screen.
ClipRectResult ClipRectToCamera(const Camera& p, const Camera& q);

} // namespace Velkgen
