// One frame of a main menu page at 640 x 480 (the background copied, six animated buttons stepping, a
// tooltip up) and one frame of the credits' cross-fade (two 24-bit pages read, one 16-bit frame
// written), each beside a memcpy of the 16-bit frame (counter "ratio"; at most 3 wanted for the page,
// at most 10 for the cross-fade); and the load page of a player with 99 saves (99 scans and the list)
// beside opening the same 99 files and reading their first 72 bytes (at most 3 wanted). On the headless
// display.
#include "bench/memcpy_ratio.h"
#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/paths.h"
#include "engine/base/tol_font.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_version.h"
#include "engine/media/tol_spr.h"
#include "game1/menus/mn_menu.h"
#include "game1/menus/tol_menu.h"
#include "game1/scene/tol_input.h"
#include "platform/debug_sink.h"
#include "platform/headless/display_headless.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/system_fonts.h"
#include "tools/save/save_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/tga/tga_writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;
namespace fs = std::filesystem;

// Two of the benchmarks here stand on Screen, which fills a temporary folder with a sprite bank
// and a font, makes it the current directory and opens a headless window; the cross-fade works on
// plain system-memory surfaces. Each benchmark prepares its input untimed, then hands its work to
// a BenchSupport helper together with what it is measured against. Clock, mouse, fonts, display
// and menu module are global, so a page or module has to be finished with before Screen is
// destroyed.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kButtons = 6;
constexpr int kFrames = 8;

// A working folder with the menu banks and the tooltip font, and the headless window.
struct Screen {
    fs::path root;
    std::unique_ptr<CDirectDrawInit> init;
    std::unique_ptr<CDirectDrawWindow> window;

    // The folder and its font come first because the font list names a file in it. The display
    // mode list then precedes the window, and the sprite module starts last, once a display format
    // is set.
    Screen() {
        platform::SetDebugSink([](std::string_view) {});
        // The final 0 keeps a value already in the environment, so headless is only the default
        // here.
        setenv("VELKGEN_BACKEND", "headless", 0);
        // The process id keeps two runs at the same time apart. Screens made one after another in
        // a process reuse the name, which works because the destructor removes the folder.
        root = fs::temp_directory_path() / ("velkgen-menus-" + std::to_string(getpid()));
        fs::create_directories(root / "spr" / "menu");
        fs::create_directories(root / "loc");
        fs::current_path(root);
        testing_files::CopyFont(testing_files::kLiberationSans, root / "loc" / "Arial.ttf");
        TextScanner list("[Font]\r\nNameID TolFT_POPUP\r\nName Arial.ttf\r\nHeight 16\r\n[EndFont]\r\n");
        TolFont_ReadFontList(list);
        // An animated button: frames of a half-transparent disc of 120 x 48.
        std::vector<SprTool::BankSprite> frames(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            SprTool::RgbaPicture& p = frames[static_cast<std::size_t>(f)].picture;
            p = SprTool::RgbaPicture(120, 48);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 120; ++x) {
                    std::uint8_t* q = p.At(x, y);
                    // Red tells the frames apart: it goes 0, 40, up to 240 for frame 6, then
                    // wraps, as 280 becomes 24 for frame 7. Green and blue stay in range, at most
                    // 238 and 235.
                    q[0] = static_cast<std::uint8_t>(40 * f);
                    q[1] = static_cast<std::uint8_t>(x * 2);
                    q[2] = static_cast<std::uint8_t>(y * 5);
                    // Dividing the horizontal square by 4 stretches the disc to twice its height.
                    // On the middle row, 47 columns from the centre gives 2209 / 4 = 552, under
                    // 576 and opaque; 48 columns gives exactly 576 and is clear.
                    q[3] = (x - 60) * (x - 60) / 4 + (y - 24) * (y - 24) < 24 * 24 ? 255 : 0;
                }
        }
        SprTool::WriteBank((root / "spr" / "menu" / "bouton.spr").string(), frames, SprTool::BankOptions{});

        Blitter_RegisterBuiltIn();
        init = std::make_unique<CDirectDrawInit>();
        ProbeDXVersion();
        platform::HeadlessDisplay::SetModes({{kWidth, kHeight, platform::Rgb565Format(), 60}});
        TolDisplay_SetStartScreen(kWidth, kHeight, false);
        TolDisplay_CheckDriver("display");
        window = std::make_unique<CDirectDrawWindow>();
        window->Open(kWidth, kHeight, CPixelFormat().SetNamed(kFormatR5G6B5), 2,
                     CPixelFormat().SetNamed(kFormatD16), "Tolvaren 2");
        TolDisplay_SetDisplayFormat(kFormatR5G6B5);
        TolSpr_MainInit();
    }
    // The members are reset by hand because DriverEnd has to run between the end of the window and
    // the end of init; automatic destruction would come after this whole body.
    ~Screen() {
        TolFont_EndAll();
        window.reset();
        CDirectDraw::DriverEnd();
        init.reset();
        std::error_code error;
        // Leaves the folder before deleting it. Both calls take an error code because an exception
        // leaving a destructor would end the program.
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(root, error);
    }
};

void MainMenuPage(benchmark::State& state) {
    Screen screen;
    {
        // The inner block destroys the page while Screen's fonts and display still exist.
        CMnMenu page;
        {
            // The lock has its own scope so that the background is released before the page is
            // drawn.
            SurfaceLock lock(page.background, kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < page.background.height; ++y) {
                auto* row = reinterpret_cast<std::uint16_t*>(page.background.Row(y));
                for (std::uint32_t x = 0; x < page.background.width; ++x)
                    row[x] = static_cast<std::uint16_t>(x * 37 + y * 101);
            }
        }
        // The rows start at 100 and end at 400; a step of 60 leaves 12 lines between pictures 48
        // high.
        for (int i = 0; i < kButtons; ++i)
            page.AddAnimButton("bouton.spr", "Nouvelle partie", kFrames, 320, 100 + 60 * i, 10 + i);
        // The mouse rests on the first button, long enough for its tooltip.
        TolMouse_X = 330;
        TolMouse_Y = 100;
        for (int i = 0; i < 20; ++i)
            TolClock_Tick(nullptr);
        // The surface stays locked through the timing because its pixel pointer is the source of
        // the memcpy. The cost of locking is therefore not in the ratio.
        TolDisplay_LockSurface();
        TolSpr_SetDrawSurface(TolDisplay_GetSurface());
        // One untimed draw, so that any work done only on the first draw stays out of the
        // measurement.
        page.Draw();
        CSurface& target = TolDisplay_GetSurface();
        std::vector<std::uint8_t> copy(std::size_t{kWidth} * kHeight * 2);
        BenchSupport::TimeBesideMemcpy(state, copy.data(), target.pixels, copy.size(), [&] {
            // The timed loop itself runs no clock tick, so the flag is raised by hand for each
            // frame.
            TolClock_TickFlag = 1;
            page.Draw();
        });
        TolDisplay_UnlockSurface();
    }
}
// Manual time, since an iteration also runs the memcpy, which must not count as the page's time.
BENCHMARK(MainMenuPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void CreditsCrossFade(benchmark::State& state) {
    const CPixelFormat rgb24 = CPixelFormat().SetNamed(kFormatR8G8B8);
    CSystemMemorySurface pageA, pageB, target;
    pageA.Create(kWidth, kHeight, rgb24);
    pageB.Create(kWidth, kHeight, rgb24);
    target.Create(kWidth, kHeight, CPixelFormat().SetNamed(kFormatR5G6B5));
    {
        SurfaceLock a(pageA, kSurfaceLockWrite);
        SurfaceLock b(pageB, kSurfaceLockWrite);
        // Here x counts bytes, not pixels: 640 pixels of three bytes make 1920 per row.
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth * 3; ++x) {
                pageA.Row(y)[x] = static_cast<std::uint8_t>(x + y);
                // The subtraction is unsigned and may wrap, which is harmless: x = 0, y = 1 keeps
                // the low byte 255.
                pageB.Row(y)[x] = static_cast<std::uint8_t>(x * 3 - y);
            }
    }
    // Held to the end of the function, as the memcpy reads target.pixels in the same loop as the
    // blend writes it. The two pages are already unlocked by now.
    SurfaceLock targetLock(target, kSurfaceLockWrite);
    std::vector<std::uint8_t> copy(std::size_t{kWidth} * kHeight * 2);
    int alpha = 0;
    BenchSupport::TimeBesideMemcpy(state, copy.data(), target.pixels, copy.size(), [&] {
        MnBlendPages(target, pageA, pageB, alpha, true);
        // Steps the weight from 0 to 255 and back to 0, so the time averages over the whole fade
        // rather than one weight.
        alpha = (alpha + 1) & 255;
    });
}
BENCHMARK(CreditsCrossFade)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr int kSaves = 99;
// The container's head and the save header.
constexpr std::uint32_t kSaveHead = 72;

void LoadPageOf99Saves(benchmark::State& state) {
    Screen screen;
    Tools::TgaPicture background;
    background.width = kWidth;
    background.height = kHeight;
    background.pixelDepth = 24;
    background.pixels.assign(std::size_t{kWidth} * kHeight * 3, 90);
    Tools::WriteTgaFile((screen.root / "spr" / "menu" / "f_load.tga").string(), background);
    fs::create_directories(screen.root / "save");
    save_tool::SaveValues values;
    values.scene = "ville.wam";
    // Packed once and written to every slot, so the saves differ in name only, from TOL00_00.SAV
    // to TOL00_98.SAV.
    const std::vector<std::uint8_t> file = save_tool::Pack(save_tool::BuildPayload(values));
    for (int slot = 0; slot < kSaves; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "TOL00_%02d.SAV", slot);
        save_tool::WriteFile((screen.root / "save" / name).string(), file);
    }
    TolMenu_ReadTexts("");
    // Must agree with the 00 in the file names and with the 0 passed to TolFile_GetPathSave below;
    // otherwise the page and its reference would look at different saves.
    TolMenu_Module().player = 0;
    std::vector<std::uint8_t> head(kSaveHead);
    BenchSupport::TimeBesideReference(
        state, [] { TolMenu_BuildLoadPage(); },
        [&] {
            // The reference uses the engine's own path and file calls, so the ratio shows what the
            // page adds to them: reading the headers' contents and building the list.
            for (int slot = 0; slot < kSaves; ++slot) {
                TolFileHandle handle = TolFile_Open(TolFile_GetPathSave(0, slot), kTolFileRead);
                TolFile_Read(handle, head.data(), kSaveHead);
                TolFile_Close(handle);
            }
            benchmark::DoNotOptimize(head.data());
        });
    // The module is global and outlives this function, so it is emptied while Screen is still
    // alive.
    TolMenu_Reset();
}
BENCHMARK(LoadPageOf99Saves)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
