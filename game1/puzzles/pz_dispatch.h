// The puzzle dispatcher of the first game: the view entry, the click, the per-frame step and the reset
// of every puzzle, routed by the current view's world prefix and number; the puzzle mode; and the canoe,
// the one puzzle that takes over the main loop. The dispatcher calls every puzzle through one table of
// entry points, the real ones unless a test has put recorders in their place.
#pragma once

#include "engine/scene/wam_records.h"

#include <cstdint>

// The canoe's two globals (not saved): 1 while it runs as loop type 9, and the loop type before it.
extern std::int32_t pz_pirogue_running;
extern std::int32_t pz_pirogue_prev_loop;

struct PzEntries {
    // View entries.
    void (*araig_change_vue)();
    void (*maya_entree)(int board);
    void (*araig_entree_warp)();
    void (*etoiles_entree)();
    void (*crane_entree)(std::int32_t view);
    void (*ogham_entree)();
    void (*croix_entree)();
    void (*merle_entree)();
    void (*tortues_entree_warp)();
    void (*ames_entree_warp)();
    void (*poulpe_entree_warp)();
    void (*dragon_entree)();
    void (*coffre_entree)();
    void (*roues_entree)();
    void (*statues_entree)();
    // Clicks and leave steps.
    void (*coffre_gere_clic)(zclic* zone);
    void (*statues_gere_clic)(zclic* zone);
    void (*maya_sortie)(int board);
    bool (*araig_gere_depart)(zclic* zone);
    void (*crane_sortie)();
    void (*ogham_sortie)();
    void (*croix_sortie)();
    void (*merle_sortie)();
    void (*lucioles_gere_clic)(zclic* zone);
    void (*dragon_sortie)();
    void (*maya_gere_clic)(int board, zclic* zone);
    void (*etoiles_gere_clic)(zclic* zone);
    bool (*pirogue_start)(int n);
    void (*crane_gere_clic)(zclic* zone);
    void (*oghamgereclic)(zclic* zone);
    void (*croix_gere_clic)(zclic* zone);
    void (*tortues_gere_clic)(zclic* zone);
    void (*dragon_gere_clic)(zclic* zone);
    void (*roues_gere_clic)(zclic* zone);
    void (*mandala_gere_clic)(zclic* zone);
    // Per-frame steps.
    void (*araig_continue)();
    void (*tortues_continue)();
    void (*ames_continue)();
    void (*poulpe_continue)();
    void (*dragon_continue)();
    void (*billes_continue)();
    // Quits.
    void (*tortues_quit)();
    void (*pirogue_quit)();
    void (*araig_quit)();
    void (*ames_quit)();
    void (*poulpe_quit)();
    // The canoe's own run.
    bool (*pirogue_init)();
    int (*pirogue_continue)();
};

// The real entry points.
PzEntries pz_RealEntries();
// Puts a table in place and returns the one it replaces.
PzEntries pz_SetEntries(const PzEntries& entries);

// The dispatcher. The scene engine reaches it through its puzzle hooks (pz_InstallSeams).
void pz_entree_warp();
bool pz_dispatch_gere_clic(zclic* zone);
void pz_dispatch_continue();
void pz_dispatch_terminate();
bool pz_pirogue_start(int n);
int pz_pirogue_loop_tick();

// The world prefix of the current view matches (without regard to case) and its number is in the range.
bool pz_IsVue(const char* world, std::int32_t first, std::int32_t last);

// Fills the scene engine's puzzle hooks, the view-entry hook of the view animations, and puts the game's
// own host in place.
void pz_InstallSeams();

// The dispatcher's state back to the start: the mode, the canoe's globals, the real entries (tests).
void pz_ResetDispatcher();
