// The controls every menu page is made of: the base control (also a line of text on a credits page),
// the sprite button with its hit rectangle, command and tooltip, and the four button variants.
//
// Controls read the shared input and clock state instead of receiving events: the mouse position, the
// click flag (a left press not yet used) and the held flag, the frame clock's tick count and its
// new-frame flag, and the screen width.
#pragma once

#include "engine/media/spr.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Velkgen {
class CSurface;
}

// The font of tooltips and captions.
inline constexpr const char* kMnPopupFont = "TolFT_POPUP";
inline constexpr std::uint32_t kMnWhite = 0xFFFFFF;
// A tooltip shows once the mouse has rested on a button for more than this many ticks.
inline constexpr std::int32_t kMnTooltipTicks = 10;
// Pixels between a tooltip and the button it labels.
inline constexpr int kMnTooltipGap = 2;

class CMnControl {
public:
    CMnControl() = default;
    CMnControl(const CMnControl&) = delete;
    CMnControl& operator=(const CMnControl&) = delete;
    virtual ~CMnControl() = default;

    virtual void SetText(const std::string& text) { this->text = text; }
    virtual void SetRect(int left, int top, int right, int bottom);
    virtual void SetValue(int value);
    virtual void Enable() { enabled = true; }
    virtual void Disable() { enabled = false; }
    virtual void Show() { visible = true; }
    virtual void Hide() { visible = false; }
    // The command id of the last click, 0 for none.
    virtual int Click() { return 0; }
    // The text with a one-pixel black shadow at (x, y) on the target, visible or not.
    virtual void DrawCaption(Velkgen::CSurface& target);
    virtual void Draw() {}

    void SetPos(int x, int y) {
        this->x = x;
        this->y = y;
    }
    void MoveBy(int dx, int dy) {
        x += dx;
        y += dy;
    }
    void SetName(const std::string& name) { this->name = name; }
    const std::string& GetName() const { return name; }

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string name;
    std::string text;
    bool enabled = true;
    bool visible = true;
};

// Loads a bank of the menu sprite folder into the handle; a failure is the sprite layer's to report.
void MnLoadMenuBank(const std::string& file, Velkgen::SprBankData** bank);
// Draws a text of the popup font, white with a one-pixel black shadow down and right, on the locked draw
// surface; place gets the text's width and height and gives its top-left corner.
void MnDrawPopupText(const std::string& text, const std::function<void(int, int, int*, int*)>& place);

class CMnSpriteButton : public CMnControl {
public:
    ~CMnSpriteButton() override;

    void SetRect(int left, int top, int right, int bottom) override;
    int Click() override;
    void Draw() override;

    // The hit rectangle from the size of sprite 0, centred on (x, y); empty at (x, y) without a bank.
    virtual void FitToSprite();
    virtual void SetCommand(int command) { this->command = command; }
    virtual void LoadBank(const std::string& file) { MnLoadMenuBank(file, &bank); }
    // Strictly inside the hit rectangle.
    virtual bool IsMouseOver() const;
    virtual void DrawTooltip();

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    Velkgen::SprBankData* bank = nullptr;
    std::int32_t command = 0;
    std::int32_t hoverStart = 0;
    bool wasOver = false;

protected:
    // visible, enabled, the click flag set and the mouse over.
    bool Clicked() const;
    // The hover timer: restarted when the mouse arrives, true once it has run out.
    bool TooltipDue();
    // The text centred over the hit rectangle, kept on the screen, shadowed.
    void DrawTooltipText(const std::string& tip) const;
};

class CMnAnimButton : public CMnSpriteButton {
public:
    // 1 loops the frames all the time, 0 stops that.
    void SetValue(int value) override { loop = static_cast<std::uint8_t>(value) != 0; }
    void Draw() override;
    virtual void SetFrameCount(int count) { frameCount = count; }

    std::int32_t frame = 0;
    std::int32_t frameCount = 0;
    bool pressed = false;
    bool loop = false;
};

class CMnToggleButton : public CMnSpriteButton {
public:
    int Click() override;
    void Draw() override;
    void DrawTooltip() override;
    virtual void SetOn(bool on) { this->on = on; }

    bool on = false;
    std::int32_t toggleTick = 0;
};

class CMnHoverButton : public CMnSpriteButton {
public:
    void Draw() override;
};

class CMnLabelToggle : public CMnSpriteButton {
public:
    int Click() override;
    void Draw() override;
    void DrawTooltip() override;
    virtual void SetTexts(const std::string& offText, const std::string& onText);
    virtual void SetState(bool state) { this->state = state; }

    std::string onText;
    bool state = false;
};
