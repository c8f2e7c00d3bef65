// The drawing the game-play services do over the panorama: sprites of a bank, the mouse cursor, and text
// in one of the game's fonts. The services draw through these entry points; the tests put a recorder in
// their place.
#pragma once

#include "engine/media/spr.h"

#include <cstdint>

namespace Velkgen {
class CSurface;
}

struct TolDrawHooks {
    void (*sprite)(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) = nullptr;
    void (*spriteCentre)(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) = nullptr;
    void (*mouseCursor)() = nullptr;
    // Text output on the draw surface.
    void (*printBegin)(const char* font, std::uint32_t colour) = nullptr;
    void (*setColour)(std::uint32_t colour) = nullptr;
    void (*printAt)(int x, int y, const char* text) = nullptr;
    void (*textSize)(const char* text, int length, int* width, int* height) = nullptr;
    void (*printEnd)() = nullptr;
    // Text output on another surface; without it a set printBegin stands in.
    void (*printBeginOn)(Velkgen::CSurface& target, const char* font, std::uint32_t colour) = nullptr;
    int (*fontHeight)() = nullptr; // the height of the bracket's font
};
// Installs the hooks and returns those they replace; null members go to the sprite and font layers.
TolDrawHooks TolDraw_SetHooks(const TolDrawHooks& hooks);

void TolDraw_Sprite(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode);
void TolDraw_SpriteCentre(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode);
void TolDraw_MouseCursor();
// locked says the caller holds the draw surface locked: the bracket gives it back locked.
void TolDraw_PrintBegin(const char* font, std::uint32_t colour, bool locked);
// The same bracket on a surface of the caller's, which it does not hold locked.
void TolDraw_PrintBeginOn(Velkgen::CSurface& target, const char* font, std::uint32_t colour);
void TolDraw_SetColour(std::uint32_t colour);
void TolDraw_PrintAt(int x, int y, const char* text);
void TolDraw_TextSize(const char* text, int length, int* width, int* height);
void TolDraw_PrintEnd(bool locked);
// The height in points of the font of the open bracket.
int TolDraw_FontHeight();
// Shows the frame in the current window.
void TolDraw_Flip();
