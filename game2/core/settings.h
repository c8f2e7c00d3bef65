// The five player settings, DWORD values under the game's key of the local machine's registry, and the
// small question box that the save and load pages put over the screen.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/spr_bank.h"

#include <cstdint>

class Game;

enum GameSetting : std::int32_t {
    SettingSaveAuto = 0,
    SettingSubTitle = 1,
    SettingMusic = 2,
    SettingMivel3D = 3,
    SettingVolume = 4,
};

class RegistrySettings {
public:
    static constexpr std::int32_t kCount = 5;

    // The value's name and default; null and 0 outside 0-4.
    static const char* Name(std::int32_t index);
    static std::uint32_t Default(std::int32_t index);
    // The index of the name (compared without regard to case); -1 for none.
    static std::int32_t Find(const char* name);
    // The value; the default when the key or the value cannot be read, and for a "Mivel3D" outside 0-4 or
    // a "Volume" above 100; 0 for an index outside 0-4.
    static std::uint32_t Read(std::int32_t index);
    // Sets the value in the existing key; nothing for an index outside 0-4 or without the key, which is
    // never created here.
    static void Write(std::int32_t index, std::uint32_t value);
};

// The one rule of "SaveAuto" for writing the automatic save, offering it and showing it: any value
// but 0 is on.
inline bool SaveAutoIsOn(std::uint32_t value) {
    return value != 0;
}

// The wave-out volume of a "Volume" percent, the same word in both channels.
std::uint32_t WaveOutVolumeWord(std::uint32_t percent);

// A message and two answers: message 28 on the left, message 27 on the right, in font 0 over the box
// picture "data\spr\Message.spr".
class ConfirmBox {
public:
    // False when a message or the picture is missing.
    bool Open(std::int32_t message, Game* game);
    // 1 the left answer, 0 the right answer, -1 none yet; draws the box on the game's surface when a
    // game was given.
    std::int32_t Run(std::int32_t x, std::int32_t y, std::int32_t button);
    // The run's drawing on that surface, with the cursor at x, y.
    void Draw(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y);
    bool IsLoaded() const { return picture_.IsLoaded(); }

private:
    bool LeftUnder(std::int32_t x, std::int32_t y) const;
    bool RightUnder(std::int32_t x, std::int32_t y) const;

    MbString question_;
    MbString right_;
    MbString left_;
    std::int32_t lineHeight_ = 0;
    std::uint8_t previousButton_ = 0;
    Game* game_ = nullptr;
    std::int32_t questionWidth_ = 0;
    std::int32_t rightWidth_ = 0;
    std::int32_t leftWidth_ = 0;
    SprBank picture_;
};

// The one box.
ConfirmBox& TheConfirmBox();
