// The second game's frame in the view mode: Game::RunMode for mode 0 at 640 x 480 on the sample world's
// faces, in a view of 20 click zones, turning with inertia while the cursor rests on a zone whose legend
// shows and whose type chooses the cursor. Beside it in the same runs: the view's cube alone
// (WarpView::UpdateCamera into the same frame) and a memcpy of the 16-bit frame. The frame's "ratio" to
// the memcpy should stay within the cube's ratio + 5; both report ns per pixel.
#include "bench/memcpy_ratio.h"
#include "bench/sample_world2.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/ms_window.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/scenes/game_view.h"
#include "game2/script/script_vars.h"
#include "platform/clock.h"
#include "platform/disc_drives.h"
#include "platform/headless/input_headless.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "tools/scene/wam_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_views.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace st = scene_tool;

constexpr std::size_t kFrameBytes = 640 * 480 * 2;

const bool headless = [] { return setenv("VELKGEN_BACKEND", "headless", 1) == 0; }();

// The turn of frame n: to and fro, small enough that the door stays under the cursor with the inertia.
double TurnStep(int n) {
    return (n / 8) % 2 != 0 ? 0.001 : -0.001;
}

// A view of 20 zones on the temple's faces, under a name no section of the main script has: the door
// with its legend ahead, 19 zones of the other types around it.
void WriteBenchScene(const fs::path& game, const fs::path& warp) {
    st::WamWriter w;
    w.Add(st::Lieu{"Bench", 1});
    w.Add(st::Vue{"BN0001", 1, {0, 0, 0}});
    w.Add(st::Zclic{6, 30, "Door"});
    Velkgen::World2::AddSquareZone(w, 0, 0, 1, 4.0f);
    const std::int32_t types[] = {1, 3, 4, 10};
    for (int i = 0; i < 19; ++i) {
        const double yaw = 0.6 + i * 0.27, pitch = (i % 3 - 1) * 0.5;
        w.Add(st::Zclic{types[i % 4], 40 + i, i % 2 != 0 ? "" : "Zone"});
        Velkgen::World2::AddSquareZone(w, static_cast<float>(std::sin(yaw) * std::cos(pitch)),
                                       static_cast<float>(std::sin(pitch)),
                                       static_cast<float>(std::cos(yaw) * std::cos(pitch)), 1.0f);
    }
    w.End();
    if (!w.Save((game / "Bench.wa2").string()))
        std::abort();
    for (const char* code : {"ft", "bk", "up", "dn", "lf", "rt"})
        fs::copy_file(warp / (std::string("TP") + code + "0001.jpg"),
                      warp / (std::string("BN") + code + "0001.jpg"), fs::copy_options::overwrite_existing);
}

// The game started on the bench's view of the sample world, settled in the view mode.
struct ViewWorld {
    fs::path root = fs::temp_directory_path() / ("nelom_view_bench_" + std::to_string(getpid()));
    Velkgen::CDirectDrawInit init;
    Game game;
    bool ready = false;

    ViewWorld() {
        if (!headless)
            return;
        fs::remove_all(root);
        fs::create_directories(root / "config");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        platform::SetGameConfigName("nelom");
        BenchSupport::SampleWorld2(root / "world");
        Velkgen::World2::InstallWorld((root / "world").string(), (root / "game").string(), "/bin/true");
        // The installer leaves the drive setting to the one who starts the game.
        setenv("VELKGEN_DISC_DRIVES", (root / "world" / "disc").c_str(), 1);
        WriteBenchScene(root / "game" / "Data" / "Game", root / "world" / "disc" / "Data" / "Warp");
        fs::current_path(root / "game");
        platform::ClearResolvedPaths();
        Velkgen::Blitter_RegisterBuiltIn();
        GameView_FillHooks(GetGameHooks().view);
        GameView_FillScriptHooks(GetGameHooks().mainScript);
        InitSystemVars();
        platform::HeadlessInput::PointerTo(320, 240);
        game.startScene = "Bench";
        game.startView = 1;
        platform::ExitInterception interception;
        try {
            game.Init(false, -1, true, true);
        } catch (const platform::ProcessExit&) {
            return;
        }
        for (int i = 0; i < 200 && !(game.top == 0 && game.GetMode(0) == ModeView && game.IsModeStarted(0) &&
                                     !game.viewInitPending && !game.viewLoopPending);
             ++i)
            Frame();
        Frame();
        ready = game.top == 0 && game.GetMode(0) == ModeView;
    }
    ~ViewWorld() {
        game.Shutdown();
        TheGameView().game = nullptr;
        fs::current_path(fs::temp_directory_path());
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void Frame() {
        platform::VirtualClock::AdvanceNanoseconds(20'000'000);
        Velkgen::DXDispatch(&Velkgen::DispatchEvent());
        game.FrameTask();
    }
    // One frame of the view mode, turning a little, to and fro, with the inertia of the view.
    void ViewFrame(int n) {
        platform::VirtualClock::AdvanceNanoseconds(20'000'000);
        game.deltaAlpha = TurnStep(n);
        game.deltaBeta = game.deltaGamma = 0;
        game.RunMode(0, false, false);
    }
};

ViewWorld& World() {
    static ViewWorld world;
    return world;
}

void ReportNsPerPixel(benchmark::State& state) {
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 480,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The started world, or null with the benchmark skipped.
ViewWorld* ReadyWorld(benchmark::State& state) {
    ViewWorld& world = World();
    if (world.ready)
        return &world;
    state.SkipWithError("the view did not start");
    return nullptr;
}

// One frame's work at a time beside a memcpy of the frame.
template <class Work> void BesideMemcpy(benchmark::State& state, Work&& work) {
    std::vector<std::uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    BenchSupport::TimeBesideMemcpy(state, to.data(), from.data(), kFrameBytes, work);
    ReportNsPerPixel(state);
}

void BM_ViewModeFrameBesideMemcpy(benchmark::State& state) {
    ViewWorld* world = ReadyWorld(state);
    if (world == nullptr)
        return;
    int n = 0;
    BesideMemcpy(state, [&] { world->ViewFrame(n++); });
    std::int32_t type = 0, x = 0, y = 0;
    MbString name;
    if (!TheGameView().GetLegendZone(type, name, x, y) || !(name == "Door"))
        state.SkipWithError("the door's legend is not shown");
}
BENCHMARK(BM_ViewModeFrameBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ViewCubeBesideMemcpy(benchmark::State& state) {
    if (ReadyWorld(state) == nullptr)
        return;
    Velkgen::CSurface& surface = Velkgen::CDirectDrawWindow::BackSurface();
    int n = 0;
    BesideMemcpy(state, [&] {
        TheGameView().TurnAlpha(TurnStep(n++), true);
        TheGameView().UpdateCamera(surface);
    });
}
BENCHMARK(BM_ViewCubeBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The frame beside the cube, in one run: the frame's time over the cube's.
void BM_ViewModeFrameBesideTheCube(benchmark::State& state) {
    ViewWorld* world = ReadyWorld(state);
    if (world == nullptr)
        return;
    Velkgen::CSurface& surface = Velkgen::CDirectDrawWindow::BackSurface();
    int n = 0;
    BenchSupport::TimeBesideReference(
        state, [&] { world->ViewFrame(n++); }, [&] { TheGameView().UpdateCamera(surface); });
    ReportNsPerPixel(state);
}
BENCHMARK(BM_ViewModeFrameBesideTheCube)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
