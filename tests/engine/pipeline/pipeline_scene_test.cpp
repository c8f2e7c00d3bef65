// Textured boxes through the pipeline's stages and a face walk into a 640 x 480 frame with the plain C
// group (class 0), written as a PNG picture for a person to look at. The walk draws the faces that need no
// clipping (codes without 0x40, 0x10 and 0x20); those crossing the near plane are left out.
#include "platform/headless/display_headless.h"
#include "tests/engine/pipeline/face_walk.h"
#include "tests/engine/pipeline/pipeline_test_support.h"
#include "tests/engine/raster/raster_test_scene.h"
#include "tools/db/db_shapes.h"

#include <filesystem>

namespace Velkgen {
namespace {

using namespace PipelineTest;

struct Box {
    Vec3 position;
    Vec3 axis;
    float angle;
    Vec3 size; // a ball of radius size.x when ball
    bool ball = false;
};

TEST(PipelineScene, TexturedMeshesAcrossTheEdgesAndTheNearPlane) {
    ForcedCpuClass plain(0);
    GroupTest::Rig rig(GroupTest::kGroupC, GroupTest::k565, 640, 480, 64, 64);
    RasterScene::FillTextures(rig);
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x)
            rig.Pixel(x, y) = 0x3a7f;

    const auto camera = ScreenCamera();
    rig.rasterizer.SetSurface(&rig.target);
    rig.rasterizer.SetTexture(&rig.texture16);
    rig.rasterizer.SetTexturePalette(nullptr);
    rig.rasterizer.ZBuffer(nullptr);
    rig.rasterizer.BeginScene(0);
    rig.rasterizer.SelectState(0x20000a); // 16-bit texture, perspective, no z-buffer
    ASSERT_STRNE(rasterModeName, "wireframe");
    // Farthest first: there is no z-buffer.
    const Box boxes[] = {
        {{5.5f, 2.5f, 9}, {1, 1, 0}, 0.7f, {3, 2, 2}},             // across the right and bottom edges
        {{-4.2f, -1.0f, 7}, {0, 1, 0.3f}, 0.9f, {2, 3, 2}},        // across the left edge
        {{0.2f, 0.0f, 5}, {1, 2, 0.5f}, 0.8f, {1.6f, 1.6f, 1.6f}}, // wholly inside
        // Across the near plane: a box's visible faces all meet its nearest corner, so a ball shows what
        // is left out better.
        {{-1.1f, 0.6f, 1.5f}, {0, 1, 0}, 0.35f, {1, 1, 1}, true},
    };
    CTPipeline pipeline(2048, 2048, 16);
    int drawn = 0, nearFaces = 0;
    const std::uint32_t flags = DatabaseFlags(Camera::kPerspective);
    for (const Box& b : boxes) {
        Frame3D object(WorldFrame(), b.position, Quaternion::FromAxisAngle(b.axis, b.angle), 1.0f);
        const auto sized = Compile(b.ball ? Tools::SphereMesh("ball", "material", b.size.x, 10, 16)
                                          : Tools::BoxMesh("box", "material", b.size));
        pipeline.Transform(*camera, object, *sized, flags);
        ASSERT_EQ(pipeline.clipAnd & kClipPlanes, 0u);
        ASSERT_EQ(pipeline.GenerateTexCoords(*camera, object, *sized, flags) & kPipelineTexStage0, 1u);
        drawn += DrawUnclippedFaces(pipeline, *sized);
        for (std::uint32_t f = 0; f < sized->faceCount; ++f)
            nearFaces += (pipeline.faceCodes[f] & (kFaceCulled | kClipNear)) == kClipNear;
        pipeline.EndObject();
    }
    rig.rasterizer.EndScene();
    EXPECT_GT(drawn, 8);
    EXPECT_GT(nearFaces, 0);

    platform::CapturedFrame frame;
    frame.width = 640;
    frame.height = 480;
    frame.format.bitCount = 16;
    frame.format.redMask = GroupTest::k565.mask[0];
    frame.format.greenMask = GroupTest::k565.mask[1];
    frame.format.blueMask = GroupTest::k565.mask[2];
    std::int64_t sky = 0;
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x) {
            const std::uint16_t p = rig.Pixel(x, y);
            frame.pixels.push_back(std::uint8_t(p));
            frame.pixels.push_back(std::uint8_t(p >> 8));
            sky += p == 0x3a7f;
        }
    const auto folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::WriteFramePng(frame, (folder / "pipeline_scene.png").string()));
    // The boxes cover a good part of the frame, the edges included; the middle box is drawn at the centre.
    EXPECT_GT(sky, 640 * 480 / 4);
    EXPECT_LT(sky, 640 * 480 * 9 / 10);
    EXPECT_NE(rig.Pixel(340, 240), 0x3a7f);
    EXPECT_NE(rig.Pixel(0, 200), 0x3a7f);
    EXPECT_NE(rig.Pixel(639, 330), 0x3a7f);
}

} // namespace
} // namespace Velkgen
