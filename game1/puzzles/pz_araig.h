// The spider web: views YU 198-265 form a web of four rings of sixteen cells around a centre. In four
// stages the player fetches an object from the web while spiders step towards the player's cell at every
// move; the spiders and the objects are 3D actors drawn over the panorama with the view's own camera and
// the spiders are clickable through two zones rebuilt every frame.
//
// pz_araig.cpp holds the stages, the actors' rules and the chase; pz_araig_toile.cpp the web file, the
// actors' placing and drawing and the click zones.
#pragma once

#include "engine/3d/vector.h"
#include "engine/scene/wam_records.h"
#include "engine/tol3d/scene_nodes.h"

#include <cstdint>

inline constexpr int kAraigApproach = 198;
inline constexpr int kAraigEntrance1 = 199;
inline constexpr int kAraigEntrance2 = 200;
inline constexpr int kAraigFirstCell = 201;
inline constexpr int kAraigCentre = 265;
inline constexpr int kAraigExit = 314;
// One position per cell view 201..265, in file order.
inline constexpr int MAX_COORD_WARPS = 65;
// At most nine actors are counted; the table holds ten.
inline constexpr int kAraigMaxActeurs = 9;
inline constexpr int kAraigActeurSlots = 10;
inline constexpr int kAraigMaxNeighbours = 256;
inline constexpr float kAraigEyeHeight = 80.0f;

enum AraigKind : std::int32_t {
    kAraigRemoved = 0,
    kAraigLargeSpider = 1,
    kAraigSmallSpider = 2,
    kAraigCaterpillar = 3,
    kAraigGrasshopper = 4,
    kAraigSkull = 5,
    kAraigLure = 6,
    kAraigSword = 7,
};

// The module's databases, in the order of their files (kAraigDbFiles).
enum AraigDb : int {
    kDbPARmar,      // "PARmar.DB": small spider walking (also its attack)
    kDbPARstby,     // "PARstby.DB": small spider standing
    kDbChenille,    // "chenille.DB"
    kDbSauterelle,  // "sauterelle.DB"
    kDbARmar,       // "ARmar.DB": large spider walking
    kDbARstby,      // "ARstby.DB": large spider standing
    kDbARmen,       // "ARmen.DB": large spider threatening
    kDbARtoil,      // "ARtoil.DB": large spider struck by the sword
    kDbCrane,       // "crane.DB"
    kDbBouclier,    // "bouclier.DB": the feather lure
    kDbMacahuitl,   // "macahuitl.db": the sword
    kAraigDatabases // 11
};
inline constexpr const char* kAraigDbFiles[kAraigDatabases] = {
    "PARmar.DB", "PARstby.DB", "chenille.DB", "sauterelle.DB", "ARmar.DB",     "ARstby.DB",
    "ARmen.DB",  "ARtoil.DB",  "crane.DB",    "bouclier.DB",   "macahuitl.db",
};
inline constexpr float kAraigDbScales[kAraigDatabases] = {
    1.46f, 1.46f, 3.0f, 3.0f, 1.46f, 1.46f, 1.46f, 1.46f, 3.0f, 15.0f, 3.0f,
};

struct Acteur {
    std::int32_t kind = kAraigRemoved;
    Velkgen::DataBaseInstance* database = nullptr; // chosen by its animation
    std::int32_t cell = 0;                         // the cell it stands in or leaves
    std::int32_t target = 0;                       // the cell it walks to (cell when standing)
    float progress = 0.0f;                         // 0..1 from cell to target; -1 for a frame after arriving
    std::int32_t steps = 0;                        // extra steps the large spider still takes
    std::int32_t frame = 0;                        // animation frame counter
    float heading = 0.0f;                          // radians
    float target_heading = 0.0f;
    float turn = 0.0f;           // heading change per frame: +0.07, -0.07 or 0
    float heading_offset = 0.0f; // pi/2 for the spiders, 0 for the other actors
};

struct PzAraig {
    std::int32_t num_puz_araig = 1; // the stage 1-4, saved with the game
    bool active = false;            // inside the web with the puzzle running
    bool loaded = false;            // databases loaded
    std::int32_t chenille_prise = 0;
    std::int32_t sauterelle_prise = 0;
    std::int32_t crane_pris = 0;
    std::int32_t epee = 0;        // sword: 0, 1 taken, 2 used, then counted up
    std::int32_t leurre = 0;      // lure: 0, 1 a spider reached it, 2 and up counted
    std::int32_t leurre_case = 0; // the lure's cell, 0 none
    std::int32_t attaque = 0;     // 0, 1 a spider comes into the player's cell, 2 threatening
    std::int32_t attrape = 0;     // caught
    std::int32_t second = 0;      // second small spider: 0, 2 to be added, 1 present
    std::int32_t second_index = -1;
    char objet_en_main[32] = {}; // the object to put in the player's hand, empty when none
    bool objet_delai = false;

    Acteur acteurs[kAraigActeurSlots];
    std::int32_t nb_acteurs = 0;

    Velkgen::DataBaseInstance db[kAraigDatabases];
    Velkgen::Vec3 coord_warps[MAX_COORD_WARPS]; // the file's x, y, z of views 201..265
    zclic zones[2];                             // zone 1: actor 0; zone 2: the second small spider
    point_zclic zone_points[2][4];              // the zones' four points each
    bool zone_hits[2] = {};                     // false while a zone's points stay at the origin
};

// The module's state (one web per game).
PzAraig& pz_araig_state();

// Stages, actors and chase (pz_araig.cpp).
int pz_araig_stage();            // from finaraign1..3
int pz_araig_ring(int view);     // 1 outermost .. 4 innermost, 5 the centre
int pz_araig_position(int view); // 0..15 in its ring
// The player's cell: the current view, 0 when there is none.
std::int32_t pz_araig_player_cell();
int araignee_next_case(int spider, int excluded);
void acteurs_init();
int acteur_add(std::int32_t kind, Velkgen::DataBaseInstance* database, std::int32_t cell, std::int32_t target,
               float heading, float heading_offset);
void acteur_vise(int index, std::int32_t cell);
void araignee_avance();
void acteurs_anime();
void pz_araig_load();
void pz_araig_free();
void pz_araig_setup();
void pz_araig_attrape(); // the catch, after the frame is drawn
// The click on a spider (the scene's pz_araig_gere_clic): true when it took the click.
bool pz_araig_clic();
// The neighbours of a cell: the destinations of its view, at most kAraigMaxNeighbours; their count.
int find_connected_cases(std::int32_t view, std::int32_t (&neighbours)[kAraigMaxNeighbours]);
// The module back to its start (tests).
void pz_araig_Reset();

// Web file, placing, drawing and click zones (pz_araig_toile.cpp).
void fill_coord_warps();
const Velkgen::Vec3& pz_araig_coord(std::int32_t view); // a cell's position from the web file
void acteurs_place(int index);                          // -1: all
// The scene's pz_araig_draw and pz_araig_zone_at_centre (game1/scene/game_seams.h), filled by the
// dispatcher's hooks.
void pz_araig_dessine();
void pz_araig_zones_init();
void pz_araig_zones_calc();
zclic* pz_araig_zone_centre();
// An actor's position relative to the player's cell, the engine's y vertical (down), with its progress.
Velkgen::Vec3 pz_araig_actor_position(const Acteur& actor);
// The web file's path under the 3D folder.
inline constexpr const char* kAraigWebFile = "pz_araig\\toile.vue";
