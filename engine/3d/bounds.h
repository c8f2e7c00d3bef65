// Records between cameras and scene objects: a mesh's bounding volume and a screen rectangle that may be
// empty.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/vector.h"

#include <cstdint>

namespace Velkgen {

// Oriented box and enclosing sphere of a mesh.
struct BoundingVolume {
    Vec3 centre;
    float radius = 0.0f;
    Vec3 axes[3];
    float halfLengths[3] = {0.0f, 0.0f, 0.0f};

    friend bool operator==(const BoundingVolume&, const BoundingVolume&) = default;
};

struct ClipRectResult {
    ClipRect rect;
    std::uint8_t valid = 0; // 1 when the rectangle is not empty
};

} // namespace Velkgen
