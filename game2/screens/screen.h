// The base of the second game's full-screen screens: a picture (a background and overlay banks) that
// knows the game object and the folder its files come from. The game opens a screen on its mode's first
// frame, runs it every frame with the cursor and the held buttons (bit 0 left, 1 middle, 2 right) and
// closes it when Run returns false.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/picture.h"

#include <cstdint>

class Game;

class Screen : public Picture {
public:
    Screen() = default;
    ~Screen() override;

    // Keeps the game and the folder; the background's pixels follow the display (5:6:5 for the named
    // format 138, else 5:5:5).
    bool Init(Game* game, const MbString& folder, std::int32_t width, std::int32_t height);
    // Opens the screen: loads its pictures and banks.
    virtual bool Load() { return true; }
    using Picture::Load;
    // True to stay open; the base stays while it has a game.
    virtual bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons);
    virtual void Leave() {}

    // The background and the overlays, each draw locking the surface; nothing without a game.
    void DrawBackground();
    // Sprite 0 of the bank at x, y on the surface the caller holds locked; nothing without a game.
    void DrawSprite(SprBank& bank, std::int32_t x, std::int32_t y);

    Game* GetGame() const { return game_; }
    const MbString& GetFolder() const { return folder_; }

private:
    Game* game_ = nullptr;
    MbString folder_;
};
