// The blackbird songs: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_merle_entree() {}

void pz_merle_sortie() {}
