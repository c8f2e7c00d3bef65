/*
 * Draws and polls the menu controls. Asking a button for a click yields its command id or 0, from
 * the shared mouse state and the hit rectangle. Drawing also drives the timing: hover delay,
 * animation frame and blink are worked out only when a button is drawn, so it has to be drawn
 * regularly. The button variants choose their own sprite, then call the virtual tooltip step,
 * which puts the text over the button's picture.
 */
#include "game1/menus/mn_control.h"

#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/base/paths.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"

#include <algorithm>

namespace {

std::int32_t Tick() {
    return TolClock_GetTickCount();
}

} // namespace

// Empty here so that code holding a base pointer can call it on a plain text line, which has no
// hit rectangle.
void CMnControl::SetRect(int, int, int, int) {}

void CMnControl::SetValue(int) {}

void CMnControl::DrawCaption(Velkgen::CSurface& target) {
    TolDraw_PrintBeginOn(target, kMnPopupFont, kMnWhite);
    TolDraw_SetColour(0);
    TolDraw_PrintAt(x + 1, y + 1, text.c_str());
    TolDraw_SetColour(kMnWhite);
    TolDraw_PrintAt(x, y, text.c_str());
    TolDraw_PrintEnd(false);
}

void MnLoadMenuBank(const std::string& file, Velkgen::SprBankData** bank) {
    const std::string path = TolFile_GetPathSprMenu(file);
    Velkgen::TolSpr_LoadBank(path.c_str(), bank, true);
}

// The button owns its bank; the base class forbids copying, so two buttons cannot release the same
// handle that way.
CMnSpriteButton::~CMnSpriteButton() {
    if (bank != nullptr)
        Velkgen::TolSpr_LibereBank(&bank);
}

void CMnSpriteButton::SetRect(int left, int top, int right, int bottom) {
    this->left = left;
    this->top = top;
    this->right = right;
    this->bottom = bottom;
}

// The click flag is read but not cleared, so overlapping buttons can both report one press while
// it stays set.
bool CMnSpriteButton::Clicked() const {
    return visible && enabled && TolMouse_ClicFlag != 0 && IsMouseOver();
}

int CMnSpriteButton::Click() {
    return Clicked() ? command : 0;
}

void CMnSpriteButton::Draw() {
    if (!visible)
        return;
    TolDraw_Sprite(bank, 0, x, y, Velkgen::kTolSprModeNormal);
    DrawTooltip();
}

// Halves are rounded down, so a sprite 41 wide gives 20 pixels on each side of x. Without a size
// the rectangle is empty, and the strict mouse test can never succeed on it.
void CMnSpriteButton::FitToSprite() {
    int w = 0;
    int h = 0;
    if (bank == nullptr || !Velkgen::TolSpr_GetSize(bank, 0, &w, &h)) {
        SetRect(x, y, x, y);
        return;
    }
    SetRect(x - w / 2, y - h / 2, x + w / 2, y + h / 2);
}

bool CMnSpriteButton::IsMouseOver() const {
    return left < TolMouse_X && TolMouse_X < right && top < TolMouse_Y && TolMouse_Y < bottom;
}

// Arrival is seen by comparing with the previous call, so wasOver must be updated on each one. A
// mouse arriving at tick 100 makes the tooltip due from tick 111.
bool CMnSpriteButton::TooltipDue() {
    const bool over = IsMouseOver();
    bool due = false;
    if (enabled && over) {
        if (!wasOver)
            hoverStart = Tick();
        due = Tick() - hoverStart > kMnTooltipTicks;
    }
    wasOver = over;
    return due;
}

void CMnSpriteButton::DrawTooltip() {
    if (TooltipDue())
        DrawTooltipText(text);
}

// The font is selected before measuring, and place is called only once the size is known. The
// shadow goes first so the white text covers it.
void MnDrawPopupText(const std::string& text, const std::function<void(int, int, int*, int*)>& place) {
    TolDraw_PrintBegin(kMnPopupFont, kMnWhite, true);
    int width = 0;
    int height = 0;
    TolDraw_TextSize(text.c_str(), static_cast<int>(text.size()), &width, &height);
    int tx = 0;
    int ty = 0;
    place(width, height, &tx, &ty);
    TolDraw_SetColour(0);
    TolDraw_PrintAt(tx + 1, ty + 1, text.c_str());
    TolDraw_SetColour(kMnWhite);
    TolDraw_PrintAt(tx, ty, text.c_str());
    TolDraw_PrintEnd(true);
}

void CMnSpriteButton::DrawTooltipText(const std::string& tip) const {
    MnDrawPopupText(tip, [this](int width, int height, int* tx, int* ty) {
        // Centred under the button, or over it when the picture ends below; never over the button's face,
        // and with its shadow inside the picture. The picture is what the menus draw in: at 800 x 600 a
        // 640 x 480 one, enlarged.
        *tx = left + ((right - left) / 2 - width / 2);
        if (*tx < 0)
            *tx = 0;
        const Velkgen::ClipRect drawn = TolDisplay_GetScreenRect();
        // The rectangle's right and bottom are inclusive, hence the + 1; the + 1 after the text
        // width leaves room for the shadow.
        const int pictureWidth = drawn.right + 1;
        if (*tx + width + 1 > pictureWidth)
            *tx = pictureWidth - width - 1;
        *ty = bottom + kMnTooltipGap;
        if (*ty + height + 1 > drawn.bottom + 1)
            *ty = std::max(top - kMnTooltipGap - height - 1, 0);
    });
}

// A press is latched while the mouse button is held, so the animation goes on even if the mouse
// slides off. Hovering alone animates only with no button held.
void CMnAnimButton::Draw() {
    if (visible && enabled && TolMouse_ClicFlag != 0 && IsMouseOver())
        pressed = true;
    if (TolMouse_HeldFlag == 0)
        pressed = false;
    if (!visible)
        return;
    const bool over = IsMouseOver();
    const bool animating = (enabled && over && TolMouse_HeldFlag == 0) || (enabled && pressed) || loop;
    if (animating) {
        // Frames advance on the clock's new-frame flag, so extra redraws within a tick do not
        // speed up the animation.
        if (TolClock_TickFlag != 0)
            ++frame;
        // Also keeps the frame at 0 when no frame count has been set.
        if (frame >= frameCount)
            frame = 0;
    } else {
        frame = 0;
    }
    TolDraw_Sprite(bank, frame, x, y, Velkgen::kTolSprModeNormal);
    DrawTooltip();
}

int CMnToggleButton::Click() {
    if (!Clicked())
        return 0;
    on = !on;
    toggleTick = Tick();
    return command;
}

void CMnToggleButton::Draw() {
    if (!visible)
        return;
    if (on) {
        // A blink of 11 ticks: hidden for ticks 1-5 of each period.
        const std::int32_t elapsed = Tick() - toggleTick;
        if (elapsed > 5)
            TolDraw_Sprite(bank, 0, x, y, Velkgen::kTolSprModeNormal);
        // Restarted after the sprite was drawn at elapsed 11, so the next tick reads 1 and the
        // period is 11 ticks.
        if (elapsed > kMnTooltipTicks)
            toggleTick = Tick();
    } else {
        TolDraw_Sprite(bank, 0, x, y, Velkgen::kTolSprModeNormal);
    }
    DrawTooltip();
}

void CMnToggleButton::DrawTooltip() {
    const bool over = IsMouseOver();
    // A disabled page lies under a question: no label or tooltip of its own over that.
    if (visible && on && enabled) {
        // A label while the toggle is on.
        DrawTooltipText(text);
    } else if (visible && !on && enabled && over) {
        if (!wasOver)
            hoverStart = Tick();
        if (Tick() - hoverStart > kMnTooltipTicks)
            DrawTooltipText(text);
    }
    wasOver = over;
}

void CMnHoverButton::Draw() {
    if (!visible)
        return;
    // The hit rectangle is fitted to sprite 0, so it stays the same while sprite 1 is shown.
    TolDraw_Sprite(bank, IsMouseOver() && enabled ? 1 : 0, x, y, Velkgen::kTolSprModeNormal);
    DrawTooltip();
}

int CMnLabelToggle::Click() {
    if (!Clicked())
        return 0;
    state = !state;
    return command;
}

void CMnLabelToggle::Draw() {
    if (!visible)
        return;
    TolDraw_Sprite(bank, state ? 1 : 0, x, y, Velkgen::kTolSprModeNormal);
    DrawTooltip();
}

void CMnLabelToggle::DrawTooltip() {
    // The inherited text is the label for the off state, so SetText changes only that one.
    if (TooltipDue())
        DrawTooltipText(state ? onText : text);
}

void CMnLabelToggle::SetTexts(const std::string& offText, const std::string& onText) {
    text = offText;
    this->onText = onText;
}
