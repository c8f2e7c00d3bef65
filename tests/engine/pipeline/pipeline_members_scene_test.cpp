// One scene of textured objects through the pipeline's stages with processor classes 0, 8, 9 and 18, drawn
// with the plain C rasterizer group into four 640 x 480 panels side by side in one PNG picture, for a person
// to look at: the four panels look alike.
#include "platform/headless/display_headless.h"
#include "tests/engine/pipeline/face_walk.h"
#include "tests/engine/pipeline/pipeline_test_support.h"
#include "tests/engine/raster/raster_test_scene.h"
#include "tools/db/db_shapes.h"

#include <filesystem>

namespace Velkgen {
namespace {

using namespace PipelineTest;

constexpr std::int32_t kWidth = 640, kHeight = 480;
constexpr std::uint16_t kSky = 0x3a7f;

struct Placed {
    Vec3 position;
    Vec3 axis;
    float angle;
    DbMeshRecord record;
};

// The scene drawn with the pipeline under one processor class; the panel's pixels.
std::vector<std::uint16_t> DrawPanel(std::int32_t cpu) {
    ForcedCpuClass forced(cpu);
    GroupTest::Rig rig(GroupTest::kGroupC, GroupTest::k565, kWidth, kHeight, 64, 64);
    RasterScene::FillTextures(rig);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            rig.Pixel(x, y) = kSky;
    const auto camera = ScreenCamera();
    rig.rasterizer.SetSurface(&rig.target);
    rig.rasterizer.SetTexture(&rig.texture16);
    rig.rasterizer.SetTexturePalette(nullptr);
    rig.rasterizer.ZBuffer(nullptr);
    rig.rasterizer.BeginScene(0);
    rig.rasterizer.SelectState(0x20000a); // 16-bit texture, perspective, no z-buffer
    // Farthest first.
    const Placed objects[] = {
        {{0, 0, 40}, {0, 0, 1}, 0.3f, Tools::BoxMesh("wall", "m", {60, 40, 1})}, // across every edge
        {{6, -2.5f, 12},
         {1, 1, 0},
         0.7f,
         Tools::SphereMesh("ball", "m", 2.5f, 12, 18)}, // across the right edge
        {{-3.5f, 1, 8}, {0, 1, 0.3f}, 0.9f, Tools::BoxMesh("box", "m", {2, 3, 2})},
        {{0.3f, 0.2f, 5}, {1, 2, 0.5f}, 0.8f, Tools::BoxMesh("cube", "m", {1.6f, 1.6f, 1.6f})}, // inside
        {{1.3f, 1.6f, 1.6f}, {0, 1, 0}, 0.35f, Tools::SphereMesh("near", "m", 1, 10, 16)},      // across near
    };
    CTPipeline pipeline(2048, 2048, 16);
    const std::uint32_t flags = DatabaseFlags(Camera::kPerspective);
    for (const Placed& o : objects) {
        Frame3D object(WorldFrame(), o.position, Quaternion::FromAxisAngle(o.axis, o.angle), 1.0f);
        const auto mesh = Compile(o.record);
        pipeline.Transform(*camera, object, *mesh, flags);
        if ((pipeline.clipAnd & kClipPlanes) == 0) {
            pipeline.GenerateTexCoords(*camera, object, *mesh, flags);
            DrawUnclippedFaces(pipeline, *mesh);
        }
        pipeline.EndObject();
    }
    rig.rasterizer.EndScene();
    std::vector<std::uint16_t> pixels;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            pixels.push_back(rig.Pixel(x, y));
    return pixels;
}

TEST(PipelineMembersScene, FourClassesSideBySide) {
    const std::int32_t classes[] = {0, 8, 9, 18};
    std::vector<std::vector<std::uint16_t>> panels;
    for (std::int32_t cpu : classes)
        panels.push_back(DrawPanel(cpu));

    platform::CapturedFrame frame;
    frame.width = 2 * kWidth;
    frame.height = 2 * kHeight;
    frame.format.bitCount = 16;
    frame.format.redMask = GroupTest::k565.mask[0];
    frame.format.greenMask = GroupTest::k565.mask[1];
    frame.format.blueMask = GroupTest::k565.mask[2];
    for (std::int32_t y = 0; y < 2 * kHeight; ++y)
        for (std::int32_t x = 0; x < 2 * kWidth; ++x) {
            const auto& panel = panels[(y / kHeight) * 2 + x / kWidth];
            const std::uint16_t p = panel[(y % kHeight) * kWidth + x % kWidth];
            frame.pixels.push_back(std::uint8_t(p));
            frame.pixels.push_back(std::uint8_t(p >> 8));
        }
    const auto folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::WriteFramePng(frame, (folder / "pipeline_members_scene.png").string()));

    std::int64_t sky = 0;
    for (std::uint16_t p : panels[0])
        sky += p == kSky;
    EXPECT_GT(sky, kWidth * kHeight / 20);
    EXPECT_LT(sky, kWidth * kHeight * 9 / 10);
    // Rounding moves a few edge pixels; nothing else differs.
    for (std::size_t k = 1; k < panels.size(); ++k) {
        std::int64_t differing = 0;
        for (std::size_t i = 0; i < panels[k].size(); ++i)
            differing += panels[k][i] != panels[0][i];
        EXPECT_LT(differing, kWidth * kHeight / 200) << "class " << classes[k];
    }
}

} // namespace
} // namespace Velkgen
