// The game's view object: the panorama view with its dialogue display (which comes with the dialogue).
#pragma once

#include "game2/scenes/warp_view.h"

struct ViewHooks;
struct MainScriptHooks;

class GameView : public WarpView {
public:
    GameView();
    ~GameView() override;

    // WarpView::Draw when the surface is not null.
    void DrawView(Velkgen::CSurface* surface);
};

// The game's one view.
GameView& TheGameView();

// The game's calls on its view, as the game object's view hooks make them.
void GameView_FillHooks(ViewHooks& hooks);
// The main script's sections and runs on the game's view.
void GameView_FillScriptHooks(MainScriptHooks& hooks);
