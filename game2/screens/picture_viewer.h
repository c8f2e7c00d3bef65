// Full-screen pictures: the picture viewer of the object in hand (mode 16), shown until a click after
// the first half second, and the demo screen, "Demo.txt" over "Wait.jpg" until a button, a key or a
// minute (mode 20).
#pragma once

#include "game2/screens/screen.h"

class PictureViewer : public Screen {
public:
    static constexpr std::int32_t kGuardMs = 501;

    // Loads the name + ".jpg" from the folder, or name + ".spr" when there is no such JPEG. A null name
    // keeps the one before.
    bool Show(const char* name);
    // Closes (false) on the release of the left button once 501 ms have passed since Show.
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;

    const MbString& GetPictureName() const { return name_; }

private:
    MbString name_;
    std::int32_t previousButtons_ = 0;
    std::int32_t startTime_ = 0;
};

class DemoScreen : public Screen {
public:
    static constexpr std::int32_t kWrapWidth = 600;
    static constexpr std::int32_t kLengthMs = 60000;

    // The text of "Demo.txt" from the game folder, centred vertically, over "Wait.jpg".
    bool Load() override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;

    const MbString& GetText() const { return text_; }
    std::int32_t GetTextTop() const { return textTop_; }

private:
    MbString text_;
    std::int32_t startTime_ = 0;
    std::int32_t textTop_ = 0;
};
