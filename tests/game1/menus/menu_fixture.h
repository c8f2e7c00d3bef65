// A fixture for the menu controls and pages: the game-play fixture (headless window, sprite layer, the
// recording stand-ins of the sprite and font calls with fixed glyph widths), the draw surface locked as a
// frame holds it, banks of chosen sprite sizes in the menu sprite folder, and the mouse and the tick
// count under the test's control.
#pragma once

#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/tol_input.h"
#include "tests/game1/scene/gameplay_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace menu_testing {

// The environment's locale settings for the test's run, put back after.
class PinnedTimeLocale {
public:
    explicit PinnedTimeLocale(const char* locale) {
        for (const char* name : {"LC_ALL", "LANG", "LC_CTYPE", "LC_TIME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
            unsetenv(name);
        }
        setenv("LC_TIME", locale, 1);
    }
    ~PinnedTimeLocale() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    PinnedTimeLocale(const PinnedTimeLocale&) = delete;
    PinnedTimeLocale& operator=(const PinnedTimeLocale&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Text printed on a page's surfaces goes to the draw recorder, with its fixed glyph height.
inline void RecordMenuText() {
    TolDrawHooks draw = TolDraw_SetHooks(TolDrawHooks());
    draw.printBeginOn = [](Velkgen::CSurface&, const char* font, std::uint32_t colour) {
        draw_testing::DrawRecorder::PrintBegin(font, colour);
    };
    draw.fontHeight = [] { return draw_testing::DrawRecorder::kGlyphHeight; };
    TolDraw_SetHooks(draw);
}

class MenuTest : public gameplay_testing::GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        RecordMenuText();
        TolMouse_X = TolMouse_Y = 0;
        TolMouse_ClicFlag = TolMouse_HeldFlag = 0;
        TolClock_TickFlag = 0;
        // As a frame holds it.
        TolDisplay_LockSurface();
        TakeReports();
    }
    void TearDown() override {
        if (TolDisplay_GetSurface().IsLocked())
            TolDisplay_UnlockSurface();
        TolMouse_ClicFlag = TolMouse_HeldFlag = 0;
        GameplayTest::TearDown();
    }

    // A bank of sprites of the given sizes in "spr\menu\".
    void WriteMenuBank(const std::string& name, const std::vector<std::pair<int, int>>& sizes) {
        std::vector<Velkgen::SprTool::BankSprite> sprites(sizes.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            sprites[i].picture = Velkgen::SprTool::RgbaPicture(sizes[i].first, sizes[i].second);
            for (std::size_t b = 0; b < sprites[i].picture.rgba.size(); ++b)
                sprites[i].picture.rgba[b] = static_cast<std::uint8_t>(b % 4 == 3 ? 255 : 60 + 20 * i);
        }
        const std::filesystem::path folder = std::filesystem::path(folder_.Path()) / "spr" / "menu";
        std::filesystem::create_directories(folder);
        Velkgen::SprTool::WriteBank((folder / name).string(), sprites, Velkgen::SprTool::BankOptions{});
    }
    void WriteMenuBank(const std::string& name, int count, int w, int h) {
        WriteMenuBank(name, std::vector<std::pair<int, int>>(static_cast<std::size_t>(count), {w, h}));
    }

    static void Mouse(int x, int y) {
        TolMouse_X = x;
        TolMouse_Y = y;
    }
    // A left press: the click flag and the held flag.
    static void Press() { TolMouse_ClicFlag = TolMouse_HeldFlag = 1; }
    static void Release() { TolMouse_HeldFlag = 0; }
    // n ticks of the frame clock (each raises the new-frame flags).
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            TolClock_Tick(nullptr);
    }
    std::vector<std::string> Drawn() { return drawn_.Take(); }
};

} // namespace menu_testing
