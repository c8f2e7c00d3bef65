// The clouds, pearl and dragon of view SS 31: the dragon hides a pearl behind the left or the right cloud
// in the order "ABBAB", the player guesses by clicking a cloud, which turns see-through for 30 frames; a
// right guess raises one of five low clouds, a wrong one lowers one, and the fifth raised cloud drops the
// pearl into its hole. What the player achieved lives in script variables.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

#include <cstdio>

namespace {

constexpr std::int32_t kModeDragon = 4;
constexpr int kLowClouds = 5;
constexpr std::int32_t kDragonRest = 50;
constexpr std::int32_t kBlink = 50;
constexpr std::int32_t kSeeThroughFrames = 30;
constexpr char kOrder[] = "ABBAB";
constexpr std::int32_t kLeft = 'A';
constexpr std::int32_t kRight = 'B';

struct Dragon {
    int lowClouds[kLowClouds] = {};
    int dragon = 0;
    int seeThrough = -1; // the see-through cloud's entry, -1 none
    int phase = 0;
};
Dragon g_dragon;

int find_idx(std::int32_t id) {
    PzHost& host = pz_Host();
    for (int i = 0; i < host.SpwCount(); ++i)
        if (host.SpwEntry(i).id == id)
            return i;
    const std::string banks = host.SpwNeededBanks(id);
    host.Fatal("pz_dragon find_idx(%d) introuvable%s%s", id, host.SceneShown().c_str(), banks.c_str());
    return 0;
}

int Index(const char* object) {
    return find_idx(pz_Host().DefName_GetIdName(kPzDefObjet, object));
}

Velkgen::TolSpw_Entry& Entry(int index) {
    return pz_Host().SpwEntry(index);
}

void HidePearls() {
    Entry(Index("PERLE_NUAGE_GAUCHE")).state = 0;
    Entry(Index("PERLE_NUAGE_DROITE")).state = 0;
}

void ShowLowClouds() {
    const std::int32_t raised = pz_Host().ReadVar("State_nuages_bas");
    for (int i = 0; i < kLowClouds; ++i) {
        Velkgen::TolSpw_Entry& cloud = Entry(g_dragon.lowClouds[i]);
        cloud.animated = 0;
        cloud.currentFrame = i < raised ? 1 : 0;
    }
}

// Cloud d (1 left, 2 right) shows its pearl when the pearl is there and blinks. Another d makes no cloud
// see-through, and the countdown's end then touches none.
void MakeSeeThrough(std::int32_t d) {
    HidePearls();
    g_dragon.seeThrough = -1;
    if (d != 1 && d != 2)
        return;
    g_dragon.seeThrough = Index(d == 1 ? "NUAGE_GAUCHE" : "NUAGE_DROITE");
    if (pz_Host().ReadVar("Perle_cachee") == (d == 1 ? kLeft : kRight))
        Entry(Index(d == 1 ? "PERLE_NUAGE_GAUCHE" : "PERLE_NUAGE_DROITE")).state = 1;
    Entry(g_dragon.seeThrough).halfRate = kBlink;
}

void Guess(PzHost& host, std::int32_t d, std::int32_t letter) {
    host.WriteVar("Action_nuage_bas", host.ReadVar("Perle_cachee") == letter ? 1 : 2);
    host.WriteVar("Time_nuage_transparent", kSeeThroughFrames);
    host.WriteVar("NuageTransparent", d);
    MakeSeeThrough(d);
}

void LowCloudsBy(PzHost& host, std::int32_t delta) {
    const std::int32_t raised = host.ReadVar("State_nuages_bas") + delta;
    host.WriteVar("State_nuages_bas", raised);
    host.RunOneCommand_Format("(NewSound=%03d)", raised + 205);
    ShowLowClouds();
    host.WriteVar("Action_nuage_bas", 0);
}

// The see-through cloud's last frame: the guess is judged and the dragon flies again.
void EndSeeThrough(PzHost& host) {
    HidePearls();
    if (g_dragon.seeThrough >= 0)
        Entry(g_dragon.seeThrough).halfRate = 0;
    const std::int32_t action = host.ReadVar("Action_nuage_bas");
    if (action == 1 && host.ReadVar("State_nuages_bas") < kLowClouds) {
        LowCloudsBy(host, 1);
        if (host.ReadVar("State_nuages_bas") == kLowClouds) {
            host.WriteVar("FINPERLE", 1);
            host.SpwEnable(host.DefName_GetIdName(kPzDefObjet, "PERLE_TROU"), Velkgen::kTolSpwObject, 0);
        }
    } else if (action == 2 && host.ReadVar("State_nuages_bas") >= 1) {
        LowCloudsBy(host, -1);
    }
    if (host.ReadVar("State_nuages_bas") != kLowClouds)
        pz_dragon_vol(1);
}

} // namespace

void pz_dragon_vol(int phase) {
    PzHost& host = pz_Host();
    if (phase == 1) {
        if (g_dragon.phase == 1)
            return;
        Entry(g_dragon.dragon).animated = 1;
        // A save or a script may hold any number here: outside 0-4 it counts as 0.
        std::int32_t next = host.ReadVar("Num_sequence_dragon");
        if (next < 0 || next >= kLowClouds)
            next = 0;
        host.WriteVar("Perle_cachee", kOrder[next]);
        host.WriteVar("Num_sequence_dragon", next + 1 == kLowClouds ? 0 : next + 1);
        g_dragon.phase = 1;
    } else if (phase == 0) {
        Velkgen::TolSpw_Entry& dragon = Entry(g_dragon.dragon);
        dragon.currentFrame = kDragonRest;
        dragon.animated = 0;
        g_dragon.phase = 0;
    } else {
        g_dragon.phase = phase;
    }
}

int pz_dragon_phase() {
    return g_dragon.phase;
}

void pz_dragon_entree() {
    PzHost& host = pz_Host();
    char name[32];
    for (int i = 0; i < kLowClouds; ++i) {
        std::snprintf(name, sizeof name, "NUAGE_BAS%d", i + 1);
        g_dragon.lowClouds[i] = Index(name);
    }
    g_dragon.dragon = Index("DRAGON_NUAGE");
    g_dragon.seeThrough = -1;
    HidePearls();
    pz_dragon_vol(0);
    if (host.ReadVar("FINPERLE") == 1) {
        host.WriteVar("State_nuages_bas", kLowClouds);
        ShowLowClouds();
        return;
    }
    if (pz_mode != kModeDragon)
        pz_mode = kModeDragon;
    if (host.ReadVar("Time_nuage_transparent") != 0)
        MakeSeeThrough(host.ReadVar("NuageTransparent"));
    ShowLowClouds();
    host.SpwDisable(host.DefName_GetIdName(kPzDefObjet, "PERLE_TROU"), Velkgen::kTolSpwObject, false);
}

void pz_dragon_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    if (pz_mode != kModeDragon || host.ReadVar("Time_nuage_transparent") != 0 || g_dragon.phase != 0 ||
        host.ReadVar("FINPERLE") != 0)
        return;
    if (host.ReadVar("Perle_cachee") != 0) {
        if (zone->id == host.DefName_GetIdName(kPzDefZone, "CLIC_NUAGE_GAUCHE"))
            Guess(host, 1, kLeft);
        else if (zone->id == host.DefName_GetIdName(kPzDefZone, "CLIC_NUAGE_DROITE"))
            Guess(host, 2, kRight);
    } else if (zone->id == host.DefName_GetIdName(kPzDefZone, "CLIC_DRAGON")) {
        pz_dragon_vol(1);
    }
}

void pz_dragon_continue() {
    PzHost& host = pz_Host();
    if (g_dragon.phase == 1)
        g_dragon.phase = 2;
    else if (g_dragon.phase == 2)
        g_dragon.phase = 3;
    else if (g_dragon.phase == 3 && Entry(g_dragon.dragon).currentFrame == kDragonRest)
        pz_dragon_vol(0);
    if (host.ReadVar("Time_nuage_transparent") != 0 && host.AddVar("Time_nuage_transparent", -1) == 0)
        EndSeeThrough(host);
}

void pz_dragon_sortie() {
    pz_mode = 0;
}

void pz_dragon_Reset() {
    g_dragon = Dragon();
}
