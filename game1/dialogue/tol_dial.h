// The game's dialogue glue: the world's dialogue files and resident hero, the dialogue run in main-loop
// type 2 with the warp camera turned towards each speaker and the speaker's panorama animation hidden
// while its head talks, the dialogues inside videos, and the entry points the scene engine reaches
// through its seams.
#pragma once

#include "game1/dialogue/dlg_dialog.h"

#include <cstdint>

namespace Velkgen {
class CSurface;
}

// The program's one dialogue object.
dlg_Dialog& TolDial_GetDialog();

inline constexpr float kTolDialPitchDS = 0.35616299510002136f; // the "DS" speaker is seen 20.4 degrees up
inline constexpr float kTolDialDefaultFocal = 76.0f;

void TolDial_ResetMondeIndex();
// Loads a world's dialogue texts, command lines and characters, and makes its hero the one resident.
void TolDial_LoadMondeFiles(const char* text, const char* command, const char* persos, int world);
void TolDial_FreeAll();

bool TolDial_start(std::int32_t n);
bool TolDial_Initialise(std::int32_t n);
// One clock tick of loop type 2; false when the dialogue is over.
bool TolDial_continue();
bool TolDial_Update();
int TolDial_Display(Velkgen::CSurface* surface);
void TolDial_stop();
void TolDial_Remove();
bool TolDial_IsDialDisplayable800(std::int32_t n);

// The dialogue-running flag (saved with the game).
bool TolDial_IsDialogueRunning();
void TolDial_SetDialogueRunning(bool running);

// What the dialogue has done to the warp camera so far, which every stop undoes.
struct TolDialCameraChanges {
    bool turned = false;      // turned by pi (towards or away from the hero)
    bool pitchedDS = false;   // pitched up for "DS"
    bool levelled = false;    // pitched by the pitch it had at the start, for the faces
    bool fieldOfView = false; // set to a speaker's focal
};
const TolDialCameraChanges& TolDial_GetCameraChanges();
// The panorama animation hidden for the speaker, -1 for none.
int TolDial_GetHiddenAnimation();

// Fills the scene engine's seams (dialogues, subjects, clock, video player, interpreter, input).
void TolDial_InstallSeams();
