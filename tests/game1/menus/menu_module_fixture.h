// A fixture for the menu module: the save games' fixture (a scene entered, player 2, known saves), the
// module's seams installed over those of the test, "loc\Menu.txt" of numbered texts, every bank of the
// pages as 40 x 40 sprites (20 frames for the animated ones), the pages' backgrounds, the credits, and the
// end of the program recorded instead of ending it.
#pragma once

#include "engine/base/disc.h"
#include "engine/base/frame_clock.h"
#include "engine/framework/clock.h"
#include "engine/framework/cpu_class.h"
#include "engine/media/tol_sound.h"
#include "game1/menus/mn_menu.h"
#include "game1/menus/tol_menu.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "tests/game1/menus/menu_fixture.h"
#include "tests/game1/menus/savegame_fixture.h"
#include "tools/tga/tga_writer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace menu_module_testing {

// Each text names its list and index: M0 to M10, P0 to P6, O0 to O9, S0 to S5, L0 to L4, C0 to C3, G0 to G3.
inline std::string NumberedMenuText() {
    const struct {
        const char* keyword;
        char letter;
        int count;
    } sections[] = {{"[MainMenu]", 'M', 11}, {"[PlayerMenu]", 'P', 7}, {"[OptionsMenu]", 'O', 10},
                    {"[SoundMenu]", 'S', 6}, {"[LoadMenu]", 'L', 5},   {"[CDMenu]", 'C', 4},
                    {"[Messages]", 'G', 4}};
    std::string text;
    for (const auto& s : sections) {
        text += std::string(s.keyword) + "\r\n";
        for (int i = 0; i < s.count; ++i)
            text += std::string(1, s.letter) + std::to_string(i) + "\r\n";
        text += "[EndMenu]\r\n";
    }
    return text;
}

inline const std::vector<std::string> kAnimatedBanks = {
    "a_exit.spr", "a_load.spr",  "a_save.spr", "a_toolbx.spr", "a_baffle.spr",
    "a_disc.spr", "a_harpe.spr", "a_hp.spr",   "a_cloche.spr", "a_wait.spr"};
inline const std::vector<std::string> kOtherBanks = {
    "curseur.spr", "c_player.spr", "c_yn.spr",    "c_opt.spr",  "c_son.spr",  "c_load.spr",
    "b_gala.spr",  "b_lune.spr",   "b_sol.spr",   "b_star.spr", "b_ter.spr",  "b_oui.spr",
    "b_non.spr",   "b_back.spr",   "b_rezo.spr",  "b_cd1.spr",  "b_cd2.spr",  "b_cd3.spr",
    "b_cd4.spr",   "b_erase.spr",  "b_dfull.spr", "b_derr.spr", "s_sub.spr",  "s_cross.spr",
    "s_xyinv.spr", "m_son.spr",    "g_son.spr",   "m_load.spr", "g_load.spr", "save.spr"};

// What the end of the program was asked with; -1 while it was not.
inline int g_exitCode = -1;

class MenuModuleTest : public savegame_testing::SaveGameTest {
protected:
    void SetUp() override {
        SaveGameTest::SetUp();
        menu_testing::RecordMenuText();
        previousCD_ = TolCD_SetHooks(TolCDHooks());
        TolCD_SetHooks(previousCD_);
        previousSound_ = TolSound_SetHooks(TolSoundHooks());
        TolSound_SetHooks(previousSound_);
        previousInput_ = TolInput_SetHooks(TolInputHooks());
        TolInput_SetHooks(previousInput_);
        previousInterp_ = Interp_SetHooks(InterpHooks());
        Interp_SetHooks(previousInterp_);
        featureWord_ = Velkgen::CpuFeatureWord;
        Velkgen::CpuFeatureWord = static_cast<std::int32_t>(Velkgen::kFeatureMmx);

        for (const std::string& name : kAnimatedBanks)
            WriteMenuBank(name, 20);
        for (const std::string& name : kOtherBanks)
            WriteMenuBank(name, 2);
        for (const char* name : {"f_player.tga", "f_main.tga", "f_option.tga", "f_son.tga", "f_load.tga"})
            WriteBackground(name);
        testing_files::WriteFile(folder_ / "loc/Credits.txt", "[BeginPage]\r\nUn\r\n[EndPage]\r\n");
        WriteMenuText(NumberedMenuText());

        TolMenu_Reset();
        TolMenu_InstallSeams();
        g_exitCode = -1;
        TolMenu_SetTerminate([](int code) { g_exitCode = code; });
        TolMenu_MainInit();
        TolMain_SetLoopType(kTolLoopWarp);
        TolMouse_X = TolMouse_Y = 0;
        TolMouse_ClicFlag = TolMouse_HeldFlag = 0;
        TakeReports();
        NewLogLines();
    }
    void TearDown() override {
        TolMenu_Reset();
        TolMain_SetLoopType(kTolLoopWarp);
        TolCD_SetHooks(previousCD_);
        TolSound_SetHooks(previousSound_);
        TolInput_SetHooks(previousInput_);
        Interp_SetHooks(previousInterp_);
        Velkgen::CpuFeatureWord = featureWord_;
        TolMouse_ClicFlag = TolMouse_HeldFlag = 0;
        SaveGameTest::TearDown();
    }

    void WriteMenuText(const std::string& text) { testing_files::WriteFile(folder_ / "loc/Menu.txt", text); }

    // A bank of count 40 x 40 sprites, its hot spot in the middle, in "spr\menu\".
    void WriteMenuBank(const std::string& name, int count) {
        std::vector<Velkgen::SprTool::BankSprite> sprites(static_cast<std::size_t>(count));
        for (auto& sprite : sprites) {
            sprite.picture = Velkgen::SprTool::RgbaPicture(40, 40);
            for (std::size_t b = 0; b < sprite.picture.rgba.size(); ++b)
                sprite.picture.rgba[b] = static_cast<std::uint8_t>(b % 4 == 3 ? 255 : 90);
            sprite.hotX = sprite.hotY = 20;
        }
        const std::filesystem::path folder = std::filesystem::path(folder_.Path()) / "spr" / "menu";
        std::filesystem::create_directories(folder);
        Velkgen::SprTool::BankOptions options;
        options.hotSpots = true;
        Velkgen::SprTool::WriteBank((folder / name).string(), sprites, options);
    }

    void WriteBackground(const std::string& name) {
        Velkgen::Tools::TgaPicture tga;
        // Of the menus' size: a picture of another size is told.
        tga.width = kMnPictureWidth;
        tga.height = kMnPictureHeight;
        tga.pixelDepth = 24;
        tga.pixels.assign(std::size_t{kMnPictureWidth} * kMnPictureHeight * 3, 70);
        const std::filesystem::path folder = std::filesystem::path(folder_.Path()) / "spr" / "menu";
        std::filesystem::create_directories(folder);
        Velkgen::Tools::WriteTgaFile((folder / name).string(), tga);
    }

    static TolMenuModule& M() { return TolMenu_Module(); }

    // One step of the menu, as the game tick runs it.
    static void Step() { TolMenu_continue(); }
    // A click at (x, y) on the next step: the press, the step, the release.
    static void ClickAt(int x, int y) {
        TolMouse_X = x;
        TolMouse_Y = y;
        TolMouse_ClicFlag = TolMouse_HeldFlag = 1;
        Step();
        TolMouse_HeldFlag = 0;
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            TolClock_Tick(nullptr);
    }

    // The control of that name on the current page; null when none.
    static CMnControl* Control(const std::string& name) {
        if (!M().page)
            return nullptr;
        for (const auto& c : M().page->controls)
            if (c->GetName() == name)
                return c.get();
        return nullptr;
    }

    TolCDHooks previousCD_;
    TolSoundHooks previousSound_;
    TolInputHooks previousInput_;
    InterpHooks previousInterp_;
    std::int32_t featureWord_ = 0;
};

} // namespace menu_module_testing
