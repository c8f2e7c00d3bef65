// The souls in the labyrinth: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_ames_entree_warp() {}

void pz_ames_continue() {}

void pz_ames_quit() {}
