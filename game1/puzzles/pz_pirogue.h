// The canoe: nine river tiles on a 3x3 board, swapped with the left button and turned with the right, the
// river path rebuilt from the tiles' points, and a canoe that follows it past seven stones. Drawn as whole
// frames in loop type 9: the ground sprites, their depth windows composed into one depth surface, the
// stones and the canoe in 3D against it.
#pragma once

#include "engine/3d/surface.h"
#include "engine/3d/vector.h"
#include "engine/media/spr.h"
#include "engine/tol3d/scene_nodes.h"
#include "game1/puzzles/pz_depth.h"

#include <cstdint>
#include <string>

inline constexpr int MAX_COORD_TRAJET = 400;
inline constexpr int kPzPirogueCases = 9;
inline constexpr int kPzPirogueSprites = 33;
inline constexpr int kPzPirogueStones = 7;
inline constexpr int kPzPirogueCanoes = 6;
inline constexpr int kPzPirogueNameSize = 8;
// Sprite 40 of the interface bank: the puzzle's cursor.
inline constexpr int kPzPirogueCursor = 40;

struct PlateauCase {
    std::int32_t col = 0;
    std::int32_t row = 0;
    std::int32_t x = 0; // the position's top corner on the screen
    std::int32_t y = 0;
    std::int32_t sprite = -1; // 4 x tile + rotation; -1 while the tile is held
    std::int32_t tile = 0;
};

struct TrajPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    char name[kPzPirogueNameSize] = {}; // not always terminated
    std::int32_t gap = 0;               // 1: the previous point of the ordered path lies 20 or more away
};

struct PzPierre {
    std::int32_t shown = 0;
    char point[kPzPirogueNameSize] = {};
};

struct PzPirogue {
    PlateauCase plateau[kPzPirogueCases];
    std::int32_t held_sprite = -1;
    std::int32_t pick_case = -1;
    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
    std::int32_t hover_case = -1;

    TrajPoint trajet[MAX_COORD_TRAJET];
    std::int32_t nb_trajet = 0;
    std::string adr_trajet; // the river file's text, 4 zero bytes after it

    PzPierre pierres[kPzPirogueStones];
    Velkgen::DataBaseInstance DBpierre[kPzPirogueStones];
    // C1, g1, h1, a1, b1, e1.
    Velkgen::DataBaseInstance canoes[kPzPirogueCanoes];
    Velkgen::DataBaseInstance* current_anim_perso = nullptr;

    bool running = false;
    std::int32_t step = 0;
    char last_anim = 'A';
    std::int32_t visits = 0;
    std::int32_t correct = 0;
    bool win = false;
    bool finished = false;
    bool loaded = false;

    // Drawing.
    Velkgen::SprBankData* sol = nullptr; // "SolPirog.spr"
    Velkgen::SprBankData* pon = nullptr; // "ponPirog.spr"
    pz_depth::Window zbuf_sol[kPzPirogueSprites]; // ZbufSol
    Velkgen::CSystemMemorySurface canoeDepth;
    Velkgen::CSystemMemorySurface background;
    double dist_ratio[8][8] = {};
    float focal_x = 1.52f;
    float focal_y = 1.52f;
};

PzPirogue& pz_Pirogue();

// The board, river and run.
void init_plateau();
void read_coord_traj();
void recalc_trajet();
void print_trajet();
void melange_plateau();
std::int32_t find_case_at(std::int32_t x, std::int32_t y);
void pz_pirogue_gere_clic();
void pz_pirogue_gere_clic_droit();
void swap_cases_trajet(std::int32_t a, std::int32_t b);
void tourne_case_trajet(std::int32_t position, float angle);
void pirogue_avance();
std::int32_t find_mesh_name(const char* name);
// The canoe database (0 C1, 1 g1, 2 h1, 3 a1, 4 b1, 5 e1) that a point's animation letter chooses after
// the last letter, the following point's letter deciding between G and H; -1 for none.
int pirogue_choose_anim(char last, char letter, char following);
std::int32_t find_pierre(const char* name);
// The kind letter, tile digit and a name bounded to 8 characters.
char pz_PointKind(const TrajPoint& point);
std::string pz_PointName(const char* name);
// The world centre of a board position.
Velkgen::Vec3 pz_PirogueCentre(std::int32_t position);
// The stones' order and names.
extern const std::int32_t kPzPierreOrdre[kPzPirogueStones];

// The drawing.
void load_zbuffers_sol();
void init_distances();
void create_zbuffer_sol();
void aff_zbuf_case(std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t position,
                   Velkgen::CSurface& destination);
void aff_sol();
void pierres_aff(std::int32_t position, std::int32_t mode);
void pz_pirogue_camera();
void pz_pirogue_draw_frame();
// The reference offsets of a ground sprite, and the file names of its render and cache.
void pz_PirogueOffset(std::int32_t sprite, std::int32_t* dx, std::int32_t* dy);
std::string pz_PirogueRenderName(std::int32_t sprite, bool cache);
// The fixed distance factors (NaN where the rule computes one).
double pz_PirogueFixedRatio(std::int32_t tile, std::int32_t position);
