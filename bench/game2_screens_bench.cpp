// One icon-bar frame (fully shown, 22 objects, a label with its counter) drawn over a ready 640x480 frame,
// and one picture-viewer frame, each beside a memcpy of the 16-bit frame in the same run ("ratio").
// Targets: the bar within 2x the memcpy, the viewer within 1.5x.
#include "bench/memcpy_ratio.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/screens/picture_viewer.h"
#include "game2/script/color_table.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "plugins/blitter/blitter.h"
#include "tools/world2/world2.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFrameBytes = 640 * 480 * 2;

const bool headless = [] { return setenv("VELKGEN_BACKEND", "headless", 1) == 0; }();

// The sample world's install tree as the current folder, a game with its window, and the world's texts,
// fonts, legends, variables and cursor.
Game& OpenGame() {
    static Velkgen::CDirectDrawInit init;
    static Game* game = [] {
        if (!headless)
            std::abort();
        Velkgen::Blitter_RegisterBuiltIn();
        const fs::path out = fs::temp_directory_path() / ("nelom_screens_bench_" + std::to_string(getpid()));
        Velkgen::World2::BuildWorld(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), out.string());
        fs::current_path(out / "install");
        auto* made = new Game;
        made->CreateMainWindow();
        AppClock.Init();
        GameClock.Init();
        InitSystemVars();
        UserIntVars().Load(FolderGame.JoinPath("Nelom.var").GetText());
        MessageTable.Load(FolderGame.JoinPath("Nelom.msg"));
        LoadGameFonts(FolderFont);
        GameLegendFile.Open(FolderGame.JoinPath("Nelom.Leg"));
        made->cursor.Load(FolderSpr);
        GameColorTable().BuildBlend(16, 16, 32, 66);
        return made;
    }();
    return *game;
}

void FillFrame(Velkgen::CSurface& surface, std::vector<std::uint16_t>& frame) {
    frame.resize(640 * 480);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    for (std::uint32_t y = 0; y < 480; ++y)
        std::memcpy(surface.Row(y), frame.data() + y * 640, 640 * 2);
}

void BM_IconBarFrame(benchmark::State& state) {
    Game& game = OpenGame();
    static IconBar bar;
    bar.Link(&GameInventory(), &game);
    if (!bar.Load(FolderSpr)) {
        state.SkipWithError("no icon bar");
        return;
    }
    const char* names[] = {"Key", "Coin", "Ring", "Map", "Feather"};
    for (std::int32_t n = 0; n < IconBar::kCells; ++n)
        GameInventory().SetSlot(n, names[n % 5]);
    game.ClearModes();
    game.PushMode(ModeIconBar);
    bar.Open();
    // Long after the slide: fully shown, the cursor over a coin's cell in the second row.
    platform::VirtualClock::AdvanceNanoseconds(1'000'000'000);
    bar.Update(84 + 47 * 5, 375 + 36 + 45, 0, false);
    bar.Update(84 + 47 * 5, 375 + 36 + 45, 0, false);
    Velkgen::CSurface& surface = game.Surface();
    std::vector<std::uint16_t> frame, copy(640 * 480);
    FillFrame(surface, frame);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), kFrameBytes, [&] { bar.Draw(surface); });
    if (bar.GetOffset() != 0 || bar.GetHoverCell() != 16 || GameInventory().GetCounterName(16) == nullptr)
        state.SkipWithError("no label with a counter");
}
BENCHMARK(BM_IconBarFrame)->UseManualTime();

void BM_PictureViewerFrame(benchmark::State& state) {
    Game& game = OpenGame();
    static PictureViewer viewer;
    viewer.Init(&game, FolderSpr, 640, 480);
    if (!viewer.Show("photo")) {
        state.SkipWithError("no photo");
        return;
    }
    std::vector<std::uint16_t> frame, copy(640 * 480);
    FillFrame(game.Surface(), frame);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), kFrameBytes,
                                   [&] { viewer.Run(100, 100, 0); });
}
BENCHMARK(BM_PictureViewerFrame)->UseManualTime();

} // namespace
