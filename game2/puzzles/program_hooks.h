// Every module's hooks, as the program fills them at its start: the view's, the main script's, the
// screens', the menus', the view effects', the debug window's, the movie window's, the puzzles' and the
// saves', and the sound library's warning box. The sound player fills its own as it is installed.
#pragma once

struct GameHooks;

void Program_FillHooks(GameHooks& hooks);
