// The mandalas of view TI 10: six mandalas laid on their six zones in any order; each gets the rank at
// which it was laid, the order the fireflies must repeat. At exit the order goes to the debug log.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"

#include <cstdio>
#include <cstring>

namespace {

struct Mandala {
    const char* object;
    const char* zone;
};
constexpr Mandala kMandalas[6] = {{"MANDALA_BATEAU_IR", "ZONE_IRB"}, {"MANDALA_BATEAU_CH", "ZONE_CHB"},
                                  {"MANDALA_BATEAU_YU", "ZONE_YUB"}, {"MANDALA_IRLANDE", "ZONE_IRA"},
                                  {"MANDALA_CHINE", "ZONE_CHA"},     {"MANDALA_YUCATAN", "ZONE_YUA"}};
// The mandala written at each line of the exit log.
constexpr int kLogOrder[6] = {4, 6, 5, 1, 3, 2};

// The last click's object in hand and zone.
struct LastClick {
    std::int32_t hand = 0;
    zclic* zone = nullptr;
};
LastClick g_last;

std::int32_t Order(PzHost& host, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "OrdreMandala%d", k);
    return host.ReadVar(name);
}

} // namespace

void pz_mandala_gere_clic(zclic* zone) {
    PzHost& host = pz_Host();
    g_last.hand = host.ReadVar("ObjetEnMain");
    g_last.zone = zone;
    for (int k = 1; k <= 6; ++k) {
        const Mandala& mandala = kMandalas[k - 1];
        if (std::strcmp(g_last.zone->name, mandala.zone) != 0 ||
            g_last.hand != host.DefName_GetIdName(kPzDefObjet, mandala.object))
            continue;
        host.RunOneCommand("(NewSound=400)");
        const std::int32_t laid = host.AddVar("NbMandalaPosed", 1);
        char name[32];
        std::snprintf(name, sizeof name, "OrdreMandala%d", k);
        host.WriteVar(name, laid);
    }
}

void pz_mandala_log() {
    PzHost& host = pz_Host();
    host.DebugLog("--- Solution Mandalas ---");
    for (int i = 1; i <= 6; ++i)
        host.DebugLog("Mandala %d : numero %d", i, Order(host, kLogOrder[i - 1]));
    host.DebugLog("%s", "");
}
