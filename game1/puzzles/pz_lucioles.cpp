// The fireflies of view SH 1: six navigation zones, each standing for one of the six mandalas. Lighting
// them counts up; the sixth lit firefly ends the puzzle when its mandala was the sixth laid. The script
// sees the same click.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"

#include <cstdio>

namespace {

// The mandala of each firefly zone 1-6.
constexpr int LucioleMandala[7] = {0, 4, 1, 2, 5, 3, 6};
constexpr std::int32_t kFireflies = 6;

} // namespace

void pz_lucioles_gere_clic(zclic* zone) {
    if (zone->type != kZoneKindView)
        return;
    PzHost& host = pz_Host();
    const std::int32_t n = zone->id;
    if (n >= 1 && n <= kFireflies) {
        const std::int32_t lit = host.AddVar("NbLucioleAllumed", 1);
        host.ResetMouseDeltas();
        char order[32];
        std::snprintf(order, sizeof order, "OrdreMandala%d", LucioleMandala[n]);
        if (lit == host.ReadVar(order) && lit == kFireflies)
            host.WriteVar("Puzzle_Lucioles_Fini", 1);
    } else {
        host.Warning("pz_lucioles_gere_clic(): zone_clicked->numero=%d%s", n, host.SceneShown().c_str());
    }
    host.RunOneCommand("(NewSound=300)");
}
