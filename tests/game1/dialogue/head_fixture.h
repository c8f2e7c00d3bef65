// A fixture for the talking heads and the dialogue's player: the dialogue fixture with the player's own
// AddPerso and AddReplique, 5-6-5 textures, faces written from the description language into the 3D
// database folder of disc 1, and maps made by ImageMagick.
#pragma once

#include "engine/3d/surface.h"
#include "engine/pipeline/configurer.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "game1/dialogue/dlg_anim.h"
#include "game1/dialogue/dlg_perso.h"
#include "platform/random.h"
#include "tests/engine/tol3d/tol3d_fixture.h"
#include "tests/game1/dialogue/dialogue_fixture.h"
#include "tools/db/db_description.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace head_testing {

using namespace Velkgen;

struct HeadOptions {
    std::string face = "tet1-dd";
    std::string texture = "face.tga";
    int cameras = 2;
    bool targets = true;
};

// A head: the node "tete" with the face node under it, the 35 mouth targets, and cameras in front.
inline std::string HeadDescription(const HeadOptions& o = {}) {
    std::string d = "material skin\n";
    if (!o.texture.empty())
        d += "  texture " + o.texture + "\n";
    d += "  colours FFFFFFFF FFFFFFFF FF202020 FF000000\n"
         "  factor 1\n"
         "mesh tete-mesh\n"
         "  head 10 skin\n"
         "node tete\n"
         "  position 0 0 0\n"
         "node " +
         o.face +
         "\n"
         "  uses tete-mesh\n"
         "  parent tete\n"
         "animation tete\n"
         "  frames 30\n"
         "  position 0 0 0 0\n"
         "  position 30 0 3 0\n";
    if (o.targets)
        d += "animation morphing\n  mouth_targets " + o.face + " tete-mesh\n";
    for (int c = 0; c < o.cameras; ++c)
        d += "camera cam" + std::to_string(c + 1) + "\n  position " + std::to_string(c * 4) +
             " 0 -120\n  fov 0.7\n  near 1\n  far 1000\n";
    return d;
}

class HeadTest : public dialogue_testing::DialogueTest {
protected:
    void SetUp() override {
        DialogueTest::SetUp();
        dlg_Dialog_SetHooks(dlg_DialogHooks());
        std::filesystem::create_directories(disc_ / "datas_t2/3d/dial");
        Tol3D_TextureFormat = tol3d_testing::Named(kFormatR5G6B5);
        platform::ProcessRandom().Seed(1);
    }
    void TearDown() override {
        // The rasterizers share one target and depth surface: none of this test's outlives it.
        rasterizerTR.SetSurface(nullptr);
        rasterizerTR.ZBuffer(nullptr);
        DialogueTest::TearDown();
    }

    static std::filesystem::path DbFolder(const std::filesystem::path& disc) {
        return disc / "datas_t2/3d/dial";
    }
    void PutHead(const std::string& file, const HeadOptions& o = {}) {
        const Tools::DbDescriptionResult db = Tools::BuildDbFromDescription(HeadDescription(o));
        ASSERT_TRUE(db.ok) << db.error;
        PutBytes(file, db.bytes);
    }
    void PutBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
        testing_files::WriteFile(DbFolder(disc_) / file, std::string(bytes.begin(), bytes.end()));
    }
    // A flat map from ImageMagick: true colour, or paletted.
    void PutMap(const std::string& file, const char* colour, bool paletted = false) {
        const std::string path = (DbFolder(disc_) / file).string();
        const std::string command = std::string(VELKGEN_IMAGEMAGICK_CONVERT) + " -size 16x16 xc:'" + colour +
                                    "' -type " + (paletted ? "Palette" : "TrueColor") + " 'TGA:" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The face map with its eyes: open red, closed blue, half-closed green.
    void PutEyes(const std::string& stem = "face") {
        PutMap(stem + ".tga", "#ff0000");
        PutMap(stem + "yf.tga", "#0000ff");
        PutMap(stem + "ymf.tga", "#00ff00");
    }

    // Draws the face through a pipeline of its own into a 640 x 480 target.
    void Draw(dlg_Anim& anim, unsigned long camera, dlg_TextureSlots& sets) {
        if (target_.width == 0) {
            target_.Create(640, 480, tol3d_testing::Named(kFormatR5G6B5));
            depth_.Create(640, 480, rasterizerTR.ZBufferFormat(), 0, 1);
        }
        CTPolygonPipeline& p = pipeline_;
        p.rasterizer = &rasterizerTR;
        p.binder = &configurerTR;
        rasterizerTR.SetSurface(&target_);
        rasterizerTR.ZBuffer(&depth_);
        rasterizerTR.SetClipRect(ClipRect(0, 0, 639, 479));
        SurfaceLock a(target_, kSurfaceLockReadWrite);
        SurfaceLock b(depth_, kSurfaceLockReadWrite);
        configurerTR.BeginScene();
        rasterizerTR.BeginScene(0);
        p.BeginScene();
        anim.DisplayFace(p, camera, sets);
        p.EndScene();
        rasterizerTR.EndScene();
        configurerTR.EndScene();
    }

    // The first pixel of a surface.
    static std::uint16_t Pixel(CSurface& s) {
        SurfaceLock lock(s, kSurfaceLockRead);
        return *reinterpret_cast<const std::uint16_t*>(s.Row(0));
    }

    CSystemMemorySurface target_;
    CSystemMemorySurface depth_;
    CTPolygonPipeline pipeline_{2048, 2048, 16};
};

} // namespace head_testing
