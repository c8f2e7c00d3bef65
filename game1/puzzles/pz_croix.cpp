// A cross hung on one of the wall's zones in view 2 and taken down again; the cross on the wall is frame
// n - 1 of its object animation for zone n, and hanging it on zone 1 solves the puzzle.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

namespace {

// A zone id gives a frame of a byte table only from 1 to 254: 0 would be frame -1 and 255 the free
// slot's 0xFE.
bool Hangs(std::int32_t zone) {
    return zone >= 1 && zone <= 254;
}

std::int32_t CroixAnim(PzHost& host) {
    return host.DefName_GetIdName(kPzDefObjet, "CROIXBRIGIT_SPRITE");
}

} // namespace

void pz_croix_entree() {
    PzHost& host = pz_Host();
    const std::int32_t anim = CroixAnim(host);
    if (host.IsSpwInFrameTab(anim, 0))
        host.SubSpwToFrameTab(anim, 0);
    if (Hangs(pz_croix_place))
        host.AddSpwToFrameTab(anim, pz_croix_place - 1);
}

void pz_croix_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    const std::int32_t n = zone->id;
    const std::int32_t croix = host.DefName_GetIdName(kPzDefObjet, "CROIX_BRIGID");
    if (host.ReadVar("OBJETENMAIN") == croix && Hangs(n)) {
        host.WriteVar("OBJETENMAIN", 0);
        host.SetObjetEnMain(0, nullptr);
        host.ResetCurseur();
        host.Inventaire_RemoveObj_id(croix);
        pz_croix_place = n;
        host.AddSpwToFrameTab(CroixAnim(host), n - 1);
        if (n == 1) {
            host.WriteVar("FINCROIX", 1);
            host.CtrlScenarIN();
        }
        host.RunOneCommand("(NewSound=8)");
    } else if (Hangs(n) && n == pz_croix_place) {
        host.SubSpwToFrameTab(CroixAnim(host), n - 1);
        const std::int32_t sprite = host.DefName_GetParamInt(kPzDefObjet, "CROIX_BRIGID");
        host.SetCurseur(host.ObjectBank(), sprite);
        host.Inventaire_SetObjEnMain_id(croix);
        host.Inventaire_PrendObj_id_nspr(croix, sprite);
        pz_croix_place = 0;
    }
    host.RunOneCommand("(NewSound=9)");
}

void pz_croix_sortie() {
    PzHost& host = pz_Host();
    if (host.CurrentVue() != nullptr)
        host.SetCurseur(nullptr, 0);
}
