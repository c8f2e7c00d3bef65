// The stars of view YU 121: star objects put down on the 17 zones of a sky and taken back; stars on the
// seven zones of the pattern complete it. A star on zone n is frame n of the sky's frame table, and the
// script variable "etat_etoile<n>" holds its object id.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"

#include <cstdio>

namespace {

constexpr int kZones = 17;
constexpr int EtoilePattern[] = {0, 2, 6, 8, 11, 13, 16};

std::int32_t StarOn(PzHost& host, int zone) {
    char name[32];
    std::snprintf(name, sizeof name, "etat_etoile%d", zone);
    return host.ReadVar(name);
}

void SetStar(PzHost& host, int zone, std::int32_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "etat_etoile%d", zone);
    host.WriteVar(name, id);
}

bool IsStar(PzHost& host, std::int32_t id) {
    return id >= host.DefName_GetIdName(kPzDefObjet, "ETOILE102") &&
           id <= host.DefName_GetIdName(kPzDefObjet, "ETOILE115");
}

} // namespace

void pz_etoiles_entree() {
    PzHost& host = pz_Host();
    const std::int32_t sky = host.DefName_GetIdName(kPzDefObjet, "Etoiles_Puz");
    Velkgen::TolSpw_Entry& entry = host.SpwEntry(host.SpwFindIndex(sky));
    entry.animated = 0;
    entry.currentFrame = 0;
    entry.state = 1;
    host.ClearSpwFrameTab(sky);
    for (int n = 0; n < kZones; ++n)
        if (StarOn(host, n) != 0)
            host.AddSpwToFrameTab(sky, n);
}

void pz_etoiles_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    if (host.ReadVar("etoiles_fini") == 1)
        return;
    const std::int32_t sky = host.DefName_GetIdName(kPzDefObjet, "Etoiles_Puz");
    const int n = zone->id;
    const std::int32_t star = StarOn(host, n);
    const std::int32_t hand = host.ReadVar("OBJETENMAIN");
    if (star != 0) {
        if (hand == 0) {
            host.SubSpwToFrameTab(sky, n);
            SetStar(host, n, 0);
            host.PrendObjEnMain_id(star);
            host.RunOneCommand("(NewSound=114)");
        }
    } else if (IsStar(host, hand)) {
        host.AddSpwToFrameTab(sky, n);
        SetStar(host, n, hand);
        host.Inventaire_RemoveObjEnMain_id(hand);
        host.RunOneCommand("(pz_etoile_started=1)");
        host.RunOneCommand("(NewSound=115)");
    }
    for (int place : EtoilePattern)
        if (StarOn(host, place) == 0)
            return;
    host.WriteVar("Etoiles_JustFinished", 1);
    host.CtrlScenarIN();
}
