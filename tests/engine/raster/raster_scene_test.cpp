// The raster test scene drawn by the plain C group (class 0) beside the K6-3D group (class 18) and beside
// the Pentium II group (class 8), written as PNG pictures for a person to look at.
#include "tests/engine/raster/raster_test_scene.h"

#include "platform/headless/display_headless.h"

#include <filesystem>

namespace Velkgen {
namespace {

using namespace GroupTest;

// Draws the scene with the plain C group and another group, writes both side by side as a PNG picture and
// checks them: the ground fills the lower half, the sky most of the upper; the groups agree nearly
// everywhere (shading and the perspective tails differ as documented).
void SideBySide(const Group& other, const char* file) {
    Rig c(kGroupC, k565, RasterScene::kWidth, RasterScene::kHeight, RasterScene::kTextureSide,
          RasterScene::kTextureSide);
    Rig k(other, k565, RasterScene::kWidth, RasterScene::kHeight, RasterScene::kTextureSide,
          RasterScene::kTextureSide);
    RasterScene::FillTextures(c);
    RasterScene::FillTextures(k);
    RasterScene::Draw(c);
    RasterScene::Draw(k);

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
    const auto folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::WriteFramePng(frame, (folder / file).string()));
    const std::int64_t pixels = std::int64_t(RasterScene::kWidth) * RasterScene::kHeight;
    EXPECT_GT(sky, pixels / 4);
    EXPECT_LT(sky, pixels * 3 / 5);
    EXPECT_NEAR(double(otherSky), double(sky), double(pixels) / 100);
    EXPECT_GT(same, pixels * 9 / 10);
}

TEST(RasterScene, BothGroupsSideBySide) {
    SideBySide(kGroupK63D, "raster_scene.png");
}

// Class 8: the Pentium II group's Texture16 rows draw the cube, the ground, the strip and the Add quad; the
// 8-bit quad falls back to the C group.
TEST(RasterScene, PentiumIIBesideC) {
    SideBySide(kGroupII, "raster_scene_pentium_ii.png");
}

} // namespace
} // namespace Velkgen
