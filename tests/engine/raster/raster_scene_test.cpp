// The raster test scene drawn by the plain C group (class 0) beside the K6-3D group (class 18), beside the
// Pentium II group (class 8), and with 8-bit textures beside the Pentium MMX group (class 6), written as PNG
// pictures for a person to look at; and the depth-only mode's z-buffer of the scene as a grey picture.
#include "tests/engine/raster/raster_test_scene.h"

#include "platform/headless/display_headless.h"

#include <filesystem>

namespace Velkgen {
namespace raster_scene {

using namespace GroupTest;

// Draws the scene with the plain C group and another group, writes both side by side as a PNG picture and
// checks them: the ground fills the lower half, the sky most of the upper; the groups agree nearly
// everywhere (shading and the perspective tails differ as documented).
void WritePng(const platform::CapturedFrame& frame, const char* file) {
    const auto folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::WriteFramePng(frame, (folder / file).string()));
}

void SideBySide(const Group& other, const char* file,
                const std::vector<RasterScene::Item>& items = RasterScene::Items()) {
    Rig c(kGroupC, k565, RasterScene::kWidth, RasterScene::kHeight, RasterScene::kTextureSide,
          RasterScene::kTextureSide);
    Rig k(other, k565, RasterScene::kWidth, RasterScene::kHeight, RasterScene::kTextureSide,
          RasterScene::kTextureSide);
    RasterScene::FillTextures(c);
    RasterScene::FillTextures(k);
    RasterScene::Draw(c, items);
    RasterScene::Draw(k, items);

    platform::CapturedFrame frame;
    frame.width = 2 * RasterScene::kWidth;
    frame.height = RasterScene::kHeight;
    frame.format.bitCount = 16;
    frame.format.redMask = k565.mask[0];
    frame.format.greenMask = k565.mask[1];
    frame.format.blueMask = k565.mask[2];
    std::int64_t same = 0, sky = 0, otherSky = 0;
    for (std::int32_t y = 0; y < std::int32_t(RasterScene::kHeight); ++y)
        for (Rig* rig : {&c, &k})
            for (std::int32_t x = 0; x < std::int32_t(RasterScene::kWidth); ++x) {
                const std::uint16_t p = rig->Pixel(x, y);
                frame.pixels.push_back(std::uint8_t(p));
                frame.pixels.push_back(std::uint8_t(p >> 8));
                if (rig == &c) {
                    same += p == k.Pixel(x, y);
                    sky += p == 0x3a7f;
                    otherSky += k.Pixel(x, y) == 0x3a7f;
                }
            }
    WritePng(frame, file);
    const std::int64_t pixels = std::int64_t(RasterScene::kWidth) * RasterScene::kHeight;
    EXPECT_GT(sky, pixels / 4);
    EXPECT_LT(sky, pixels * 3 / 5);
    EXPECT_NEAR(double(otherSky), double(sky), double(pixels) / 100);
    EXPECT_GT(same, pixels * 9 / 10);
}

TEST(RasterScene, BothGroupsSideBySide) {
    SideBySide(kGroupK63D, "raster_scene.png");
}

// Class 8: the Pentium II group's rows draw the cube, the ground, the strip, the keyed 8-bit quad and the Add
// quad.
TEST(RasterScene, PentiumIIBesideC) {
    SideBySide(kGroupII, "raster_scene_pentium_ii.png");
}

// Class 6: every polygon with an 8-bit texture, the ground and the cube shaded through the colour table's
// rows, the quad keyed.
TEST(RasterScene, Texture8SceneOnMMXBesideC) {
    SideBySide(kGroupMX, "raster_scene_texture8_mmx.png", RasterScene::Items8());
}

// Class 6: the polygons with a z-buffer drawn in the depth-only mode into a 16-bit z-buffer, written as grey
// (nearer is lighter). Its entries are the high halves of the 32-bit depths the textured scene writes,
// except under the quad's keyed texels; the target keeps its sky.
TEST(RasterScene, DepthOnlyZBufferOnMMX) {
    Rig textured(kGroupMX, k565, RasterScene::kWidth, RasterScene::kHeight, RasterScene::kTextureSide,
                 RasterScene::kTextureSide);
    RasterScene::FillTextures(textured);
    RasterScene::Draw(textured, RasterScene::Items8());

    Rig rig(kGroupMX, k565, RasterScene::kWidth, RasterScene::kHeight);
    constexpr std::uint16_t kSky = 0x3a7f;
    for (std::int32_t y = 0; y < std::int32_t(RasterScene::kHeight); ++y)
        for (std::int32_t x = 0; x < std::int32_t(RasterScene::kWidth); ++x) {
            rig.Pixel(x, y) = kSky;
            rig.Z16(x, y) = 0;
        }
    for (const RasterScene::Item& item : RasterScene::Items8()) {
        if ((item.state & kStateZBuffer) == 0)
            continue;
        rig.rasterizer.SetSurface(&rig.target);
        rig.rasterizer.ZBuffer(&rig.z16);
        rig.rasterizer.BeginScene(0);
        rig.rasterizer.SelectState(kDepthOnlyState);
        ASSERT_STREQ(rasterModeName, "Zi32b15AsmMMX3");
        Rig::Draw(item.polygon);
        rig.rasterizer.EndScene();
    }

    platform::CapturedFrame frame;
    frame.width = RasterScene::kWidth;
    frame.height = RasterScene::kHeight;
    frame.format.bitCount = 32;
    frame.format.redMask = 0xff0000;
    frame.format.greenMask = 0x00ff00;
    frame.format.blueMask = 0x0000ff;
    std::int64_t written = 0, agree = 0, sky = 0;
    for (std::int32_t y = 0; y < std::int32_t(RasterScene::kHeight); ++y)
        for (std::int32_t x = 0; x < std::int32_t(RasterScene::kWidth); ++x) {
            const std::uint16_t d = rig.Z16(x, y);
            const std::uint32_t z = textured.Z32(x, y);
            const auto grey = std::uint8_t(std::min(255, d >> 7));
            for (const std::uint8_t byte : {grey, grey, grey, std::uint8_t(0)})
                frame.pixels.push_back(byte);
            ASSERT_EQ(rig.Pixel(x, y), kSky) << x << "," << y;
            sky += d == 0;
            if (z == 0)
                continue;
            ++written;
            agree += std::abs(std::int32_t(d) - std::int32_t(z >> 16)) <= 1;
        }
    WritePng(frame, "raster_scene_depth_only_mmx.png");
    const std::int64_t pixels = std::int64_t(RasterScene::kWidth) * RasterScene::kHeight;
    EXPECT_GT(sky, pixels / 4);
    EXPECT_GT(written, pixels / 3);
    EXPECT_GT(agree, written * 97 / 100);
}

} // namespace raster_scene
} // namespace Velkgen
