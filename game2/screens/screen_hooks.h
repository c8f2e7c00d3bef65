// The game's calls on its screens, icon bar, inventory, purse and page file, as the game object's screen
// and data hooks make them.
#pragma once

struct GameHooks;
class Game;
class PictureViewer;
class DemoScreen;

// Fills the hooks of the picture viewer (mode 16), the demo screen (mode 20), the icon bar (mode 11),
// the inventory, the purse (mode 19) and the page file; the screens of other modes keep the hooks they had.
void Screens_FillHooks(GameHooks& hooks);

// The game's picture viewer and demo screen.
PictureViewer& GamePictureViewer();
DemoScreen& GameDemoScreen();
