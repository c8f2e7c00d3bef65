#include "game1/scene/game_seams.h"

#include <utility>

namespace {

TolDialHooks g_dial;
TolMenuHooks g_menu;
TolSaveGameHooks g_save;
TolPuzzleHooks g_puzzle;
TolServicesHooks g_services;

template <class F, class... Args> void Call(F* f, Args... args) {
    if (f != nullptr)
        f(args...);
}

template <class R, class F, class... Args> R Ask(F* f, R otherwise, Args... args) {
    return f != nullptr ? f(args...) : otherwise;
}

} // namespace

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
    return Ask(g_dial.subjectCount, 0, character);
}
void TolDial_Stop() {
    Call(g_dial.stop);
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
    return Ask(g_menu.interfaceBank, static_cast<Velkgen::SprBankData*>(nullptr));
}
void TolCurseur_Update(int kind, int code) {
    Call(g_menu.curseurUpdate, kind, code);
}

TolSaveGameHooks TolSaveGame_SetHooks(const TolSaveGameHooks& hooks) {
    return std::exchange(g_save, hooks);
}
void TolSaveGame_MakeFolder() {
    Call(g_save.makeFolder);
}
void TolSaveGame_SetPlayer(int player) {
    Call(g_save.setPlayer, player);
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

TolServicesHooks TolServices_SetHooks(const TolServicesHooks& hooks) {
    return std::exchange(g_services, hooks);
}
void Inventaire_MainInit() {
    Call(g_services.inventaireMainInit);
}
void Inventaire_FreeBank() {
    Call(g_services.inventaireFreeBank);
}
void Inventaire_Gestion() {
    Call(g_services.inventaireGestion);
}
void Inventaire_PrendObj_id_nspr(std::int32_t id, std::int32_t sprite) {
    Call(g_services.inventairePrendObj, id, sprite);
}
Velkgen::SprBankData* Inventaire_GetObjectBank() {
    return Ask(g_services.inventaireObjectBank, static_cast<Velkgen::SprBankData*>(nullptr));
}
void BigObj_Gestion() {
    Call(g_services.bigObjGestion);
}
bool BigObj_IsShown() {
    return Ask(g_services.bigObjShown, false);
}
void TolMessage_MainInit() {
    Call(g_services.messageMainInit);
}
void TolMessage_Free() {
    Call(g_services.messageFree);
}
void TolMessage_continue() {
    Call(g_services.messageContinue);
}
void ViewBigSpr_continue() {
    Call(g_services.viewBigSprContinue);
}
bool TolCloseUp_IsOpen() {
    return Ask(g_services.closeUpIsOpen, false);
}
void TolCloseUp_continue() {
    Call(g_services.closeUpContinue);
}

void TolGameSeams_Reset() {
    g_dial = {};
    g_menu = {};
    g_save = {};
    g_puzzle = {};
    g_services = {};
}
