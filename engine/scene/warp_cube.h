// The view cube, drawn through a camera with the panorama renderer every frame.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/surface.h"
#include "engine/3d/vector.h"
#include "engine/pipeline/warp_rasterizer.h"
#include "engine/scene/w512.h"

#include <array>
#include <cstdint>

// The view cube: eight corners at plus or minus 10, four per face, with texture coordinates inset one
// texel from the face's edges.
class CWarpCube {
public:
    explicit CWarpCube(int size = kTolWarpFaceSize, Velkgen::CTWarpRasterizer* renderer = nullptr);

    void SetTextureSize(int size);
    // Turns the corners by the camera's orientation into transformed, with their clip codes.
    void Transform(const Velkgen::Camera& camera);
    // Draws the faces seen by the camera into the renderer's target; the view has set the target, the clip
    // rectangle and begun the scene.
    void Draw(const Velkgen::Camera& camera, Velkgen::CSurface* const faces[kTolWarpFaceCount]);

    struct TexCoord {
        float u = 0.0f, v = 0.0f;
    };

    std::array<Velkgen::Vec3, 8> corners;
    std::array<Velkgen::Vec3, 8> transformed;
    std::array<std::int32_t, 8> clipCodes{};
    std::array<std::uint16_t, 24> faceCorners{};
    std::array<TexCoord, 24> texCoords{};
    Velkgen::CTWarpRasterizer* renderer;
};
