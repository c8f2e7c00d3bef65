/*
 * Draws a textured cube around the viewer. It is turned by the camera's orientation alone, so the
 * viewer stays at its centre wherever the camera stands. SetTextureSize fills the corner and
 * texture tables; Draw calls Transform for the turned corners and clip codes, then skips, passes
 * or cuts each face at the near plane and hands its vertices to the rasterizer. The renderer may
 * be null at construction but must be set before Draw meets a face with a surface.
 */
#include "engine/scene/warp_cube.h"

#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/raster/raster_state.h"

CWarpCube::CWarpCube(int size, Velkgen::CTWarpRasterizer* renderer_) : renderer(renderer_) {
    SetTextureSize(size);
}

void CWarpCube::SetTextureSize(int size) {
    corners = {Velkgen::Vec3(-10, 10, 10),  Velkgen::Vec3(10, 10, 10),   Velkgen::Vec3(10, -10, 10),
               Velkgen::Vec3(-10, -10, 10), Velkgen::Vec3(-10, 10, -10), Velkgen::Vec3(10, 10, -10),
               Velkgen::Vec3(10, -10, -10), Velkgen::Vec3(-10, -10, -10)};
    // Four indices into corners per face: 0, 1, 2, 3 is the side at z = 10, and 7, 6, 5, 4 the one
    // at z = -10. texCoords is indexed the same way, so the two tables must change together.
    faceCorners = {0, 1, 2, 3, 7, 6, 5, 4, 3, 2, 6, 7, 4, 5, 1, 0, 3, 7, 4, 0, 6, 2, 1, 5};
    // The size divides, so it must not be 0. At 256, g is 0.00390625 and h is 0.99609375.
    const float g = 1.0f / static_cast<float>(size);
    const float h = 1.0f - g;
    // ft, up and dn run (g, h) (h, h) (h, g) (g, g); bk, lf and rt (h, g) (g, g) (g, h) (h, h).
    const std::array<TexCoord, 4> forward = {{{g, h}, {h, h}, {h, g}, {g, g}}};
    const std::array<TexCoord, 4> reverse = {{{h, g}, {g, g}, {g, h}, {h, h}}};
    constexpr bool kReversed[kTolWarpFaceCount] = {false, true, false, false, true, true};
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face)
        for (std::size_t k = 0; k < 4; ++k)
            texCoords[face * 4 + k] = kReversed[face] ? reverse[k] : forward[k];
}

namespace {

constexpr float kNearZ = 2.0f;
constexpr std::int32_t kBehind = 0x10;

} // namespace

void CWarpCube::Transform(const Velkgen::Camera& camera) {
    const Velkgen::Matrix33 m =
        Velkgen::Matrix33::FromQuaternion(camera.frame.GetOrientation(Velkgen::WorldFrame()));
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Velkgen::Vec3& c = corners[i];
        // Each sum runs over the first index of m, which multiplies by the transpose; for a
        // rotation that is the inverse, taking world directions into the camera's view.
        transformed[i] = Velkgen::Vec3(m.m[0][0] * c.x + m.m[1][0] * c.y + m.m[2][0] * c.z,
                                       m.m[0][1] * c.x + m.m[1][1] * c.y + m.m[2][1] * c.z,
                                       m.m[0][2] * c.x + m.m[1][2] * c.y + m.m[2][2] * c.z);
        clipCodes[i] = transformed[i].z < kNearZ ? kBehind : 0;
    }
}

void CWarpCube::Draw(const Velkgen::Camera& camera, Velkgen::CSurface* const faces[kTolWarpFaceCount]) {
    Transform(camera);
    const float fx = camera.FocalX(), fy = camera.FocalY(), cx = camera.CenterX(), cy = camera.CenterY();
    const auto project = [&](const Velkgen::Vec3& p, const TexCoord& t) {
        Velkgen::RasterVertex v;
        v.x = fx * p.x / p.z + cx;
        v.y = cy + fy * p.y / p.z;
        v.w = 1.0f / p.z;
        v.u = t.u;
        v.v = t.v;
        return v;
    };
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face) {
        Velkgen::CSurface* surface = faces[face];
        if (surface == nullptr)
            continue;
        Velkgen::SurfaceLock lock(*surface, Velkgen::kSurfaceLockRead);
        // The loaders fit every face to the cube; one that still cannot be drawn safely is left out.
        if (!Velkgen::CTWarpRasterizer::Drawable(*surface))
            continue;
        renderer->SetTexture(surface);
        renderer->WarpModeSelect(Velkgen::kWarpFaceRequest);
        std::int32_t any = 0, all = ~0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int32_t code = clipCodes[faceCorners[face * 4 + k]];
            any |= code;
            all &= code;
        }
        // A bit survives in all only when the four corners share it: the whole face is nearer than
        // z = 2.
        if ((all & 0x3f) != 0)
            continue;
        renderer->faceClip = static_cast<std::uint32_t>((any & 0x30) | 0x0f);
        Velkgen::RasterVertexRestart();
        if (any == 0) {
            for (std::size_t k = 0; k < 4; ++k)
                Velkgen::RasterVertexAppend(
                    project(transformed[faceCorners[face * 4 + k]], texCoords[face * 4 + k]));
        } else {
            // Walks the edges starting with the one from the last corner to the first, adding a
            // crossing before the edge's end corner to keep the outline in order. One corner
            // behind gives five vertices, two give four, three give three.
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t from = (k + 3) % 4;
                const Velkgen::Vec3& a = transformed[faceCorners[face * 4 + from]];
                const Velkgen::Vec3& b = transformed[faceCorners[face * 4 + k]];
                const TexCoord& ta = texCoords[face * 4 + from];
                const TexCoord& tb = texCoords[face * 4 + k];
                const bool aFront = a.z >= kNearZ, bFront = b.z >= kNearZ;
                // The ends lie on different sides, so b.z - a.z cannot be 0. With a.z = 6 and b.z
                // = -2, t is -4 / -8 = 0.5.
                if (aFront != bFront) {
                    // The crossing of the edge with the plane z = 2.
                    const float t = (kNearZ - a.z) / (b.z - a.z);
                    Velkgen::RasterVertex v;
                    const float xt = a.x + (b.x - a.x) * t, yt = a.y + (b.y - a.y) * t;
                    v.x = xt * fx * 0.5f + cx;
                    v.y = fy * yt * 0.5f + cy;
                    v.w = 0.5f;
                    v.u = ta.u + (tb.u - ta.u) * t;
                    v.v = ta.v + (tb.v - ta.v) * t;
                    Velkgen::RasterVertexAppend(v);
                }
                if (bFront)
                    Velkgen::RasterVertexAppend(project(b, tb));
            }
        }
        Velkgen::CTWarpRasterizer::DrawPolygon();
    }
}
