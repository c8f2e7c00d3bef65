// Five discs on a common axle: in the order 1-2-3-4-5 they half-lower the drawbridge, then in the order
// 5-3-1-4-2 they lower it completely. The discs' places are script variables and each disc on the axle is
// a view animation whose current frame shows its place.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDiscs = 5;
// The disc each animation "RoueK1".."RoueK5" shows, and the animation that shows each disc.
constexpr int SlotDisc[kDiscs] = {3, 4, 0, 1, 2};
constexpr int DiscSlot[kDiscs] = {2, 3, 4, 0, 1};
constexpr const char* kAxe = "AXE_5ROUES";

int g_slots[kDiscs] = {};

// The axle places of the discs, script variables pos_roue1, pos_roue2, pos_roue3, pos_roue4 and pos_roue5.
std::int32_t PosRoue(PzHost& host, int disc) {
    char name[32];
    std::snprintf(name, sizeof name, "pos_roue%d", disc + 1);
    return host.ReadVar(name);
}

void SetPosRoue(PzHost& host, int disc, std::int32_t position) {
    char name[32];
    std::snprintf(name, sizeof name, "pos_roue%d", disc + 1);
    host.WriteVar(name, position);
}

Velkgen::TolSpw_Entry& Slot(PzHost& host, int slot) {
    return host.SpwEntry(g_slots[slot]);
}

void Show(Velkgen::TolSpw_Entry& entry, std::int32_t position) {
    entry.currentFrame = position - 1;
    entry.state = 1;
    entry.visible = 0; // the playing flag: the frame stays
}

bool Order(PzHost& host, const int (&order)[kDiscs]) {
    for (int d = 0; d < kDiscs; ++d)
        if (PosRoue(host, d) != order[d])
            return false;
    return true;
}

} // namespace

void pz_roues_entree() {
    PzHost& host = pz_Host();
    for (int s = 0; s < kDiscs; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "RoueK%d", s + 1);
        g_slots[s] = host.SpwFindIndex(host.DefName_GetIdName(kPzDefObjet, name));
        const std::int32_t position = PosRoue(host, SlotDisc[s]);
        Velkgen::TolSpw_Entry& entry = Slot(host, s);
        if (position > 0)
            Show(entry, position);
        else
            entry.state = 0;
    }
}

void pz_roues_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    if (host.ReadVar("findisque2") == 1 || std::strncmp(zone->name, kAxe, 10) != 0)
        return;
    // Only the digits of the five places act: any other character is no place of the axle.
    const char c = zone->name[10];
    if (c < '1' || c > '5')
        return;
    const std::int32_t position = c - '0';
    const std::int32_t hand = host.ReadVar("ObjetEnMain");
    const std::int32_t disc1 = host.DefName_GetIdName(kPzDefObjet, "DISQUE1");
    std::int32_t taken = -1;
    for (int s = 0; s < kDiscs; ++s) {
        Velkgen::TolSpw_Entry& entry = Slot(host, s);
        if (entry.state == 1 && entry.currentFrame + 1 == position) {
            entry.state = 0;
            SetPosRoue(host, SlotDisc[s], 0);
            taken = disc1 + SlotDisc[s];
        }
    }
    for (int d = 0; d < kDiscs; ++d) {
        char name[32];
        std::snprintf(name, sizeof name, "DISQUE%d", d + 1);
        if (hand == 0 || hand != host.DefName_GetIdName(kPzDefObjet, name))
            continue;
        Show(Slot(host, DiscSlot[d]), position);
        host.Inventaire_RemoveObjEnMain_id(hand);
        SetPosRoue(host, d, position);
        pz_roues_verifie();
        break;
    }
    if (taken >= 0)
        host.PrendObjEnMain_id(taken);
}

void pz_roues_verifie() {
    PzHost& host = pz_Host();
    static constexpr int kStage1[kDiscs] = {1, 2, 3, 4, 5};
    static constexpr int kStage2[kDiscs] = {5, 3, 1, 4, 2};
    if (host.ReadVar("findisque1") == 0) {
        if (Order(host, kStage1)) {
            host.SpwDisable(host.DefName_GetIdName(kPzDefObjet, "Pont_Leve"), Velkgen::kTolSpwObject, false);
            host.SpwEnable(host.DefName_GetIdName(kPzDefObjet, "Pont_Moitie"), Velkgen::kTolSpwObject, 0);
            host.WriteVar("findisque1", 1);
            host.RunOneCommand("(cinema=24)");
        }
    } else if (host.ReadVar("findisque2") == 0 && Order(host, kStage2)) {
        host.SpwDisable(host.DefName_GetIdName(kPzDefObjet, "Pont_Moitie"), Velkgen::kTolSpwObject, false);
        host.SpwEnable(host.DefName_GetIdName(kPzDefObjet, "Pont_Baisse"), Velkgen::kTolSpwObject, 0);
        host.WriteVar("findisque2", 1);
        host.RunOneCommand("(cinema=25)");
    }
}
