/*
 * Builds the program's hook table by having each part of the game fill in its own section, so that
 * code calling through the table reaches the real views, screens, puzzles and saves.
 */
#include "game2/puzzles/program_hooks.h"

#include "game2/core/debug_dialog.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/movie_window.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/scenes/game_view.h"
#include "game2/screens/menu_hooks.h"
#include "game2/screens/save_game.h"
#include "game2/screens/screen_hooks.h"
#include "game2/script/view_effect.h"
#include "game2/sound/verizaz.h"
#include "platform/message_box.h"

void Program_FillHooks(GameHooks& hooks) {
    GameView_FillHooks(hooks.view);
    GameView_FillScriptHooks(hooks.mainScript);
    Screens_FillHooks(hooks);
    Menus_FillHooks(hooks);
    ViewEffects_FillHooks(hooks.effects);
    DebugDialog_FillHooks(hooks);
    MovieWindow_FillHooks(hooks.movie);
    Puzzles_FillHooks(hooks.puzzles);
    SaveGame_FillHooks(hooks.saves);
    // This hook sits in the sound library's own table, not in the one passed in. It takes the
    // title first, while GameMessageBox takes the text first.
    SoundLibrary_Hooks().messageBox = [](const char* title, const char* text) {
        GameMessageBox(MbString(text), MbString(title), platform::kMbOk);
    };
}
