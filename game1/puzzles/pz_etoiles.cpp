// The stars: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_etoiles_entree() {}

void pz_etoiles_gere_clic(zclic*) {}
