// The sliders of the menus, which set a float of 0.0 .. 1.0 that belongs to someone else (a volume, the
// save list's scroll), drawn as a track and a knob from two banks; and the static picture.
#pragma once

#include "game1/menus/mn_control.h"

#include <cstdint>
#include <string>

// The margin at both ends of the track in which a press still grabs the slider.
inline constexpr int kMnSliderMargin = 10;

class CMnSlider : public CMnControl {
public:
    ~CMnSlider() override;

    virtual void LoadBanks(const std::string& trackFile, const std::string& knobFile);
    virtual bool IsMouseOver() const;

    // After SetPos: the track origin relative to the control's position.
    void SetTrackOrigin(int dx, int dy) {
        trackX = x + dx;
        trackY = y + dy;
    }
    void SetKnobOffset(int dx, int dy) {
        knobDX = dx;
        knobDY = dy;
    }
    void SetTrackSize(int width, int height) {
        trackW = width;
        trackH = height;
    }
    void SetValuePointer(float* value) { this->value = value; }
    void SetCommand(int command) { this->command = command; }

    std::int32_t trackX = 0;
    std::int32_t trackY = 0;
    std::int32_t trackW = 0;
    std::int32_t trackH = 0;
    Velkgen::SprBankData* trackBank = nullptr;
    std::int32_t knobDX = 0;
    std::int32_t knobDY = 0;
    Velkgen::SprBankData* knobBank = nullptr;
    float* value = nullptr;
    std::int32_t command = 0;
    bool dragging = false;

protected:
    // The drag of both kinds, from the mouse's place along the track (0 at its origin, 1 at its end).
    int Drag(float position);
    // Draws the track and the knob at (knobX, knobY).
    void DrawAt(int knobX, int knobY);
};

class CMnHSlider : public CMnSlider {
public:
    int Click() override;
    void Draw() override;
    bool IsMouseOver() const override;
};

class CMnVSlider : public CMnSlider {
public:
    int Click() override;
    void Draw() override;
    bool IsMouseOver() const override;
};

// Pixels between a box's top edge and its text.
inline constexpr int kMnBoxTextMargin = 8;

class CMnPicture : public CMnControl {
public:
    ~CMnPicture() override;

    void Draw() override;
    virtual void LoadBank(const std::string& file) { MnLoadMenuBank(file, &bank); }

    Velkgen::SprBankData* bank = nullptr;
};
