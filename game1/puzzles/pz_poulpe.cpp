// The octopus shooter: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_poulpe_entree_warp() {}

void pz_poulpe_continue() {}

void pz_poulpe_quit() {}
