// The 3D layer's database draw: the flags of each mesh, the animation step and its tracks, the depth
// surfaces that follow the screen, the fatal reports, and whole frames of a database drawn headless.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/base/display.h"
#include "engine/framework/cpu_class.h"
#include "engine/tol3d/tol3d_draw.h"
#include "tests/game2/core/golden_png.h"
#include "tools/db_render/db_render.h"
#include "tools/tol3d_sample/tol3d_sample.h"

#include <gmock/gmock.h>

namespace tol3d_testing {
namespace {

using base_testing::Fatal;
using base_testing::FatalRecord;
using base_testing::RecordingHooks;
using testing::HasSubstr;

// Covers the drawing side of the 3D layer, from the pipeline flags computed for one mesh to
// complete pictures. The small tests set up an instance or a mesh by hand and check a single call.
// The scene tests write textures and a text description, load them with Tol3D_LoadDatabase, draw
// through Tools::DbRenderer and step with Tol3D_next_frame. The current camera, the display size,
// the fatal hooks and the two depth surfaces are global, so tests that change them put them back
// or release them.
TEST(Tol3DPipelineFlags, KindTwoFrameMeshesAndLights) {
    CTPipeline pipeline(16, 16, 4);
    RenderMesh mesh;
    Camera camera;
    // The light list holds untyped pointers and the cases differ only in whether it is empty, so
    // the camera's address serves as a light.
    const void* light = &camera;
    // The expected values add up from 0x6300000. Kinds 2, 4 and 6 add 0x200, 0x400 and 0x600,
    // while 8 adds nothing. A reparented mesh adds 0x1080000 and a light adds 0x400000. The last
    // case has all three: 0x6300000 + 0x400 + 0x1080000 + 0x400000 = 0x7780400.
    const struct {
        std::int32_t kind;
        std::uint32_t meshFlags;
        bool lights;
        std::uint32_t flags;
    } cases[] = {
        {Camera::kPerspective, 0, false, 0x6300000},
        {2, 0, false, 0x6300200},
        {4, 0, false, 0x6300400},
        {8, 0, false, 0x6300000},
        {6, 0, false, 0x6300600},
        {Camera::kPerspective, kMeshReparented, false, 0x7380000},
        {Camera::kPerspective, kMeshReparented | kMeshRenderVertices, false, 0x7380000},
        {Camera::kPerspective, 0, true, 0x6700000},
        {4, kMeshReparented, true, 0x7780400},
    };
    for (const auto& c : cases) {
        camera.SetProjectionKind(c.kind);
        mesh.flags = c.meshFlags;
        // The pipeline is shared by all the cases, so a light from the case before must be taken
        // out first.
        pipeline.sceneLights.clear();
        if (c.lights)
            pipeline.sceneLights.push_back(light);
        EXPECT_EQ(Tol3D_PipelineFlags(camera, mesh, pipeline), c.flags) << c.kind << " " << c.meshFlags;
    }
}

class Tol3DDrawTest : public Tol3DTest {
protected:
    void TearDown() override {
        TolDisplay_SetStartScreen(640, 480, true);
        TolDisplay_EnableRenderWarp800(true, "test");
        Tol3DTest::TearDown();
    }
};

TEST_F(Tol3DDrawTest, NextFrameWrapsAtTheFrameCount) {
    DataBaseInstance instance;
    instance.valid = 1;
    instance.frameCount = 10;
    std::vector<float> seen;
    // The frame is noted before each step. After 9 the step would reach 10, the frame count, and
    // gives 0 instead, so the eleventh value seen is 0 again.
    for (int i = 0; i < 11; ++i) {
        seen.push_back(instance.currentFrame);
        Tol3D_next_frame(&instance);
    }
    EXPECT_THAT(seen, testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0));
    // The loop above leaves the frame at 1. With a count of 0 the first step brings it to 0 and
    // the following ones keep it there.
    instance.frameCount = 0;
    for (int i = 0; i < 3; ++i) {
        Tol3D_next_frame(&instance);
        EXPECT_EQ(instance.currentFrame, 0.0f);
    }
}

TEST_F(Tol3DDrawTest, NullOrNotValidInstancesAndNoCameraAreFatal) {
    DataBaseInstance instance;
    const struct {
        void (*call)(DataBaseInstance*);
        DataBaseInstance* instance;
        const char* text;
    } cases[] = {
        {Tol3D_draw_DataBase, nullptr, "Tol3D_draw_DataBase(NULL)/valid=0"},
        {Tol3D_draw_DataBase, &instance, "Tol3D_draw_DataBase(NULL)/valid=0"},
        {Tol3D_next_frame, nullptr, "Tol3D_next_frame(NULL)/valid=0"},
        {Tol3D_next_frame, &instance, "Tol3D_next_frame(NULL)/valid=0"},
    };
    for (const auto& c : cases) {
        // The recording hooks count a fatal report and let the call return, so the record is reset
        // for each case and one quit means one report from this call.
        Fatal() = FatalRecord();
        c.call(c.instance);
        EXPECT_EQ(Fatal().quits, 1) << c.text;
        EXPECT_THAT(TakeStream(), HasSubstr(c.text));
    }
    // A valid instance before any camera was loaded.
    instance.valid = 1;
    // The instance is made valid first so that the draw gets past that test and reaches the one on
    // the camera.
    Tol3D_CurrentCamera = nullptr;
    Fatal() = FatalRecord();
    Tol3D_draw_DataBase(&instance);
    EXPECT_EQ(Fatal().quits, 1);
    EXPECT_THAT(TakeStream(), HasSubstr("Tol3D_draw_DataBase() : Tol3D_CurrentCamera=NULL"));
}

TEST_F(Tol3DDrawTest, TheFatalReportEndsTheProgram) {
    // With the default hooks the report exits for real, in the child process that EXPECT_EXIT
    // starts. The empty pattern accepts whatever text comes out.
    TolDebug_SetFatalHooks(TolFatalHooks());
    EXPECT_EXIT(Tol3D_draw_DataBase(nullptr), testing::ExitedWithCode(kTolFatalExitCode), "");
    EXPECT_EXIT(Tol3D_next_frame(nullptr), testing::ExitedWithCode(kTolFatalExitCode), "");
    // Later fatal reports in this process must be counted again instead of ending it.
    TolDebug_SetFatalHooks(RecordingHooks());
}

TEST_F(Tol3DDrawTest, DepthSurfacesFollowTheScreenUnless800WithoutRenderWarp800) {
    TolDisplay_EnableRenderWarp800(false, "test");
    // Turning the render warp off does not matter at 640 by 480; only 800 by 600 is refused below.
    Tol3D_SetNewScreenSize(640, 480);
    EXPECT_THAT(TakeStream(), HasSubstr("Tol3D_SetNewScreenSize(640, 480) ok"));
    EXPECT_EQ(zbufTR.width, 640u);
    EXPECT_EQ(zbuf2TR.height, 480u);
    EXPECT_EQ(zbufTR.format, rasterizerTR.ZBufferFormat());
    Tol3D_SetNewScreenSize(800, 600);
    EXPECT_THAT(TakeStream(), HasSubstr("Tol3D_SetNewScreenSize (800, 600) ABORTED"));
    // A refused size leaves the surfaces as the last accepted call made them.
    EXPECT_EQ(zbufTR.width, 640u);
    // This variant skips the test that has just refused the same size, with the render warp still
    // off.
    Tol3D_SetNewScreenSizeAlways(800, 600);
    EXPECT_THAT(TakeStream(), HasSubstr("Tol3D_SetNewScreenSizeAlways(800, 600) ok"));
    EXPECT_EQ(zbufTR.width, 800u);
    EXPECT_EQ(zbuf2TR.width, 800u);
    TolDisplay_EnableRenderWarp800(true, "test");
    TolDisplay_SetStartScreen(800, 600, false);
    Tol3D_SetNewScreenSize(800, 600);
    EXPECT_THAT(TakeStream(), HasSubstr("Tol3D_SetNewScreenSize(800, 600) ok"));
    // Both depth surfaces are global and would otherwise stay at 800 by 600 after the test.
    zbufTR.Release();
    zbuf2TR.Release();
}

// Whole frames ------------------------------------------------------------------------------------------

constexpr const char* kScene = R"(# The end-to-end scene of the database draw.
material keyed
  texture keyed.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
  flags 1
material wood
  texture wood.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
material glass
  texture glass.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
  transparency 0.5
material ground
  texture wood.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
mesh cube
  box 10 10 10 keyed
mesh child
  box 4 4 4 wood
mesh pane
  quad 5 3 glass
mesh floor
  quad 200 200 ground
mesh marked
  box 6 6 6 wood
  colour_from y 2 FFFF0000
node cube
  uses cube
node child
  uses child
  parent cube
  position 12 0 0
node pane
  uses pane
  rotation 0 1 0 0
  position 4 -7 -30
node floor
  uses floor
  rotation 0.7071068 0 0 0.7071068
  position 0 9 -40
node marked
  uses marked
  position -16 0 0
animation cube
  frames 10
  rotation 0 0 0 0 1
  rotation 5 0 0.7071068 0 0.7071068
  rotation 10 0 1 0 0
animation child
  frames 10
  position 0 12 0 0
  position 10 12 -6 0
  scale 0 1 1 1
  scale 10 2 2 2
camera view
  position 0 -4 -45
  fov 0.9
  near 1
  far 2000
)";

// Paletted with index 255 keyed in a band; true colour checks; 16-bit glass.
Tools::TgaPicture KeyedTexture() {
    // Image type 1 with a colour map is a paletted TGA: one index byte per pixel, and three bytes
    // per palette entry, blue first. Entry 100, for example, is 100, 155, 44.
    Tools::TgaPicture p;
    p.imageType = 1;
    p.colorMapType = 1;
    p.pixelDepth = 8;
    p.width = 32;
    p.height = 32;
    for (int i = 0; i < 256; ++i)
        for (const int c : {i, 255 - i, (i * 3) & 255})
            p.colorMap.push_back(static_cast<std::uint8_t>(c));
    // Rows 12 to 19 hold index 255. The remainder by 250 keeps the other pixels at 249 or below,
    // so the keyed index appears only in that band; x 31, y 31 gives 279 and becomes 29.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p.pixels.push_back(static_cast<std::uint8_t>(y >= 12 && y < 20 ? 255 : (x * 8 + y) % 250));
    return p;
}
Tools::TgaPicture CheckTexture() {
    Tools::TgaPicture p = Plain(32, 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The checks are 8 pixels wide: x 0, y 0 gives an even sum and 0x406080, x 8, y 0 an
            // odd one and 0xC08040. The low byte is stored first, which matches the blue, green,
            // red order of a TGA.
            const std::uint32_t c = ((x / 8 + y / 8) % 2) != 0 ? 0xC08040 : 0x406080;
            std::uint8_t* px = &p.pixels[3 * (y * 32 + x)];
            px[0] = static_cast<std::uint8_t>(c);
            px[1] = static_cast<std::uint8_t>(c >> 8);
            px[2] = static_cast<std::uint8_t>(c >> 16);
        }
    return p;
}

// Writes the three pictures that kScene's materials name, before any test of this group loads the
// scene.
class DatabaseFramesTest : public Tol3DDrawTest {
protected:
    void SetUp() override {
        Tol3DDrawTest::SetUp();
        PutTga("keyed.tga", KeyedTexture());
        PutTga("wood.tga", CheckTexture());
        PutTga("glass.tga", Plain(16, 16, 0x80C0FF));
    }
};

TEST_F(DatabaseFramesTest, TenFramesOfAnAnimatedSceneMatchTheirGoldenPictures) {
    const std::string path = PutDescription("scene.db", kScene);
    Tools::DbRenderer renderer;
    DataBaseInstance instance;
    // Index 0 is "Default", so 1 picks the scene's own camera, "view".
    Tol3D_CameraIndex = 1;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    ASSERT_EQ(instance.frameCount, 10.0f);
    for (int frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        // Each picture is drawn before the step, so pass n compares frame n with db_frame n, and
        // the tenth step takes the instance from frame 9 back to 0.
        renderer.DrawFrame(instance);
        testing_golden::RgbPicture picture{Tools::kDbRenderWidth, Tools::kDbRenderHeight, renderer.Rgb()};
        // The comparison returns an empty text when the pictures match; otherwise the text says
        // what is wrong and becomes the failure message.
        EXPECT_EQ(testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) + "/db_frame" +
                                                                 std::to_string(frame) + ".png"),
                  "");
        if (frame == 5) {
            EXPECT_TRUE(renderer.WritePng(std::string(VELKGEN_TEST_OUTPUT_DIR) + "/db_frame5.png"));
        }
        Tol3D_next_frame(&instance);
    }
    EXPECT_EQ(instance.currentFrame, 0.0f);
    // Nothing stays locked after a scene.
    for (const auto& [name, texture] : Tol3D_Textures()) {
        EXPECT_FALSE(texture.surface.IsLocked()) << name;
    }
    EXPECT_EQ(Fatal().quits, 0);
    Tol3D_clear(&instance);
}

TEST_F(DatabaseFramesTest, AnInstanceWithFewerTracksThanNodesAnimatesOnlyTheFirstNodes) {
    const std::string path = PutDescription("scene.db", kScene);
    Tools::DbRenderer renderer;
    DataBaseInstance instance;
    Tol3D_CameraIndex = 1;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    // The tracks run parallel to the nodes, one slot each. The two checks after this make sure
    // that both of the first nodes really are animated before one track is taken away.
    ASSERT_EQ(instance.tracks.size(), instance.nodes.size());
    ASSERT_NE(instance.tracks[0], nullptr);
    ASSERT_NE(instance.tracks[1], nullptr);
    // Only the first node keeps a slot, so the draw has to stop at the end of the tracks and not
    // at the end of the nodes.
    instance.tracks.resize(1);
    instance.currentFrame = 5;
    Frame3D& child = std::next(instance.nodes.begin())->frame;
    const Vec3 before = child.LocalPosition();
    renderer.DrawFrame(instance);
    EXPECT_EQ(child.LocalPosition().x, before.x);
    // The first node still turns: the cube's key at frame 5 is 0 0.7071068 0 0.7071068, whose w is
    // not the 1 of an unturned frame.
    EXPECT_NE(instance.nodes.front().frame.GetOrientation(WorldFrame()).w, 1.0f);
    Tol3D_clear(&instance);
}

TEST_F(Tol3DDrawTest, TheSamplePropDraws) {
    Tools::WriteTol3DSample(drive_ + "/Datas_T2/3D");
    // The prop's files are found through this secondary folder. The setting is global, which is
    // why the test ends by setting it to null.
    TolFile_Set_DB_secondary_path(Tools::kSamplePropFolder);
    Tools::DbRenderer renderer;
    DataBaseInstance prop;
    Tol3D_CameraIndex = 1;
    const std::string path = TolFile_GetPathDB(Tools::kSamplePropDb);
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), prop, 1));
    renderer.DrawFrame(prop);
    const std::vector<std::uint16_t> pixels = renderer.Pixels();
    const auto drawn = std::count_if(pixels.begin(), pixels.end(),
                                     [](std::uint16_t p) { return p != Tools::kDbRenderBackground; });
    // No golden picture here, only a floor on coverage: more than 6144 of the 307200 pixels must
    // differ from the background.
    EXPECT_GT(drawn, 640 * 480 / 50);
    Tol3D_clear(&prop);
    TolFile_Set_DB_secondary_path(nullptr);
}

} // namespace
} // namespace tol3d_testing
