// The fireflies: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_puzzles.h"

void pz_lucioles_gere_clic(zclic*) {}
