/*
 * Routes sprite, cursor and text calls to the hook set in g_drawHooks, or to the sprite and font
 * layers where that hook is null. The choice is made at every call and per member, so a partly
 * filled set mixes recorded and real output. Text is printed between a begin call and
 * TolDraw_PrintEnd, which must get the same locked value as TolDraw_PrintBegin.
 */
#include "game1/scene/tol_draw.h"

#include "engine/base/display.h"
#include "engine/base/tol_font.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/media/tol_spr.h"

#include <utility>

namespace {
TolDrawHooks g_drawHooks;
}

// Replaces the whole set; to restore the earlier one, pass the returned value back in.
TolDrawHooks TolDraw_SetHooks(const TolDrawHooks& hooks) {
    return std::exchange(g_drawHooks, hooks);
}

void TolDraw_Sprite(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) {
    if (g_drawHooks.sprite != nullptr)
        g_drawHooks.sprite(bank, sprite, x, y, mode);
    else
        Velkgen::TolSpr_Aff(bank, sprite, x, y, mode);
}

void TolDraw_SpriteCentre(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) {
    if (g_drawHooks.spriteCentre != nullptr)
        g_drawHooks.spriteCentre(bank, sprite, x, y, mode);
    else
        Velkgen::TolSpr_Aff_centre(bank, sprite, x, y, mode);
}

void TolDraw_MouseCursor() {
    if (g_drawHooks.mouseCursor != nullptr)
        g_drawHooks.mouseCursor();
    else
        Velkgen::TolSpr_aff_curseur_souris();
}

void TolDraw_PrintBegin(const char* font, std::uint32_t colour, bool locked) {
    // Done before the hook is chosen, so a recorder goes through the same unlock.
    if (locked) // the font layer holds the surface locked itself
        TolDisplay_UnlockSurface();
    if (g_drawHooks.printBegin != nullptr)
        g_drawHooks.printBegin(font, colour);
    else
        TolFont_PrintBegin(font, colour);
}

void TolDraw_PrintBeginOn(Velkgen::CSurface& target, const char* font, std::uint32_t colour) {
    // The printBegin fallback drops target, so that hook cannot tell which surface was meant.
    if (g_drawHooks.printBeginOn != nullptr)
        g_drawHooks.printBeginOn(target, font, colour);
    else if (g_drawHooks.printBegin != nullptr)
        g_drawHooks.printBegin(font, colour);
    else
        TolFont_PrintBeginOn(target, font, colour);
}

void TolDraw_SetColour(std::uint32_t colour) {
    if (g_drawHooks.setColour != nullptr)
        g_drawHooks.setColour(colour);
    else
        TolFont_SetTextColor(colour);
}

void TolDraw_PrintAt(int x, int y, const char* text) {
    if (g_drawHooks.printAt != nullptr)
        g_drawHooks.printAt(x, y, text);
    else
        TolFont_PrintAt(x, y, text);
}

void TolDraw_TextSize(const char* text, int length, int* width, int* height) {
    if (g_drawHooks.textSize != nullptr) {
        g_drawHooks.textSize(text, length, width, height);
        return;
    }
    // The font layer fills an extent, copied out below; width and height must both be valid
    // pointers.
    platform::TextExtent size{};
    TolFont_GetTextSize(text, length, size);
    *width = size.cx;
    *height = size.cy;
}

void TolDraw_PrintEnd(bool locked) {
    if (g_drawHooks.printEnd != nullptr)
        g_drawHooks.printEnd();
    else
        TolFont_PrintEnd();
    // Relocks only after the font bracket has closed, then points the sprite layer at the surface
    // again for later sprites.
    if (locked) {
        TolDisplay_LockSurface();
        Velkgen::TolSpr_SetDrawSurface(TolDisplay_GetSurface());
    }
}

int TolDraw_FontHeight() {
    return g_drawHooks.fontHeight != nullptr ? g_drawHooks.fontHeight() : TolFont_GetHeight();
}

void TolDraw_Flip() {
    // Without a current window nothing is shown.
    if (Velkgen::CDirectDrawWindow* window = Velkgen::CDirectDrawWindow::Current())
        window->Flip();
}
