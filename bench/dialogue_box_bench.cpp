// The second game's conversation box at 640 x 480: the view's frame with the box open (eight two-line
// replies darkened and drawn) beside the same frame without it, and the box alone beside a memcpy of the
// band's bytes. The box's "ratio" to that memcpy should stay at most 20 (one table lookup a pixel for the
// darkening, a few hundred glyphs).
#include "bench/memcpy_ratio.h"
#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/dialog_file.h"
#include "game2/core/game.h"
#include "game2/scenes/game_view.h"
#include "game2/script/color_table.h"
#include "platform/paths.h"
#include "tools/vkf/vkf_writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A view with placeholder faces and the box's eight replies, each two lines long.
struct BoxWorld {
    fs::path root = fs::temp_directory_path() / ("nelom_dialogue_bench_" + std::to_string(getpid()));
    GameView view;
    DialogFile texts;
    Velkgen::CSystemMemorySurface surface;
    std::int32_t bandHeight = 0;
    bool ready = false;

    BoxWorld() {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::current_path(root);
        platform::ClearResolvedPaths();
        if (!Velkgen::Tools::WriteVkf(
                (root / "font01.vkf").string(),
                Velkgen::Tools::VkfSynthetic(Velkgen::Tools::VkfGlyphCount(0), 10, 2, 0), false) ||
            !GameFonts[0].Load("font01.vkf", BitmapFont::European))
            return;
        GameColorTable().BuildBlend(16, 16, 32, 66);
        std::ofstream dlg(root / "Nelom.dlg");
        const char* ids[GameView::kChoices] = {"HR01", "HR02", "HR03", "HR04",
                                               "HR05", "HR06", "HR07", "HR08"};
        std::string line;
        while (GameFonts[0].CountLines(line.c_str(), GameView::kWrapWidth, true) < 2)
            line += "word ";
        for (const char* id : ids)
            dlg << '[' << id << "]\n" << line << "\n";
        dlg.close();
        if (!texts.Open("Nelom.dlg"))
            return;
        view.InitCamera(640, 480);
        view.LoadJpgPanorama(nullptr);
        surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
        view.dialogFile = &texts;
        view.SetChoices(ids);
        for (std::int32_t h : view.textHeights)
            bandHeight += h;
        bandHeight += 20;
        view.active = true;
        ready = view.textHeights[7] == 2 * GameFonts[0].GetLineHeight();
    }
    ~BoxWorld() {
        view.active = false;
        view.dialogFile = nullptr;
        GameFonts[0].Unload();
        fs::current_path(fs::temp_directory_path());
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

BoxWorld& World() {
    static BoxWorld world;
    return world;
}

BoxWorld* ReadyWorld(benchmark::State& state) {
    if (World().ready)
        return &World();
    state.SkipWithError("the box's replies are not two lines each");
    return nullptr;
}

// The box alone beside a memcpy of the band it covers.
void BM_DialogueBoxBesideMemcpy(benchmark::State& state) {
    BoxWorld* world = ReadyWorld(state);
    if (world == nullptr)
        return;
    const std::size_t bytes = static_cast<std::size_t>(world->bandHeight) * 640 * 2;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    BenchSupport::TimeBesideMemcpy(state, to.data(), from.data(), bytes,
                                   [&] { world->view.DrawDialog(world->surface, true); });
}
BENCHMARK(BM_DialogueBoxBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The view's frame with the box open beside the same frame without it.
void BM_ViewFrameWithBoxBesideWithout(benchmark::State& state) {
    BoxWorld* world = ReadyWorld(state);
    if (world == nullptr)
        return;
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            world->view.DrawView(&world->surface);
            world->view.DrawDialog(world->surface, true);
        },
        [&] { world->view.DrawView(&world->surface); });
}
BENCHMARK(BM_ViewFrameWithBoxBesideWithout)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
