// The menu's per-tick step: the page drawn, then the command of a click turned into what it asks, the
// panels' slides, the questions, the disc poll, the chosen player's game and the credits.
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "game1/menus/tol_menu.h"
#include "game1/menus/tol_savegame.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"

#include <string>

namespace {

constexpr int kSaveSlots = 99;
constexpr int kSlideOptions = 30;
constexpr int kSlideSound = 40;
constexpr int kSlidePanel = 30;
// The drives are probed when the tick count is past the last probe by more than this.
constexpr std::int32_t kDiscPollTicks = 100;

TolMenuModule& M() {
    return TolMenu_Module();
}

// Fetched anew at each use, since the builders replace the page and closing deletes it; a pointer
// kept across either would dangle.
CMnMenu* Page() {
    return M().page.get();
}

int Click() {
    return Page() != nullptr ? Page()->Click() : 0;
}

// Everything is disabled first and only the box and its two buttons are enabled again, so the page
// beneath cannot answer while the question stands.
void ShowQuestion() {
    CMnMenu* page = Page();
    page->DisableAll();
    for (const char* name : {"c_yn.spr", "b_oui.spr", "b_non.spr"})
        page->EnableControl(name);
    for (const char* name : {"c_yn.spr", "b_oui.spr", "b_non.spr"})
        page->ShowControl(name);
}

void ShowQuestion(const std::string& yes, const std::string& no) {
    ShowQuestion();
    Page()->SetControlText("c_yn.spr", yes);
    Page()->SetControlText("b_oui.spr", yes);
    Page()->SetControlText("b_non.spr", no);
}

void HideQuestion() {
    CMnMenu* page = Page();
    page->EnableAll();
    for (const char* name : {"c_yn.spr", "b_oui.spr", "b_non.spr"})
        page->HideControl(name);
}

void Move(const char* name, int dx) {
    if (Page() != nullptr)
        Page()->MoveControl(name, dx, 0);
}

void Idle() {
    TolMenuModule& m = M();
    const TolMenuTexts& texts = m.texts;
    const int c = Click();
    switch (c) {
    case kTolMenuBack:
        TolMenu_BuildMainPage();
        break;
    case kTolMenuOptions:
        Page()->DisableAll();
        m.state = kTolMenuOptionsOpening;
        m.slide = 0;
        break;
    case kTolMenuSound:
        Page()->DisableAll();
        m.state = kTolMenuSoundOpening;
        m.slide = 0;
        break;
    case kTolMenuLoad:
        Page()->DisableAll();
        Page()->ShowControl("a_load.spr");
        Page()->ShowControl("a_save.spr");
        m.state = kTolMenuPanelOpening;
        m.slide = 0;
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        // Commands 5 to 9 become players 0 to 4. The game is started by the next tick's
        // PlayerChosen.
        m.player = c - kTolMenuFirstPlayer;
        m.state = kTolMenuPlayerChosen;
        break;
    case kTolMenuCrosshair:
        TolWarp_Crosshair = TolWarp_Crosshair != 0 ? 0 : 1;
        break;
    case kTolMenuInvertY:
        TolMouse_InvertY = TolMouse_InvertY == 0 ? 1 : 0;
        break;
    case kTolMenuSubtitles:
        TolDial_ShowText = TolDial_ShowText != 0 ? 0 : 1;
        break;
    case kTolMenuErase:
        // Changes what a click on a save does: load it, or ask whether to delete it.
        m.eraseMode = !m.eraseMode;
        break;
    case kTolMenuResolution:
        if (TolDisplay_GetScreenWidth() == 640) {
            Page()->SetControlText("b_rezo.spr", texts.optionsMenu[8]);
            TolDisplay_SetNewScreenSize(800, 600);
        } else {
            Page()->SetControlText("b_rezo.spr", texts.optionsMenu[9]);
            TolDisplay_SetNewScreenSize(640, 480);
        }
        break;
    case kTolMenuMasterVolume:
        // The music volume is a share of the master, so a change of the master falls through and
        // recomputes it as well.
        TolSound_GlobalVolume = static_cast<std::int32_t>(m.master * 256.0f);
        [[fallthrough]];
    case kTolMenuMusicVolume:
        // The half rounds to the nearest step: a music share of 0.504 under a master of 0.5 gives
        // 32.5, cut to 32. At a master of 0 the music goes silent but m.music keeps its share, so
        // raising the master again brings it back.
        TolMuzik_SetMaxVol(static_cast<int>(m.music * m.master * 127.0f + 0.5f));
        TolMuzik_SetVolume(TolMuzik_GetMaxVol());
        break;
    case kTolMenuFxVolume:
        TolSound_EffectVolume = static_cast<std::int32_t>(m.effects * 127.0f);
        break;
    case kTolMenuDialogVolume:
        TolDial_VoiceVolume = static_cast<std::int32_t>(m.dialogue * 127.0f);
        break;
    case kTolMenuSaveClicked:
        if (!m.eraseMode) {
            // The menu closes before the load, so that the loop type it restores cannot overwrite
            // one set by the loaded game. The chosen slot is kept in the module, not in the page.
            TolMenu_stop();
            TolSaveGame_Load(m.selectedSave.payload);
        } else {
            ShowQuestion();
            m.state = kTolMenuEraseQuestion;
        }
        break;
    case kTolMenuMessageOk:
        TolMenu_stop();
        break;
    case kTolMenuExit:
        ShowQuestion(texts.mainMenu[9], texts.mainMenu[10]);
        m.state = kTolMenuQuitQuestion;
        break;
    default:
        break;
    }
}

// The panel and its button move right by 1, 2, ... pixels a tick; then the page is replaced.
void Opening(int limit, const char* panel, const char* button, void (*build)()) {
    TolMenuModule& m = M();
    // The steps add up: a limit of 30 moves the panel 1 + 2 + ... + 30 = 465 pixels, a limit of 40
    // moves it 820. One further tick then builds the new page, with state and slide already reset.
    if (m.slide >= limit) {
        m.state = kTolMenuIdle;
        m.slide = 0;
        build();
        return;
    }
    ++m.slide;
    Move(panel, m.slide);
    Move(button, m.slide);
}

void PanelOpening() {
    TolMenuModule& m = M();
    // The slide stays at 30 when the panel is open. PanelClosing counts down from there, so
    // nothing in between may change it.
    if (m.slide >= kSlidePanel) {
        m.state = kTolMenuPanelOpen;
        Page()->EnableControl("a_load.spr");
        Page()->EnableControl("a_save.spr");
        return;
    }
    ++m.slide;
    Move("c_load.spr", -m.slide);
    Move("a_disc.spr", -m.slide);
}

void PanelClosing() {
    TolMenuModule& m = M();
    // Moves by 30, 29, ... 1, the opening's steps in reverse, which brings the panel back by
    // exactly the 465 pixels it had moved. Clicks are not read during the slide.
    if (m.slide > 0) {
        Move("c_load.spr", m.slide);
        Move("a_disc.spr", m.slide);
        --m.slide;
        return;
    }
    m.state = kTolMenuIdle;
    Page()->EnableAll();
    Page()->HideControl("a_load.spr");
    Page()->HideControl("a_save.spr");
}

void PanelOpen() {
    TolMenuModule& m = M();
    switch (Click()) {
    // The same command that opened the panel from the idle state; with the panel open it leads to
    // the list of saves.
    case kTolMenuLoad:
        Page()->DisableAll();
        m.state = kTolMenuIdle;
        TolMenu_BuildLoadPage();
        break;
    case kTolMenuSave:
        ShowQuestion(m.texts.mainMenu[7], m.texts.mainMenu[8]);
        m.state = kTolMenuSaveQuestion;
        break;
    case kMnCommandNoControl:
        m.state = kTolMenuPanelClosing;
        break;
    default:
        break;
    }
}

void SaveQuestion() {
    TolMenuModule& m = M();
    switch (Click()) {
    case kTolMenuYes: {
        // The player is set before any slot is looked at, as in PlayerChosen.
        TolSaveGame_SetPlayer(m.player);
        int slot = 0;
        // Takes the first free slot from 0 to 98. One that exists but cannot be read counts as
        // taken, so it is not overwritten: with 0 and 1 in use and 2 unreadable, the save goes to
        // 3. Reaching 99 means that all are taken.
        while (slot < kSaveSlots && (scan_savegame_file(slot) || TolSaveGame_SlotUnreadable(slot)))
            ++slot;
        if (slot == kSaveSlots) {
            // No free slot: the menu stays open with the panel sliding shut.
            TolDebug_Warning("TolMenu_continue(): plus de place pour sauver le joueur %d (99 sauvegardes)",
                             static_cast<int>(m.player));
            HideQuestion();
            m.state = kTolMenuPanelClosing;
            break;
        }
        const bool saved = TolSaveGame_Save(slot);
        // Closing comes before the error screen, which saves the current loop type as the one to
        // return to; the other way round it would save the menu's own.
        TolMenu_stop();
        if (!saved)
            TolMenu_start_DiskError();
        break;
    }
    case kTolMenuNo:
        HideQuestion();
        m.state = kTolMenuPanelClosing;
        break;
    default:
        break;
    }
}

void EraseQuestion() {
    TolMenuModule& m = M();
    switch (Click()) {
    case kTolMenuYes:
        TolSaveGame_Delete(m.selectedSave.payload);
        // Both answers rebuild the page: after a deletion the list has to be read again, and after
        // a refusal the new page simply replaces the one with the question.
        [[fallthrough]];
    case kTolMenuNo:
        TolMenu_BuildLoadPage();
        m.state = kTolMenuIdle;
        break;
    default:
        break;
    }
}

void QuitQuestion() {
    TolMenuModule& m = M();
    switch (Click()) {
    case kTolMenuNo:
        HideQuestion();
        m.state = kTolMenuIdle;
        break;
    case kTolMenuYes:
        // Closed first, so that the credits save the game's loop type and not the menu's.
        TolMenu_stop();
        TolMenu_start_Credits();
        break;
    default:
        break;
    }
}

// A game goes on only in a scene: the chapter whose start loaded none is named, for its /INIT section is
// what loads the first scene. It is the chapter the section ended in, which may be another than the one it
// started in.
void RequireScene() {
    if (TolWam_GetCurrentLieu() == nullptr)
        TolDebug_Fatal("Wam file load failed : %s", Interp_ChapterPath(Interp_GetChapter()).c_str());
}

void WaitingCD() {
    TolMenuModule& m = M();
    const std::int32_t tick = TolClock_GetTickCount();
    // With the last probe at tick 500, tick 600 still waits and tick 601 probes.
    if (tick - m.discPollTick <= kDiscPollTicks)
        return;
    if (TolCD_CheckRequestedDisc()) {
        debug_log("Changement de CD => insertion CD N°%d", TolCD_GetCurrentDisc());
        // The screen is gone before the game goes on, because the resumed script may open a screen
        // of its own, which a later close would remove.
        TolMenu_stop();
        // A load that was waiting for this disc takes precedence, and the script is then not
        // resumed here. Only a script that did resume must have ended up with a scene.
        if (!TolSaveGame_FinishPendingLoad() && Interp_Resume())
            RequireScene();
    }
    m.discPollTick = tick;
}

void PlayerChosen() {
    TolMenuModule& m = M();
    TolSaveGame_SetPlayer(m.player);
    int newest = -1;
    SYSTEMTIME newestTime{};
    for (int slot = 0; slot < kSaveSlots; ++slot) {
        if (!scan_savegame_file(slot))
            continue;
        // The first save found is taken without comparing, since newestTime holds no real time
        // yet. After that only a strictly later one wins, so of two equal times the lower slot
        // stays. The time is copied because the next scan reuses the shared header.
        if (newest < 0 || CompareSystemTime(TolSaveGame_ListHeader.saveTime, newestTime) == 1) {
            newest = slot;
            newestTime = TolSaveGame_ListHeader.saveTime;
        }
    }
    TolMenu_stop();
    // A save the install cannot restore was refused with its reason: a new game starts instead.
    if (newest >= 0 && TolSaveGame_Load(newest))
        return;
    if (!Interp_RunInit())
        TolDebug_Warning("PB avec la zone INIT du Fichier scenar : %s",
                         Interp_ChapterPath(Interp_GetChapter()).c_str());
    // A start that waits for its world's disc has shown the change-disc screen: the rest of the section,
    // with its scene, runs once the disc is in.
    if (!TolCD_IsDiscRequested())
        RequireScene();
}

void Credits() {
    switch (Click()) {
    case kMnCommandCreditsInterrupted:
        // An interruption ends the program at once, even if a paused script started the credits;
        // only credits that ran to their end give it the chance to resume.
        TolMenu_Terminate(0);
        break;
    case kMnCommandCreditsEnded:
        TolMenu_stop();
        // Credits the script started paused it; otherwise they came from the quit question.
        if (!Interp_Resume())
            TolMenu_Terminate(0);
        break;
    default:
        break;
    }
}

} // namespace

// One tick of the menu: music upkeep, drawing, then the handler of the current state. At most one
// handler runs a tick, and it runs after the drawing, so a page that it builds or a control that
// it moves is first seen on the next tick.
void TolMenu_Step() {
    TolMenuModule& m = M();
    TolSound_GereMusik();
    TolDisplay_LockSurface();
    Velkgen::TolSpr_SetDrawSurface(TolDisplay_GetSurface());
    if (Page() != nullptr)
        Page()->Draw();
    // Drawn after the page, so that the cursor lies on top of it.
    if (m.cursorShown)
        TolDraw_MouseCursor();
    // Unlocked before the handlers run, as they can change the screen size, load a game or end the
    // program.
    TolDisplay_UnlockSurface();
    // Without a page there is nothing to click, and several handlers use the page without checking
    // it.
    if (Page() == nullptr)
        return;
    switch (m.state) {
    case kTolMenuIdle:
        Idle();
        break;
    case kTolMenuOptionsOpening:
        Opening(kSlideOptions, "c_opt.spr", "a_toolbx.spr", TolMenu_BuildOptionsPage);
        break;
    case kTolMenuSoundOpening:
        Opening(kSlideSound, "c_son.spr", "a_baffle.spr", TolMenu_BuildSoundPage);
        break;
    case kTolMenuPanelOpening:
        PanelOpening();
        break;
    case kTolMenuPanelClosing:
        PanelClosing();
        break;
    case kTolMenuSaveQuestion:
        SaveQuestion();
        break;
    case kTolMenuEraseQuestion:
        EraseQuestion();
        break;
    case kTolMenuQuitQuestion:
        QuitQuestion();
        break;
    case kTolMenuPanelOpen:
        PanelOpen();
        break;
    case kTolMenuWaitingCD:
        WaitingCD();
        break;
    case kTolMenuPlayerChosen:
        PlayerChosen();
        break;
    case kTolMenuCredits:
        Credits();
        break;
    default:
        break;
    }
}
