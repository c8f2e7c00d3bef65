// The entry points of every puzzle module that the dispatcher calls. Those of the puzzles not built yet
// are empty; their own modules fill them.
#pragma once

#include "engine/scene/wam_records.h"

#include <cstdint>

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

// The puzzles of other modules, empty until those are built.
void pz_araig_change_vue();
void pz_araig_entree_warp();
bool pz_araig_gere_depart(zclic* zone);
void pz_araig_continue();
void pz_araig_quit();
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
void pz_ames_entree_warp();
void pz_ames_continue();
void pz_ames_quit();
void pz_poulpe_entree_warp();
void pz_poulpe_continue();
void pz_poulpe_quit();
void pz_dragon_entree();
void pz_dragon_sortie();
void pz_dragon_gere_clic(zclic* zone);
void pz_dragon_continue();
void pz_lucioles_gere_clic(zclic* zone);
void pz_mandala_gere_clic(zclic* zone);
// The canoe: its set-up answers false until its module is built.
bool pz_pirogue_init();
int pz_pirogue_continue();
void pz_pirogue_quit();

// Every module's own state back to the start (tests).
void pz_ResetPuzzles();
