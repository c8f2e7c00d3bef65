// Panorama fuzz targets and the loaders' tests draw what they load: the cube in every processor group, by
// the portable span code and the widest vector code (the narrower is the same code on shorter vectors),
// turned four ways so that all six faces are seen and some are cut by the near plane,
// into a frame wide enough for whole batches of blocks. A read past a face is then found by the sanitizer.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/frame.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/pipeline/warp_rasterizer.h"
#include "engine/scene/warp_cube.h"
#include "tests/support/vector_levels.h"

namespace Velkgen::TestSupport {

inline void DrawCubeEveryGroup(Velkgen::CTWarpRasterizer& renderer, CWarpCube& cube,
                               Velkgen::CSurface* const faces[kTolWarpFaceCount]) {
    using namespace Velkgen;
    constexpr int kWidth = 320, kHeight = 16;
    static CSystemMemorySurface screen;
    if (screen.width == 0)
        screen.Create(kWidth, kHeight, CPixelFormat().SetNamed(kFormatR5G6B5));
    Camera camera;
    camera.SetProjection(Camera::kDefaultFieldOfView, kWidth, kHeight, 4, 3);
    camera.SetCenter({kWidth * 0.5f, kHeight * 0.5f});
    camera.SetViewport(ClipRect(0, 0, kWidth - 1, kHeight - 1));
    CTWarpRasterizer* const before = cube.renderer;
    cube.renderer = &renderer;
    // The processor classes of C, P5, MMX, Pentium II and K6-3D.
    for (const int cpuClass : {1, 5, 6, 8, 18}) {
        renderer.SetCpuClass(cpuClass);
        for (const auto vectors : {platform::VectorLevel::None, platform::VectorLevel::Avx2}) {
            const PinnedLevel pinned(vectors);
            for (const int turn : {0, 1, 2, 3}) {
                const float yaw = turn < 2 ? 0.6f : 3.74f, pitch = turn % 2 == 0 ? -0.9f : 0.9f;
                camera.frame.SetOrientation(
                    WorldFrame(), Quaternion::Multiply(Quaternion::FromAxisAngle({0, 1, 0}, yaw),
                                                       Quaternion::FromAxisAngle({1, 0, 0}, pitch)));
                SurfaceLock lock(screen, kSurfaceLockWrite);
                renderer.SetSurface(&screen);
                renderer.SetClipRect(ClipRect(0, 0, kWidth - 1, kHeight - 1));
                renderer.ZBuffer(nullptr);
                renderer.BeginScene(0);
                cube.Draw(camera, faces);
                renderer.EndScene();
                renderer.SetSurface(nullptr);
            }
        }
    }
    cube.renderer = before;
}

} // namespace Velkgen::TestSupport
