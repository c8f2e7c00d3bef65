// One frame each of the second game's menus, beside a memcpy of the 16-bit frame in the same run
// ("ratio"): the main page with the quit button lit, its hint and the seven choices (at most 3x), the list
// menu with a full window of wrapped texts (at most 8x), and the credits mid-scroll (at most 8x). The
// texts are read from their files again every frame, as the screens do.
#include "bench/memcpy_ratio.h"
#include "bench/sample_world2.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/text_table.h"
#include "game2/scenes/sprites.h"
#include "game2/screens/credits_screen.h"
#include "game2/screens/list_menu_screen.h"
#include "game2/screens/save_load_screen.h"
#include "game2/script/color_table.h"
#include "game2/sound/pausable_clock.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFrameBytes = 640 * 480 * 2;

// The sample world built into a scratch folder that becomes the current folder, and a game with its
// window, the messages, the collected texts, the fonts and the shading table the menus use.
Game& MenuGame() {
    static Velkgen::CDirectDrawInit init;
    static Game* game = [] {
        if (setenv("VELKGEN_BACKEND", "headless", 1) != 0)
            std::abort();
        Velkgen::Blitter_RegisterBuiltIn();
        static const testing_files::TempFolder scratch; // removed as the program ends
        const fs::path out = scratch.Path() / "world";
        BenchSupport::SampleWorld2(out);
        fs::current_path(out / "install");
        auto* made = new Game;
        made->CreateMainWindow();
        // The sprite library for the window's pixels, as the game starts it: without it every bank holds
        // nothing and nothing is drawn.
        if (Sprites_Init() != 0)
            std::abort();
        AppClock.Init();
        MessageTable.Load(FolderGame.JoinPath("Nelom.msg"));
        MinTable.Load(FolderGame.JoinPath("Nelom.min"));
        LoadGameFonts(FolderFont);
        GameColorTable().BuildBlend(16, 16, 32, 66);
        return made;
    }();
    return *game;
}

// The bytes the memcpy reads: a frame of the back surface's size.
const void* BackPixels(Game&) {
    static const std::vector<std::uint8_t> frame(kFrameBytes, 0x5A);
    return frame.data();
}

void BM_MainMenuFrame(benchmark::State& state) {
    Game& game = MenuGame();
    SaveLoadScreen menu;
    menu.Init(&game, FolderSpr, 640, 480);
    if (!menu.Open(true, false)) {
        state.SkipWithError("no main menu");
        return;
    }
    std::vector<std::uint8_t> copy(kFrameBytes);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), BackPixels(game), kFrameBytes,
                                   [&] { benchmark::DoNotOptimize(menu.RunMenu(320, 448, 0)); });
    menu.Leave();
}
BENCHMARK(BM_MainMenuFrame)->UseManualTime();

void BM_ListMenuFrame(benchmark::State& state) {
    Game& game = MenuGame();
    MinTable.ClearMarks();
    for (std::int32_t n = 700; n <= 713; ++n)
        MinTable.Mark(n);
    ListMenuScreen list;
    list.Init(&game, FolderSpr, 640, 480);
    if (!list.Load()) {
        state.SkipWithError("no list menu");
        return;
    }
    std::vector<std::uint8_t> copy(kFrameBytes);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), BackPixels(game), kFrameBytes,
                                   [&] { benchmark::DoNotOptimize(list.Run(320, 240, 0)); });
    list.Leave();
}
BENCHMARK(BM_ListMenuFrame)->UseManualTime();

void BM_CreditsFrame(benchmark::State& state) {
    Game& game = MenuGame();
    CreditsScreen credits;
    credits.Init(&game, FolderSpr, 640, 480);
    if (!credits.Open(FolderGame.JoinPath("Nelom.cr0").GetText(),
                      FolderGame.JoinPath("Nelom.crd").GetText())) {
        state.SkipWithError("no credits");
        return;
    }
    credits.ScrollTo(300);
    std::vector<std::uint8_t> copy(kFrameBytes);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), BackPixels(game), kFrameBytes,
                                   [&] { credits.Draw(true); });
    credits.Leave();
}
BENCHMARK(BM_CreditsFrame)->UseManualTime();

} // namespace
