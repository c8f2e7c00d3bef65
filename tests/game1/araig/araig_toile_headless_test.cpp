// The spider web drawn by the real 3D chain into the panoramic view's frame on the headless display: a
// spider straight ahead shows over the panorama, a nearer actor hides it whatever the drawing order, the
// depth surface is cleared from one frame to the next, and the spider's zone at the screen centre gives
// the view the cursor code 99/2.
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "game1/puzzles/pz_araig.h"
#include "game1/puzzles/pz_host.h"
#include "tests/game1/scene/warp_view_fixture.h"
#include "tools/araig/araig_toile.h"
#include "tools/db/db_description.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace {

using warp_view_testing::g_stand;
using warp_view_testing::WarpViewTest;

// One view, a cell of the web, looked at along z.
const char* kCellScene = "lieu TOILE 7\n"
                         "vue yu0249 249 0 0 0\n"
                         "end\n";

// A box with a texture of one colour, its node at the database's origin. The 3D layer keeps one mesh per
// name for every database: each database names its own.
std::string BoxDb(const std::string& texture, int size) {
    const std::string side = std::to_string(size);
    return "material " + texture + "\n  texture " + texture +
           ".tga\n  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000\n" + "mesh " + texture + "\n  box " + side +
           " " + side + " " + side + " " + texture + "\nnode " + texture + "\n  uses " + texture + "\n";
}

// A 24-bit picture of one colour (0xRRGGBB).
std::vector<std::uint8_t> SolidTga(std::uint32_t colour) {
    Velkgen::Tools::TgaPicture p;
    p.width = 8;
    p.height = 8;
    for (int i = 0; i < 64; ++i)
        for (int shift : {0, 8, 16})
            p.pixels.push_back(static_cast<std::uint8_t>(colour >> shift));
    return Velkgen::Tools::EncodeTga(p);
}

// The lit red and green of the two boxes: one channel well above the others.
bool Reddish(std::uint32_t rgb) {
    return (rgb >> 16 & 0xFF) > 2 * (rgb >> 8 & 0xFF) && (rgb >> 16 & 0xFF) > 2 * (rgb & 0xFF);
}
bool Greenish(std::uint32_t rgb) {
    return (rgb >> 8 & 0xFF) > 2 * (rgb >> 16 & 0xFF) && (rgb >> 8 & 0xFF) > 2 * (rgb & 0xFF);
}

class AraigHeadless : public WarpViewTest {
protected:
    void SetUp() override {
        WarpViewTest::SetUp();
        Velkgen::Tol3D_MainInit();
        Velkgen::Tol3D_clear_all_databases();
        Velkgen::Tol3D_Cameras().clear();
        std::filesystem::create_directories(disc_ / "Datas_T2/3D/pz_araig");
        // The player's cell 249 at the origin; the spider's cell 250 straight ahead, 300 away, and 251 on
        // the same line 150 away; the cell 252 off to the side. The others stay at the origin.
        std::array<Velkgen::Vec3, MAX_COORD_WARPS> cells{};
        cells[250 - 201] = {0.0f, 300.0f, 60.0f};
        cells[251 - 201] = {0.0f, 150.0f, 60.0f};
        cells[252 - 201] = {300.0f, 0.0f, 60.0f};
        const std::string web = araig_tool::ToileText(cells);
        ASSERT_TRUE(TolFile_Save(TolFile_GetPath3d(kAraigWebFile), web.data(),
                                 static_cast<std::uint32_t>(web.size())));
        TolFile_Set_DB_secondary_path("pz_araig\\");
        for (const auto& [name, colour] : {std::pair{"red", 0xE02020u}, std::pair{"green", 0x20E020u}}) {
            const std::vector<std::uint8_t> tga = SolidTga(colour);
            ASSERT_TRUE(TolFile_Save(TolFile_GetPathDB(std::string(name) + ".tga"), tga.data(),
                                     static_cast<std::uint32_t>(tga.size())));
        }
        Load(kDbPARmar, BoxDb("red", 60));
        Load(kDbChenille, BoxDb("green", 40));
        TolFile_Set_DB_secondary_path(nullptr);

        previousHost_ = pz_SetHost(nullptr);
        TolWarpHooks hooks = warp_view_testing::StandInHooks();
        hooks.puzzleMode = [] { return 1; };
        hooks.spiderDraw = pz_araig_dessine;
        hooks.spiderZoneAtCentre = [] { return pz_araig_zone_centre() != nullptr; };
        TolWarp_SetHooks(hooks);
        ASSERT_NE(Enter("toile.wam", kCellScene, 249), nullptr);

        PzAraig& s = pz_araig_state();
        s.active = true;
        s.num_puz_araig = 1;
        s.nb_acteurs = 0;
        s.second = 0;
        s.second_index = -1;
        pz_Host().UseWarpCamera();
        fill_coord_warps();
        pz_araig_zones_init();
    }
    void TearDown() override {
        PzAraig& s = pz_araig_state();
        s.active = false;
        s.nb_acteurs = 0;
        for (Acteur& actor : s.acteurs)
            actor = Acteur{};
        for (auto& db : s.db)
            if (db.valid != 0)
                Velkgen::Tol3D_clear(&db);
        Velkgen::Tol3D_clear_all_databases();
        Velkgen::Tol3D_CurrentCamera = nullptr;
        pz_SetHost(previousHost_);
        WarpViewTest::TearDown();
    }

    void Load(AraigDb which, const std::string& description) {
        const Velkgen::Tools::DbDescriptionResult db = Velkgen::Tools::BuildDbFromDescription(description);
        ASSERT_TRUE(db.ok) << db.error;
        const std::string path = TolFile_GetPathDB(kAraigDbFiles[which]);
        ASSERT_TRUE(TolFile_Save(path, db.bytes.data(), static_cast<std::uint32_t>(db.bytes.size())));
        ASSERT_TRUE(Velkgen::Tol3D_LoadDatabase(path.c_str(), pz_araig_state().db[which], 0));
    }

    static void Put(std::int32_t kind, AraigDb db, std::int32_t cell) {
        PzAraig& s = pz_araig_state();
        Acteur& actor = s.acteurs[s.nb_acteurs++];
        actor = Acteur{};
        actor.kind = kind;
        actor.database = &s.db[db];
        actor.cell = actor.target = cell;
    }

    // The colour at the screen centre of the frame a tick shows.
    static std::uint32_t CentreAfterTick() {
        g_stand.calls.clear();
        Tick();
        const auto frame = platform::HeadlessDisplay::LastFrame();
        EXPECT_TRUE(frame.has_value());
        return frame.has_value() ? frame->Rgb(326, 250) : 0u;
    }
    static bool CursorOverSpider() {
        return std::count(g_stand.calls.begin(), g_stand.calls.end(), "cursor 99 2") != 0;
    }

private:
    PzHost* previousHost_ = nullptr;
};

TEST_F(AraigHeadless, ASpiderShowsOverThePanoramaAndANearerActorHidesIt) {
    TolWarp_Crosshair = 0;
    const std::uint32_t panorama = CentreAfterTick();
    EXPECT_FALSE(CursorOverSpider());

    Put(kAraigSmallSpider, kDbPARmar, 250);
    const std::uint32_t spider = CentreAfterTick();
    EXPECT_NE(spider, panorama);
    EXPECT_TRUE(Reddish(spider)) << std::hex << spider;

    // The nearer caterpillar, drawn after the spider and before it.
    Put(kAraigCaterpillar, kDbChenille, 251);
    const std::uint32_t near = CentreAfterTick();

    EXPECT_NE(near, spider);
    EXPECT_TRUE(Greenish(near)) << std::hex << near;
    std::swap(pz_araig_state().acteurs[0], pz_araig_state().acteurs[1]);
    EXPECT_EQ(CentreAfterTick(), near);

    // Without it the spider shows again: nothing of the last frame's depth is left.
    pz_araig_state().acteurs[0].kind = kAraigRemoved;
    EXPECT_EQ(CentreAfterTick(), spider);
    TolWarp_Crosshair = 1;
}

TEST_F(AraigHeadless, TheSpidersZoneAtTheCentreGivesTheCursor99_2) {
    Put(kAraigSmallSpider, kDbPARmar, 250);
    CentreAfterTick();
    CentreAfterTick();
    EXPECT_TRUE(CursorOverSpider());
    EXPECT_EQ(pz_araig_zone_centre(), &pz_araig_state().zones[0]);

    // Off to the side the centre holds no spider.
    pz_araig_state().acteurs[0].cell = pz_araig_state().acteurs[0].target = 252;
    CentreAfterTick();
    CentreAfterTick();
    EXPECT_FALSE(CursorOverSpider());
    EXPECT_EQ(pz_araig_zone_centre(), nullptr);
}

} // namespace
