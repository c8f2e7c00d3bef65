// The ogham inscription: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_ogham_entree() {}

void pz_ogham_sortie() {}

void pz_oghamgereclic(zclic*) {}
