// Any bytes as the canoe's river file: read, ordered and run on the recording host. The first bytes are
// the player's clicks and key; the rest is the file. A fatal report ends the input; otherwise every
// count lies inside the table and the canoe's step stays on the path while it runs. The depth caches are
// made of the same bytes.
#include "engine/base/report.h"
#include "fuzz/quiet_reports.h"
#include "fuzz/scratch_folder.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_pirogue.h"
#include "platform/debug_sink.h"
#include "tests/game1/pirogue/pz_pirogue_fake.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kClickBytes = 8;
constexpr int kRunFrames = 40;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_files::QuietReports quiet;
    // One host for every input: its screen-sized surfaces are made once.
    static pz_testing::PirogFake& host = *new pz_testing::PirogFake;
    host.log.clear();
    host.draws.clear();
    host.clic = host.right = false;
    host.key = 0;
    host.loopType = 0;
    const std::size_t clicks = size < kClickBytes ? size : kClickBytes;
    host.files["3d\\pz_pirog\\traj_pirog.txt"].assign(data + clicks, data + size);
    // The depth caches: the river's bytes over and over (zeros for an empty river); the first click byte's
    // bit 6 cuts the last one a byte short, so that the cache is refused and the depths drawn again.
    const std::size_t river = size - clicks;
    for (int s = 0; s < kPzPirogueSprites; ++s) {
        std::vector<std::uint8_t> cache(static_cast<std::size_t>(host.defaultWidth * host.defaultHeight * 4),
                                        0);
        for (std::size_t i = 0; river != 0 && i < cache.size(); ++i)
            cache[i] = data[clicks + (i + static_cast<std::size_t>(s) * 7) % river];
        if (s == kPzPirogueSprites - 1 && size > 0 && (data[0] & 0x40) != 0)
            cache.pop_back();
        host.files["3d\\" + pz_PirogueRenderName(s, true)] = std::move(cache);
    }
    PzHost* previous = pz_SetHost(&host);
    pz_ResetDispatcher();
    try {
        // The reader and the ordering alone first; a river they accept is then run from a full start.
        read_coord_traj();
        PzPirogue& read = pz_Pirogue();
        fuzz_files::Check(read.nb_trajet >= 1 && read.nb_trajet <= MAX_COORD_TRAJET);
        for (PzPierre& stone : read.pierres)
            std::memcpy(stone.point, read.trajet[0].name, sizeof stone.point);
        recalc_trajet();
        if (pz_pirogue_start(1)) {
            PzPirogue& p = pz_Pirogue();
            fuzz_files::Check(p.nb_trajet >= 1 && p.nb_trajet <= MAX_COORD_TRAJET);
            // Each click byte: a position (or none) and the button; then the canoe is launched.
            for (std::size_t i = 0; i < clicks; ++i) {
                const int position = data[i] % 10;
                host.mouseX = position == 9 ? 5 : 121 * (position % 3) - 89 * (position / 3) + 286;
                host.mouseY = position == 9 ? 5 : 46 * (position % 3) + 63 * (position / 3) + 140;
                ((data[i] & 0x80) != 0 ? host.right : host.clic) = true;
                pz_pirogue_loop_tick();
            }
            host.mouseX = 286 + 242 - 178;
            host.mouseY = 140 + 92 + 126;
            host.clic = true;
            for (int frame = 0; frame < kRunFrames && pz_pirogue_running == 1; ++frame) {
                pz_pirogue_loop_tick();
                if (p.running)
                    fuzz_files::Check(p.step >= 0 && p.step < p.nb_trajet);
            }
        }
    } catch (const pz_testing::PzFatal&) {
    }
    pz_pirogue_quit();
    pz_SetHost(previous);
    pz_ResetDispatcher();
    return 0;
}
