// Pictures: which names load as JPEG pictures and which as sprite banks, the size a JPEG must have, a
// sprite-bank picture with overlays drawn at the surface's centre through the bank's draw, and the
// pixel copy kept inside a smaller surface.
#include "engine/media/spr.h"
#include "game2/scenes/jpeg.h"
#include "game2/scenes/picture.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/font_fixtures.h"
#include "tests/platform/temp_folder.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_fonts::GuardedSurface;

// Every pixel gets the one colour (200, 100, 50), so a test can check whichever decoded pixel it
// likes against the single packed value of that colour.
void WriteJpeg(const std::filesystem::path& path, int w, int h) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), {200, 100, 50});
    const std::vector<std::uint8_t> bytes = Velkgen::World2::EncodeJpeg(rgb, w, h, 95);
    testing_files::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

Velkgen::SprTool::RgbaPicture Square(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Velkgen::SprTool::RgbaPicture picture(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return picture;
}

class PictureTest : public ::testing::Test {
protected:
    // The Data folder comes first because two JPEGs and face.tga are written into it. The banks
    // are written by relative names, which land in the temporary folder because working_ was built
    // before SetUp runs.
    void SetUp() override {
        std::filesystem::create_directories(folder_.Path() / "Data");
        WriteJpeg(folder_.Path() / "Data" / "big.JPEG", 64, 48);
        WriteJpeg(folder_.Path() / "Data" / "odd.jpg", 80, 60);
        WriteJpeg(folder_.Path() / "plain.jpg", 64, 48);
        Velkgen::Blitter_RegisterBuiltIn();
        Velkgen::SprTool::WriteBank("back.spr", {{Square(20, 0, 0, 255), 0, 0, 0, 0}}, {});
        Velkgen::SprTool::WriteBank("over.spr", {{Square(4, 255, 0, 0), 0, 0, 0, 0}}, {});
        // A sprite bank under a picture's extension: loading it later shows that the name, not the
        // content, picks the loader.
        Velkgen::SprTool::WriteBank("Data/face.tga", {{Square(4, 0, 255, 0), 0, 0, 0, 0}}, {});
        ASSERT_EQ(Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                              Velkgen::kSprRgb565, nullptr),
                  0);
    }
    void TearDown() override { Velkgen::Spr_Unload(); }

    // Declaration order matters: working_ is initialised from folder_.Path(), so folder_ has to be
    // built first, and it is also destroyed last.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
};

TEST_F(PictureTest, NamesSayWhatLoads) {
    Picture picture;
    // The size given here is what a JPEG must match: big.JPEG is 64x48 and loads, odd.jpg is 80x60
    // and is refused.
    ASSERT_TRUE(picture.Init(true, 64, 48));
    ASSERT_TRUE(picture.Load("Data\\big.JPEG"));
    EXPECT_FALSE(picture.IsSprite());
    ASSERT_NE(picture.GetPixels(), nullptr);
    EXPECT_EQ(picture.GetPixels()[0], Jpeg_Pack565(200, 100, 50));
    // A JPEG of another size is refused and leaves no pixels.
    EXPECT_FALSE(picture.Load("Data\\odd.jpg"));
    // The pixels of big.JPEG, loaded just before, are gone too: a refused load does not keep the
    // earlier picture.
    EXPECT_EQ(picture.GetPixels(), nullptr);
    // Without a '\' a JPEG name is a sprite bank's; so is a ".tga" name.
    EXPECT_FALSE(picture.Load("plain.jpg"));
    // The load failed, since plain.jpg holds JPEG bytes and no bank, yet the picture already
    // counts as a sprite: the kind follows from the name.
    EXPECT_TRUE(picture.IsSprite());
    EXPECT_TRUE(picture.Load("Data\\face.tga"));
    EXPECT_TRUE(picture.IsSprite());
    EXPECT_EQ(picture.GetImageBank().GetCount(), 1);
    EXPECT_FALSE(picture.Load(nullptr));
}

TEST_F(PictureTest, ASpriteBankPictureWithOverlaysDrawsAtTheCentre) {
    Picture picture;
    // The 640x480 given here does not stop the 20x20 bank from loading; the size rule is for
    // JPEGs.
    picture.Init(true, 640, 480);
    ASSERT_TRUE(picture.Load("back.spr"));
    SprBank* overlay = picture.NewSprBank();
    ASSERT_TRUE(overlay->Load("over.spr"));
    ASSERT_TRUE(picture.AddOverlay(overlay));
    GuardedSurface surface(40, 30, Velkgen::kFormatR5G6B5);
    EXPECT_EQ(picture.Draw(nullptr), 0);
    EXPECT_EQ(picture.Draw(&surface), 1);
    // The same as the banks' own draws at the centre.
    GuardedSurface expected(40, 30, Velkgen::kFormatR5G6B5);
    SprBank back, over;
    ASSERT_TRUE(back.Load("back.spr"));
    ASSERT_TRUE(over.Load("over.spr"));
    // The centre of 40x30 is (20, 15). The background goes first and the overlay second, as the
    // overlay's pixels must end on top.
    back.Draw(expected, 20, 15, 0, true);
    over.Draw(expected, 20, 15, 0, true);
    // Two blank surfaces would also agree, so the drawn pixels are counted beside the differing
    // ones.
    int differ = 0, drawn = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            differ += surface.At(x, y) != expected.At(x, y);
            drawn += surface.At(x, y) != 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(surface.GuardsIntact());
    picture.Unload();
    EXPECT_EQ(picture.GetOverlayCount(), 0);
}

TEST_F(PictureTest, PixelsStayInsideASmallerSurface) {
    Picture picture;
    picture.Init(true, 64, 48);
    ASSERT_TRUE(picture.Load("Data\\big.JPEG"));
    // A surface smaller than the 64x48 picture, one of the same size and one larger.
    for (const auto& [w, h] : {std::pair{20u, 10u}, std::pair{64u, 48u}, std::pair{100u, 60u}}) {
        GuardedSurface surface(w, h, Velkgen::kFormatR5G6B5);
        picture.DrawTo(surface);
        EXPECT_TRUE(surface.GuardsIntact()) << w;
        // The last pixel that both picture and surface have: (19, 9) on the 20x10 surface, (63,
        // 47) on the other two. It must be filled, so the copy may not stop short either.
        EXPECT_EQ(surface.At(std::min(w, 64u) - 1, std::min(h, 48u) - 1), Jpeg_Pack565(200, 100, 50)) << w;
    }
}

} // namespace
