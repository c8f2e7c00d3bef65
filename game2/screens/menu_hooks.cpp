/*
 * Connects the main menu, the list menu and the credits to the game's screen hooks.
 * Menus_FillHooks keeps a copy of the hooks it finds and replaces them with lambdas that either
 * drive one of these three screens or pass the call on to the copy. The screens are single objects
 * built on first use.
 */
#include "game2/screens/menu_hooks.h"

#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/screens/credits_screen.h"
#include "game2/screens/list_menu_screen.h"
#include "game2/screens/save_load_screen.h"

namespace {

// The hooks of the other modes' screens, called for modes this file does not drive.
ScreenHooks previousBeforeMenus;

} // namespace

SaveLoadScreen& GameMainMenu() {
    static SaveLoadScreen menu;
    return menu;
}

ListMenuScreen& GameListMenu() {
    static ListMenuScreen list;
    return list;
}

CreditsScreen& GameCredits() {
    static CreditsScreen credits;
    return credits;
}

void Menus_FillHooks(GameHooks& hooks) {
    ScreenHooks& s = hooks.screens;
    // The copy has to be taken before the first assignment below, and the other modes' hooks must
    // already be filled. Calling this twice would store these lambdas as their own predecessors,
    // and a passed-on call would then never end.
    previousBeforeMenus = s;
    s.init = [](Game& game) {
        previousBeforeMenus.init(game);
        GameMainMenu().Init(&game, FolderSpr, 640, 480);
        GameListMenu().Init(&game, FolderSpr, 640, 480);
        GameCredits().Init(&game, FolderSpr, 640, 480);
    };
    s.unload = [] {
        previousBeforeMenus.unload();
        GameMainMenu().Leave();
        GameListMenu().Leave();
        GameCredits().Leave();
    };
    s.open = [](std::int32_t mode, const MbString& what) {
        // The result of Load is not needed here: after a failed load the list's Run returns false
        // on its first call.
        if (mode == ModeListMenu)
            GameListMenu().Load();
        else if (mode == ModeCredits)
            GameCredits().Open(what.JoinPath("Nelom.cr0").GetText(), what.JoinPath("Nelom.crd").GetText());
        else
            previousBeforeMenus.open(mode, what);
    };
    s.run = [](std::int32_t mode, std::int32_t x, std::int32_t y, std::int32_t buttons) {
        if (mode == ModeListMenu)
            return GameListMenu().Run(x, y, buttons);
        if (mode == ModeCredits)
            return GameCredits().Run(x, y, buttons);
        return previousBeforeMenus.run(mode, x, y, buttons);
    };
    s.leave = [](std::int32_t mode) {
        if (mode == ModeListMenu)
            GameListMenu().Leave();
        else if (mode == ModeCredits)
            GameCredits().Leave();
        else
            previousBeforeMenus.leave(mode);
    };
    s.mainMenuOpen = [](bool gameInProgress, bool canContinue) {
        GameMainMenu().Open(gameInProgress, canContinue);
    };
    s.mainMenuRun = [](std::int32_t x, std::int32_t y, std::int32_t buttons) {
        return GameMainMenu().RunMenu(x, y, buttons);
    };
    s.mainMenuLeave = [] { GameMainMenu().Leave(); };
    s.saveFileName = [] { return GameMainMenu().GetSaveFileName(); };
}
