// The spider web's frame drawing (pz_araig_draw) with the actors of the third stage: the large spider
// halfway to its next cell, the two skulls and the sword, out of the stage's seven databases, drawn by the
// real 3D layer into a 640 x 480 headless frame after the depth surface is cleared, beside a memcpy of the
// frame's 614,400 bytes. The player stands in ring 3 looking at the centre.
#include "bench/memcpy_ratio.h"
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/framework/cpu_class.h"
#include "engine/framework/direct_draw_surface.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "game1/puzzles/pz_araig.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "tests/game1/araig/araig_draw_fake.h"
#include "tests/platform/temp_folder.h"
#include "tools/araig/araig_actors.h"
#include "tools/db/db_description.h"
#include "tools/db_render/db_render.h"
#include "tools/tga/tga_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;

// The recording host with the real 3D layer's depth surface, opacity mode, draw and a panoramic camera.
class DrawingHost : public pz_testing::AraigDrawFake {
public:
    // UseWarpCamera publishes this member's address as the global current camera, so ~Web resets
    // that pointer before the host goes away.
    Camera panorama;
    DrawingHost() {
        panorama.SetCenter({320.0f, 240.0f});
        panorama.SetViewport(ClipRect(0, 0, 639, 479));
        panorama.SetProjection(Camera::kDefaultFieldOfView, 640, 480, 640, 480);
        panorama.SetNear(1.5f);
        panorama.SetFar(100000.0f);
    }
    CSystemMemorySurface* DepthSurface(int which) override { return which == 0 ? &zbufTR : &zbuf2TR; }
    void DepthTest(CSystemMemorySurface* surface) override { p_zbufTR = surface; }
    void SetOpacityMode(bool on) override { Tol3D_OpacityMode = on ? 1 : 0; }
    void DrawDatabase(DataBaseInstance& instance) override { Tol3D_draw_DataBase(&instance); }
    Camera* UseWarpCamera() override {
        Tol3D_CurrentCamera = &panorama;
        return &panorama;
    }
};

// The sample disc with the actors' files, the 3D layer on a headless window, the third stage's actors.
struct Web {
    // Declaration order matters: the working folder is entered once the temporary folder exists,
    // and members go in reverse, so the host is destroyed before the renderer, and the folder
    // last.
    testing_files::TempFolder folder;
    testing_files::WorkingFolder inside{folder.Path()};
    std::optional<Tools::DbRenderer> renderer;
    DrawingHost host;
    vue view{};

    Web() {
        platform::SetDebugSink([](std::string_view) {});
        const std::string drive = folder / "drive";
        std::filesystem::create_directories(drive + "/datas_t2/spf");
        std::filesystem::create_directories(drive + "/datas_t2/3d/pz_araig");
        testing_files::WriteFile(drive + "/datas_t2/spf/" + kTolDiscMarkers[0], "m");
        setenv(platform::kDiscDrivesVariable, (drive + ":").c_str(), 1);
        TolCD_ScanDrives();
        TolCD_SelectAnyDisc();
        // The renderer draws on the headless back end, whatever the machine has.
        setenv("VELKGEN_BACKEND", "headless", 1);
        // The CPU class from before the renderer is built is put back afterwards, in the global
        // and in the rasterizer, so building the renderer cannot change which class is timed.
        const std::int32_t cpu = CpuClass;
        renderer.emplace();
        CpuClass = cpu;
        rasterizerTR.SetCpuClass(cpu);

        // This prefix is in force for the saves and loads below and is dropped with nullptr after
        // them. The textures are written first, so they are on disc when the databases are loaded.
        TolFile_Set_DB_secondary_path("pz_araig\\");
        for (const araig_tool::ActorTexture& texture : araig_tool::ActorTextures()) {
            Tools::TgaPicture picture;
            picture.width = picture.height = 16;
            // A flat 16 x 16 picture, 256 pixels of three bytes each, low byte first: an rgb of
            // 0x112233 is pushed as 0x33, 0x22, 0x11.
            for (int i = 0; i < 256; ++i)
                for (int shift : {0, 8, 16})
                    picture.pixels.push_back(static_cast<std::uint8_t>(texture.rgb >> shift));
            const std::vector<std::uint8_t> bytes = Tools::EncodeTga(picture);
            TolFile_Save(TolFile_GetPathDB(texture.name), bytes.data(),
                         static_cast<std::uint32_t>(bytes.size()));
        }
        PzAraig& s = pz_araig_state();
        // Each enumerator indexes the file names, the scales and the state's slots alike, so the
        // three have to keep one order.
        for (int db : {kDbARmar, kDbARstby, kDbARmen, kDbARtoil, kDbCrane, kDbBouclier, kDbMacahuitl}) {
            const auto built =
                Tools::BuildDbFromDescription(araig_tool::ActorDbDescription(kAraigDbFiles[db]));
            const std::string path = TolFile_GetPathDB(kAraigDbFiles[db]);
            TolFile_Save(path, built.bytes.data(), static_cast<std::uint32_t>(built.bytes.size()));
            Tol3D_LoadDatabase(path.c_str(), s.db[db], 0);
            s.db[db].frame.SetScale(WorldFrame(), kAraigDbScales[db]);
        }
        TolFile_Set_DB_secondary_path(nullptr);

        // The host has to be in place and hold the web's text before the coordinates are filled,
        // and pz_araig_coord is asked after that.
        pz_SetHost(&host);
        const auto cells = araig_tool::WebCellPositions();
        host.SetWeb(araig_tool::ToileText(cells));
        fill_coord_warps();
        view.id = 233;
        host.current = &view;
        host.inspectDepth = false;
        const Vec3& player = pz_araig_coord(233);
        const Vec3& centre = pz_araig_coord(265);
        host.UseWarpCamera();
        // The direction runs from the player to the centre, with a cell's y used as the world's z.
        // Up is negative y, so the fixed 30 tips the view downwards.
        host.panorama.frame.SetOrientation(
            WorldFrame(),
            Quaternion::LookAt({centre.x - player.x, 30.0f, centre.y - player.y}, {0.0f, -1.0f, 0.0f}));

        s.active = true;
        s.num_puz_araig = 3;
        s.nb_acteurs = 0;
        // Appends one actor, its heading stored in two fields. Actors point into s.db instead of
        // owning a database, so both skulls share the one kDbCrane entry.
        const auto add = [&s](std::int32_t kind, AraigDb db, std::int32_t cell, std::int32_t target,
                              float progress, float heading, float offset) {
            Acteur& actor = s.acteurs[s.nb_acteurs++];
            actor = Acteur{kind, &s.db[db], cell, target, progress, 0, 3, heading, heading, 0.0f, offset};
        };
        // Progress 0.5 between cells 265 and 264 puts the spider midway; the other three have
        // their own cell as target and progress 0, so they are at rest.
        add(kAraigLargeSpider, kDbARmar, 265, 264, 0.5f, -1.42f, std::numbers::pi_v<float> / 2.0f);
        add(kAraigSkull, kDbCrane, 265, 265, 0.0f, 0.0f, 0.0f);
        add(kAraigSkull, kDbCrane, 257, 257, 0.0f, 0.0f, 0.0f);
        add(kAraigSword, kDbMacahuitl, 247, 247, 0.0f, 0.0f, 0.0f);
        pz_araig_zones_init();
    }
    // The body runs while the members are still alive, so the databases are cleared before the
    // renderer goes, and the globals pointing at the host and its camera are nulled before those
    // are destroyed.
    ~Web() {
        PzAraig& s = pz_araig_state();
        s.active = false;
        s.nb_acteurs = 0;
        for (auto& db : s.db)
            if (db.valid != 0)
                Tol3D_clear(&db);
        Tol3D_clear_all_databases();
        Tol3D_CurrentCamera = nullptr;
        pz_SetHost(nullptr);
    }

    // The pixels of the frame the draw touched.
    static std::int64_t Drawn() {
        CSurface& target = TolDisplay_GetRenderSurface();
        SurfaceLock lock(target, kSurfaceLockRead);
        // Each comparison adds 0 or 1, so a pixel drawn in exactly the background colour is not
        // counted.
        std::int64_t drawn = 0;
        for (std::uint32_t y = 0; y < target.height; ++y)
            for (std::uint32_t x = 0; x < target.width; ++x)
                drawn +=
                    reinterpret_cast<const std::uint16_t*>(target.Row(y))[x] != Tools::kDbRenderBackground;
        return drawn;
    }
};

void BM_AraigDrawStage3(benchmark::State& state) {
    Web web;
    {
        // Every pixel starts as the background so that Drawn can tell what the draw changed. The
        // inner scope ends the write lock before drawing starts.
        CSurface& target = TolDisplay_GetRenderSurface();
        SurfaceLock lock(target, kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < target.height; ++y)
            for (std::uint32_t x = 0; x < target.width; ++x)
                reinterpret_cast<std::uint16_t*>(target.Row(y))[x] = Tools::kDbRenderBackground;
    }
    // One untimed draw supplies the counter; a value of 0 would show that the ratio was measured
    // on an empty picture.
    pz_araig_dessine();
    state.counters["drawn"] = static_cast<double>(Web::Drawn());
    state.counters["cpu"] = CpuClass;
    std::vector<std::uint8_t> frame(614400, 1), copy(614400);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), frame.size(),
                                   [] { pz_araig_dessine(); });
}
BENCHMARK(BM_AraigDrawStage3)->UseManualTime();

} // namespace
