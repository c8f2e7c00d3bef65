// Any bytes as the encyclopaedia's page file: every page shown in the page view for a frame, with the
// cursor on its text and the related list open, on the headless display with synthetic fonts.
#include "engine/3d/surface.h"
#include "engine/framework/direct_draw.h"
#include "fuzz/scratch_folder.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "game2/script/color_table.h"
#include "platform/paths.h"
#include "plugins/blitter/blitter.h"
#include "tools/vkf/vkf_writer.h"
#include "tools/world2/world2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The game with its headless window, six fonts, the page background and one page picture.
Game& Setup() {
    static Game* game = [] {
        setenv("VELKGEN_BACKEND", "headless", 1);
        static Velkgen::CDirectDrawInit init;
        const fuzz_files::InsideScratchFolder inside;
        fs::create_directories("Data/Font");
        fs::create_directories("Data/Spr");
        fs::create_directories("Data/Doczone");
        for (int n = 1; n <= 6; ++n)
            fuzz_files::Check(Velkgen::Tools::WriteVkf(
                "Data/Font/font0" + std::to_string(n) + ".vkf",
                Velkgen::Tools::VkfSynthetic(Velkgen::Tools::VkfGlyphCount(0),
                                             static_cast<std::int16_t>(8 + 2 * n), 2, 0),
                false));
        // A small background: every page decodes it again, and the screen's size is not what is tried.
        const std::vector<std::uint8_t> background(64 * 48 * 3, 200);
        const auto jpeg = Velkgen::World2::EncodeJpeg(background, 64, 48);
        fuzz_files::WriteScratchFile("Data/Spr/DFbg.jpg", std::string(jpeg.begin(), jpeg.end()));
        const std::vector<std::uint8_t> small(200 * 150 * 3, 90);
        const auto pic = Velkgen::World2::EncodeJpeg(small, 200, 150);
        fuzz_files::WriteScratchFile("Data/Doczone/pic.jpg", std::string(pic.begin(), pic.end()));
        platform::ClearResolvedPaths();
        Velkgen::Blitter_RegisterBuiltIn();
        auto* made = new Game;
        made->CreateMainWindow();
        fuzz_files::Check(LoadGameFonts(FolderFont));
        EncyclopediaColorTable().BuildBlend(8, 16, 8, 80);
        return made;
    }();
    return *game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game& game = Setup();
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.dem", std::string(reinterpret_cast<const char*>(data), size));
    static DeitiesScreen screen;
    screen.Init(&game, FolderSpr, 640, 480);
    HyperText& pages = GameHyperText();
    if (pages.Load("fuzz.dem")) {
        for (std::int32_t n = 0; n < pages.GetPageCount(); ++n) {
            if (!screen.ShowPage(n))
                continue;
            Velkgen::CSurface& surface = game.Surface();
            Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
            const HyperText::TextBlock& block = pages.Current().blocks[0];
            // The cursor is on the screen, however far off it the file puts the text.
            const auto x =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{block.x} + 2, 0, 639));
            const auto y =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{block.y} - 2, 0, 479));
            fuzz_files::Check(screen.RunPage(x, y, false) >= 0);
            fuzz_files::Check(screen.RunRelatedList(330, 400) >= -1);
            for (std::int32_t i = 0; i < 2; ++i)
                screen.DrawPagePicture(i);
        }
        pages.Close();
    }
    screen.Leave();
    return 0;
}
