// A skull that receives five relics on its zone in view 42; each relic shown is a frame of its object
// animation, and the skull's text remembers the frames shown ("9" for none).
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

namespace {

constexpr int kChars = 7;

struct Relic {
    const char* object;
    int frame; // also its place in the text
};
constexpr Relic kRelics[] = {
    {"CRANE_CROIX", 2}, {"CRANE_RUCHE", 3}, {"CRANE_PUIT", 4}, {"CRANE_CHAPELLE", 5}, {"CRANE_W18", 6},
};

} // namespace

void pz_crane_entree(std::int32_t) {
    PzHost& host = pz_Host();
    const std::int32_t anim = host.DefName_GetIdName(kPzDefObjet, "CRANE_SPRITE");
    for (int frame = 0; frame < kChars; ++frame)
        if (host.IsSpwInFrameTab(anim, frame))
            host.SubSpwToFrameTab(anim, frame);
    for (int k = 0; k < kChars; ++k) {
        const char c = pz_crane_text[k];
        if (c >= '0' && c <= '8')
            host.AddSpwToFrameTab(anim, c - '0');
    }
}

void pz_crane_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    if (zone->id != host.DefName_GetIdName(kPzDefZone, "CRANE_ZONE"))
        return;
    const std::int32_t hand = host.ReadVar("OBJETENMAIN");
    for (const Relic& relic : kRelics) {
        if (hand != host.DefName_GetIdName(kPzDefObjet, relic.object))
            continue;
        host.AddSpwToFrameTab(host.DefName_GetIdName(kPzDefObjet, "CRANE_SPRITE"), relic.frame);
        host.SetCurseur(nullptr, 0);
        pz_crane_text[relic.frame] = static_cast<char>('0' + relic.frame);
        host.RunOneCommand("(NewSound=7)");
        return;
    }
}

void pz_crane_sortie() {
    pz_Host().SetCurseur(nullptr, 0);
}
