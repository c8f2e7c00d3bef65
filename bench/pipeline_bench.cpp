// CTPipeline::Transform with each processor class's members (0 plain, 8 x87, 9 SSE grouped, 9 with the
// deforming flag SSE single, 18 3DNow!) on balls of 2,000 and 20,000 vertices, the box inside the view
// volume (no outcodes) and crossing the left plane, side by side in one run with the plain members and with
// Eigen transforming and projecting the same vertices (matrix, translation and division on a 3 x N array).
// Counters: "vertices/s" of the pipeline, "eigen vertices/s", "ratio", the pipeline's time over Eigen's
// (plain members at most 3 inside, 5 crossing wanted; the grouped SSE member at most 2), and "plain ratio",
// its time over the plain members' (the grouped SSE member at most 0.6, every other member at most 1).
#include "engine/3d/render_mesh.h"
#include "engine/framework/cpu_class.h"
#include "engine/pipeline/pipeline.h"
#include "tools/db/db_shapes.h"

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace Velkgen;

// A ball of (rings + 1) x (segments + 1) vertices.
const RenderMesh& Ball(int vertices) {
    static RenderMesh small, large;
    RenderMesh& mesh = vertices <= 2000 ? small : large;
    if (mesh.vertexCount == 0) {
        const DbMeshRecord r = vertices <= 2000 ? Tools::SphereMesh("ball", "material", 1.0f, 39, 49)
                                                : Tools::SphereMesh("ball", "material", 1.0f, 124, 159);
        CompileMesh(r, mesh, kCompileAll);
    }
    return mesh;
}

void PipelineTransform(benchmark::State& state) {
    const auto member = static_cast<std::int32_t>(state.range(2));
    // 91 stands for class 9 with the deforming flag: the one-vertex SSE member.
    const std::int32_t cpu = member == 91 ? 9 : member;
    CpuClass = cpu;
    const RenderMesh& mesh = Ball(static_cast<int>(state.range(0)));
    const bool crossing = state.range(1) != 0;
    Camera camera;
    camera.SetCenter({320, 240});
    camera.SetViewport({0, 0, 639, 479});
    camera.SetProjection(Camera::kDefaultFieldOfView, 640, 480, 4, 3);
    // Ten units ahead, or with its centre on the left plane.
    const float z = 10.0f;
    Frame3D object(WorldFrame(), {crossing ? z * camera.SlopeLeft() : 0.0f, 0.0f, z},
                   Quaternion::FromAxisAngle({1, 1, 0}, 0.4f), 1.0f);
    CTPipeline pipeline(2048, 2048, 16), plain(2048, 2048, 16);
    const std::uint32_t flags =
        (((0 & 6) | 0x67000) << 8 & ~(kPipelineLighting | kPipelineSpecularLighting)) |
        (member == 91 ? kPipelineDeforming : 0);

    // Eigen's share: the same vertices, the same transform, projected with one division each.
    const Transform3x4 t = Transform3x4::FromFrames(camera.frame, object, Transform3x4::kFull);
    Eigen::Matrix3Xf points(3, mesh.vertexCount);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        points.col(i) << mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z;
    Eigen::Matrix3f m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = t.matrix.m[r][c];
    const Eigen::Vector3f translation(t.translation.x, t.translation.y, t.translation.z);
    Eigen::Matrix3Xf camera3(3, mesh.vertexCount), screen(3, mesh.vertexCount);
    const float fx = camera.FocalX(), fy = camera.FocalY(), cx = camera.CenterX(), cy = camera.CenterY();

    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0, plains = 0;
    for (auto _ : state) {
        CpuClass = 0;
        const auto tp = Clock::now();
        plain.Transform(camera, object, mesh, flags);
        benchmark::DoNotOptimize(plain.screenVertices.data());
        CpuClass = cpu;
        const auto t0 = Clock::now();
        pipeline.Transform(camera, object, mesh, flags);
        benchmark::DoNotOptimize(pipeline.screenVertices.data());
        const auto t1 = Clock::now();
        camera3.noalias() = m * points;
        camera3.colwise() += translation;
        screen.row(2) = camera3.row(2).cwiseInverse();
        screen.row(0) = (camera3.row(0).cwiseProduct(screen.row(2)) * fx).array() + cx;
        screen.row(1) = (camera3.row(1).cwiseProduct(screen.row(2)) * fy).array() + cy;
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(a);
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        plains += std::chrono::duration<double>(t0 - tp).count();
    }
    CpuClass = 0;
    // The one-vertex member codes every vertex; the 3DNow! member's clip OR is its box's.
    if ((pipeline.clipAnd & kClipPlanes) != 0 || (member != 91 && (pipeline.clipOr != 0) != crossing))
        state.SkipWithError("the object did not take the path asked for");
    const double vertices = static_cast<double>(state.iterations()) * mesh.vertexCount;
    state.counters["vertices/s"] = ours > 0 ? vertices / ours : 0;
    state.counters["eigen vertices/s"] = theirs > 0 ? vertices / theirs : 0;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["plain ratio"] = plains > 0 ? ours / plains : 0;
}

BENCHMARK(PipelineTransform)
    ->ArgNames({"vertices", "crossing", "class"})
    ->ArgsProduct({{2000, 20000}, {0, 1}, {0, 8, 9, 91, 18}})
    ->UseManualTime();

} // namespace
