/*
 * Prepares a look-at orientation per cube face and one camera whose pixel geometry they share. The
 * constructor leaves no face current, so the first valid GetFaceCamera call turns the camera.
 * Callers get a reference to that same camera, so asking for another face also turns it for
 * whoever kept an earlier reference.
 */
#include "engine/pipeline/cube_face_cameras.h"

#include "engine/3d/frame.h"

namespace Velkgen {

namespace {

struct FaceAxes {
    Vec3 direction;
    Vec3 up;
};

// World axes as the camera has them: x right, y down, z forward.
const std::array<FaceAxes, kCubeFaceCount> kFaceAxes = {{
    {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}},
    {{0, -1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}},
}};

} // namespace

CubeFaceCameras::CubeFaceCameras(int size) {
    orientations_.fill(Quaternion::Identity());
    for (std::size_t face = 0; face < orientations_.size(); ++face)
        orientations_[face] = Quaternion::LookAt(kFaceAxes[face].direction, kFaceAxes[face].up);
    const float half = static_cast<float>(static_cast<std::uint32_t>(size)) * 0.5f;
    camera_.SetCenter({half, half});
    // The viewport's corners are inclusive: a 512-pixel face ends at 511, with its centre at 256.
    camera_.SetViewport(ClipRect(0, 0, size - 1, size - 1));
    camera_.SetProjection(kCubeFaceFieldOfView, size, size, size, size);
    camera_.SetNear(1.0f);
    currentFace_ = -1;
}

Camera& CubeFaceCameras::GetFaceCamera(int face) {
    if (face < 0 || face >= kCubeFaceCount || face == currentFace_)
        return camera_;
    camera_.frame.SetOrientation(WorldFrame(), orientations_[static_cast<std::size_t>(face)]);
    currentFace_ = face;
    return camera_;
}

} // namespace Velkgen
