// The panoramic view's tick (TolWarp_continue: the camera turning with the mouse, three view animations
// drawn into the faces and taken out again, the cube, an object in hand, the cursor, ten click zones and
// the flip) at 640 x 480 and 800 x 600, on the headless display, side by side with a memcpy of the frame;
// beside it in the same run the cube alone, so that the two ratios compare (the tick's at most the
// cube's + 10 wanted). The counter "time_per_pixel" is the tick's time per screen pixel, in seconds.
#include "engine/3d/pixel_format.h"
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_version.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/warp_state.h"
#include "platform/debug_sink.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "platform/paths.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/game1/scene/interp_names.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/scene/wam_description.h"
#include "tools/spr/spr_writer.h"
#include "tools/spw/spw_writer.h"

#include "bench/memcpy_ratio.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Velkgen;
namespace fs = std::filesystem;

// The interpreter's test names, with the two the view reads, as CR LF lines.
std::string Names() {
    std::string names = interp_testing::kInterpTestNames;
    // The two names go in just ahead of the #ZONES_CLIC# marker, so they end the section before
    // it. Without the marker, find would give npos and insert would throw.
    names.insert(names.find("#ZONES_CLIC#"), "UDADA\nNEARW77\n");
    std::string out;
    for (char c : names) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Makes the missing parent folders first, so callers can name a path in a tree that does not exist
// yet. Binary mode keeps the CR LF bytes as given, and a file already there is replaced.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Ten zones around the viewer, three view animations on the front face, a panorama file.
std::string SceneText() {
    std::string text = "lieu VILLE 1\nvue ab0001.hnm 1 0 0 0\n";
    // Ten steps of 0.6283 radians make one full turn, so a zone lies every 36 degrees.
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i) * 0.6283f;
        const float x = std::cos(a), z = std::sin(a);
        text += "zclic " + std::to_string(i < 5 ? 1 : 4) + " " + std::to_string(10 + i) + " -\n";
        // Each corner moves dx along the tangent (-z, x) of the unit circle and dy upright, so the
        // square faces the viewer. For i = 0, x = 1 and z = 0, and the first corner is (1, -0.1,
        // -0.1).
        for (const auto& [dx, dy] : {std::pair{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}})
            text += "point " + std::to_string(x - dx * z) + " " + std::to_string(dy) + " " +
                    std::to_string(z + dx * x) + "\n";
    }
    text += "objet60 OBJ AB 0 Lampe 2\n";
    // The letter and the numbers here have to agree with the names of the SPW files that World
    // writes.
    for (int n = 1; n <= 3; ++n)
        text += "animation48 A " + std::to_string(n) + " 1 0 0 0 3 - 0 0 1 1\n";
    return text + "end\n";
}

struct World {
    fs::path root;
    std::unique_ptr<CDirectDrawInit> init;
    std::unique_ptr<CDirectDrawWindow> window;
    // Filled by TolSpr_LoadBank and given back in the destructor; the cursor and the object in
    // hand both draw from it.
    SprBankData* bank = nullptr;
    int width = 0;

    // Writes the files first, then opens the display, then starts the interpreter and the scene,
    // since each stage uses what the one before it left.
    explicit World(int w, int h) : width(w) {
        // The last argument 0 keeps a backend that the environment already names.
        setenv("VELKGEN_BACKEND", "headless", 0);
        // The process id keeps runs at the same time apart. Worlds of one process share the path,
        // so each must be gone before the next is built.
        root = fs::temp_directory_path() / ("velkgen-warp-view-" + std::to_string(getpid()));
        fs::create_directories(root / "scenar");
        fs::current_path(root);
        platform::ClearResolvedPaths();
        platform::SetDebugSink([](std::string_view) {});
        Write(root / "scenar/defnames.con", Names());
        Write(root / "scenar/chapi001.con", "/1\r\n/con (VUE=1)\r\n/set (FLAG=1)\r\n");
        const fs::path disc = root / "cdrom";
        // The marker file and the drive setting must both be in place before the drives are
        // scanned below.
        Write(disc / "Datas_T2/SPF" / kTolDiscMarkers[0], "marker");
        setenv("VELKGEN_DISC_DRIVES", disc.c_str(), 1);
        TolCD_ScanDrives();
        TolCD_IdentifyDiscs();
        TolCD_SelectAnyDisc();

        std::array<HnmTool::RgbPicture, 6> faces;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            faces[i] = HnmTool::RgbPicture(512, 512);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) {
                    std::uint8_t* p = faces[i].At(x, y);
                    // The cast wraps at 256: on face 5 at x = 511 the sum 255 + 150 = 405 is
                    // stored as 149. The offset of 30 a face makes the six pictures differ.
                    p[0] = std::uint8_t(x / 2 + 30 * int(i));
                    p[1] = std::uint8_t(y / 2);
                    p[2] = std::uint8_t((x ^ y) & 0xff);
                }
        }
        fs::create_directories(disc / "Datas_T2/WARP");
        HnmTool::WriteFile((disc / "Datas_T2/WARP/ab0001.hnm").string(),
                           HnmTool::MakePanoramaFile(faces, 80));
        SpwTool::RgbaPicture square(96, 96);
        for (std::size_t i = 0; i < square.rgba.size(); i += 4) {
            square.rgba[i] = std::uint8_t(i);
            square.rgba[i + 1] = 90;
            square.rgba[i + 2] = 200;
            // 64 bytes are 16 pixels: eight opaque, then eight at alpha 128. A row of 96 pixels is
            // 384 bytes, a multiple of 64, so the stripes stand upright and the drawing meets both
            // opaque and blended pixels.
            square.rgba[i + 3] = i % 64 < 32 ? 255 : 128;
        }
        for (int n = 1; n <= 3; ++n) {
            std::vector<SpwTool::SpwFrame> frames(8);
            // Each frame moves the square by 4: animation 1 goes from 100 to 128, animation 3 from
            // 300 to 328. At equal frame numbers the squares start 100 apart and are 96 wide, so
            // they do not overlap.
            for (std::size_t k = 0; k < frames.size(); ++k)
                frames[k].faces[0] = {true, square, 100 * n + int(k) * 4, 200};
            fs::create_directories(disc / "Datas_T2/SPW");
            SpwTool::WriteSpw((disc / "Datas_T2/SPW" / SpwTool::SpwFileName("AB", 'A', n, 1, 0)).string(),
                              frames, SpwTool::SpwOptions{});
        }
        SprTool::RgbaPicture cursor(32, 32);
        for (std::size_t i = 0; i < cursor.rgba.size(); i += 4) {
            cursor.rgba[i] = 255;
            // One pixel in three is opaque. As 32 is no multiple of 3, the pattern shifts from row
            // to row into diagonals.
            cursor.rgba[i + 3] = (i / 4) % 3 == 0 ? 255 : 0;
        }
        fs::create_directories(root / "spr");
        SprTool::WriteBank((root / "spr/inv.spr").string(), {{cursor}, {cursor}}, SprTool::BankOptions{});
        Write(root / "wam/ville.wam", scene_tool::BuildFromDescription(SceneText()).bytes);

        Codec_RegisterBuiltIn();
        Blitter_RegisterBuiltIn();
        init = std::make_unique<CDirectDrawInit>();
        ProbeDXVersion();
        // Both sizes are offered whichever one this world opens, and before the driver check and
        // the window need them.
        platform::HeadlessDisplay::SetModes(
            {{640, 480, platform::Rgb565Format(), 60}, {800, 600, platform::Rgb565Format(), 60}});
        TolDisplay_SetStartScreen(w, h, false);
        TolDisplay_CheckDriver("display");
        window = std::make_unique<CDirectDrawWindow>();
        window->Open(w, h, CPixelFormat().SetNamed(kFormatR5G6B5), 2, CPixelFormat().SetNamed(kFormatD16),
                     "Tolvaren 2");
        TolDisplay_SetDisplayFormat(kFormatR5G6B5);
        TolDisplay_EnableRenderWarp800(true, "%s", "bench");

        // The seams are installed before Interp_Init and the loading of the chapter.
        Interp_InstallSeams();
        TolInput_InstallSeams();
        TolWarp_InstallSeams();
        Interp_Init();
        LoadCurrentChap(1);
        Interp_WriteVar("LIMITEANGLEWARPY", 70);
        Interp_WriteVar("LIMITEANGLEWARPX", -1);
        TolSpr_MainInit();
        TolSpw_MainInit();
        TolWarp_MainInit();
        TolWam_Load("ville.wam");
        // The load fills wam_Root, so the place can be taken from it only now; view 1 is then
        // looked up in that place, as SceneText numbers it.
        TolWam_SetCurrentLieu(wam_Root.lieux.first);
        vue* view = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 1);
        TolWam_SetCurrentVue(view);
        // A quarter turn of yaw, set before TolWarp_ChangeVue so that the new view can start from
        // it.
        TolWarp_SetNextAngles(1.5707964f, 0.0f);
        TolWarp_ChangeVue(view);
        TolSpr_LoadBank("inv.spr", &bank, false);
        TolSpr_set_curseur(bank, 0);
        TolSpr_set_objetenmain(1, bank);
    }
    ~World() {
        // The cursor and the object in hand let go of the bank before it is freed.
        TolSpr_clear_curseur();
        TolSpr_set_objetenmain(0, nullptr);
        TolSpr_LibereBank(&bank);
        TolSpw_FreeAll();
        TolWarp_End();
        TolWam_Reset();
        Interp_Shutdown();
        // The window goes before the driver ends, and the init object last, the reverse of how
        // they were made.
        window.reset();
        CDirectDraw::DriverEnd();
        init.reset();
        std::error_code error;
        // Leaves the folder before removing it. The error_code overloads keep a failed clean-up
        // from throwing out of the destructor.
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(root, error);
    }
};

void WarpTick(benchmark::State& state, int w, int h) {
    World world(w, h);
    // Two bytes a pixel, as in the 5-6-5 window: 614400 bytes at 640x480.
    std::vector<std::uint8_t> frame(std::size_t(w) * std::size_t(h) * 2), copy(frame.size());
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), frame.size(), [&] {
        TolWarp_MouseYaw += 0.004f; // keeps turning
        TolClock_SpwTickFlag = 1;   // the animations step every frame
        TolWarp_continue();
    });
    // The inverted rate gives time / (iterations * pixels): a tick of 1 ms at 640x480 reads as
    // about 3.3e-9.
    state.counters["time_per_pixel"] = benchmark::Counter(
        double(w) * double(h), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CubeAlone(benchmark::State& state, int w, int h) {
    World world(w, h);
    CSurface& target = TolDisplay_GetRenderSurface();
    std::vector<std::uint8_t> copy(std::size_t(w) * std::size_t(h) * 2);
    // The lock is held for the whole run, because target.pixels is both what the cube is drawn
    // into and what the memcpy reads. It has to come before the pointer is passed on.
    TolDisplay_LockSurface();
    BenchSupport::TimeBesideMemcpy(state, copy.data(), target.pixels, copy.size(), [&] {
        TolWarp_RotateYaw(0.004f);
        // Target, clip and the absent depth buffer are set anew before each BeginScene, so this
        // setup counts in the cube's time.
        warpTR.SetSurface(&target);
        warpTR.SetClipRect(TolDisplay_GetScreenRect());
        warpTR.ZBuffer(nullptr);
        warpTR.BeginScene(0);
        TolWarp_Cube.Draw(TolWarp_Camera, TolWarp_FaceSurfaces);
        warpTR.EndScene();
    });
    TolDisplay_UnlockSurface();
}

// Initialising this constant registers the benchmarks before main runs; its value does not matter.
// The captures copy w and h, since the lambdas run long after the loop has ended.
const int registered = [] {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("WarpTick" + size).c_str(),
                                     [w = w, h = h](benchmark::State& s) { WarpTick(s, w, h); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("WarpCubeAlone" + size).c_str(),
                                     [w = w, h = h](benchmark::State& s) { CubeAlone(s, w, h); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
