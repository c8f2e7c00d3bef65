// Helpers of the pipeline tests: compiled meshes, cameras of the three kinds on a 640 x 480 screen, and a
// guard that pins the processor class.
#pragma once

#include "engine/3d/render_mesh.h"
#include "engine/framework/cpu_class.h"
#include "engine/pipeline/pipeline.h"
#include "tests/engine/3d/mesh_test_support.h"
#include "tools/db/db_writer.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Velkgen::PipelineTest {

// Pins CpuClass for the life of the guard.
class ForcedCpuClass {
public:
    explicit ForcedCpuClass(std::int32_t code) : saved_(CpuClass) { CpuClass = code; }
    ~ForcedCpuClass() { CpuClass = saved_; }
    ForcedCpuClass(const ForcedCpuClass&) = delete;
    ForcedCpuClass& operator=(const ForcedCpuClass&) = delete;

private:
    std::int32_t saved_;
};

// The face plane of a triangle, counter-clockwise seen from its front (n . p > d).
inline Vec4 PlaneOf(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = b - a, e2 = c - a;
    Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float length = std::sqrt(n.LengthSquared());
    if (length > 0.0f)
        n = n * (1.0f / length);
    return {n.x, n.y, n.z, DotVec3(n, a)};
}

// A record of the given positions and triangles, with planes, one material and a box around the positions.
inline DbMeshRecord Record(std::vector<Vec3> positions, std::vector<std::uint16_t> indices) {
    DbMeshRecord r = MeshTest::Mesh(std::move(positions), std::move(indices));
    for (std::size_t f = 0; f < r.faceCount; ++f)
        r.facePlanes.push_back(PlaneOf(r.positions[r.indices[3 * f]], r.positions[r.indices[3 * f + 1]],
                                       r.positions[r.indices[3 * f + 2]]));
    r.boundingVolume = Tools::BoundingVolumeOf(r.positions);
    return r;
}

inline std::unique_ptr<RenderMesh> Compile(const DbMeshRecord& record, std::uint32_t options = kCompileAll) {
    auto mesh = std::make_unique<RenderMesh>();
    CompileMesh(record, *mesh, options);
    return mesh;
}

// The cube from -1 to 1 on each axis: 8 corners, 12 triangles with outward planes (d = 1).
inline DbMeshRecord Cube(float half = 1.0f) {
    std::vector<Vec3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    // Each side's corners counter-clockwise seen from outside.
    const int sides[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                             {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    std::vector<std::uint16_t> indices;
    for (const auto& s : sides)
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(s[k]));
    return Record(std::move(p), std::move(indices));
}

// A camera on a 640 x 480 screen, centre (320, 240), viewport the whole screen. The perspective kind has
// the default field of view; the others are given focal lengths of 40 pixels a unit.
inline std::unique_ptr<Camera> ScreenCamera(std::int32_t kind = Camera::kPerspective) {
    auto c = std::make_unique<Camera>();
    c->SetProjectionKind(kind);
    c->SetCenter({320, 240});
    c->SetViewport({0, 0, 639, 479});
    c->SetProjection(Camera::kDefaultFieldOfView, 640, 480, 4, 3);
    if (kind != Camera::kPerspective)
        c->SetFocal({40, 40});
    c->SetNear(1.0f);
    c->SetFar(1000.0f);
    return c;
}

// Places a camera's frame at `eye` looking at `target` (camera-space y points down the screen).
inline void LookAt(Camera& camera, const Vec3& eye, const Vec3& target) {
    camera.frame.SetPosition(WorldFrame(), eye);
    camera.frame.SetOrientation(WorldFrame(), Quaternion::LookAt(target - eye, {0, -1, 0}));
}

// The flags of the 3D module's database draw for a camera kind (no scene lights).
inline std::uint32_t DatabaseFlags(std::int32_t kind, bool twoFrame = false) {
    std::uint32_t flags = ((static_cast<std::uint32_t>(kind) & 6) | 0x67000) << 8;
    if (twoFrame)
        flags |= 0x1080000;
    return flags & ~(kPipelineLighting | kPipelineSpecularLighting);
}

} // namespace Velkgen::PipelineTest
