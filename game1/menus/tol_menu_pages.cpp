// The page builders: each screen's controls with their banks, texts, positions and commands.
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/report.h"
#include "engine/framework/clock.h"
#include "engine/framework/cpu_class.h"
#include "game1/menus/tol_menu.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_warp.h"

#include <cstdio>

namespace {

// Builds the menu screens, one at a time, into the single page that the menu module owns. A
// builder discards the previous page through NewPage, then gives the new one its background and
// controls, taking captions from the module's text lists by fixed position. Controls are addressed
// by name, usually that of their sprite bank, so a later hide, text or rectangle call must repeat
// the name used when the control was added. The lists must be filled by TolMenu_ReadTexts before a
// builder indexes them.
constexpr int kFrames = 20;
constexpr int kCreditsPages = 16;
constexpr int kCreditsLeft = 405;

// The old page is destroyed before the new one is constructed, so the two never exist together;
// assigning the new page alone would build it while the old one still lived. The module keeps
// ownership, and the returned reference dies at the next NewPage or TolMenu_FreePage.
CMnMenu& NewPage() {
    TolMenu_FreePage();
    TolMenu_Module().page = std::make_unique<CMnMenu>();
    return *TolMenu_Module().page;
}

const TolMenuTexts& Texts() {
    return TolMenu_Module().texts;
}

// The yes/no box, hidden, with the texts of its two buttons.
// The box shows its question (the yes button's text) whenever it is open.
void AddQuestionBox(CMnMenu& page, const std::string& yes, const std::string& no) {
    page.AddPicture("c_yn.spr", 320, 240);
    page.SetControlText("c_yn.spr", yes);
    page.AddButton("b_oui.spr", yes, 290, 230, kTolMenuYes);
    page.AddButton("b_non.spr", no, 340, 240, kTolMenuNo);
    // Hiding finds the controls by bank name, so it has to follow the calls that add them.
    page.HideControl("c_yn.spr");
    page.HideControl("b_oui.spr");
    page.HideControl("b_non.spr");
}

} // namespace

void TolMenu_FreePage() {
    TolMenu_Module().page.reset();
}

void TolMenu_BuildPlayerPage() {
    CMnMenu& page = NewPage();
    const auto& player = Texts().playerMenu;
    page.SetName(player[0]);
    page.LoadBackground("f_player.tga");
    page.AddPicture("c_player.spr", 320, 240);
    page.AddAnimButton("a_exit.spr", player[1], kFrames, 600, 440, kTolMenuExit);
    // The five hover buttons pass plain command numbers, each three above its text's index:
    // player[2] goes with 5, player[6] with 9. Moving a text in the list must not shift the
    // command.
    page.AddHoverButton("b_gala.spr", player[2], 277, 146, 5);
    page.AddHoverButton("b_lune.spr", player[3], 335, 133, 6);
    page.AddHoverButton("b_sol.spr", player[4], 395, 129, 7);
    page.AddHoverButton("b_star.spr", player[5], 453, 138, 8);
    page.AddHoverButton("b_ter.spr", player[6], 504, 171, 9);
    // The player page has no yes/no texts of its own and borrows entries 7 and 8 of the main
    // menu's list.
    AddQuestionBox(page, Texts().mainMenu[7], Texts().mainMenu[8]);
}

void TolMenu_BuildMainPage() {
    CMnMenu& page = NewPage();
    const auto& main = Texts().mainMenu;
    page.SetName(main[0]);
    page.LoadBackground("f_main.tga");
    page.AddAnimButton("a_load.spr", main[5], kFrames, 120, 270, kTolMenuLoad);
    page.AddAnimButton("a_save.spr", main[6], kFrames, 120, 370, kTolMenuSave);
    // Both buttons start hidden. a_disc.spr, which stays visible, sends the same kTolMenuLoad
    // command as a_load.spr.
    page.HideControl("a_load.spr");
    page.HideControl("a_save.spr");
    page.AddPicture("c_opt.spr", 320, 240);
    page.AddPicture("c_son.spr", 320, 240);
    page.AddPicture("c_load.spr", 320, 240);
    page.AddAnimButton("a_exit.spr", main[1], kFrames, 600, 440, kTolMenuExit);
    page.AddAnimButton("a_toolbx.spr", main[2], kFrames, 550, 80, kTolMenuOptions);
    page.AddAnimButton("a_baffle.spr", main[3], kFrames, 390, 250, kTolMenuSound);
    page.AddAnimButton("a_disc.spr", main[4], kFrames, 130, 270, kTolMenuLoad);
    page.SetControlRect("a_disc.spr", 70, 250, 135, 310);
    AddQuestionBox(page, main[7], main[8]);
}

void TolMenu_BuildOptionsPage() {
    CMnMenu& page = NewPage();
    const auto& options = Texts().optionsMenu;
    page.SetName(options[0]);
    page.LoadBackground("f_option.tga");
    page.AddButton("b_back.spr", options[1], 600, 440, kTolMenuBack);
    // Each toggle takes a pair of texts and its starting state from the live game variable, read
    // once while the page is built.
    page.AddLabelToggle("s_sub.spr", options[2], options[3], 230, 200, TolDial_ShowText != 0,
                        kTolMenuSubtitles);
    page.AddLabelToggle("s_cross.spr", options[4], options[5], 300, 300, TolWarp_Crosshair != 0,
                        kTolMenuCrosshair);
    page.AddLabelToggle("s_xyinv.spr", options[6], options[7], 430, 300, TolMouse_InvertY != 0,
                        kTolMenuInvertY);
    // The 800 x 600 screen needs the display layer's MMX scaler.
    if ((static_cast<std::uint32_t>(Velkgen::CpuFeatureWord) & Velkgen::kFeatureMmx) != 0)
        page.AddButton("b_rezo.spr", TolDisplay_GetScreenWidth() == 800 ? options[8] : options[9], 430, 205,
                       kTolMenuResolution);
}

void TolMenu_BuildSoundPage() {
    CMnMenu& page = NewPage();
    TolMenuModule& m = TolMenu_Module();
    const auto& sound = Texts().soundMenu;
    page.SetName(sound[0]);
    page.LoadBackground("f_son.tga");
    page.AddButton("b_back.spr", sound[1], 600, 440, kTolMenuBack);
    page.AddSoundSlider("MasterVolume", sound[2], 425, 140, &m.master, kTolMenuMasterVolume);
    page.AddAnimButton("a_baffle.spr", sound[2], kFrames, 300, 140, 0);
    // The rectangle replaces the button's own area and spans its slider too: x from 250 to 500
    // takes in 300 and 425, y from 90 to 150 takes in 140. The three pairs below follow the same
    // pattern, so moving a slider or its picture means checking the rectangle as well.
    page.SetControlRect("a_baffle.spr", 250, 90, 500, 150);
    page.AddSoundSlider("MusicVolume", sound[3], 300, 215, &m.music, kTolMenuMusicVolume);
    page.AddAnimButton("a_harpe.spr", sound[3], kFrames, 425, 215, 0);
    page.SetControlRect("a_harpe.spr", 210, 175, 450, 235);
    page.AddSoundSlider("DialogVolume", sound[4], 450, 290, &m.dialogue, kTolMenuDialogVolume);
    page.AddAnimButton("a_hp.spr", sound[4], kFrames, 325, 290, 0);
    page.SetControlRect("a_hp.spr", 300, 260, 525, 300);
    page.AddSoundSlider("FxVolume", sound[5], 350, 365, &m.effects, kTolMenuFxVolume);
    page.AddAnimButton("a_cloche.spr", sound[5], kFrames, 475, 365, 0);
    page.SetControlRect("a_cloche.spr", 260, 335, 490, 385);
}

void TolMenu_BuildLoadPage() {
    CMnMenu& page = NewPage();
    TolMenuModule& m = TolMenu_Module();
    const auto& load = Texts().loadMenu;
    page.SetName(load[0]);
    page.LoadBackground("f_load.tga");
    page.AddButton("b_back.spr", load[1], 600, 440, kTolMenuBack);
    // The list gets the address of the module's selectedSave, which outlives the page, and the
    // current player's number. Its result decides whether an erase toggle is offered at all.
    const int saves = page.AddSaveList("save.spr", "Listbox", 108, 129, 420, 300, &m.selectedSave, m.player);
    if (saves > 0)
        page.AddToggle("b_erase.spr", load[2], 590, 65, false, kTolMenuErase);
    AddQuestionBox(page, load[3], load[4]);
    // Matches the toggle's initial false, so an erase mode left on by an earlier visit does not
    // carry over.
    m.eraseMode = false;
}

void TolMenu_BuildCDPage() {
    CMnMenu& page = NewPage();
    page.DimBackground(TolDisplay_GetSurface());
    const int disc = TolCD_GetCurrentDisc();
    // The disc number picks both the bank and the text: disc 3 gives "b_cd3.spr" and cdMenu[2].
    // Outside 1 to 4 the index would leave that range, so the page stays a dimmed background
    // without a button, and a warning is given.
    if (disc < 1 || disc > 4) {
        TolDebug_Warning("TolMenu_BuildCDPage(): pas de bouton pour le CD %d", disc);
        return;
    }
    char bank[16];
    std::snprintf(bank, sizeof bank, "b_cd%d.spr", disc);
    page.AddButton(bank, Texts().cdMenu[static_cast<std::size_t>(disc - 1)], 320, 240, 0);
}

void TolMenu_BuildWaitPage() {
    CMnMenu& page = NewPage();
    page.DimBackground(TolDisplay_GetSurface());
    page.AddAnimButton("a_wait.spr", "", kFrames, 600, 420, 0);
    // The wait picture has no text and command 0; its value is set only once the control exists.
    page.SetControlValue("a_wait.spr", 1);
}

void TolMenu_BuildDiskFullPage() {
    CMnMenu& page = NewPage();
    page.DimBackground(TolDisplay_GetSurface());
    page.AddToggle("b_dfull.spr", Texts().messages[2], 320, 240, false, kTolMenuMessageOk);
}

void TolMenu_BuildDiskErrorPage() {
    CMnMenu& page = NewPage();
    page.DimBackground(TolDisplay_GetSurface());
    page.AddToggle("b_derr.spr", Texts().messages[3], 320, 240, false, kTolMenuMessageOk);
}

void TolMenu_BuildCreditsPage() {
    std::vector<std::string> backgrounds;
    // Numbers start at 1 and are padded to two digits, giving "f_cred01.tga" to "f_cred16.tga".
    // The finished list is moved into the page, which then runs the credits from it.
    for (int n = 1; n <= kCreditsPages; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "f_cred%02d.tga", n);
        backgrounds.emplace_back(name);
    }
    CMnMenu& page = NewPage();
    page.StartCredits(std::move(backgrounds), "Credits.txt", kCreditsLeft);
}
