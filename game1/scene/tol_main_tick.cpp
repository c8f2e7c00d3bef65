// The game tick, the loop type, the intro chain and the seams the game loop fills.
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "game1/menus/tol_savegame.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_closeup.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/view_big_spr.h"
#include "platform/message_box.h"
#include "platform/settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Keeps the screen size and inverts the full-screen flag, then has Relecture reopen the window in
// the new mode. The input module calls this through its toggleFullScreen hook.
void ToggleFullScreen() {
    TolDisplay_SetStartScreen(TolDisplay_GetScreenWidth(), TolDisplay_GetScreenHeight(),
                              !TolDisplay_IsFullScreen());
    TolConfig_ModeSwitched();
    Relecture();
    // Reopening may give another handle, and the input module reads this copy through its window
    // hook.
    TolMain_WindowHandle = TolMain_Window().window;
}

} // namespace

// Since the previous type is returned, a caller can put it back when its own mode ends.
std::int32_t TolMain_SetLoopType(std::int32_t type) {
    const std::int32_t previous = TolLoopType;
    TolLoopType = type;
    // The message mode shares this switch with the view because a message is drawn over a freshly
    // rendered view.
    TolDisplay_EnableRenderWarp800(type == kTolLoopWarp || type == kTolLoopMessage, "TolMain_SetLoopType(%d)",
                                   static_cast<int>(type));
    return previous;
}

std::int32_t TolMain_GetLoopType() {
    return TolLoopType;
}

// Runs one pass of the game. The pointer is held and the tick flag cleared on every pass, but
// music, voice and the current mode advance only while the window is active.
void TolMain_Tick(Velkgen::TimedEvent*) {
    TolMouse_HoldPointer();
    if (TolMain_Window().IsActive()) {
        // Music and voice are serviced before the mode's handler, so they advance under every loop
        // type, even one with no handler.
        TolMuzik_continue();
        TolSound_GereVoix2();
        switch (TolLoopType) {
        case kTolLoopWarp:
            TolWarp_continue();
            break;
        case kTolLoopHnm:
            TolHnm_continue();
            break;
        case kTolLoopDial: {
            // Read once, before TolDial_Display can change it, so that the same value decides both
            // the background and the flip in this pass.
            const int mode = TolDial_GetCurrentReplyMode();
            // In mode 2 the view and the big object are drawn first and the surface is unlocked,
            // so the dialogue lands on top of them.
            if (mode == 2) {
                TolWarp_Render();
                BigObj_Gestion();
                TolDisplay_UnlockSurface();
            }
            TolDial_Display();
            // With mode -1 the dialogue still gets its call, but this pass does not present the
            // frame.
            if (mode != -1) {
                TolDisplay_LockAndAutoBlit();
                TolMain_Window().Flip();
            }
            break;
        }
        // The menu only draws, so the blit and the flip are done here. The view, video, pirogue,
        // message and big sprite handlers are called without a flip after them.
        case kTolLoopMenu:
            TolMenu_continue();
            TolDisplay_LockAndAutoBlit();
            TolMain_Window().Flip();
            break;
        case kTolLoopPirogue:
            pz_pirogue_loop();
            break;
        case kTolLoopMessage:
            TolMessage_continue();
            break;
        case kTolLoopBigSpr:
            ViewBigSpr_continue();
            break;
        default:
            // No mode runs under the other types.
            break;
        }
    }
    // Cleared last, so that the handlers of this pass can still see the flag, and cleared for an
    // inactive window too, so that no old tick waits for its return.
    TolClock_TickFlag = 0;
}

// Tries one video of the chain. Called first at the end of start-up, it is called again by the
// video player through the playNextIntro hook.
bool TolMain_PlayNextIntro() {
    // Set before TolHnm_start, so that the player's isIntroRunning hook already answers true while
    // the video is being opened.
    TolMain_IntroFlag = true;
    char video[32];
    char sound[32];
    // Two digits with a leading zero: counter 3 gives intro03.hnm here and intro03.apc for the
    // sound.
    std::snprintf(video, sizeof video, "intro%02d.hnm", static_cast<int>(TolMain_IntroCounter));
    std::snprintf(sound, sizeof sound, "intro%02d.apc", static_cast<int>(TolMain_IntroCounter));
    TolSound_GereMusik();
    int voice = -1;
    // The sound is loaded before it is known whether the video exists, so its warnings are held
    // until the outcome decides what becomes of them. A voice still at -1 means that no sound was
    // loaded.
    const std::string soundWarnings =
        TolDebug_HoldWarnings([&sound, &voice] { voice = TolSound_load_voix2(sound); });
    const bool started = TolHnm_start(video);
    if (started) {
        // Moves on at once, so the next call asks for the following number.
        ++TolMain_IntroCounter;
    } else {
        TolMain_IntroFlag = false;
        TolMain_IntroCounter = 1;
        // An intro's sound that loaded without its video: the video is the one missing, not the end of
        // the chain.
        if (voice != -1)
            TolFile_CheckNeeded(TolFile_GetPathHnm(video), "TolMain_PlayNextIntro");
    }
    // The chain ends at the first number without a video, which has no sound either.
    TolDebug_ReleaseWarnings(soundWarnings, !started);
    // The result is true even when the chain has ended; TolMain_IntroFlag is what tells the two
    // cases apart.
    return true;
}

// Each block swaps in an empty hook set to get the current one back, fills its own fields and
// installs the result. Fields filled by another module's installer are thus kept, and each block
// must finish with its second SetHooks call.
void TolMain_InstallSeams() {
    TolHnmHooks hnm = TolHnm_SetHooks(TolHnmHooks());
    hnm.getLoopType = [] { return static_cast<int>(TolMain_GetLoopType()); };
    // The hook returns nothing, so the wrapper drops the previous type.
    hnm.setLoopType = [](int type) { TolMain_SetLoopType(type); };
    hnm.isIntroRunning = [] { return TolMain_IntroFlag; };
    hnm.playNextIntro = [] { TolMain_PlayNextIntro(); };
    TolHnm_SetHooks(hnm);

    TolClockHooks clock = TolClock_SetHooks(TolClockHooks());
    clock.isWindowActive = [] { return TolMain_Window().IsActive(); };
    clock.isPaused = [] { return TolMain_Paused; };
    clock.loopType = [] { return static_cast<int>(TolMain_GetLoopType()); };
    TolClock_SetHooks(clock);

    TolSaveGame_InstallSeams();

    TolDisplayHooks display = TolDisplay_SetHooks(TolDisplayHooks());
    display.messageBox = [](const char* text, const char* caption) {
        platform::MessageBox(nullptr, text, caption, platform::kMbOk);
    };
    display.setSpriteClip = Velkgen::TolSpr_SetClip;
    // Lets the display module replace the handle when it changes the window itself.
    display.setWindowHandle = [](platform::WindowHandle window) { TolMain_WindowHandle = window; };
    display.getLoopType = TolMain_GetLoopType;
    display.setLoopType = [](std::int32_t type) { TolMain_SetLoopType(type); };
    TolDisplay_SetHooks(display);

    TolCDHooks cd = TolCD_SetHooks(TolCDHooks());
    cd.isWindows98orLater = [] { return IsWindows98orLater; };
    TolCD_SetHooks(cd);

    Velkgen::TolSprHooks spr = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    spr.refillMusic = TolMuzik_Refill;
    Velkgen::TolSpr_SetHooks(spr);

    TolSoundHooks sound = TolSound_SetHooks(TolSoundHooks());
    sound.flip = [] { TolMain_Window().Flip(); };
    TolSound_SetHooks(sound);

    TolInputHooks input = TolInput_SetHooks(TolInputHooks());
    input.getLoopType = TolMain_GetLoopType;
    input.window = [] { return TolMain_WindowHandle; };
    input.toggleFullScreen = ToggleFullScreen;
    input.isCloseUpObjectShown = BigObj_IsShown;
    input.isCloseUpOpen = TolCloseUp_IsOpen;
    input.isDialogueRunning = TolDial_IsRunning;
    input.stopDialogue = TolDial_Stop;
    input.startMenu = TolMenu_start;
    input.stopMenu = TolMenu_stop;
    TolInput_SetHooks(input);

    InterpHooks interp = Interp_SetHooks(InterpHooks());
    interp.isDialogueRunning = TolDial_IsRunning;
    interp.isObjectHeld = Inventaire_HasObj_id;
    interp.setObjectInHand = Inventaire_SetObjEnMain_id;
    Interp_SetHooks(interp);

    // The view reaches the dialogue, the close-ups, the puzzles and the inventory through their entry points.
    TolWarpHooks warp = TolWarp_SetHooks(TolWarpHooks());
    warp.isDialogueRunning = TolDial_IsRunning;
    warp.subjectCount = TolDial_SubjectCount;
    warp.drawSujets = TolDial_DrawSujets;
    warp.drawSujetColumn = TolDial_DrawSujetColumn;
    warp.hitSujet = TolDial_HitSujet;
    warp.runConditions = Interp_RunConditions;
    warp.isCloseUpObjectShown = BigObj_IsShown;
    warp.isCloseUpOpen = TolCloseUp_IsOpen;
    warp.closeUpContinue = TolCloseUp_continue;
    warp.puzzleMode = pz_GetMode;
    warp.puzzleContinue = pz_continue;
    warp.spiderDraw = pz_araig_draw;
    warp.octopusDrawsSight = pz_poulpe_aff_viseur;
    warp.blackbirdBusy = pz_merle_IsBusy;
    warp.blackbirdState = pz_merle_GetState;
    warp.setBlackbirdState = pz_merle_SetState;
    warp.blackbirdHover = pz_merle_survol;
    warp.blackbirdClick = pz_merle_gere_clic;
    warp.spiderZoneAtCentre = pz_araig_zone_at_centre;
    // The click handler compares this answer with 1 to know that the click was used up, hence the
    // conversion from bool. With 0, the click goes on to the zone.
    warp.spiderClick = [] { return pz_araig_gere_clic() ? 1 : 0; };
    warp.puzzleClick = [](zclic* zone) { return pz_gere_clic(zone) ? 1 : 0; };
    warp.firefliesEndOfMove = pz_lucioles_end_move;
    warp.takeObject = Inventaire_PrendObj_id_nspr;
    warp.objectBank = Inventaire_GetObjectBank;
    warp.inventoryBar = Inventaire_Gestion;
    warp.bigObject = BigObj_Gestion;
    warp.interfaceBank = TolInterface_GetBank;
    warp.cursorUpdate = TolCurseur_Update;
    warp.quit = TolMain_Quit;
    TolWarp_SetHooks(warp);
}
