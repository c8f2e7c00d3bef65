// The first game's sprite layer: sprite banks loaded and freed with checks and messages, sprites drawn in
// three modes through the sprite library, the mouse cursor and the object in hand, and the overlay banks
// drawn over a travel video. It owns the one destination record every drawing call receives.
#pragma once

#include "engine/3d/surface.h"
#include "engine/media/spr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen {

// What the layer needs of the display, the mouse, the script and the scene, set by the game.
struct TolSprOverlayCharacter {
    std::string spritePrefix; // the character's sprite prefix
    bool hidden = false;      // the character is hidden: its overlay is not loaded
};
struct TolSprHooks {
    // The current screen size; 640 x 480 without a hook.
    void (*screenSize)(int* width, int* height) = nullptr;
    // The display's pixel format in its place (tests); unset in the game, where the layer asks the
    // primary surface itself (TolSpr_PrimaryPixelFormat).
    SprDirectDrawPixelFormat (*primaryPixelFormat)() = nullptr;
    // The mouse position kept by the mouse callback; (0, 0) without a hook.
    void (*mousePosition)(int* x, int* y) = nullptr;
    // Sets the game variable OBJETENMAIN to 0.
    void (*clearObjectInHandVariable)() = nullptr;
    // Tops up the streamed music before a file is read; the music's own refill without a hook.
    void (*refillMusic)() = nullptr;
    // The id_spf records, in list order, of the first destination record of the view whose target is the
    // destination view; none without a hook.
    std::vector<TolSprOverlayCharacter> (*overlayCharacters)(int view, int destinationView) = nullptr;
};
// Installs the hooks and returns those they replace.
TolSprHooks TolSpr_SetHooks(const TolSprHooks& hooks);

// The main window's primary surface's pixel format; RGB565 while no window is open.
SprDirectDrawPixelFormat TolSpr_PrimaryPixelFormat();

inline constexpr int kTolSprMaxSpf = 10; // MAX_SPF
inline constexpr int kTolSprModeNormal = 0;
inline constexpr int kTolSprModeHalf = 1;
inline constexpr int kTolSprModeLit = 2;
inline constexpr int kTolSprModeError = 999;

// The destination record of every drawing call.
SprDest& TolSpr_Dest();

void TolSpr_MainInit();
void TolSpr_End();
void TolSpr_SetClip(int left, int top, int width, int height);
// Points the destination at a locked surface (its pixels and pitch).
void TolSpr_SetDrawSurface(const CSurface& surface);

bool TolSpr_LoadBank(const char* name, SprBankData** handle, bool fullPath);
void TolSpr_LibereBank(SprBankData** handle);

void TolSpr_Aff(const SprBankData* bank, int sprite, int x, int y, int mode);
void TolSpr_Aff_centre(const SprBankData* bank, int sprite, int x, int y, int mode);
bool TolSpr_GetSize(const SprBankData* bank, int sprite, int* width, int* height);
int TolSpr_GetNbSprBank(const SprBankData* bank);

// Cursor.
void TolSpr_set_curseur(SprBankData* bank, int sprite);
SprBankData* TolSpr_get_curseur_bank();
int TolSpr_get_curseur_num();
void TolSpr_set_curseur_num(int sprite);
void TolSpr_clear_curseur();
void TolSpr_reset_curseur();
bool TolSpr_aff_curseur(int x, int y);
bool TolSpr_aff_curseur_souris();
bool TolSpr_aff_curseur_centre();

// Object in hand.
void TolSpr_set_objetenmain(int sprite, SprBankData* bank);
int TolSpr_get_objetenmain_num();
SprBankData* TolSpr_get_objetenmain_bank();

// Overlay banks of a move.
void TolSpr_init_spf(int view, int destinationView);
void TolSpr_aff_spf(int frame);
// The overlay banks draw one sprite a frame of the move's video: a video of more frames than a bank has
// sprites (another move's video, or a bank of another move) is told once per video and bank, naming both.
void TolSpr_check_spf(const char* video, int frames);
void TolSpr_clear_spf();
int TolSpr_GetNbSpf();
SprBankData* TolSpr_GetSpf(int index);

} // namespace Velkgen
