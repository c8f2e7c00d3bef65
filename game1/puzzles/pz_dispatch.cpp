/*
 * Routes what the scene engine reports (a view entered, a zone clicked, a frame passed, an end) to
 * the puzzle concerned, chosen by the current view's two-letter world prefix, its number and
 * pz_mode. pz_InstallSeams hangs these functions in the engine's hooks, and from there they reach
 * the puzzles through the table g_entries. The canoe is apart: its start saves the main loop's
 * type and its tick puts that type back when the run ends, so the two share pz_pirogue_running and
 * pz_pirogue_prev_loop.
 */
#include "game1/puzzles/pz_dispatch.h"

#include "engine/base/log_variables.h"
#include "engine/media/tol_spw.h"
#include "game1/puzzles/pz_araig.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"
#include "game1/scene/game_seams.h"

#include <cctype>

std::int32_t pz_pirogue_running = 0;
std::int32_t pz_pirogue_prev_loop = 0;

namespace {

// Values of zclic::type. Type 2 is treated like kZoneKindView and triggers the leave steps; 3, 4
// and 50 go to the puzzles' click handlers.
constexpr int kKindLink = 2;
constexpr int kKindAction3 = 3;
constexpr int kKindAction4 = 4;
constexpr int kKindAction50 = 50;

// Filled during static initialisation. This needs no other global to be ready, because
// pz_RealEntries only stores function addresses.
PzEntries g_entries = pz_RealEntries();

// Only the view's name is upper-cased, so world has to be given in capitals and hold at least two
// characters: "yu121" matches "YU" but not "yu". A null view matches no world, so a caller may
// read view->id after this test. The cast keeps toupper defined for characters above 127.
bool IsWorld(const vue* view, const char* world) {
    return view != nullptr && std::toupper(static_cast<unsigned char>(view->name[0])) == world[0] &&
           std::toupper(static_cast<unsigned char>(view->name[1])) == world[1];
}

// Both ends belong to the range: In(id, 40, 42) holds for 40, 41 and 42.
bool In(std::int32_t id, std::int32_t first, std::int32_t last) {
    return id >= first && id <= last;
}

// The board of a Maya view: 1, 2, 3, or 0.
int MayaBoard(std::int32_t id) {
    return id == 55 ? 1 : id == 64 ? 2 : id == 75 ? 3 : 0;
}

} // namespace

// The braces set every pointer to null before the assignments. The dispatcher calls entries
// without a null check, so a new member of PzEntries needs its line here too.
PzEntries pz_RealEntries() {
    PzEntries e{};
    e.araig_change_vue = pz_araig_change_vue;
    e.maya_entree = pz_maya_entree;
    e.araig_entree_warp = pz_araig_entree_warp;
    e.etoiles_entree = pz_etoiles_entree;
    e.crane_entree = pz_crane_entree;
    e.ogham_entree = pz_ogham_entree;
    e.croix_entree = pz_croix_entree;
    e.merle_entree = pz_merle_entree;
    e.tortues_entree_warp = pz_tortues_entree_warp;
    e.ames_entree_warp = pz_ames_entree_warp;
    e.poulpe_entree_warp = pz_poulpe_entree_warp;
    e.dragon_entree = pz_dragon_entree;
    e.coffre_entree = pz_coffre_entree;
    e.roues_entree = pz_roues_entree;
    e.statues_entree = pz_statues_entree;
    e.coffre_gere_clic = pz_coffre_gere_clic;
    e.statues_gere_clic = pz_statues_gere_clic;
    e.maya_sortie = pz_maya_sortie;
    e.araig_gere_depart = pz_araig_gere_depart;
    e.crane_sortie = pz_crane_sortie;
    e.ogham_sortie = pz_ogham_sortie;
    e.croix_sortie = pz_croix_sortie;
    e.merle_sortie = pz_merle_sortie;
    e.lucioles_gere_clic = pz_lucioles_gere_clic;
    e.dragon_sortie = pz_dragon_sortie;
    e.maya_gere_clic = pz_maya_gere_clic;
    e.etoiles_gere_clic = pz_etoiles_gere_clic;
    e.pirogue_start = pz_pirogue_start;
    e.crane_gere_clic = pz_crane_gere_clic;
    e.oghamgereclic = pz_oghamgereclic;
    e.croix_gere_clic = pz_croix_gere_clic;
    e.tortues_gere_clic = pz_tortues_gere_clic;
    e.dragon_gere_clic = pz_dragon_gere_clic;
    e.roues_gere_clic = pz_roues_gere_clic;
    e.mandala_gere_clic = pz_mandala_gere_clic;
    e.araig_continue = pz_araig_continue;
    e.tortues_continue = pz_tortues_continue;
    e.ames_continue = pz_ames_continue;
    e.poulpe_continue = pz_poulpe_continue;
    e.dragon_continue = pz_dragon_continue;
    e.billes_continue = pz_billes_continue;
    e.tortues_quit = pz_tortues_quit;
    e.pirogue_quit = pz_pirogue_quit;
    e.araig_quit = pz_araig_quit;
    e.ames_quit = pz_ames_quit;
    e.poulpe_quit = pz_poulpe_quit;
    e.pirogue_init = pz_pirogue_init;
    e.pirogue_continue = pz_pirogue_continue;
    return e;
}

// The whole table is copied, so the caller's own may go away afterwards. Passing the returned
// table back in restores the earlier state. Entries that a test's route reaches must not be null.
PzEntries pz_SetEntries(const PzEntries& entries) {
    PzEntries old = g_entries;
    g_entries = entries;
    return old;
}

// The && matters: view->id is read only once IsWorld has ruled out a null view.
bool pz_IsVue(const char* world, std::int32_t first, std::int32_t last) {
    const vue* view = pz_Host().CurrentVue();
    return IsWorld(view, world) && In(view->id, first, last);
}

// In mode 1 araig_change_vue is told of the change before the null check, so it runs even when
// there is no current view.
void pz_entree_warp() {
    const vue* view = pz_Host().CurrentVue();
    if (pz_mode == 1)
        g_entries.araig_change_vue();
    if (view == nullptr)
        return;
    const std::int32_t id = view->id;
    // MayaBoard gives 1, 2 or 3 for views 55, 64 and 75, and its 0 passes the turn to the next
    // test. The mode is read afresh for view 198, after araig_change_vue has run, so its entry
    // step depends on the mode that call left behind.
    if (IsWorld(view, "YU")) {
        if (const int board = MayaBoard(id))
            g_entries.maya_entree(board);
        else if (id == 198 && pz_mode != 1)
            g_entries.araig_entree_warp();
        else if (id == 121)
            g_entries.etoiles_entree();
    }
    if (IsWorld(view, "IR")) {
        if (In(id, 40, 42))
            g_entries.crane_entree(id);
        else if (id == 6)
            g_entries.ogham_entree();
        else if (id == 2)
            g_entries.croix_entree();
        else if (id == 73)
            g_entries.merle_entree();
    }
    if (IsWorld(view, "CH") && In(id, 40, 64))
        g_entries.tortues_entree_warp();
    if (IsWorld(view, "LA") && In(id, 1, 60))
        g_entries.ames_entree_warp();
    if (IsWorld(view, "AT") && In(id, 1, 19))
        g_entries.poulpe_entree_warp();
    // These tests are not chained: views 1 to 7 run coffre_entree and then statues_entree.
    if (IsWorld(view, "SS")) {
        if (id == 31)
            g_entries.dragon_entree();
        if (In(id, 1, 7))
            g_entries.coffre_entree();
        if (id == 12 || id == 13)
            g_entries.roues_entree();
        if (In(id, 1, 7))
            g_entries.statues_entree();
    }
}

// The order of the tests decides who gets the click: SS 1-7 first, then mode 5 in the other SS
// views, then the leaving types, then the action types. True comes back only from
// araig_gere_depart or from YU 402 while enable_pz_pirog is not 1; other routes give false.
bool pz_dispatch_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    const vue* view = host.CurrentVue();
    if (view == nullptr || zone == nullptr)
        return false;
    const std::int32_t id = view->id;
    // Here a zone of any type goes to coffre_gere_clic, and the click ends here. In view 6
    // statues_gere_clic gets the same zone afterwards.
    if (IsWorld(view, "SS") && In(id, 1, 7)) {
        g_entries.coffre_gere_clic(zone);
        if (id == 6)
            g_entries.statues_gere_clic(zone);
        return false;
    }
    // The click that ends mode 5 is used up: even in view 31 a leaving click then skips
    // dragon_sortie.
    if (IsWorld(view, "SS") && pz_mode == 5) {
        pz_mode = 0;
        return false;
    }
    const std::int32_t kind = zone->type;
    if (kind == kZoneKindView || kind == kKindLink) {
        if (IsWorld(view, "YU")) {
            if (const int board = MayaBoard(id))
                g_entries.maya_sortie(board);
            // The Maya leave step has run by now; in mode 1 the answer of araig_gere_depart
            // becomes the result of the whole click.
            if (pz_mode == 1)
                return g_entries.araig_gere_depart(zone);
        }
        if (IsWorld(view, "IR")) {
            // Entry covers views 40 to 42, but the leave step and the click belong to 42 alone.
            if (id == 42)
                g_entries.crane_sortie();
            else if (id == 6)
                g_entries.ogham_sortie();
            else if (id == 2)
                g_entries.croix_sortie();
            else if (id == 73)
                g_entries.merle_sortie();
        }
        if (IsWorld(view, "SH") && id == 1)
            g_entries.lucioles_gere_clic(zone);
        if (IsWorld(view, "SS") && id == 31)
            g_entries.dragon_sortie();
        return false;
    }
    if (kind != kKindAction3 && kind != kKindAction4 && kind != kKindAction50)
        return false;
    if (IsWorld(view, "YU")) {
        // The Maya boards and the stars take type 50 only, while views 402 and 122 below accept
        // all three action types.
        if (kind == kKindAction50) {
            if (const int board = MayaBoard(id))
                g_entries.maya_gere_clic(board, zone);
            else if (id == 121)
                g_entries.etoiles_gere_clic(zone);
        }
        if (id == 402) {
            // With the variable at any value but 1 the canoe stays shut and the click returns
            // true. Otherwise the result of pirogue_start is dropped and the click ends with
            // false, whether or not the run began.
            if (host.ReadVar("enable_pz_pirog") != 1)
                return true;
            g_entries.pirogue_start(1);
        } else if (id == 122 && zone->id == host.DefName_GetIdName(kPzDefZone, "ClicTezStatue") &&
                   !host.IsPersoHidden("TEZ_STATUE")) {
            // The same three steps as the engine's own click on a character.
            host.WriteVar("CLICPERSO", host.DefName_GetIdName(kPzDefPerso, "TEZ_STATUE"));
            host.SetCurseur(host.InterfaceBank(), 40);
            host.SetPersoClicked();
        }
    }
    if (IsWorld(view, "IR")) {
        if (id == 42)
            g_entries.crane_gere_clic(zone);
        else if (id == 6) {
            // Without this object in hand the click does nothing in view 6.
            if (host.ReadVar("OBJETENMAIN") == host.DefName_GetIdName(kPzDefObjet, "COUTEAU_AILILL"))
                g_entries.oghamgereclic(zone);
        } else if (id == 2)
            g_entries.croix_gere_clic(zone);
        // IR 73's click has had its turn already: the view's click handler gives it every click there.
    }
    if (IsWorld(view, "CH") && In(id, 40, 64))
        g_entries.tortues_gere_clic(zone);
    // Views 1 to 7 have returned long before this point. Of the two views with roues_entree, 12
    // and 13, only 13 takes clicks.
    if (IsWorld(view, "SS")) {
        if (id == 31)
            g_entries.dragon_gere_clic(zone);
        else if (id == 13)
            g_entries.roues_gere_clic(zone);
    }
    if (IsWorld(view, "TI") && id == 10)
        g_entries.mandala_gere_clic(zone);
    return false;
}

// Each test reads pz_mode again, so a step that changes the mode can let a later one run in the
// same frame: a change from 1 to 2 is caught at once, one from 4 to 6 only in the next frame. Mode
// 5 has no step here.
void pz_dispatch_continue() {
    if (pz_Host().Paused())
        return;
    if (pz_mode == 1)
        g_entries.araig_continue();
    if (pz_mode == 2)
        g_entries.tortues_continue();
    if (pz_mode == 3)
        g_entries.ames_continue();
    if (pz_mode == 6)
        g_entries.poulpe_continue();
    if (pz_mode == 4)
        g_entries.dragon_continue();
    if (pz_mode == 7)
        g_entries.billes_continue();
}

// Neither the view nor the mode is looked at, so each of these steps has to cope with a puzzle
// that was not running.
void pz_quit_all() {
    for (int board = 1; board <= 3; ++board)
        g_entries.maya_sortie(board);
    g_entries.tortues_quit();
    g_entries.pirogue_quit();
    g_entries.araig_quit();
    g_entries.ames_quit();
    g_entries.poulpe_quit();
}

void pz_dispatch_terminate() {
    pz_quit_all();
}

// Only n = 1 can start, and not while it already runs in its own loop. The init comes before the
// loop change, so a failed one leaves loop type and globals as they were.
bool pz_pirogue_start(int n) {
    PzHost& host = pz_Host();
    if ((host.LoopType() == kPzLoopCanoe && pz_pirogue_running == n) || n != 1)
        return false;
    if (!g_entries.pirogue_init())
        return false;
    pz_pirogue_prev_loop = host.SetLoopType(kPzLoopCanoe);
    pz_pirogue_running = 1;
    return true;
}

// 1 means the canoe still holds the loop, 0 that it is not running or has just ended. A pause
// gives 1 before anything else is tested.
int pz_pirogue_loop_tick() {
    PzHost& host = pz_Host();
    if (host.Paused())
        return 1;
    if (pz_pirogue_running != 1)
        return 0;
    if (g_entries.pirogue_continue() != 0)
        return 1;
    host.SetLoopType(pz_pirogue_prev_loop);
    pz_pirogue_running = 0;
    return 0;
}

// Each setter is called twice: with an empty table to fetch what is installed, then with that
// table plus the members assigned here, so members not named keep their values. The null host
// selects the game's own.
void pz_InstallSeams() {
    pz_SetHost(nullptr);
    TolPuzzleHooks puzzle = TolPuzzle_SetHooks(TolPuzzleHooks());
    puzzle.terminate = pz_dispatch_terminate;
    puzzle.gereClic = pz_dispatch_gere_clic;
    puzzle.continue_ = pz_dispatch_continue;
    puzzle.mode = [] { return static_cast<int>(pz_mode); };
    puzzle.pirogueLoop = [] { pz_pirogue_loop_tick(); };
    puzzle.batonUp = pz_baton_up;
    puzzle.merleGereClic = pz_merle_clic;
    puzzle.merleSurvol = pz_merle_hover;
    puzzle.merleState = pz_merle_state;
    puzzle.setMerleState = pz_merle_set_state;
    puzzle.merleBusy = pz_merle_turn_flag;
    puzzle.mandalaLogSolution = pz_mandala_log;
    puzzle.poulpeAffViseur = pz_poulpe_viseur;
    puzzle.araigDraw = pz_araig_dessine;
    puzzle.araigZoneAtCentre = [] { return pz_araig_zone_centre() != nullptr; };
    puzzle.araigGereClic = pz_araig_clic;
    TolPuzzle_SetHooks(puzzle);
    Velkgen::TolSpwHooks spw = Velkgen::TolSpw_SetHooks(Velkgen::TolSpwHooks());
    spw.viewEntry = pz_entree_warp;
    Velkgen::TolSpw_SetHooks(spw);
    TolDebugVariableSource variables = TolDebug_SetVariableSource(TolDebugVariableSource());
    variables.spiderWebPuzzle = [] { return static_cast<int>(pz_araig_state().num_puz_araig); };
    TolDebug_SetVariableSource(variables);
}

// Only variables are reset: no quit step runs, and the host's loop type stays as it is, even if
// the canoe had changed it.
void pz_ResetDispatcher() {
    pz_mode = 0;
    pz_pirogue_running = 0;
    pz_pirogue_prev_loop = 0;
    g_entries = pz_RealEntries();
}

// This leaves the mode, the canoe and the entry table alone; pz_ResetDispatcher covers those.
void pz_ResetPuzzles() {
    pz_maya_Reset();
    pz_dragon_Reset();
    pz_merle_Reset();
    pz_poulpe_Reset();
    pz_araig_Reset();
}
