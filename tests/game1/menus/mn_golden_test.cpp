// Whole frames drawn by the real sprite and font layers, pixel by pixel against golden pictures: a page
// with a button showing its tooltip, a toggle, a labelled toggle, a slider and a three-row save list at
// 640 x 480 and 800 x 600, and a cross-fade of the sample world's credits, which are also played through.
#include "engine/base/tol_font.h"
#include "engine/framework/direct_draw_window.h"
#include "game1/menus/mn_menu.h"
#include "platform/clock.h"
#include "tests/game1/menus/menu_fixture.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/system_fonts.h"
#include "tools/world1/world1_menus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

namespace fs = std::filesystem;

// Draws through the real layers, unlike the recording fixtures. SetUp installs them with one font,
// OpenAt makes a window of a given size and leaves its surface locked, and ExpectGolden compares
// whatever has been drawn on that surface so far.
class GoldenTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        TolDraw_SetHooks(TolDrawHooks()); // the real sprite and font layers
        fs::create_directories(fs::path(folder_.Path()) / "loc");
        // Copied under the file name that the font list below asks for, so the two names must stay
        // in step. The text in the golden pictures therefore has the shapes of Liberation Sans.
        testing_files::CopyFont(testing_files::kLiberationSans,
                                fs::path(folder_.Path()) / "loc" / "Arial.ttf");
        TextScanner list("[Font]\r\nNameID TolFT_POPUP\r\nName Arial.ttf\r\nHeight 16\r\n[EndFont]\r\n");
        TolFont_ReadFontList(list);
    }
    void TearDown() override {
        // The fonts go before the base fixture is taken down, the reverse of the order in SetUp.
        TolFont_EndAll();
        MenuTest::TearDown();
    }

    // The window at that size, its draw surface locked as a frame holds it.
    void OpenAt(int w, int h) {
        // A surface locked by an earlier OpenAt has to be unlocked before its window is destroyed.
        if (TolDisplay_GetSurface().IsLocked())
            TolDisplay_UnlockSurface();
        // Destroyed explicitly first: assigning the new window below without this would build it
        // while the old one still existed.
        window_.reset();
        TolDisplay_SetStartScreen(w, h, false);
        ASSERT_TRUE(TolDisplay_CheckDriver("display"));
        window_ = std::make_unique<Velkgen::CDirectDrawWindow>();
        window_->Open(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                      Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5), 2,
                      Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16), "Tolvaren 2");
        // Frame() decodes 5, 6 and 5 bits, so this format and its shifts belong together.
        TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G6B5);
        TolDisplay_EnableRenderWarp800(true, "%s", "test");
        TolDisplay_LockSurface();
        // The sprite layer is pointed at the new window's surface, and its clip is set to the
        // whole of the new size; a clip left from 640 x 480 would cut an 800 x 600 page.
        Velkgen::TolSpr_SetDrawSurface(TolDisplay_GetSurface());
        Velkgen::TolSpr_SetClip(0, 0, w, h);
    }

    // The draw surface as an RGB picture, each 5- or 6-bit channel widened.
    static testing_golden::RgbPicture Frame() {
        // Works only while the surface is locked, as OpenAt leaves it, and reads each line through
        // Row() so that it needs no knowledge of the line pitch.
        Velkgen::CSurface& s = TolDisplay_GetSurface();
        testing_golden::RgbPicture picture;
        picture.width = s.width;
        picture.height = s.height;
        for (std::uint32_t y = 0; y < s.height; ++y)
            for (std::uint32_t x = 0; x < s.width; ++x) {
                const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(s.Row(y))[x];
                const int r = p >> 11, g = p >> 5 & 63, b = p & 31;
                // The top bits are repeated below, so that full intensity stays full: red 31 gives
                // 248 | 7 = 255, and red 16 gives 128 | 4 = 132. Green has six bits and repeats
                // only two: 32 gives 130.
                picture.rgb.push_back(static_cast<std::uint8_t>(r << 3 | r >> 2));
                picture.rgb.push_back(static_cast<std::uint8_t>(g << 2 | g >> 4));
                picture.rgb.push_back(static_cast<std::uint8_t>(b << 3 | b >> 2));
            }
        return picture;
    }
    static void ExpectGolden(const std::string& name) {
        // An EXPECT, so a difference at the first size does not keep the second from being
        // compared.
        EXPECT_EQ(testing_golden::CompareWithGolden(Frame(), std::string(VELKGEN_GOLDEN_DIR) + "/" + name),
                  "");
    }
    // A bank of sprites with a disc of each colour on a dark square.
    void WriteDiscBank(const std::string& name, int w, int h,
                       const std::vector<std::array<int, 3>>& colours) {
        std::vector<Velkgen::SprTool::BankSprite> sprites(colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            auto& p = sprites[i].picture;
            p = Velkgen::SprTool::RgbaPicture(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* q = p.At(x, y);
                    // Doubled distances from the centre, which lies between two pixels when the
                    // size is even: for w = 48, x = 23 gives -1 and x = 24 gives 1.
                    const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
                    // An ellipse in whole numbers, so no rounding of floats can move its edge. For
                    // 48 x 48 it comes down to dx * dx + dy * dy < 1728, so the middle rows are
                    // coloured from x = 3 to x = 44.
                    const bool disc = dx * dx * h * h + dy * dy * w * w < w * w * h * h * 3 / 4;
                    q[0] = static_cast<std::uint8_t>(disc ? colours[i][0] : 30);
                    q[1] = static_cast<std::uint8_t>(disc ? colours[i][1] : 30);
                    q[2] = static_cast<std::uint8_t>(disc ? colours[i][2] : 40);
                    q[3] = 255;
                }
            // Drawn centred on the control's position, as the menus' banks are.
            sprites[i].hotX = w / 2;
            sprites[i].hotY = h / 2;
        }
        const fs::path folder = fs::path(folder_.Path()) / "spr" / "menu";
        fs::create_directories(folder);
        Velkgen::SprTool::BankOptions options;
        options.hotSpots = true;
        Velkgen::SprTool::WriteBank((folder / name).string(), sprites, options);
    }
};

// Year and month are fixed, so only day, hour and minute decide the order of the saves.
SYSTEMTIME At(int day, int hour, int minute) {
    SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    return t;
}

TEST_F(GoldenTest, APageOfEveryKindOfControl) {
    // Keeps the dates in the save list independent of the machine's own locale.
    menu_testing::PinnedTimeLocale pinned("C");
    WriteDiscBank("bouton.spr", 160, 48, {{200, 160, 60}});
    WriteDiscBank("toggle.spr", 48, 48, {{60, 200, 90}});
    WriteDiscBank("label.spr", 48, 48, {{200, 70, 60}, {70, 90, 220}});
    WriteDiscBank("m_son.spr", 130, 12, {{140, 140, 150}});
    WriteDiscBank("g_son.spr", 14, 20, {{240, 240, 240}});
    // Three sprites, because the entries below name sprites 0, 1 and 2.
    WriteDiscBank("save.spr", 50, 50, {{90, 60, 160}, {160, 60, 90}, {60, 160, 90}});
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        OpenAt(w, h);
        // Made after OpenAt, since a menu's background takes the display's size when the menu is
        // built.
        CMnMenu page;
        {
            // The lock ends with this block, before Draw needs the background.
            Velkgen::SurfaceLock lock(page.background, Velkgen::kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < page.background.height; ++y)
                for (std::uint32_t x = 0; x < page.background.width; ++x)
                    reinterpret_cast<std::uint16_t*>(page.background.Row(y))[x] = static_cast<std::uint16_t>(
                        (y * 31 / page.background.height) << 11 | (x * 40 / page.background.width) << 5 | 8);
        }
        float volume = 0.6f;
        page.AddButton("bouton.spr", "Nouvelle partie", 160, 120, 10);
        page.AddToggle("toggle.spr", "Sous-titres", 160, 220, false, 11);
        page.AddLabelToggle("label.spr", "Fenetre", "Plein ecran", 160, 300, true, 12);
        page.AddSoundSlider("Volume", "Musique", 440, 120, &volume, 13);
        // Built by hand, as AddSaveList would add a scroll slider too. A height of 180 holds the
        // three rows of 60.
        auto list = std::make_unique<CMnListBox>();
        list->SetName("save.spr");
        list->LoadBank("save.spr");
        list->SetPos(380, 200);
        list->SetSize(240, 180);
        // Given out of order on purpose: the list sorts newest first, so the rows show sprites 1,
        // 0 and 2.
        list->AddEntry({0, At(12, 9, 30), 1});
        list->AddEntry({1, At(13, 18, 5), 2});
        list->AddEntry({2, At(11, 23, 59), 3});
        page.controls.push_back(std::move(list));
        // The mouse rests on the button long enough for its tooltip.
        Mouse(170, 125);
        page.Draw();
        Ticks(11);
        page.Draw();
        ExpectGolden("menu-page-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
    // The loop ended at 800 x 600; this leaves the display at the smaller size again.
    OpenAt(640, 480);
}

TEST_F(GoldenTest, TheSampleWorldsCreditsPlayThroughAndCrossFade) {
    platform::VirtualClock::Activate();
    // Zero before StartCredits, so the frame times below are also the times of the show.
    platform::VirtualClock::SetNanoseconds(0);
    Velkgen::World1::WriteCreditsBackgrounds(fs::path(folder_.Path()) / "spr" / "menu", 16);
    fs::copy_file(fs::path(VELKGEN_SOURCE_FOLDER) / "tools/world1/data/Credits.txt",
                  fs::path(folder_.Path()) / "loc" / "Credits.txt", fs::copy_options::overwrite_existing);
    std::vector<std::string> backgrounds;
    for (int n = 1; n <= 16; ++n) {
        char name[32];
        // Must give the names under which WriteCreditsBackgrounds stored its sixteen pictures.
        std::snprintf(name, sizeof name, "f_cred%02d.tga", n);
        backgrounds.push_back(name);
    }
    CMnMenu page;
    page.StartCredits(backgrounds, "Credits.txt", 40);
    EXPECT_EQ(page.pages.size(), 3u);
    EXPECT_TRUE(Reports().empty());
    double ended = -1;
    for (int frame = 0; frame <= 23 * 15; ++frame) {
        const double t = frame / 15.0;
        platform::VirtualClock::SetNanoseconds(static_cast<std::int64_t>(t * 1e9));
        page.Draw();
        // Half-way through the first fade.
        if (frame == 90)
            ExpectGolden("credits-fade.png");
        // Only the first end is kept, as later frames may answer with the same command. The
        // tolerance below is about four frames.
        if (page.Click() == kMnCommandCreditsEnded && ended < 0)
            ended = t;
    }
    EXPECT_NEAR(ended, 21.2, 0.3);
    EXPECT_EQ(Fatals(), 0);
    platform::VirtualClock::Activate(false);
}

} // namespace
