// The six cameras of a panorama's cube faces: one pinhole camera of an n x n face, turned to the face
// asked for, mapping between a face's pixels and directions in the world.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/quaternion.h"

#include <array>
#include <cstdint>

namespace Velkgen {

// Face order of the cube: front, back, up, down, left, right.
enum CubeFace : int { kFaceFront, kFaceBack, kFaceUp, kFaceDown, kFaceLeft, kFaceRight, kCubeFaceCount };

// The field of view of a face camera: the single-precision product of 3.1415927 and 0.50124586, a little
// over 90 degrees, so that a 512-pixel face has a focal length just under 255.
inline constexpr float kCubeFaceFieldOfView = 3.1415927f * 0.50124586f;

class CubeFaceCameras {
public:
    explicit CubeFaceCameras(int size);
    CubeFaceCameras(const CubeFaceCameras&) = delete;
    CubeFaceCameras& operator=(const CubeFaceCameras&) = delete;

    // The shared camera turned to the face; it is re-oriented only when the face changes. A face outside
    // 0 to 5 leaves the camera as it was.
    Camera& GetFaceCamera(int face);

    const Quaternion& Orientation(int face) const { return orientations_.at(static_cast<std::size_t>(face)); }
    int CurrentFace() const { return currentFace_; }

private:
    std::array<Quaternion, kCubeFaceCount> orientations_;
    Camera camera_;
    std::int32_t currentFace_ = -1;
};

} // namespace Velkgen
