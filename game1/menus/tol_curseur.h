// The interface sprite bank "interfac.spr" and the animated cursor of the panoramic view: which of the
// bank's three animations runs tells the player what lies under the cursor. The view calls
// TolCurseur_Update every frame with the zone kind and the hover code under the cursor.
#pragma once

#include "engine/media/spr.h"

#include <cstdint>

inline constexpr const char* kTolInterfaceBank = "interfac.spr";

// One animation of the bank: frames first .. end - 1.
struct TolCurseurAnim {
    std::int32_t first;
    std::int32_t end;
};
inline constexpr TolCurseurAnim kTolCurseurZone = {1, 13};     // a zone of kind 1 or 2
inline constexpr TolCurseurAnim kTolCurseurSprite1 = {13, 25}; // an animation of hover code 1
inline constexpr TolCurseurAnim kTolCurseurSprite2 = {25, 40}; // hover code 2, and zones of kind 3 on
// A zone kind from this on shows no cursor sprite.
inline constexpr int kTolCurseurHidden = 1000;

// The module's state: first is -1 while no animation runs.
struct TolCurseurState {
    Velkgen::SprBankData* interfaceBank = nullptr;
    std::int32_t first = -1;
    std::int32_t end = 0;
    std::int32_t cur = 0;
};
TolCurseurState& TolCurseur_State();

// Loads the bank from the sprite folder (start-up); a failure is the sprite layer's to report.
void TolCurseur_LoadInterfaceBank();
void TolCurseur_FreeInterfaceBank();
Velkgen::SprBankData* TolCurseur_GetInterfaceBank(); // TolInterface_Bank

// Chooses the animation for the zone kind and the hover code, shows its current frame as the cursor and
// steps it once a tick.
void TolCurseur_Step(int zoneCode, int spriteCode);
// No animation runs (the view cleared the cursor).
void TolCurseur_Stop();

// Fills the scene engine's seams: the interface bank, the cursor's update and its reset.
void TolCurseur_InstallSeams();
