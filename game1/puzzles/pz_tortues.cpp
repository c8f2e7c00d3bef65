// The turtles and engraved ring of views CH 40 to 64: the left turtle turns the ring forwards and the right
// one backwards, one animation frame a tick of the frame clock, about half a turn a click. The ring's frame
// is kept while the player stays among the views and is saved with the game.
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

namespace {

constexpr std::int32_t kModeTortues = 2;

bool InRingViews() {
    return pz_IsVue("CH", 40, 64);
}

} // namespace

int find_num_spw_anneau() {
    PzHost& host = pz_Host();
    const std::int32_t id = host.DefName_GetIdName(kPzDefObjet, "ANNEAU_GRAVE");
    int found = -1;
    for (int i = 0; i < host.SpwCount(); ++i)
        if (host.SpwEntry(i).id == id)
            found = i;
    if (found < 0) {
        const std::string banks = host.SpwNeededBanks(id);
        host.Fatal("find_num_spw_anneau() !!%s%s", host.SceneShown().c_str(), banks.c_str());
        return 0;
    }
    return found;
}

void pz_tortues_entree_warp() {
    if (!InRingViews()) {
        pz_tortues_quit();
        return;
    }
    if (pz_mode != kModeTortues) {
        pz_mode = kModeTortues;
        pz_tortues_frame = 0;
    }
    Velkgen::TolSpw_Entry& ring = pz_Host().SpwEntry(find_num_spw_anneau());
    ring.visible = 0;
    ring.state = 1;
    if (pz_tortues_frame < ring.frameCount)
        ring.currentFrame = pz_tortues_frame;
}

void pz_tortues_gere_clic(zclic* zone) {
    if (!InRingViews()) {
        pz_tortues_quit();
        return;
    }
    if (pz_tortues_compteur != 0)
        return;
    PzHost& host = pz_Host();
    if (zone->id == host.DefName_GetIdName(kPzDefZone, "TORTUE_GAUCHE")) {
        host.RunOneCommand("(NewSound=218)");
        pz_tortues_compteur = pz_tortues_frame != 0 ? 10 : 9;
    } else if (zone->id == host.DefName_GetIdName(kPzDefZone, "TORTUE_DROITE")) {
        host.RunOneCommand("(NewSound=218)");
        pz_tortues_compteur = pz_tortues_frame == 9 ? -9 : -10;
    }
}

void pz_tortues_continue() {
    if (!InRingViews()) {
        pz_tortues_quit();
        return;
    }
    PzHost& host = pz_Host();
    if (!host.NewFrame())
        return;
    host.ClearNewFrame();
    Velkgen::TolSpw_Entry& ring = host.SpwEntry(find_num_spw_anneau());
    if (pz_tortues_compteur > 0) {
        --pz_tortues_compteur;
        if (ring.currentFrame >= ring.frameCount - 1) {
            // The wrap to frame 0 takes one step of the counter.
            ring.currentFrame = 0;
            pz_tortues_frame = 0;
            return;
        }
        ++ring.currentFrame;
    } else if (pz_tortues_compteur < 0) {
        ++pz_tortues_compteur;
        ring.currentFrame = (ring.currentFrame <= 0 ? ring.frameCount : ring.currentFrame) - 1;
    }
    pz_tortues_frame = ring.currentFrame;
}

void pz_tortues_quit() {
    if (pz_mode == kModeTortues)
        pz_mode = 0;
}
