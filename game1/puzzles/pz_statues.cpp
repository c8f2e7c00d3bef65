// Six statuettes picked up and put down on numbered places until each stands on its own. Five are
// characters of the scene and the sixth an object; each is a view animation whose current frame shows its
// place. In view 7 those on their own place play their second animation, looping.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kStatues = 6;
constexpr std::int32_t StatuePlace[kStatues + 1] = {0, 4, 3, 5, 1, 2, 6};
constexpr const char* kSol = "SOL_FIGUR";

int g_anims[kStatues + 1] = {};

// The places of the statuettes, script variables pos_statue1, pos_statue2, ... pos_statue6.
std::int32_t PosStatue(PzHost& host, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "pos_statue%d", n);
    return host.ReadVar(name);
}

// The animation id of statuette n: a character for 1-5, an object for 6.
std::int32_t StatueId(PzHost& host, int n) {
    if (n == kStatues)
        return host.DefName_GetIdName(kPzDefObjet, "OB_FIG6HERBE");
    char name[32];
    std::snprintf(name, sizeof name, "FIGURINE%d", n);
    return host.DefName_GetIdName(kPzDefPerso, name);
}

Velkgen::TolSpw_Entry& Anim(PzHost& host, int n) {
    return host.SpwEntry(g_anims[n]);
}

} // namespace

bool pz_statue_bien_placee(int n) {
    return n >= 1 && n <= kStatues && PosStatue(pz_Host(), n) == StatuePlace[n];
}

void pz_statues_entree() {
    PzHost& host = pz_Host();
    const vue* view = host.CurrentVue();
    const bool view7 = view != nullptr && view->id == 7;
    for (int n = 1; n <= kStatues; ++n) {
        const std::int32_t id = StatueId(host, n);
        const bool second = view7 && pz_statue_bien_placee(n);
        if (second) {
            g_anims[n] = host.SpwFindIndexAnum(id, 2);
            Anim(host, n).animated = 1;
            Anim(host, n).visible = 1;
        } else {
            g_anims[n] = host.SpwFindIndex(id);
        }
    }
    for (int n = 1; n <= kStatues; ++n) {
        const std::int32_t p = PosStatue(host, n);
        Velkgen::TolSpw_Entry& entry = Anim(host, n);
        if (p > 0) {
            entry.state = 1;
            if (view7 && pz_statue_bien_placee(n)) {
                entry.currentFrame = 0;
                entry.visible = 1;
            } else {
                entry.visible = 0;
                entry.currentFrame = p - 1;
            }
        } else {
            entry.state = 0;
        }
    }
}

void pz_statues_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    if (host.ReadVar("etat5statues") == 1 || std::strncmp(zone->name, kSol, 9) != 0)
        return;
    // Only the digits of the six places act: any other character is no place of the floor.
    const char c = zone->name[9];
    if (c < '1' || c > '6')
        return;
    const std::int32_t place = c - '0';
    const std::int32_t hand = host.ReadVar("ObjetEnMain");
    const std::int32_t fig1 = host.DefName_GetIdName(kPzDefObjet, "OB_FIG1HERBE");
    bool swap = false;
    for (int n = 1; n <= kStatues; ++n) {
        Velkgen::TolSpw_Entry& entry = Anim(host, n);
        if (entry.state != 1 || entry.currentFrame + 1 != place)
            continue;
        if (pz_statue_bien_placee(n))
            return;
        entry.state = 0;
        char object[32];
        std::snprintf(object, sizeof object, "OB_FIG%dHERBE", n);
        const std::int32_t sprite = host.DefName_GetParamInt(kPzDefObjet, object);
        host.WriteVar("ObjetEnMain", fig1 + n - 1);
        host.SetObjetEnMain(sprite, host.ObjectBank());
        host.SetCurseur(host.ObjectBank(), sprite);
        host.Inventaire_PrendObj_id_nspr(fig1 + n - 1, sprite);
        host.RunOneCommand_Format("(pos_statue%d=0)", n);
        swap = hand != 0;
    }
    int m = 0;
    for (int n = 1; n <= kStatues && m == 0; ++n)
        if (hand != 0 && hand == fig1 + n - 1)
            m = n;
    if (m == 0)
        return;
    Velkgen::TolSpw_Entry& entry = Anim(host, m);
    entry.currentFrame = place - 1;
    entry.state = 1;
    entry.visible = 0;
    host.Inventaire_RemoveObj_id(hand);
    host.RunOneCommand("(NewSound=202)");
    if (!swap) {
        host.WriteVar("ObjetEnMain", 0);
        host.SetCurseur(nullptr, 0);
        host.SetObjetEnMain(0, nullptr);
    }
    host.RunOneCommand_Format("(pos_statue%d=%d)", m, place);
    pz_statues_verifie();
}

void pz_statues_verifie() {
    PzHost& host = pz_Host();
    if (host.ReadVar("etat5statues") != 0)
        return;
    for (int n = 1; n <= kStatues; ++n)
        if (!pz_statue_bien_placee(n))
            return;
    host.RunOneCommand("(etat5statues=1)");
    // No video bears this name: the start fails and its failure path fades the music back up.
    host.HnmStart("???");
}
