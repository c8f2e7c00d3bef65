// The dowsing rod: while it is raised its sprite swings over the first NEARW77 frames of "baton.spr", one
// frame a call, drawn from the bottom middle of the screen. The chapter script lowers it by setting
// NEARW77 to 0. The bar of the inventory raises it and puts it away; the record is the inventory's.
#include "engine/base/report.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/scene/inventaire.h"

namespace {

constexpr int kRodLift = 240;
constexpr const char* kBatonBankName = "baton.spr";

void Lower(PzHost& host, TolBaton& rod) {
    if (rod.bank != nullptr)
        host.LibereBank(&rod.bank);
    rod.up = false;
    host.WriteVar("OBJETENMAIN", 0);
    host.WriteVar("SOURCIER", 0);
    host.SetObjetEnMain(0, nullptr);
    host.ResetCurseur();
}

} // namespace

void pz_baton_up() {
    PzHost& host = pz_Host();
    TolBaton& rod = Inventaire_Baton();
    int width = 0, height = 0;
    host.ScreenSize(&width, &height);
    rod.x = width / 2;
    rod.y = height;
    if (!rod.up)
        return;
    const std::int32_t swing = host.ReadVar("NEARW77");
    if (swing == 0) {
        Lower(host, rod);
        return;
    }
    if (const int sprites = host.BankSpriteCount(rod.bank); rod.frame < 0 || rod.frame >= sprites) {
        host.Warning("BatonUp():baton_SprNum=%d", rod.frame);
        // A swing wider than the bank (or a bank of other sprites in its place) names the bank, once.
        if (rod.frame >= sprites && TolDebug_FirstDamageOf(kBatonBankName))
            host.Warning("BatonUp(): %s holds %d sprites, NEARW77 swings over %d", kBatonBankName, sprites,
                         swing);
        rod.frame = 0;
    }
    host.SprAff(rod.bank, rod.frame, rod.x, rod.y - kRodLift, 0);
    rod.frame += rod.step;
    if (rod.frame == swing || rod.frame == -1) {
        rod.frame -= rod.step;
        rod.step = -rod.step;
    }
}
