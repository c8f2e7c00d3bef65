// The draw stage beside plain loops doing the same copying, in one run; "ratio" is the draw stage's time
// over the loop's.
// - DrawFaces of a 10,000-face mesh with the Tex1 variant and a counting polygon routine: all opaque (at
//   most 1.5 wanted), all translucent (at most 2), 30% of the faces crossing the near plane (at most 3),
//   against a loop that copies each face's three points and texture pairs into the vertex list and calls
//   the same routine.
// - EndScene of 2,048 deferred faces against std::stable_sort of their keys and the same copy loop (at
//   most 1.5).
// - A frame of the end-to-end scene drawn headless at 640 x 480 beside a memcpy of the frame, reported
//   only: its spans are the rasterizer groups'.
#include "bench/memcpy_ratio.h"
#include "engine/base/display.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/pipeline/polygon_pipeline.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "tools/db/db_description.h"
#include "tools/db_render/db_render.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace Velkgen;

constexpr std::uint32_t kFaces = 10000;
std::int64_t g_polygons = 0;
[[gnu::noinline]] void CountPolygon() {
    ++g_polygons;
    benchmark::ClobberMemory();
}
// The routine the plain loops call, read through memory as the draw stage reads its routine slot.
RasterPolygonRoutine g_routine = CountPolygon;

// A mesh of separate triangles, one material slot, with the arrays the earlier stages would leave.
struct DrawRig {
    explicit DrawRig(int clippedPercent) : pipeline(3 * kFaces, kFaces, 16) {
        camera.SetCenter({320, 240});
        camera.SetViewport({0, 0, 639, 479});
        camera.SetProjection(Camera::kDefaultFieldOfView, 640, 480, 4, 3);
        camera.SetNear(1.0f);
        camera.SetFar(1000.0f);
        pipeline.rasterizer = &rasterizer;
        pipeline.binder = &binder;
        rasterizer.polygonProbe = CountPolygon;
        mesh.faceCount = kFaces;
        mesh.materialSlotCount = 1;
        mesh.facesPerMaterial.assign(1, static_cast<std::uint16_t>(kFaces));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> side(-5.0f, 5.0f), depth(2.0f, 50.0f), unit(0.0f, 1.0f);
        for (std::uint32_t f = 0; f < kFaces; ++f) {
            const bool clipped = static_cast<int>(f % 100) < clippedPercent;
            std::uint8_t code = 0;
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t v = 3 * f + k;
                const float z = clipped && k == 0 ? 0.5f : depth(random);
                pipeline.cameraVertices[v] = {side(random), side(random), z, 0};
                pipeline.outcodes[v] = z < 1.0f ? kClipNear : 0;
                pipeline.screenVertices[v] =
                    ProjectPerspective(camera, pipeline.cameraVertices[v].x, pipeline.cameraVertices[v].y, z);
                pipeline.generatedCoords[0][v] = {unit(random), unit(random)};
                mesh.indices.push_back(static_cast<std::uint16_t>(v));
                code |= pipeline.outcodes[v];
            }
            pipeline.faceCodes[f] = code;
        }
        pipeline.faceCodesInUse = pipeline.faceCodes.data();
        pipeline.coordsInUse[0] = pipeline.generatedCoords[0].data();
    }

    void Draw(const RenderMaterial* material) {
        mesh.materials.assign(1, const_cast<RenderMaterial*>(material));
        pipeline.BeginScene();
        pipeline.SetupFaceMaterials(mesh, 0);
        pipeline.DrawFaces(camera, mesh, kPipelineTexStage0);
    }

    // The plain loop: three points and texture pairs a face into the vertex list, then the routine.
    void CopyLoop() {
        const Vec2* uv = pipeline.coordsInUse[0];
        const std::uint16_t* index = mesh.indices.data();
        for (std::uint32_t f = 0; f < kFaces; ++f, index += 3, uv += 3) {
            for (int k = 0; k < 3; ++k) {
                const ScreenVertex& s = pipeline.screenVertices[index[k]];
                RasterVertex& r = rasterVertices[k];
                r.x = s.x;
                r.y = s.y;
                r.w = s.w;
                r.u = uv[k].x;
                r.v = uv[k].y;
            }
            rasterVertexEnd = rasterVertices + 3;
            benchmark::DoNotOptimize(g_routine);
            g_routine();
        }
    }

    Camera camera;
    CTRasterizer rasterizer;
    CTConfigurer binder;
    CTPolygonPipeline pipeline;
    RenderMesh mesh;
};

void DrawFacesTex1(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0)); // 0 opaque, 1 translucent, 2 30% clipped
    DrawRig rig(kind == 2 ? 30 : 0);
    RenderMaterial opaque;
    opaque.colors[0] = {1, 1, 1, 1};
    RenderMaterial glass;
    glass.colors[0] = {1, 1, 1, 0.5f};
    const RenderMaterial* material = kind == 1 ? &glass : &opaque;
    BenchSupport::TimeBesideReference(
        state, [&] { rig.Draw(material); }, [&] { rig.CopyLoop(); });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFaces);
    benchmark::DoNotOptimize(g_polygons);
}
BENCHMARK(DrawFacesTex1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"opaque0_translucent1_clipped2"})
    ->UseManualTime();

void EndSceneSorted(benchmark::State& state) {
    constexpr std::uint32_t kDeferred = 2048;
    DrawRig rig(0);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> key(0.02f, 0.5f);
    std::vector<DeferredPolygon> polygons;
    std::vector<FaceRecord> records;
    for (std::uint32_t i = 0; i < kDeferred; ++i) {
        DeferredPolygon p;
        p.attributes = kAttributeTex0;
        p.vertexCount = 3;
        p.depthKey = key(random);
        p.firstRecord = 3 * i;
        polygons.push_back(p);
        for (int k = 0; k < 3; ++k) {
            FaceRecord r;
            r.point = rig.pipeline.screenVertices[3 * i + k];
            r.tex0 = rig.pipeline.generatedCoords[0][3 * i + k];
            records.push_back(r);
        }
    }
    std::vector<std::pair<float, std::uint32_t>> keys;
    keys.reserve(kDeferred);
    // The sorted pass leaves the deferred faces in place until the next scene begins.
    rig.pipeline.deferredPolygons = polygons;
    rig.pipeline.faceRecords = records;
    BenchSupport::TimeBesideReference(
        state, [&] { rig.pipeline.EndScene(); },
        [&] {
            keys.clear();
            for (std::uint32_t i = 0; i < kDeferred; ++i)
                keys.emplace_back(polygons[i].depthKey, i);
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [k, i] : keys) {
                const FaceRecord* r = records.data() + polygons[i].firstRecord;
                for (int v = 0; v < 3; ++v) {
                    rasterVertices[v].x = r[v].point.x;
                    rasterVertices[v].y = r[v].point.y;
                    rasterVertices[v].w = r[v].point.w;
                    rasterVertices[v].u = r[v].tex0.x;
                    rasterVertices[v].v = r[v].tex0.y;
                }
                rasterVertexEnd = rasterVertices + 3;
                benchmark::DoNotOptimize(g_routine);
                g_routine();
            }
        });
    benchmark::DoNotOptimize(g_polygons);
}
BENCHMARK(EndSceneSorted)->UseManualTime();

constexpr const char* kFrameScene = R"(
material red
  colours FFFFFFFF FFC04020 FFFFFFFF FF000000
material glass
  colours FFFFFFFF FF80C0FF FFFFFFFF FF000000
  transparency 0.5
mesh cube
  box 10 10 10 red
mesh pane
  quad 5 3 glass
mesh floor
  quad 200 200 red
node cube
  uses cube
node pane
  uses pane
  rotation 0 1 0 0
  position 4 -7 -30
node floor
  uses floor
  rotation 0.7071068 0 0 0.7071068
  position 0 9 -40
camera view
  position 0 -4 -45
  fov 0.9
  near 1
  far 2000
)";

void DatabaseFrame(benchmark::State& state) {
    setenv("VELKGEN_BACKEND", "headless", 1);
    Tools::DbRenderer renderer;
    DataBaseInstance instance;
    const Tools::DbDescriptionResult db = Tools::BuildDbFromDescription(kFrameScene);
    Tol3D_CameraIndex = 1;
    if (!db.ok || !Tol3D_LoadDatabaseBytes("frame.db", db.bytes, instance, 1)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    std::vector<std::uint16_t> frame(Tools::kDbRenderWidth * Tools::kDbRenderHeight), copy(frame.size());
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), frame.size() * 2,
                                   [&] { renderer.DrawFrame(instance); });
    Tol3D_clear(&instance);
}
BENCHMARK(DatabaseFrame)->UseManualTime();

} // namespace
