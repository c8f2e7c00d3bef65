/*
 * Shows a purse whose beans drop in or rise out as an amount changes. Init stores the sprite
 * folder, Load reads the banks, scatters the bean places and starts the clock, and Run then draws
 * one frame per call until it returns false. Each frame is worked out from the time since Load, so
 * the movement does not depend on the frame rate. The random places and looks are fixed in Load
 * and only read in Run, which keeps beans from jumping between frames.
 */
#include "game2/screens/bag_screen.h"

#include "engine/3d/surface.h"
#include "game2/core/game.h"
#include "game2/core/game_time.h"
#include "game2/screens/screen_clock.h"
#include "game2/script/script_vars.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"

#include <algorithm>
#include <cstdio>

namespace {

// Without a sound player the effect is simply left out.
void PlayWithPlayer(const char* path) {
    if (SoundPlayer* player = TheSoundPlayer())
        player->PlaySound(path, 0, 0, 0, 0);
}

std::int32_t UserValue(const char* name) {
    return UserIntVars().GetValue(UserIntVars().Find(name));
}

} // namespace

// Built on the first call and shared from then on, so a new Load replaces the state of the
// previous showing.
BagScreen& GameBagScreen() {
    static BagScreen bag;
    return bag;
}

bool BagScreen::Init(const MbString& folder) {
    folder_ = folder;
    return true;
}

bool BagScreen::Load(std::int32_t amount, std::int32_t change) {
    amount_ = amount;
    change_ = change;
    // Cleared before the banks are read, so Run draws nothing if this load fails.
    loaded_ = false;
    bool loaded = purse_.Load(folder_.JoinPath("bSac.spr"));
    for (std::int32_t look = 0; look < kLooks && loaded; ++look) {
        char name[24];
        std::snprintf(name, sizeof name, "%s%d.spr", "bCao", look);
        loaded = beans_[static_cast<std::size_t>(look)].Load(folder_.JoinPath(name));
    }
    if (!loaded) {
        Unload();
        return false;
    }
    for (std::int32_t i = 0; i < kPlaces; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Remainders of 0 to 59 give x offsets from -30 to 29, and 0 to 24 give y offsets from 45
        // to 69. The three draws per place come from the game's own random sequence, so their
        // order matters.
        placeX_[at] = static_cast<std::int32_t>(NextRandom() % 60) - 30;
        placeY_[at] = static_cast<std::int32_t>(NextRandom() % 25) + 45;
        look_[at] = static_cast<std::int32_t>(NextRandom() % 10);
    }
    // Taken after the banks are loaded, so that loading time does not eat into the animation.
    startTime_ = ScreenNow();
    soundPlayed_ = false;
    loaded_ = true;
    return true;
}

void BagScreen::Unload() {
    for (SprBank& bank : beans_)
        bank.Unload();
    purse_.Unload();
    loaded_ = false;
}

void BagScreen::DrawSprite(Velkgen::CSurface& surface, SprBank& bank, std::int32_t x, std::int32_t y) {
    bank.Draw(surface, x, y, 0, false);
}

bool BagScreen::Run(Velkgen::CSurface& surface) {
    if (!loaded_)
        return false;
    // Subtracting as unsigned keeps the elapsed time right when the 32-bit clock wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    const std::int64_t e = static_cast<std::int32_t>(static_cast<std::uint32_t>(ScreenNow()) -
                                                     static_cast<std::uint32_t>(startTime_));
    // The change's size in 64 bits: any amount is safe, and only places 0-63 are ever visited.
    const std::int64_t m = change_ < 0 ? -static_cast<std::int64_t>(change_) : change_;
    const std::int64_t resting = change_ < 0 ? static_cast<std::int64_t>(amount_) + change_ : amount_;
    const std::int32_t x0 = UserValue("BourseCacaoX"), y0 = UserValue("BourseCacaoY");
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    auto drawBean = [&](std::int64_t i, std::int32_t above) {
        const auto at = static_cast<std::size_t>(i);
        DrawSprite(surface, beans_[static_cast<std::size_t>(look_[at])], x0 + placeX_[at],
                   y0 + placeY_[at] - above);
    };
    DrawSprite(surface, purse_, x0, y0);
    for (std::int64_t i = 0; i < std::min<std::int64_t>(resting, kPlaces); ++i)
        drawBean(i, 0);
    const bool added = change_ > 0;
    std::int32_t above = 0;
    // Beans hold still for 500 ms, move 50 pixels over the next 500, then stay at their end
    // position until Run stops.
    if (e < 500) {
        above = added ? 50 : 0;
    } else if (e < 1000) {
        if (!soundPlayed_) {
            const MbString path = FolderSound.JoinPath(added ? "kkoin.wav" : "kkoout.wav");
            (playSound != nullptr ? playSound : PlayWithPlayer)(path.GetText());
            soundPlayed_ = true;
        }
        // At 750 ms this is (37500 - 25000) / 500 = 25, so added beans hang 25 pixels above their
        // places.
        const std::int32_t d = std::min<std::int32_t>(static_cast<std::int32_t>((50 * e - 25000) / 500), 50);
        above = added ? 50 - d : d;
    } else {
        above = added ? 0 : 50;
    }
    // Both ends are held within 0 to 64, the size of the place arrays. Adding 10 beans to 60 draws
    // only places 60 to 63.
    const std::int64_t first = std::max<std::int64_t>(amount_, 0);
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(amount_) + m, kPlaces);
    for (std::int64_t i = first; i < end; ++i)
        drawBean(i, above);
    lock.Unlock();
    // The frame is drawn even when this returns false, so the last call still leaves a complete
    // picture.
    return e < kLengthMs;
}
