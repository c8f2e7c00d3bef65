// The clouds, pearl and dragon: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_dragon_entree() {}

void pz_dragon_sortie() {}

void pz_dragon_gere_clic(zclic*) {}

void pz_dragon_continue() {}
