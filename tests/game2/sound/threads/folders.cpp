// The game's sound folders, for the build that has the sound sources without the rest of the game.
#include "game2/core/mb_string.h"

extern const MbString FolderMusic("Data\\Music");
extern const MbString FolderDialog("Data\\Dialog");
extern const MbString FolderSound("Data\\Sound");
