// A chest that opens in four steps, one a click on its zone in view 5, and shows a chopstick that the
// next click takes. Its object animation's frame is 4 minus the opening step.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

namespace {

void ShowStep(PzHost& host) {
    const int index = find_idx_pzcoffre(host.DefName_GetIdName(kPzDefObjet, "COFFRE_CHINE"));
    Velkgen::TolSpw_Entry& entry = host.SpwEntry(index);
    entry.visible = 0;
    entry.currentFrame = 4 - host.ReadVar("frame_coffre_chine");
}

// An id of 0 stands for no current view; it fails both the test for views 1 to 7 and the test for
// view 5.
std::int32_t CurrentId(PzHost& host) {
    const vue* view = host.CurrentVue();
    return view != nullptr ? view->id : 0;
}

} // namespace

// Returns an index into the scene's table, not an id, and takes the first match. A missing id is
// reported as fatal with the view's number, and the 0 returned afterwards is not a match.
int find_idx_pzcoffre(std::int32_t id) {
    PzHost& host = pz_Host();
    for (int i = 0; i < host.SpwCount(); ++i)
        if (host.SpwEntry(i).id == id)
            return i;
    const std::string banks = host.SpwNeededBanks(id);
    host.Fatal("pz_coffre vue %d ! find_idx_pzcoffre(%d) introuvable%s%s", CurrentId(host), id,
               host.SceneShown().c_str(), banks.c_str());
    return 0;
}

void pz_coffre_entree() {
    PzHost& host = pz_Host();
    const std::int32_t id = CurrentId(host);
    // Elsewhere the animation is not looked up, as a failed lookup is reported as fatal.
    if (id < 1 || id > 7)
        return;
    if (pz_mode != 5)
        pz_mode = 5;
    ShowStep(host);
}

void pz_coffre_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    if (CurrentId(host) == 5 && zone->id == host.DefName_GetIdName(kPzDefZone, "PRENDRE_BAGUETTE")) {
        if (host.ReadVar("frame_coffre_chine") < 4) {
            // From 0, four clicks bring the step to 1, 2, 3 and 4 with sounds 211 to 214; the last
            // one also enables the chopstick.
            const std::int32_t step = host.AddVar("frame_coffre_chine", 1);
            host.RunOneCommand_Format("(NewSound=%d)", step + 210);
            if (step == 4)
                host.SpwEnable(host.DefName_GetIdName(kPzDefObjet, "BAGUETTE"), Velkgen::kTolSpwObject, 0);
        } else if (host.ReadVar("BAGUETTE_PRISE") == 0) {
            const std::int32_t baguette = host.DefName_GetIdName(kPzDefObjet, "BAGUETTE");
            host.PrendObjEnMain("BAGUETTE");
            host.SpwDisable(baguette, Velkgen::kTolSpwObject, true);
            // Searched here rather than with find_idx_pzcoffre, so a chopstick without an entry is
            // passed over with no fatal report.
            for (int i = 0; i < host.SpwCount(); ++i)
                if (host.SpwEntry(i).id == baguette) {
                    host.SpwEntry(i).state = 0;
                    break;
                }
            host.WriteVar("BAGUETTE_PRISE", 1);
        }
    }
    ShowStep(host);
}
