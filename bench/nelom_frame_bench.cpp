// The second game's frame-task pass on the headless display, beside a memcpy of the 640x480 16-bit frame
// and the headless flip alone, in the same run: a pass in the view mode whose view draws nothing, with
// the cursor drawn and the frame flipped, and a pass on an empty stack.
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "game2/core/game.h"
#include "game2/scenes/sprites.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "plugins/blitter/blitter.h"
#include "tools/spr/spr_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFrameBytes = 640 * 480 * 2;

const bool headless = [] { return setenv("VELKGEN_BACKEND", "headless", 1) == 0; }();

// One game with its window open and its cursor loaded from a bank of 19 arrows.
Game& OpenGame() {
    static Velkgen::CDirectDrawInit init;
    static Game* game = [] {
        if (!headless)
            std::abort();
        Velkgen::Blitter_RegisterBuiltIn();
        auto* made = new Game;
        made->CreateMainWindow();
        Sprites_Init();
        const fs::path folder = fs::temp_directory_path() / ("nelom_bench_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::vector<Velkgen::SprTool::BankSprite> sprites;
        for (int n = 0; n < 19; ++n) {
            Velkgen::SprTool::RgbaPicture arrow(16, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x <= y; ++x) {
                    std::uint8_t* p = arrow.At(x, y);
                    p[0] = 250;
                    p[1] = static_cast<std::uint8_t>(n * 10);
                    p[2] = 40;
                    p[3] = 255;
                }
            sprites.push_back({arrow, 0, 0, 0, 0});
        }
        for (const char* name : {"CURSOR.SPR", "OBJECT.SPR", "OBJDARK.SPR"})
            Velkgen::SprTool::WriteBank((folder / name).string(), sprites, {});
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        made->cursor.Load(MbString("."));
        fs::current_path(previous);
        fs::remove_all(folder);
        InitSystemVars();
        AppClock.Init();
        GameClock.Init();
        return made;
    }();
    return *game;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_MemcpyFrame);

void BM_HeadlessFlip(benchmark::State& state) {
    Game& game = OpenGame();
    for (auto _ : state)
        game.display->Flip();
}
BENCHMARK(BM_HeadlessFlip);

void BM_FrameTaskViewMode(benchmark::State& state) {
    Game& game = OpenGame();
    game.ClearModes();
    game.PushMode(ModeView);
    game.SetModeStarted(0, true);
    for (auto _ : state)
        game.FrameTask();
    if (game.cursor.Bank(GameCursor::CursorKind).GetCount() != 19)
        state.SkipWithError("no cursor");
}
BENCHMARK(BM_FrameTaskViewMode);

void BM_FrameTaskEmptyStack(benchmark::State& state) {
    Game& game = OpenGame();
    game.ClearModes();
    for (auto _ : state)
        game.FrameTask();
}
BENCHMARK(BM_FrameTaskEmptyStack);

} // namespace
