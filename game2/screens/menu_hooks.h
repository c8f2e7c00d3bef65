// The game's main menu (mode 13), list menu (mode 12) and credits (mode 15), and the hooks through which
// the game object drives them.
#pragma once

struct GameHooks;
class SaveLoadScreen;
class ListMenuScreen;
class CreditsScreen;

// Fills the main menu's hooks and, for modes 12 and 15, the screens' open, run and leave; the screens of
// other modes keep the hooks they had.
void Menus_FillHooks(GameHooks& hooks);

SaveLoadScreen& GameMainMenu();
ListMenuScreen& GameListMenu();
CreditsScreen& GameCredits();
