// The entry points of every puzzle module that the dispatcher calls.
#pragma once

#include "engine/scene/wam_records.h"

#include <cstdint>

// The click zone kind (zclic::type) of a view of this scene.
inline constexpr std::int32_t kZoneKindView = 1;

// Wheels and drawbridge.
void pz_roues_entree();
void pz_roues_gere_clic(zclic* zone);
void pz_roues_verifie();
// Statuettes.
void pz_statues_entree();
void pz_statues_gere_clic(zclic* zone);
bool pz_statue_bien_placee(int n);
void pz_statues_verifie();
// Maya counting boards (board 1, 2, 3) and the marbles cursor.
void pz_maya_entree(int board);
void pz_maya_gere_clic(int board, zclic* zone);
void pz_maya_sortie(int board);
void pz_billes_continue();
void set_curseur_billes();
int pz_maya_BillesEnMain(); // the marbles in hand: 0 none, 1-4 marbles, 5 a bar
void pz_maya_Reset();
// Chinese chest.
void pz_coffre_entree();
void pz_coffre_gere_clic(zclic* zone);
int find_idx_pzcoffre(std::int32_t id);
// Skull and its relics.
void pz_crane_entree(std::int32_t view);
void pz_crane_gere_clic(zclic* zone);
void pz_crane_sortie();
// Cross on the wall.
void pz_croix_entree();
void pz_croix_gere_clic(zclic* zone);
void pz_croix_sortie();

// Stars, ogham inscription, blackbird songs, turtles and ring, clouds and dragon, fireflies, mandalas.
void pz_etoiles_entree();
void pz_etoiles_gere_clic(zclic* zone);
void pz_ogham_entree();
void pz_ogham_sortie();
void pz_oghamgereclic(zclic* zone);
void pz_merle_entree();
void pz_merle_sortie();
void pz_tortues_entree_warp();
void pz_tortues_gere_clic(zclic* zone);
void pz_tortues_continue();
void pz_tortues_quit();
void pz_dragon_entree();
void pz_dragon_sortie();
void pz_dragon_gere_clic(zclic* zone);
void pz_dragon_continue();
void pz_lucioles_gere_clic(zclic* zone);
void pz_mandala_gere_clic(zclic* zone);
// Turtles and engraved ring: the ring's animation entry (the last one with its id).
int find_num_spw_anneau();
// The dowsing rod, once a frame of the panoramic view (the scene's BatonUp).
void pz_baton_up();
// Clouds, pearl and dragon: the dragon's phase (0 at rest, 1 starts a flight, 2 and 3 flying).
void pz_dragon_vol(int phase);
int pz_dragon_phase();
// Blackbird songs: the click (the scene's pz_merle_gere_clic), the hover step (pz_merle_survol), the turn
// state 0-3 and the turn flag the panoramic view reads.
void pz_merle_clic();
void pz_merle_hover();
int pz_merle_state();
void pz_merle_set_state(int state);
bool pz_merle_turn_flag();
// The five songs (1-10) and the index of the right one.
const int* pz_merle_songs();
int pz_merle_answer();
int pz_merle_right();
// Mandalas: the laying order written to the debug log at exit (the scene's pz_mandala_log_solution).
void pz_mandala_log();

// The puzzles of other modules, empty until those are built.
void pz_araig_change_vue();
void pz_araig_entree_warp();
bool pz_araig_gere_depart(zclic* zone);
void pz_araig_continue();
void pz_araig_quit();
void pz_ames_entree_warp();
void pz_ames_continue();
void pz_ames_quit();
void pz_poulpe_entree_warp();
void pz_poulpe_continue();
void pz_poulpe_quit();
// The canoe (pz_pirogue.h holds the rest of it).
bool pz_pirogue_init();
int pz_pirogue_continue();
void pz_pirogue_quit();

// Souls in the labyrinth: the map cell of a view (row 0-12 from row a, column 0-10), the map character dx
// columns and dy rows from a view's cell (a wall outside the map), the rules (bit r - 1 for rule r) whose
// walls and openings hold around a view's cell, and whether a soul animation fits the cell.
struct PzAmesCell {
    int row, column;
};
PzAmesCell pz_ames_cell(int view);
char pz_ames_map(int view, int dx, int dy);
unsigned pz_ames_rules(int view);
bool pz_ames_visible(int view, const objet_spw& set, const animation& anim);
// The thinning of k fitting animations (the marks cleared); the number removed.
int pz_ames_thin(bool* marks, int k);
// A new delay for the soul of that entry, kept apart from the other souls' delays.
void pz_ames_delay(int index);

// The octopus shooter: the crosshair in place of the cursor (the scene's pz_poulpe_aff_viseur; true when
// the view draws no cursor of its own), the sector the view's yaw (radians) lies in, the octopuses' load.
bool pz_poulpe_viseur();
int pz_poulpe_sector(float yaw);
void load_poulpes();
// One octopus as the frame step keeps it (records 0 to 3; the fifth ends the table).
inline constexpr int kPzMaxPoulpes = 4;
inline constexpr int kPzTentacles = 6;
struct Poulpe {
    std::int32_t timer;
    std::uint8_t IsLoaded;
    std::uint8_t facing;
    int tentacles[kPzTentacles]; // animation entries, -1 for an empty slot
    std::int32_t lives[kPzTentacles];
    std::int32_t blink;
    int body; // the body's entry, -1 none
    std::int32_t state;
    std::int32_t current;
    std::int32_t count;
    std::int32_t bodyHits;
    std::int32_t number;
};
Poulpe& pz_poulpe_record(int index);
int pz_poulpe_count();
bool pz_poulpe_armed();

// Every module's own state back to the start (tests).
void pz_ResetPuzzles();
void pz_dragon_Reset();
void pz_merle_Reset();
void pz_poulpe_Reset();
