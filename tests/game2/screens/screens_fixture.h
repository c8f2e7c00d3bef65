// The sample world installed into a fresh current folder, a game object with its full-screen window on the
// headless display (every module of the game faked), the world's fonts, texts, legends, variables and
// cursor loaded, and the game's inventory, icon bar and purse linked to it; the virtual clock steps.
#pragma once

#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/scenes/sprites.h"
#include "game2/screens/bag_screen.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/script/color_table.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/game_fakes.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/golden_png.h"
#include "tests/game2/core/headless_window.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screens_testing {

inline constexpr std::int64_t kStartNs = 5'000'000'000;

// The sounds the purse played, in order, for the tests that set BagScreen::playSound to record them.
inline std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
}

class ScreensWorldTest : public testing::Test {
protected:
    // rgb555: the display lists 5:5:5 last, so the back surface takes it; else 5:6:5.
    void Start(bool rgb555 = true) {
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        game_fakes::InstallFakes();
        platform::VirtualClock::SetNanoseconds(kStartNs);
        GameClock.Init();
        AppClock.Init();
        GameInput() = MouseInputState{};
        KeyQueue_Clear();
        if (rgb555)
            platform::HeadlessDisplay::SetModes(
                {{640, 480, platform::Rgb565Format(), 60}, {640, 480, platform::Rgb555Format(), 60}});
        game_.CreateMainWindow();
        Velkgen::Blitter_RegisterBuiltIn();
        ASSERT_EQ(Sprites_Init(), 0);
        ASSERT_TRUE(MessageTable.Load(FolderGame.JoinPath("Nelom.msg")));
        ASSERT_TRUE(LoadGameFonts(FolderFont));
        InitSystemVars();
        ASSERT_TRUE(UserIntVars().Load(FolderGame.JoinPath("Nelom.var").GetText()));
        GameLegendFile.Close();
        ASSERT_TRUE(GameLegendFile.Open(FolderGame.JoinPath("Nelom.Leg")));
        ASSERT_TRUE(game_.cursor.Load(FolderSpr));
        GameColorTable().BuildBlend(16, 16, 32, 66);
        ListVars().GetList(ListVars().Find("INVENT")).Clear();
        GameInventory().Link(&ListVars().GetList(ListVars().Find("INVENT")),
                             const_cast<char*>(SystemStrVars().GetValue(SystemStrVars().Find("HAND"))));
        GameInventory().Clear();
        bar_.Link(&GameInventory(), &game_);
        ASSERT_TRUE(bar_.Load(FolderSpr));
        started_ = true;
    }
    void TearDown() override {
        if (!started_)
            return;
        GameInventory().Clear();
        GameInventory().Link(nullptr, nullptr);
        bar_.Unload();
        game_.cursor.Unload();
        GameLegendFile.Close();
        GameColorTable().Release();
        UnloadGameFonts();
        Sprites_Free();
        game_.display.reset();
        game_testing::CloseHeadlessWindow();
        ResetGameHooks();
    }
    // The virtual clock at ms after the start.
    static void At(std::int64_t ms) { platform::VirtualClock::SetNanoseconds(kStartNs + ms * 1'000'000); }
    // The back surface filled with one colour word.
    void Clear(std::uint16_t pixel) {
        Velkgen::CSurface& surface = game_.Surface();
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < surface.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(surface.Row(y));
            std::fill(row, row + surface.width, pixel);
        }
    }
    // The back surface as RGB, each component widened to 8 bits.
    testing_golden::RgbPicture Picture() {
        Velkgen::CSurface& surface = game_.Surface();
        const bool rgb565 = surface.format.greenMask == 0x7E0;
        testing_golden::RgbPicture picture{surface.width, surface.height, {}};
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockRead);
        for (std::uint32_t y = 0; y < surface.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(surface.Row(y));
            for (std::uint32_t x = 0; x < surface.width; ++x) {
                const std::uint32_t p = row[x];
                const std::uint32_t r = rgb565 ? p >> 11 : (p >> 10) & 31;
                const std::uint32_t g = rgb565 ? (p >> 5) & 63 : (p >> 5) & 31;
                const std::uint32_t b = p & 31;
                picture.rgb.push_back(static_cast<std::uint8_t>(r << 3 | r >> 2));
                picture.rgb.push_back(static_cast<std::uint8_t>(rgb565 ? g << 2 | g >> 4 : g << 3 | g >> 2));
                picture.rgb.push_back(static_cast<std::uint8_t>(b << 3 | b >> 2));
            }
        }
        return picture;
    }
    std::uint16_t PixelAt(std::int32_t x, std::int32_t y) {
        Velkgen::CSurface& surface = game_.Surface();
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockRead);
        return reinterpret_cast<const std::uint16_t*>(surface.Row(static_cast<std::uint32_t>(y)))[x];
    }

    game_testing::WorldFolder world_;
    Velkgen::CDirectDrawInit init_;
    Game game_;
    IconBar bar_;
    bool started_ = false;
};

} // namespace screens_testing
