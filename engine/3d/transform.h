// The transform that takes points of one frame's space into another's.
#pragma once

#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/3d/vector.h"

#include <cstdint>

namespace Velkgen {

struct Transform3x4 {
    // Kinds of FromFrames; any other leaves the identity.
    static constexpr std::int32_t kRotation = 2;
    static constexpr std::int32_t kFull = 7;

    Vec3 translation;
    Matrix33 matrix; // rotation times the ratio of the world scales
    float scale = 1.0f;

    // Takes points given in b's coordinates into a's, from the two frames' world transforms (brought up
    // to date first).
    static Transform3x4 FromFrames(const Frame3D& a, const Frame3D& b, std::int32_t kind);

    // matrix p + translation
    Vec3 Apply(const Vec3& p) const { return Matrix33::MulVec3(matrix, p) + translation; }
};

} // namespace Velkgen
