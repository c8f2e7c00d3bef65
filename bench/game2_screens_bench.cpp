// One icon-bar frame (fully shown, 22 objects, a label with its counter) drawn over a ready 640x480 frame,
// and one picture-viewer frame, each beside a memcpy of the 16-bit frame in the same run ("ratio").
// Targets: the bar within 2x the memcpy, the viewer within 1.5x. Beside them, one encyclopaedia page frame
// (two pictures, six blocks of eight lines with links, laid out and drawn every frame, the related list
// open), within 10x, and one index frame with the alphabetical list open, within 6x.
#include "bench/memcpy_ratio.h"
#include "bench/sample_world2.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/scenes/sprites.h"
#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/screens/picture_viewer.h"
#include "game2/script/color_table.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/temp_folder.h"
#include "tools/hypertext/hypertext_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_encyclopedia.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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
        static const testing_files::TempFolder scratch; // removed as the program ends
        const fs::path out = scratch.Path() / "world";
        BenchSupport::SampleWorld2(out);
        fs::current_path(out / "install");
        fs::copy(out / "disc" / "Data" / "Doczone", "Data/Doczone", fs::copy_options::recursive);
        auto* made = new Game;
        made->CreateMainWindow();
        // The sprite library for the window's pixels, as the game starts it: without it every bank holds
        // nothing and nothing is drawn.
        if (Sprites_Init() != 0)
            std::abort();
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

// The world's pages with one more: two pictures and six blocks of eight lines, each line with a link.
DeitiesScreen& OpenEncyclopedia(Game& game, const char* page) {
    static DeitiesScreen screen;
    static const bool written = [] {
        std::vector<Velkgen::Tools::HyperTextPage> pages =
            Velkgen::World2::EncyclopediaPages(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT));
        Velkgen::Tools::HyperTextPage bench;
        bench.key = "BENCH";
        bench.title = "Banc d'essai";
        bench.parent = "T11";
        bench.caption = "Deux images";
        for (int i = 0; i < 2; ++i) {
            Velkgen::Tools::HyperTextImage image;
            image.x = 19;
            image.y = 48 + 200 * i;
            image.file = i == 0 ? "soleil" : "aube";
            bench.images.push_back(image);
        }
        for (int b = 0; b < 6; ++b) {
            Velkgen::Tools::HyperTextBlock block;
            block.x = 333;
            block.y = 60 + 60 * b;
            block.width = 288;
            for (int line = 0; line < 8; ++line)
                block.lines.push_back("ligne " + std::to_string(line) + " vers le @" +
                                      std::to_string(line % 3 + 1) + "(soleil)");
            bench.blocks.push_back(block);
        }
        bench.links = {{1, "SOLEIL"}, {2, "AUBE"}, {3, "LUNE"}};
        pages.push_back(bench);
        return Velkgen::Tools::WriteHyperTextFile("Data/Game/Nelom.dem", pages) &&
               GameHyperText().Load(FolderGame.JoinPath("Nelom.dem").GetText());
    }();
    EncyclopediaColorTable().BuildBlend(8, 16, 8, 80);
    screen.Init(&game, FolderSpr, 640, 480);
    if (!written || !screen.Open(page))
        std::abort();
    return screen;
}

void BM_EncyclopediaPageFrame(benchmark::State& state) {
    Game& game = OpenGame();
    DeitiesScreen& screen = OpenEncyclopedia(game, "BENCH");
    screen.Run(320, 450, 0);
    screen.Run(320, 450, 1);
    screen.Run(320, 300, 0);
    if (screen.GetPanel() != DeitiesScreen::RelatedPanel || screen.GetPagePicture(1).width == 0) {
        state.SkipWithError("no related list or pictures");
        return;
    }
    std::vector<std::uint16_t> frame, copy(640 * 480);
    FillFrame(game.Surface(), frame);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), kFrameBytes,
                                   [&] { screen.Run(340, 300, 0); });
    screen.Leave();
}
BENCHMARK(BM_EncyclopediaPageFrame)->UseManualTime();

void BM_EncyclopediaIndexFrame(benchmark::State& state) {
    Game& game = OpenGame();
    DeitiesScreen& screen = OpenEncyclopedia(game, nullptr);
    screen.Run(600, 450, 0);
    screen.Run(600, 450, 1);
    screen.Run(500, 200, 0);
    if (screen.GetPanel() != DeitiesScreen::AlphaPanel) {
        state.SkipWithError("no alphabetical list");
        return;
    }
    std::vector<std::uint16_t> frame, copy(640 * 480);
    FillFrame(game.Surface(), frame);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), kFrameBytes,
                                   [&] { screen.Run(500, 200, 0); });
    screen.Leave();
}
BENCHMARK(BM_EncyclopediaIndexFrame)->UseManualTime();

} // namespace
