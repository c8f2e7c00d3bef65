// The menu module: its state, the start functions that open a screen, the closing, and the seams through
// which the rest of the game reaches it.
#include "game1/menus/tol_menu.h"

#include "engine/base/disc.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/framework/application.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "platform/code_page.h"
#include "platform/message_box.h"

namespace {

TolMenuModule g_menu;

void ApplicationTerminate(int exitCode) {
    Velkgen::CApplication().Terminate(exitCode);
}
TolMenuTerminate g_terminate = ApplicationTerminate;

// What sets one screen apart from another when it opens. With menuLoop false the running loop type
// stays as it is, and the caller has to drive the menu step itself. The state picks the handler
// that the step will run; cursorShown makes the step draw the mouse cursor, while menuCursor only
// selects the menu's cursor sprite.
struct StartRow {
    const char* log;
    bool menuLoop;
    void (*build)();
    std::int32_t state;
    bool menuCursor;
    bool cursorShown;
    bool escapeCloses;
};

void Start(const StartRow& row) {
    debug_log("%s", row.log);
    TolMenuModule& m = g_menu;
    // Saved before the switch to the menu loop, because TolMenu_Close goes back to it. A screen
    // opened from another one should therefore follow a close, or the menu loop itself would be
    // saved as the one to return to.
    m.previousLoopType = TolMain_GetLoopType();
    if (row.menuLoop)
        TolMain_SetLoopType(kTolLoopMenu);
    row.build();
    m.state = row.state;
    // The sliders show the settings as fractions; the music's is its share of the master volume.
    m.master = static_cast<float>(TolSound_GlobalVolume) * 0.00390625f;
    // The factors are 1/256 and about 1/127. A global volume of 128 gives a master of 0.5; a music
    // maximum of 32 is then 0.252 / 0.5, about 0.504. A silent master would divide by zero, so the
    // music share becomes 0.
    m.music = m.master != 0.0f ? static_cast<float>(TolMuzik_GetMaxVol()) * 0.007874016f / m.master : 0.0f;
    m.effects = static_cast<float>(TolSound_EffectVolume) * 0.007874016f;
    m.dialogue = static_cast<float>(TolDial_VoiceVolume) * 0.007874016f;
    if (row.menuCursor)
        Velkgen::TolSpr_set_curseur(m.cursorBank, 0);
    m.cursorShown = row.cursorShown;
    m.escapeCloses = row.escapeCloses;
}

void StartMain() {
    Start({"TolMenu_start()", true, TolMenu_BuildMainPage, kTolMenuIdle, true, true, true});
}

void StartPlayer() {
    Start({"TolMenu_start_Player()", true, TolMenu_BuildPlayerPage, kTolMenuIdle, true, true, false});
}

} // namespace

TolMenuModule& TolMenu_Module() {
    return g_menu;
}

void TolMenu_start_CD() {
    Start({"TolMenu_start_CD()", true, TolMenu_BuildCDPage, kTolMenuWaitingCD, true, true, false});
    // Counts from the opening, so the first probe of the drives waits a full poll interval.
    g_menu.discPollTick = TolClock_GetTickCount();
}

void TolMenu_start_PleaseWait() {
    Start({"TolMenu_start_PleaseWait()", false, TolMenu_BuildWaitPage, kTolMenuIdle, false, false, false});
}

void TolMenu_start_DiskFull() {
    Start({"TolMenu_start_DiskFull()", true, TolMenu_BuildDiskFullPage, kTolMenuIdle, false, true, false});
}

void TolMenu_start_DiskError() {
    Start({"TolMenu_start_DiskError()", true, TolMenu_BuildDiskErrorPage, kTolMenuIdle, false, true, false});
}

void TolMenu_start_Credits() {
    Start({"TolMenu_start_Credits()", true, TolMenu_BuildCreditsPage, kTolMenuCredits, false, false, false});
}

void TolMenu_ShowLaunchBox() {
    debug_log("TolMenu_start_LaunchBox()");
    const TolMenuTexts& texts = g_menu.texts;
    // The lists are empty until Menu.txt has been read, so each index is checked and a missing
    // text becomes an empty one.
    const std::string text = texts.messages.size() > 1 ? texts.messages[1] : std::string();
    const std::string caption = texts.messages.empty() ? std::string() : texts.messages[0];
    // Menu.txt is Windows-1252; the box takes UTF-8.
    platform::MessageBox(TolMain_WindowHandle, platform::AnsiCodePageToUtf8(text),
                         platform::AnsiCodePageToUtf8(caption), platform::kMbOk);
}

bool TolMenu_IsWaitingCD() {
    // Closing a screen leaves its state value behind, so the state alone could still say waiting
    // after the disc screen has gone; the loop type rules that out.
    return TolMain_GetLoopType() == kTolLoopMenu && g_menu.state == kTolMenuWaitingCD;
}

void TolMenu_Close() {
    debug_log("TolMenu_stop()");
    TolMenu_FreePage();
    // Back to the loop that ran before the screen opened. The state and the volume fractions are
    // not touched.
    TolMain_SetLoopType(g_menu.previousLoopType);
}

void TolMenu_FreeAll() {
    TolMenu_FreePage();
    if (g_menu.cursorBank == nullptr)
        return;
    // The mouse cursor must not point into the freed bank.
    if (Velkgen::TolSpr_get_curseur_bank() == g_menu.cursorBank)
        Velkgen::TolSpr_clear_curseur();
    Velkgen::TolSpr_LibereBank(&g_menu.cursorBank);
}

TolMenuTerminate TolMenu_SetTerminate(TolMenuTerminate terminate) {
    const TolMenuTerminate previous = g_terminate;
    // Null puts the default back, so the pointer can be called without a check.
    g_terminate = terminate != nullptr ? terminate : ApplicationTerminate;
    return previous;
}

void TolMenu_Terminate(int exitCode) {
    g_terminate(exitCode);
}

void TolMenu_InstallSeams() {
    // Setting an empty table hands back the current one, which is filled in and set again. Entries
    // that another module has put there, such as the cursor's in this same table, are kept that
    // way; the tables below are handled alike.
    TolMenuHooks menu = TolMenu_SetHooks(TolMenuHooks());
    menu.mainInit = TolMenu_ReadAndLoad;
    menu.free = TolMenu_FreeAll;
    menu.start = StartMain;
    menu.stop = TolMenu_Close;
    menu.continue_ = TolMenu_Step;
    menu.startLaunchBox = TolMenu_ShowLaunchBox;
    menu.startPlayer = StartPlayer;
    TolMenu_SetHooks(menu);

    TolInputHooks input = TolInput_SetHooks(TolInputHooks());
    input.startMenu = TolMenu_start;
    input.stopMenu = TolMenu_stop;
    // Read at the moment of the call, so the answer follows the screen that was opened last.
    input.menuMayClose = [] { return g_menu.escapeCloses; };
    TolInput_SetHooks(input);

    TolCDHooks cd = TolCD_SetHooks(TolCDHooks());
    cd.startChangeDiscMenu = TolMenu_start_CD;
    TolCD_SetHooks(cd);

    TolSoundHooks sound = TolSound_SetHooks(TolSoundHooks());
    sound.startPleaseWait = TolMenu_start_PleaseWait;
    sound.menuContinue = TolMenu_continue;
    sound.menuStop = TolMenu_stop;
    sound.startDiskFull = TolMenu_start_DiskFull;
    sound.startDiskError = TolMenu_start_DiskError;
    TolSound_SetHooks(sound);

    InterpHooks interp = Interp_SetHooks(InterpHooks());
    interp.startCredits = TolMenu_start_Credits;
    interp.isWaitingForDisc = TolMenu_IsWaitingCD;
    Interp_SetHooks(interp);
}

void TolMenu_Reset() {
    // Must come before the module is overwritten, or the pointer to the cursor bank would be lost
    // with the bank still loaded.
    TolMenu_FreeAll();
    g_menu = TolMenuModule();
    g_terminate = ApplicationTerminate;
}
