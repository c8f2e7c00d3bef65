/*
 * Forwards the scene code's calls to the dialogue, menu and puzzle modules through three tables of
 * function pointers, so the callers need no direct link to those modules. Each module's table is
 * installed by its own SetHooks function. A call whose pointer is null does nothing, or returns
 * the fixed answer given at the call to Ask.
 */
#include "game1/scene/game_seams.h"

#include <utility>

namespace {

TolDialHooks g_dial;
TolMenuHooks g_menu;
TolPuzzleHooks g_puzzle;

// Arguments are passed by value, so a pointer reaches the hook as it is and what it points to
// stays the caller's.
template <class F, class... Args> void Call(F* f, Args... args) {
    if (f != nullptr)
        f(args...);
}

// R is deduced from the fallback value, and the hook's result is converted to that type.
template <class R, class F, class... Args> R Ask(F* f, R otherwise, Args... args) {
    return f != nullptr ? f(args...) : otherwise;
}

} // namespace

// Replaces the whole table, so a pointer left null in the new one turns that call off. The old
// table is returned, which lets a caller put it back later.
TolDialHooks TolDial_SetHooks(const TolDialHooks& hooks) {
    return std::exchange(g_dial, hooks);
}
void TolDial_ResetMonde() {
    Call(g_dial.resetMonde);
}
void TolDial_Free() {
    Call(g_dial.free);
}
bool TolDial_IsRunning() {
    return Ask(g_dial.isRunning, false);
}
int TolDial_GetCurrentReplyMode() {
    // Without a hook the answer is -1, as in TolDial_HitSujet, whereas TolDial_SubjectCount
    // answers 0.
    return Ask(g_dial.replyMode, -1);
}
void TolDial_Display() {
    Call(g_dial.display);
}
void TolDial_DrawSujets() {
    Call(g_dial.drawSujets);
}
void TolDial_DrawSujetColumn() {
    Call(g_dial.drawSujetColumn);
}
int TolDial_HitSujet() {
    return Ask(g_dial.hitSujet, -1);
}
int TolDial_SubjectCount(std::int32_t character) {
    // The fallback comes before the hook's own arguments: 0 is the answer, character the argument.
    return Ask(g_dial.subjectCount, 0, character);
}
void TolDial_Stop() {
    Call(g_dial.stop);
}
void TolDial_EnableSuj(const char* text) {
    Call(g_dial.enableSuj, text);
}
void TolDial_DisableSuj(const char* text) {
    Call(g_dial.disableSuj, text);
}
void TolDial_KillSuj(const char* text) {
    Call(g_dial.killSuj, text);
}
void TolDial_ClearSuj(std::int32_t character) {
    Call(g_dial.clearSuj, character);
}
void TolDial_LoadMonde(const char* subjectBank, const char* dialogues, const char* comments,
                       const char* infos) {
    Call(g_dial.loadMonde, subjectBank, dialogues, comments, infos);
}

TolMenuHooks TolMenu_SetHooks(const TolMenuHooks& hooks) {
    return std::exchange(g_menu, hooks);
}
void TolMenu_MainInit() {
    Call(g_menu.mainInit);
}
void TolMenu_Free() {
    Call(g_menu.free);
}
void TolMenu_start() {
    Call(g_menu.start);
}
void TolMenu_stop() {
    Call(g_menu.stop);
}
void TolMenu_continue() {
    // The member has a trailing underscore because continue is a keyword.
    Call(g_menu.continue_);
}
void TolMenu_start_LaunchBox() {
    Call(g_menu.startLaunchBox);
}
void TolMenu_start_Player() {
    Call(g_menu.startPlayer);
}
void TolInterface_LoadBank() {
    Call(g_menu.loadInterfaceBank);
}
void TolInterface_FreeBank() {
    Call(g_menu.freeInterfaceBank);
}
Velkgen::SprBankData* TolInterface_GetBank() {
    // The cast gives Ask the pointer type to return; a bare nullptr would make R std::nullptr_t,
    // to which the hook's pointer does not convert.
    return Ask(g_menu.interfaceBank, static_cast<Velkgen::SprBankData*>(nullptr));
}
void TolCurseur_Update(int kind, int code) {
    Call(g_menu.curseurUpdate, kind, code);
}

TolPuzzleHooks TolPuzzle_SetHooks(const TolPuzzleHooks& hooks) {
    return std::exchange(g_puzzle, hooks);
}
void pz_mandala_log_solution() {
    Call(g_puzzle.mandalaLogSolution);
}
void pz_terminate() {
    Call(g_puzzle.terminate);
}
void pz_merle_gere_clic() {
    Call(g_puzzle.merleGereClic);
}
bool pz_araig_gere_clic() {
    return Ask(g_puzzle.araigGereClic, false);
}
bool pz_gere_clic(zclic* zone) {
    return Ask(g_puzzle.gereClic, false, zone);
}
void pz_continue() {
    Call(g_puzzle.continue_);
}
int pz_GetMode() {
    return Ask(g_puzzle.mode, 0);
}
void pz_araig_draw() {
    Call(g_puzzle.araigDraw);
}
bool pz_araig_zone_at_centre() {
    return Ask(g_puzzle.araigZoneAtCentre, false);
}
bool pz_poulpe_aff_viseur() {
    return Ask(g_puzzle.poulpeAffViseur, false);
}
void pz_merle_survol() {
    Call(g_puzzle.merleSurvol);
}
int pz_merle_GetState() {
    return Ask(g_puzzle.merleState, 0);
}
// Nothing is stored here: without hooks the state is dropped, and pz_merle_GetState still gives 0.
void pz_merle_SetState(int state) {
    Call(g_puzzle.setMerleState, state);
}
bool pz_merle_IsBusy() {
    return Ask(g_puzzle.merleBusy, false);
}
void pz_pirogue_loop() {
    Call(g_puzzle.pirogueLoop);
}
void pz_lucioles_end_move() {
    Call(g_puzzle.luciolesEndMove);
}
void BatonUp() {
    Call(g_puzzle.batonUp);
}

// Empties all three tables at once without returning them; a caller that wants them back must take
// them from the SetHooks functions first.
void TolGameSeams_Reset() {
    g_dial = {};
    g_menu = {};
    g_puzzle = {};
}
