/*
 * Turns mouse input into a 0 to 1 fraction written through a borrowed float pointer, and draws the
 * track and knob that show it. The horizontal and vertical sliders each turn the mouse into a
 * place along their own axis and hand it to the shared Drag, which handles grab, hold and release;
 * their Draw runs the same mapping backwards to place the knob. Track origin, track size and value
 * pointer must be set before the first Click or Draw. The picture control draws one sprite with
 * optional centred text.
 */
#include "game1/menus/mn_slider.h"

#include "engine/media/tol_spr.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"

#include <cassert>

CMnSlider::~CMnSlider() {
    if (trackBank != nullptr)
        Velkgen::TolSpr_LibereBank(&trackBank);
    if (knobBank != nullptr)
        Velkgen::TolSpr_LibereBank(&knobBank);
}

void CMnSlider::LoadBanks(const std::string& trackFile, const std::string& knobFile) {
    MnLoadMenuBank(trackFile, &trackBank);
    MnLoadMenuBank(knobFile, &knobBank);
}

bool CMnSlider::IsMouseOver() const {
    return trackX < TolMouse_X && TolMouse_X < trackX + trackW && trackY - trackH / 2 < TolMouse_Y &&
           TolMouse_Y < trackY + trackH / 2;
}

int CMnSlider::Drag(float position) {
    // The page builders always give a slider its value before it is drawn or asked.
    assert(value != nullptr && "a slider is used before SetValuePointer");
    if (!visible || !enabled)
        return 0;
    if (!dragging) {
        // Only a press on the track starts a drag, and that press already sets the value. From
        // then on IsMouseOver is not asked, so the mouse may stray off the track.
        if (TolMouse_ClicFlag == 0 || !IsMouseOver())
            return 0;
        dragging = true;
    } else if (TolMouse_HeldFlag == 0) {
        dragging = false;
        return 0;
    }
    float v = position;
    if (v < 0.0f)
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    *value = v;
    return command;
}

void CMnSlider::DrawAt(int knobX, int knobY) {
    TolDraw_Sprite(trackBank, 0, x, y, Velkgen::kTolSprModeNormal);
    TolDraw_Sprite(knobBank, 0, knobX, knobY, Velkgen::kTolSprModeNormal);
}

bool CMnHSlider::IsMouseOver() const {
    // The margin widens the ends only, so that 0 and 1 are easy to reach; Drag clamps what falls
    // outside.
    return trackX - kMnSliderMargin < TolMouse_X && TolMouse_X < trackX + trackW + kMnSliderMargin &&
           trackY - trackH / 2 < TolMouse_Y && TolMouse_Y < trackY + trackH / 2;
}

int CMnHSlider::Click() {
    // With trackX 100 and trackW 200, a mouse at 150 gives 0.25, and one at 95 gives -0.025, which
    // Drag raises to 0.
    return Drag(static_cast<float>(TolMouse_X - trackX) / static_cast<float>(trackW));
}

void CMnHSlider::Draw() {
    assert(value != nullptr && "a slider is drawn before SetValuePointer");
    if (!visible)
        return;
    DrawAt(static_cast<int>(*value * static_cast<float>(trackW) + static_cast<float>(trackX) +
                            static_cast<float>(knobDX)),
           trackY + knobDY);
}

bool CMnVSlider::IsMouseOver() const {
    return trackX - trackW / 2 < TolMouse_X && TolMouse_X < trackX + trackW / 2 &&
           trackY - kMnSliderMargin < TolMouse_Y && TolMouse_Y < trackY + trackH + kMnSliderMargin;
}

int CMnVSlider::Click() {
    return Drag(static_cast<float>(TolMouse_Y - trackY) / static_cast<float>(trackH));
}

void CMnVSlider::Draw() {
    assert(value != nullptr && "a slider is drawn before SetValuePointer");
    if (!visible)
        return;
    DrawAt(trackX + knobDX, static_cast<int>(*value * static_cast<float>(trackH) +
                                             static_cast<float>(trackY) + static_cast<float>(knobDY)));
}

CMnPicture::~CMnPicture() {
    if (bank != nullptr)
        Velkgen::TolSpr_LibereBank(&bank);
}

void CMnPicture::Draw() {
    if (!visible)
        return;
    TolDraw_Sprite(bank, 0, x, y, Velkgen::kTolSprModeNormal);
    if (text.empty())
        return;
    // A box's text (the question a yes/no box asks) is centred at its top, over the buttons.
    int w = 0;
    int h = 0;
    if (bank == nullptr || !Velkgen::TolSpr_GetSize(bank, 0, &w, &h))
        return;
    // With x 320, y 240, h 120 and a text 80 wide, the text starts at (280, 188).
    MnDrawPopupText(text, [this, h](int width, int, int* tx, int* ty) {
        *tx = x - width / 2;
        *ty = y - h / 2 + kMnBoxTextMargin;
    });
}
