// The canoe's frame drawing step (a tile held, the board's depth composed into the main surface, the held
// tile's window in the second, stones and canoe handed to the host) beside a memcpy of the 640 x 480
// frame's 614,400 bytes, and the composition of the board's depth beside a memcpy of the 1,228,800-byte
// depth surface. The recording host stands in for the game: its 3D draws and its flip cost nothing here.
#include "bench/memcpy_ratio.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_pirogue.h"
#include "tests/game1/pirogue/pz_pirogue_fake.h"
#include "tools/pirog/pirog_river.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWindowWidth = 240;
constexpr int kWindowHeight = 160;

// The canoe started on the sample river with full-size windows, a tile held at the board's middle.
struct Canoe {
    pz_testing::PirogFake host;
    Canoe() {
        pz_SetHost(&host);
        const std::string river = Velkgen::Tools::PirogRiverText(Velkgen::Tools::PirogSampleRiver());
        host.files["3d\\pz_pirog\\traj_pirog.txt"].assign(river.begin(), river.end());
        host.defaultWidth = kWindowWidth;
        host.defaultHeight = kWindowHeight;
        std::vector<std::uint8_t> cache(static_cast<std::size_t>(kWindowWidth * kWindowHeight * 4));
        for (std::size_t i = 0; i < cache.size(); ++i)
            cache[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0x40 : i * 7);
        for (int s = 0; s < kPzPirogueSprites; ++s)
            host.files["3d\\" + pz_PirogueRenderName(s, true)] = cache;
        pz_pirogue_start(1);
        host.mouseX = 302;
        host.mouseY = 203;
        host.clic = true;
        pz_pirogue_loop_tick();
        host.mouseX = 350;
        host.mouseY = 260;
    }
    ~Canoe() {
        pz_pirogue_quit();
        pz_SetHost(nullptr);
    }
};

void BM_PirogueFrame(benchmark::State& state) {
    Canoe canoe;
    std::vector<std::uint8_t> frame(614400, 1), copy(614400);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), frame.size(),
                                   [] { pz_pirogue_draw_frame(); });
    state.counters["held"] = pz_Pirogue().held_sprite != -1;
}
BENCHMARK(BM_PirogueFrame)->UseManualTime();

void BM_CreateZbufferSol(benchmark::State& state) {
    Canoe canoe;
    std::vector<std::uint8_t> depth(1228800, 1), copy(1228800);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), depth.data(), depth.size(),
                                   [] { create_zbuffer_sol(); });
}
BENCHMARK(BM_CreateZbufferSol)->UseManualTime();

} // namespace
