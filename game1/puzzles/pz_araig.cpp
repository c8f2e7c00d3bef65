// The spider web: the entry points the dispatcher calls, empty until the puzzle is built.
#include "game1/puzzles/pz_araig.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

void pz_araig_change_vue() {}

void pz_araig_entree_warp() {}

bool pz_araig_gere_depart(zclic*) {
    return false;
}

void pz_araig_continue() {}

void pz_araig_quit() {}

void pz_araig_after_load(std::int32_t*, std::int32_t) {}

PzAraig& pz_araig_state() {
    static PzAraig state;
    return state;
}

void pz_araig_attrape() {}
