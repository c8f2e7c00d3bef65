// The purse of the script's "money" command (mode 19): the purse drawn over the view with its beans, the
// beans that change hands dropping in or rising out over 1.25 seconds, with a coin sound.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/spr_bank.h"

#include <array>
#include <cstdint>

namespace Velkgen {
class CSurface;
}

class BagScreen {
public:
    static constexpr std::int32_t kPlaces = 64;
    static constexpr std::int32_t kLooks = 10;
    static constexpr std::int32_t kLengthMs = 1250;

    // Plays a sound effect; the game's sound player by default.
    static inline void (*playSound)(const char* path) = nullptr;

    bool Init(const MbString& folder);
    // The purse and the ten bean banks, then the 64 bean places from the game's random numbers; false,
    // every bank unloaded, when one is missing.
    bool Load(std::int32_t amount, std::int32_t change);
    // One frame on the surface, which it locks; false once 1250 ms have passed, and without a loaded purse
    // (nothing is drawn then).
    bool Run(Velkgen::CSurface& surface);
    void Unload();
    // Sprite 0 of the bank at x, y on a surface the caller holds locked.
    static void DrawSprite(Velkgen::CSurface& surface, SprBank& bank, std::int32_t x, std::int32_t y);

    std::int32_t PlaceX(std::int32_t i) const { return placeX_[static_cast<std::size_t>(i)]; }
    std::int32_t PlaceY(std::int32_t i) const { return placeY_[static_cast<std::size_t>(i)]; }
    std::int32_t PlaceLook(std::int32_t i) const { return look_[static_cast<std::size_t>(i)]; }
    bool SoundPlayed() const { return soundPlayed_; }

private:
    std::int32_t amount_ = 0;
    std::int32_t change_ = 0;
    MbString folder_;
    std::int32_t startTime_ = 0;
    std::array<SprBank, kLooks> beans_;
    SprBank purse_;
    std::array<std::int32_t, kPlaces> placeX_{}, placeY_{}, look_{};
    bool soundPlayed_ = false;
    bool loaded_ = false;
};

// The game's purse.
BagScreen& GameBagScreen();
