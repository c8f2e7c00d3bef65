// The entry points the scene engine and the game loop call in the dialogues, the menus and the interface
// bank, and the puzzles.
//
// Each module has one hooks struct, which the module fills at the program's start (TolDial_InstallSeams,
// TolMenu_InstallSeams and TolCurseur_InstallSeams, pz_InstallSeams) and the scene's tests fill with
// stand-ins; null members do nothing and read as false, 0, null or the value named beside them. The
// functions below carry the modules' own names and go through the hooks, so that the callers read as the
// game does.
#pragma once

#include "engine/media/spr.h"
#include "engine/scene/wam_records.h"

#include <cstdint>

// Dialogues ------------------------------------------------------------------------------------------
struct TolDialHooks {
    void (*resetMonde)() = nullptr; // the dialogues of the world are reset (start-up)
    void (*free)() = nullptr;
    bool (*isRunning)() = nullptr;
    int (*replyMode)() = nullptr; // the current reply mode of the running dialogue; -1 without one
    void (*display)() = nullptr;  // one frame of the dialogue (loop type 2)
    void (*drawSujets)() = nullptr;
    void (*drawSujetColumn)() = nullptr;
    int (*hitSujet)() = nullptr;                           // -1 (no click yet) without a hook
    int (*subjectCount)(std::int32_t character) = nullptr; // the character's subjects
    void (*stop)() = nullptr;
    // The subject commands of the scripts: the text names a character, then subjects.
    void (*enableSuj)(const char* text) = nullptr;
    void (*disableSuj)(const char* text) = nullptr;
    void (*killSuj)(const char* text) = nullptr;
    void (*clearSuj)(std::int32_t character) = nullptr; // empties the character's subject list
    // A world's subject sprite bank and its dialogue, comment and info texts.
    void (*loadMonde)(const char* subjectBank, const char* dialogues, const char* comments,
                      const char* infos) = nullptr;
};
TolDialHooks TolDial_SetHooks(const TolDialHooks& hooks);

void TolDial_ResetMonde();
void TolDial_Free();
bool TolDial_IsRunning();
int TolDial_GetCurrentReplyMode();
void TolDial_Display();
void TolDial_DrawSujets();
void TolDial_DrawSujetColumn();
// A subject of the grid that was clicked (0 or more), -2 for a click outside the grid, -1 for no click.
int TolDial_HitSujet();
int TolDial_SubjectCount(std::int32_t character);
void TolDial_Stop();
void TolDial_EnableSuj(const char* text);
void TolDial_DisableSuj(const char* text);
void TolDial_KillSuj(const char* text);
void TolDial_ClearSuj(std::int32_t character);
void TolDial_LoadMonde(const char* subjectBank, const char* dialogues, const char* comments,
                       const char* infos);

// Menus and the interface bank -----------------------------------------------------------------------
struct TolMenuHooks {
    void (*mainInit)() = nullptr;
    void (*free)() = nullptr;
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*continue_)() = nullptr; // one step of the open menu (loop type 5)
    void (*startLaunchBox)() = nullptr;
    void (*startPlayer)() = nullptr;
    void (*loadInterfaceBank)() = nullptr;
    void (*freeInterfaceBank)() = nullptr;
    Velkgen::SprBankData* (*interfaceBank)() = nullptr; // null without a hook
    void (*curseurUpdate)(int kind, int code) = nullptr;
};
TolMenuHooks TolMenu_SetHooks(const TolMenuHooks& hooks);

void TolMenu_MainInit();
void TolMenu_Free();
void TolMenu_start();
void TolMenu_stop();
void TolMenu_continue();
void TolMenu_start_LaunchBox();
void TolMenu_start_Player();
void TolInterface_LoadBank();
void TolInterface_FreeBank();
Velkgen::SprBankData* TolInterface_GetBank();
// The cursor animation for a zone kind and a hover code.
void TolCurseur_Update(int kind, int code);

// Puzzles --------------------------------------------------------------------------------------------
struct TolPuzzleHooks {
    void (*mandalaLogSolution)() = nullptr;
    void (*terminate)() = nullptr;
    void (*merleGereClic)() = nullptr;
    bool (*araigGereClic)() = nullptr;
    bool (*gereClic)(zclic* zone) = nullptr;
    void (*continue_)() = nullptr;
    int (*mode)() = nullptr; // the puzzle mode; 0 without a hook
    void (*araigDraw)() = nullptr;
    bool (*araigZoneAtCentre)() = nullptr;
    bool (*poulpeAffViseur)() = nullptr;
    void (*merleSurvol)() = nullptr;
    int (*merleState)() = nullptr; // 0 to 3
    void (*setMerleState)(int state) = nullptr;
    bool (*merleBusy)() = nullptr;
    void (*pirogueLoop)() = nullptr; // the tick of loop type 9
    // The fireflies' end of a move with no destination; unset, as the puzzle does nothing there.
    void (*luciolesEndMove)() = nullptr;
    void (*batonUp)() = nullptr; // the raised dowsing rod, each frame
};
TolPuzzleHooks TolPuzzle_SetHooks(const TolPuzzleHooks& hooks);

void pz_mandala_log_solution();
void pz_terminate();
void pz_merle_gere_clic();
bool pz_araig_gere_clic();
bool pz_gere_clic(zclic* zone);
void pz_continue();
int pz_GetMode();
void pz_araig_draw();
bool pz_araig_zone_at_centre();
bool pz_poulpe_aff_viseur();
void pz_merle_survol();
int pz_merle_GetState();
void pz_merle_SetState(int state);
bool pz_merle_IsBusy();
void pz_pirogue_loop();
void pz_lucioles_end_move();
void BatonUp();

// Every hook above back to nothing (tests).
void TolGameSeams_Reset();
