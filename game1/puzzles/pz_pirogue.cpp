// The canoe: the entry points the dispatcher calls, empty until the puzzle is built; its set-up answers
// false, so the canoe never starts.
#include "game1/puzzles/pz_puzzles.h"

bool pz_pirogue_init() {
    return false;
}

int pz_pirogue_continue() {
    return 0;
}

void pz_pirogue_quit() {}
