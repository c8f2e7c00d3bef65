// The turtles and engraved ring: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_tortues_entree_warp() {}

void pz_tortues_gere_clic(zclic*) {}

void pz_tortues_continue() {}

void pz_tortues_quit() {}
