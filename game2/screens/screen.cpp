/*
 * Ties a picture to the game object whose surface it draws on; without a game, running returns
 * false and drawing does nothing.
 */
#include "game2/screens/screen.h"

#include "engine/framework/direct_draw_window.h"
#include "game2/core/game.h"

Screen::~Screen() {
    Screen::Unload();
}

bool Screen::Init(Game* game, const MbString& folder, std::int32_t width, std::int32_t height) {
    game_ = game;
    folder_ = folder;
    // The null tests come first because Surface() is reached through the game; without a display
    // the picture falls back to 5:5:5.
    const bool rgb565 = game != nullptr && game->display != nullptr &&
                        Velkgen::CPixelFormat::GetNamedId(game->Surface().format) == Velkgen::kFormatR5G6B5;
    return Picture::Init(rgb565, width, height);
}

bool Screen::Run(std::int32_t, std::int32_t, std::int32_t) {
    return game_ != nullptr;
}

void Screen::DrawBackground() {
    if (game_ != nullptr)
        Draw(&game_->Surface());
}

void Screen::DrawSprite(SprBank& bank, std::int32_t x, std::int32_t y) {
    if (game_ != nullptr)
        bank.Draw(game_->Surface(), x, y, 0, false);
}
