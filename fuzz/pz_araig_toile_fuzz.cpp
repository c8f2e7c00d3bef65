// Any bytes as the spider web's file of cell positions: read on the recording host, then two spiders and
// an object placed, drawn and given their zones with the player in a cell the first byte chooses. A fatal
// report ends the input; otherwise the cells beyond the blocks read stay at the origin, and a zone built
// from finite, moderate positions has finite corners.
#include "engine/base/report.h"
#include "fuzz/quiet_reports.h"
#include "fuzz/scratch_folder.h"
#include "game1/puzzles/pz_araig.h"
#include "platform/debug_sink.h"
#include "tests/game1/araig/araig_draw_fake.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

bool Moderate(const Velkgen::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < 1e6f &&
           std::fabs(v.y) < 1e6f && std::fabs(v.z) < 1e6f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_files::QuietReports quiet;
    static pz_testing::AraigDrawFake& host = *new pz_testing::AraigDrawFake;
    static vue view{};
    host.inspectDepth = false;
    host.log.clear();
    host.draws.clear();
    const std::size_t skip = size > 0 ? 1 : 0;
    host.files[pz_testing::kToilePath].assign(data + skip, data + size);
    view.id = kAraigFirstCell + (size > 0 ? data[0] % MAX_COORD_WARPS : 0);
    host.current = &view;
    PzHost* previous = pz_SetHost(&host);
    PzAraig& s = pz_araig_state();
    try {
        fill_coord_warps();
        const bool warned = !host.With("warning").empty();
        if (!warned)
            fuzz_files::Check(host.log.size() == 1u);
        for (int i = 0; i < kAraigDatabases; ++i)
            host.LoadDatabase(kAraigDbFiles[i], s.db[i], false);
        s.active = true;
        s.num_puz_araig = 2;
        s.nb_acteurs = 3;
        s.acteurs[0] = Acteur{kAraigSmallSpider, &s.db[kDbPARmar], 265, 250, 0.4f};
        s.acteurs[1] = Acteur{kAraigGrasshopper, &s.db[kDbSauterelle], 251, 251};
        s.acteurs[2] = Acteur{kAraigSmallSpider, &s.db[kDbPARstby], 212, 213, 0.7f};
        s.second = 1;
        s.second_index = 2;
        pz_araig_zones_init();
        host.UseWarpCamera();
        pz_araig_dessine();
        pz_araig_zone_centre();
        fuzz_files::Check(host.draws.size() == 3u);
        bool moderate = true;
        for (int view = kAraigFirstCell; view <= kAraigCentre; ++view)
            moderate = moderate && Moderate(pz_araig_coord(view));
        for (int which = 0; which < 2 && moderate; ++which)
            for (const point_zclic& p : s.zone_points[which])
                fuzz_files::Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    } catch (const pz_testing::PzFatal&) {
    }
    s.active = false;
    s.nb_acteurs = 0;
    s.second = 0;
    s.second_index = -1;
    pz_SetHost(previous);
    return 0;
}
