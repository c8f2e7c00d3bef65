/*
 * Keeps the interface sprite bank and picks which of its frame ranges the mouse cursor plays. All
 * functions share g_state: the loader fills its bank, Step chooses a range, shows the current
 * frame and then advances it, and Stop marks that no range runs. The scene engine reaches these
 * functions through the hooks that TolCurseur_InstallSeams fills in.
 */
#include "game1/menus/tol_curseur.h"

#include "engine/base/frame_clock.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/tol_warp.h"

namespace {

TolCurseurState g_state;

void Start(const TolCurseurAnim& anim) {
    g_state.first = anim.first;
    g_state.end = anim.end;
    g_state.cur = anim.first;
}

// The first frame alone identifies an animation, so no two of them may begin at the same frame.
bool Running(const TolCurseurAnim& anim) {
    return g_state.first == anim.first;
}

} // namespace

TolCurseurState& TolCurseur_State() {
    return g_state;
}

void TolCurseur_LoadInterfaceBank() {
    Velkgen::TolSpr_LoadBank(kTolInterfaceBank, &g_state.interfaceBank, false);
}

void TolCurseur_FreeInterfaceBank() {
    // The cursor lets go of the bank first, so that it never shows a freed sprite.
    if (g_state.interfaceBank != nullptr && Velkgen::TolSpr_get_curseur_bank() == g_state.interfaceBank)
        Velkgen::TolSpr_set_curseur(nullptr, 0);
    // A start-up that stopped before the bank was loaded leaves nothing to free.
    if (g_state.interfaceBank != nullptr)
        Velkgen::TolSpr_LibereBank(&g_state.interfaceBank);
}

Velkgen::SprBankData* TolCurseur_GetInterfaceBank() {
    return g_state.interfaceBank;
}

void TolCurseur_Step(int zoneCode, int spriteCode) {
    if ((zoneCode == 1 || zoneCode == 2) && !Running(kTolCurseurZone))
        Start(kTolCurseurZone);
    else if (spriteCode == 1 && !Running(kTolCurseurSprite1))
        Start(kTolCurseurSprite1);
    else if (spriteCode == 2 && !Running(kTolCurseurSprite2))
        Start(kTolCurseurSprite2);
    else if (zoneCode >= 3 && !Running(kTolCurseurSprite2))
        Start(kTolCurseurSprite2);

    // The frame is shown before it is stepped, so a newly started animation shows its first frame
    // for at least one call.
    if (zoneCode < kTolCurseurHidden)
        Velkgen::TolSpr_set_curseur(g_state.interfaceBank, g_state.cur);
    else
        Velkgen::TolSpr_set_curseur(nullptr, 0);

    // Without a running animation there is nothing to step: the frame of the last one stays.
    if (g_state.first < 0)
        return;
    // The flag is consumed here, so further calls within the same tick do not advance the frame.
    if (TolClock_CursorTickFlag != 0) {
        TolClock_CursorTickFlag = 0;
        ++g_state.cur;
    }
    // The end frame is exclusive: the zone animation goes from 12 back to 1, and 13 already
    // belongs to the next one.
    if (g_state.cur == g_state.end)
        g_state.cur = g_state.first;
}

void TolCurseur_Stop() {
    // No animation begins at -1, so the next one asked for starts again from its first frame.
    g_state.first = -1;
}

void TolCurseur_InstallSeams() {
    TolMenuHooks menu = TolMenu_SetHooks(TolMenuHooks());
    menu.loadInterfaceBank = TolCurseur_LoadInterfaceBank;
    menu.freeInterfaceBank = TolCurseur_FreeInterfaceBank;
    menu.interfaceBank = TolCurseur_GetInterfaceBank;
    menu.curseurUpdate = TolCurseur_Step;
    TolMenu_SetHooks(menu);
    TolWarpHooks warp = TolWarp_SetHooks(TolWarpHooks());
    warp.cursorReset = TolCurseur_Stop;
    TolWarp_SetHooks(warp);
}
