// The first game's sample world: built once from tools/world1/data, then every file the game reads is
// read back through the game's own readers (disc markers, scene files and names, chapter script,
// panoramas, sounds and marks, videos, sprite and animation banks, fonts).
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/memory.h"
#include "engine/base/tol_font.h"
#include "engine/media/adpcm.h"
#include "engine/media/hnm.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/media/spw_directory.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "engine/tol3d/tol3d.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/tol_warp_faces.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/tools/world1/world1_docs.h"
#include "tools/hnm/picture.h"
#include "tools/script1/script_runner.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen;
using Velkgen::World1::Direction;

// The environment variable wins over the path compiled in, so one built program can be run against
// another copy of the sources. The golden transcript is also written below this folder, so the
// variable decides which copy an update changes.
fs::path SourceFolder() {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    return source != nullptr ? fs::path(source) : fs::path(VELKGEN_SOURCE_FOLDER);
}

fs::path DataFolder() {
    return SourceFolder() / "tools/world1/data";
}

// The worlds the tests build share the views the builder's own code writes, kept in the folder that ctest
// names (see world1_fixture.cmake.in).
[[maybe_unused]] const bool kCodeViewsKept = [] {
    // This lambda runs while the program's namespace-scope objects are initialised, which is
    // before the first test can call BuildWorld. Without the variable nothing is set and the
    // builder keeps its default.
    if (const char* folder = std::getenv("VELKGEN_WORLD1_CODE_VIEWS_DIR"))
        Velkgen::World1::KeepCodeViewsIn(folder);
    // The value itself carries nothing. A namespace-scope constant needs an initialiser, and that
    // is what gets the lambda run without a hand-written main.
    return true;
}();

// The world: the one the test world1.build wrote, or else one built here for this program.
const fs::path& World() {
    // The folder is static and declared before the path, so it is destroyed after it at program
    // exit, and a world built here stays on disk for as long as tests can ask for it.
    static testing_files::TempFolder folder;
    // A function-local static is initialised once, so the tests of one run share a single world
    // and must treat it as read-only. If BuildWorld throws, the static stays uninitialised and the
    // next call tries again.
    static const fs::path world = [] {
        const char* built = std::getenv("VELKGEN_WORLD1_TEST_DIR");
        // The variable alone is not enough: the folder must already hold an install folder. When
        // the named world has not been built, the function falls through and builds its own.
        if (built != nullptr && fs::is_directory(fs::path(built) / "install"))
            return fs::path(built);
        Velkgen::World1::BuildWorld(DataFolder(), folder.Path());
        return folder.Path();
    }();
    return world;
}

std::string ReadFile(const fs::path& path) {
    return testing_files::ReadFile(path);
}

// The game's working folder holds the install, and the four discs are its drives.
// The zones of the loaded scene file's views: "view id/zone name" -> type, id.
std::map<std::string, std::pair<int, int>> ZonesById() {
    // The map is a copy, so it outlives the next TolWam_Load, while the lists it is read from
    // describe only the scene file loaded last. A scene with at least one lieu must be loaded. For
    // example, the tower's link to the puzzles is found under "3/passage_enigmes"; two zones of
    // one view with the same name would leave only the later.
    std::map<std::string, std::pair<int, int>> zones;
    for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next)
        for (const zclic* z = v->zones.first; z != nullptr; z = z->next)
            zones[std::to_string(v->id) + "/" + z->name] = {z->type, z->id};
    return zones;
}

// Fixture for reading the world through the game's code. Each test gets its own copy of the
// install, drives set up from the shared world, and emptied scene and name tables, because those
// tables are global and would otherwise carry over from the test before.
class World1Test : public base_testing::BaseTest {
protected:
    void SetUp() override {
        // The recursive option is needed because a plain copy of a folder takes its files but not
        // its subfolders. Working on a copy means that a file written by the game's code during a
        // test does not reach the shared world.
        fs::copy(World() / "install", folder_.Path(), fs::copy_options::recursive);
        // The drives variable is set before the base set-up and the scan below, since the scan is
        // what has to find the discs. Emplacing it here, instead of in a constructor, ties it to a
        // World() that exists by then.
        mounted_.emplace(platform::kDiscDrivesVariable, world1_docs::DiscDrives(World()));
        BaseTest::SetUp();
        // The order matters: drives are found first, then told apart by their markers, and only
        // then can one be selected. A fatal failure here makes the test framework skip the test's
        // body but still run TearDown, so TearDown has to cope with a half-finished set-up.
        ASSERT_TRUE(TolCD_ScanDrives());
        ASSERT_TRUE(TolCD_IdentifyDiscs());
        TolCD_SelectAnyDisc();
        TolWam_Reset();
        DefName_Reset();
    }
    void TearDown() override {
        // Scene tree and name tables are reset before the names' buffer is freed, so the tables
        // are emptied while the text they were loaded from is still there.
        TolWam_Reset();
        DefName_Reset();
        // The pointer is null in tests that never called LoadNames, and when SetUp stopped early.
        if (names_ != nullptr)
            mem_free(names_, "DEFNAMES POINTER");
        BaseTest::TearDown();
    }

    // The warnings and fatal reports given since the last call.
    std::vector<std::string> Reports() {
        // Taking the stream empties it, so a check made straight after a load covers that load
        // alone. Lines that are neither errors nor warnings are dropped. The tests compare the
        // result with an empty vector instead of testing a flag, so a failure prints the offending
        // lines.
        std::vector<std::string> reports;
        for (const std::string& line : base_testing::Lines(TakeStream()))
            if (line.find("erreur") != std::string::npos || line.find("ERREUR") != std::string::npos ||
                base_testing::IsWarningLine(line))
                reports.push_back(line);
        return reports;
    }

    void LoadNames() {
        // Tests that compare zone ids with DefName_GetIdName call this before their first
        // TolWam_Load, so that the scene is loaded with the name tables in place. The buffer
        // returned belongs to the fixture from here on.
        names_ = LoadDefNames();
        ASSERT_TRUE(DefName_IsInit());
    }

    // Owned by the fixture: set by LoadNames and released in TearDown with mem_free.
    char* names_ = nullptr;
    // Optional because the value can only be made in SetUp. It is not reset in TearDown, so the
    // variable stays set until the fixture object itself is destroyed, after the base class has
    // cleaned up.
    std::optional<testing_files::ScopedEnvironment> mounted_;
};

// Checks that turning a face point into a direction and back are inverse to each other, then pins
// the orientation of the six faces. The round trip alone would not notice two faces swapped in
// both functions; the table of middles would.
TEST(World1Geometry, FacePointsAndDirectionsAgree) {
    // Besides the middle, two lopsided points are used so that mistakes cannot cancel: for 0.1,
    // 0.2 an exchange of the axes would give back 0.2, 0.1, and a mirrored axis 0.9 in place of
    // 0.1.
    for (int face = 0; face < 6; ++face)
        for (const auto& [u, v] : {std::pair{0.5, 0.5}, std::pair{0.1, 0.2}, std::pair{0.9, 0.7}}) {
            double backU = 0, backV = 0;
            EXPECT_EQ(World1::FacePoint(World1::FaceDirection(face, u, v), &backU, &backV), face);
            EXPECT_NEAR(backU, u, 1e-12);
            EXPECT_NEAR(backV, v, 1e-12);
        }
    // The middles of the faces, in the game's face order, and the edges that meet on the horizon.
    const Direction middles[6] = {{0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    // The middles are compared exactly, not within a tolerance, so each component has to come out
    // as precisely 0, 1 or -1. A negative zero still passes, as it compares equal to zero.
    for (int face = 0; face < 6; ++face) {
        const Direction d = World1::FaceDirection(face, 0.5, 0.5);
        EXPECT_EQ(d.x, middles[face].x);
        EXPECT_EQ(d.y, middles[face].y);
        EXPECT_EQ(d.z, middles[face].z);
        // A negative entry marks a face with no right-hand neighbour in the table, which is then
        // left out of the edge check.
        const int right = World1::kFaceOnTheRight[static_cast<std::size_t>(face)];
        if (right < 0)
            continue;
        // The right edge of a face (u = 1) and the left edge of its neighbour (u = 0) must be the
        // same direction, or panoramas would show a seam. The height 0.3 is off the middle, so a
        // neighbour that is upside down fails too. Comparing components also requires both vectors
        // to have the same length.
        const Direction a = World1::FaceDirection(face, 1.0, 0.3);
        const Direction b = World1::FaceDirection(right, 0.0, 0.3);
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);
        EXPECT_NEAR(a.z, b.z, 1e-12);
    }
}

TEST(World1Geometry, AZoneHoldsItsMiddleAndNotTheOppositeDirection) {
    World1::Zone zone;
    // The quadrilateral lies on the plane z = 1 and reaches further towards positive y (0.45) than
    // negative y (-0.35), so that a sign error in y can be seen by the points tried below.
    zone.points = {{-0.25, -0.35, 1}, {0.25, -0.35, 1}, {0.25, 0.45, 1}, {-0.25, 0.45, 1}};
    EXPECT_TRUE(World1::InsideZone(zone, World1::ZoneCentre(zone)));
    EXPECT_TRUE(World1::InsideZone(zone, {0, 0, 1}));
    // This direction lies on the same line through the origin as the one accepted above. A test
    // that divided by z without looking at its sign would take it for inside.
    EXPECT_FALSE(World1::InsideZone(zone, {0, 0, -1}));
    // Just 0.05 beyond the edge at x = 0.25.
    EXPECT_FALSE(World1::InsideZone(zone, {0.3, 0, 1}));
    // Also 0.05 outside, past the edge at y = -0.35. With y mirrored the point would be at 0.4,
    // which is inside the 0.45 edge, so the check also fixes the direction of y.
    EXPECT_FALSE(World1::InsideZone(zone, {0, -0.4, 1}));
}

TEST_F(World1Test, EachDiscIsToldByItsMarker) {
    // The numbers are collected in drive order and compared as a list, so each disc must be
    // present once and in its place, not merely somewhere. The current disc is the one SetUp's
    // TolCD_SelectAnyDisc settled on.
    std::vector<int> discs;
    for (const CdDrive& drive : TolCD_GetDrives())
        discs.push_back(drive.disc);
    EXPECT_EQ(discs, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(TolCD_GetCurrentDisc(), 1);
}

TEST_F(World1Test, ScenesLoadWithTheirNamesResolvedAndNoReport) {
    // Walks one loaded scene tree from its views down to the files they name, then follows its
    // link into the second scene file and back. The names have to be loaded first, because many of
    // the expected ids are looked up in them.
    LoadNames();
    TolWam_Load("Tolvaren.wam");
    // Asked for straight after the load, so that any line found here comes from reading this scene
    // file or the names before it.
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    const lieu* place = wam_Root.lieux.first;
    ASSERT_NE(place, nullptr);
    std::map<int, const vue*> views;
    for (const vue* v = place->vues.first; v != nullptr; v = v->next)
        views[v->id] = v;
    // Two views with the same id would share one map entry, so the count shows that there are six
    // distinct ids. The pointers stay usable only while this scene file is the loaded one.
    ASSERT_EQ(views.size(), 6u);

    // Every kind of zone: doors, a link, a script zone of its name, one of a higher type, one disabled.
    std::map<std::string, std::pair<int, int>> zones; // name: type, id
    // Looking up an absent zone below inserts the pair 0, 0, so a missing zone shows up as a
    // failed comparison and not as an exception.
    for (const auto& [id, v] : views)
        for (const zclic* z = v->zones.first; z != nullptr; z = z->next)
            zones[std::to_string(id) + "/" + z->name] = {z->type, z->id};
    // The meaning of the id depends on the type. For type 1 it is the view behind the door, here
    // 2; for type 2 it is a view of the linked scene file, here 4, which is looked up in
    // Annexe.wam further down; for types 3 and 4 here it is the number of the zone's name in the
    // names table.
    EXPECT_EQ(zones["1/porte_cour"], std::make_pair(1, 2));
    EXPECT_EQ(zones["1/coffre"], std::make_pair(3, DefName_GetIdName(kDefNameZonesClic, "COFFRE")));
    EXPECT_EQ(zones["2/passage_annexe"], std::make_pair(2, 4));
    // The disabled zone keeps its own type on top of a fixed offset: 88888 + 3 is 88891, and
    // taking the offset off gives back type 3. Its id is resolved like that of an enabled zone.
    EXPECT_EQ(zones["2/balcon"], std::make_pair(88888 + 3, DefName_GetIdName(kDefNameZonesClic, "BALCON")));
    EXPECT_EQ(zones["3/sortie"], std::make_pair(4, DefName_GetIdName(kDefNameZonesClic, "SORTIE")));
    // The reading room, where the parchment opens, is an IR view of id 10 below the hall; its zone
    // "sortie" is the one the shaman balls name.
    EXPECT_EQ(zones["1/escalier_lecture"], std::make_pair(1, 10));
    EXPECT_EQ(zones["10/escalier_hall"], std::make_pair(1, 1));
    EXPECT_EQ(zones["10/sortie"], std::make_pair(3, DefName_GetIdName(kDefNameZonesClic, "SORTIE")));
    EXPECT_STREQ(views[10]->name, "ir0010.hnm");
    // The stage (view 25) and the priest's room (view 123), whose doors lead to each other.
    EXPECT_EQ(zones["25/porte_chac"], std::make_pair(1, 123));
    EXPECT_EQ(zones["25/pupitre"], std::make_pair(3, DefName_GetIdName(kDefNameZonesClic, "PUPITRE")));
    EXPECT_EQ(zones["123/porte_scene"], std::make_pair(1, 25));
    // Only the first six characters are compared, the length of SORTIE, so whatever follows the
    // word in the parameter text does not matter.
    EXPECT_EQ(std::string(DefName_GetParamFromId(kDefNameObjets,
                                                 DefName_GetIdName(kDefNameObjets, "BOULE_SHAMAN_IR"), 3),
                          6),
              "SORTIE");

    // The move from the hall to the court has its travel video and the guard in it.
    const destination* move = wam_cherche_destination(1, 2);
    // This assertion and the one on the sprite list stop the test before a missing move or guard
    // would be followed through a null pointer.
    ASSERT_NE(move, nullptr);
    EXPECT_STREQ(move->video, "traj0102.hnm");
    ASSERT_NE(move->spfs.first, nullptr);
    char prefix[8] = {};
    // The two-letter prefix is the start of the sprite bank's name, followed by the two views in
    // three digits each: gd, 001 and 002 give gd001002.spr. The banks test finds 12 sprites in it,
    // as many as the travel video traj0102.hnm has frames.
    wam_cherche_prefixe_perso(prefix, sizeof prefix, move->spfs.first->name);
    EXPECT_STREQ(prefix, "gd");
    EXPECT_TRUE(TolFile_Exists(TolFile_GetPathHnm(move->video)));
    EXPECT_TRUE(TolFile_Exists(TolFile_GetPathSpf(std::string(prefix) + "001002.spr")));

    // Every view's panorama, every animation's bank and every sound's recordings are on the disc.
    for (const auto& [id, v] : views)
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathWarp(v->name))) << v->name;
    // Counting matters because the loop alone would also pass on an empty list, or on one that
    // lost an object while loading.
    int animations = 0;
    for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
        for (const animation* a = o->animations.first; a != nullptr; a = a->next) {
            // The scene file does not hold the bank's file name; it is put together from the
            // object and its animation, the same way for every animation here.
            char name[32];
            wam_build_spw_name(name, sizeof name, o, a);
            EXPECT_TRUE(TolFile_Exists(TolFile_GetPathSpw(name))) << name;
            ++animations;
        }
    // The guard's two, the key's, Mara's in the hall and on the stage, and the stage's six.
    EXPECT_EQ(animations, 11);
    EXPECT_EQ(wam_Root.objets.first->defNameId, DefName_GetIdName(kDefNamePersonnages, "GARDIEN"));
    // Mara, in the hall, is a character whose click shows her subjects.
    const objet_spw* mara = wam_Root.objets.first;
    // The comparison takes exactly two characters of the prefix and so does not depend on a
    // terminator after them. If no object matches, the loop ends on null, which the assertion
    // below reports.
    while (mara != nullptr && std::string(mara->prefix, 2) != "ma")
        mara = mara->next;
    ASSERT_NE(mara, nullptr);
    EXPECT_EQ(mara->defNameId, DefName_GetIdName(kDefNamePersonnages, "MARA"));
    ASSERT_NE(mara->animations.first, nullptr);
    EXPECT_EQ(mara->animations.first->vueId, 1);
    EXPECT_EQ(mara->animations.first->clickValue, 2);
    for (const son* s = wam_Root.sons.first; s != nullptr; s = s->next)
        for (const auto& wav : s->wav) {
            // A sound has a fixed row of recording slots, and an empty slot is one that is not
            // used, so there is no file to look for.
            if (wav[0] != '\0') {
                EXPECT_TRUE(TolFile_Exists(TolFile_GetPathApc(wav))) << wav;
            }
        }

    // The link leads to a view of the second scene file, which links back to the tower.
    ASSERT_NE(place->liens.first, nullptr);
    EXPECT_STREQ(place->liens.first->scene, "Annexe.wam");
    // Loading replaces the scene held in wam_Root. The place, views and zones gathered above
    // belong to the first scene file, so the checks that follow read the root again.
    TolWam_Load(place->liens.first->scene);
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    lieu* annexe = wam_Root.lieux.first;
    ASSERT_NE(annexe, nullptr);
    // View 4 is the target that the tower's zone passage_annexe names, and the link back names
    // view 3, so both ends of the passage are shown to exist.
    ASSERT_NE(wam_cherche_vue_id(annexe, 4), nullptr);
    ASSERT_NE(annexe->liens.first, nullptr);
    EXPECT_STREQ(annexe->liens.first->scene, "Tolvaren.wam");
    EXPECT_EQ(annexe->liens.first->targetVueId, 3);
}

// The chapter script on the world's scenario, step by step as the walk clicks it, kept as a transcript
// beside this test (VELKGEN_UPDATE_GOLDEN=1 rewrites it).
TEST_F(World1Test, TheChapterScriptAnswersTheWalk) {
    // The game sets ARRIVEEVUE for the arrival's pass; the runner's view step leaves it to the steps.
    const std::vector<std::string> steps = {"init",
                                            "view 1",
                                            "set CLICZONE 1",
                                            "out",
                                            "set CLICZONE 1",
                                            "out",
                                            "set CLICZONE 0",
                                            "set ARRIVEEVUE 2",
                                            "view 2",
                                            "scene Annexe.wam",
                                            "set ARRIVEEVUE 4",
                                            "view 4",
                                            "scene Tolvaren.wam",
                                            "set ARRIVEEVUE 3",
                                            "view 3",
                                            "set ARRIVEEVUE 0",
                                            "set CLICZONE 3",
                                            "out"};
    // Paths that were resolved during the fixture's set-up are forgotten, so the script runner
    // looks its files up afresh.
    platform::ClearResolvedPaths();
    // The steps run in a single session and variables carry over from one to the next. That is why
    // zone 1 can be clicked twice and the transcript is expected to hold COFFRE_OUVERT going from
    // 0 to 1 and later from 1 to 2.
    const std::string transcript = script_tool::RunSteps(1, steps);
    const fs::path expected = SourceFolder() / "tests/tools/world1/walk_script.txt";
    // The update comes before the comparison, which then compares the file with what was just
    // written and passes. Only the exact value 1 rewrites it. The searches further down do not use
    // the file, so they still guard a rewritten transcript.
    if (const char* update = std::getenv("VELKGEN_UPDATE_GOLDEN");
        update != nullptr && std::string(update) == "1")
        testing_files::WriteFile(expected, transcript);
    EXPECT_EQ(transcript, ReadFile(expected));
    // What the walk relies on, whatever the transcript's other lines.
    EXPECT_NE(transcript.find("(CHANGEWAM=Tolvaren.wam)"), std::string::npos);
    // These lines are searched for on their own because someone could accept a changed transcript
    // without noticing that a step of the walk had stopped working.
    EXPECT_NE(transcript.find("var COFFRE_OUVERT 0 -> 1"), std::string::npos);
    EXPECT_NE(transcript.find("var COFFRE_OUVERT 1 -> 2"), std::string::npos);
    EXPECT_NE(transcript.find("var ENABLEZONECLICNWNAMEZ 0 -> 2"), std::string::npos);
    EXPECT_NE(transcript.find("var EXIT 0 -> 1"), std::string::npos);
}

// The faces the game decodes from each panorama show the zones of their view where the zones lie.
TEST_F(World1Test, PanoramasShowTheirZonesWhereTheHitTestFindsThem) {
    // The panoramas are compressed, so the codecs have to be registered before the first
    // TolW512_Load.
    Codec_RegisterBuiltIn();
    // The loader fills six surfaces through an array of pointers. The index in both arrays is the
    // face number, the same one that World1::FacePoint returns below, which is what lets a zone be
    // looked up in the decoded picture.
    std::array<CSystemMemorySurface, 6> faces;
    CSurface* pointers[6] = {};
    for (std::size_t i = 0; i < 6; ++i) {
        faces[i].Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
        pointers[i] = &faces[i];
    }
    int checked = 0;
    for (const char* scene : {"tolvaren.wam.txt", "annexe.wam.txt"}) {
        // The zones come from the description's text, not from the built scene file, so the
        // picture the game decodes is held against what the author wrote, with the whole build
        // between them.
        for (const World1::SceneView& view : World1::ReadSceneViews(ReadFile(DataFolder() / scene))) {
            ASSERT_TRUE(TolW512_Load(pointers, TolFile_GetPathWarp(view.name))) << view.name;
            for (const World1::Zone& zone : view.zones) {
                double u = 0, v = 0;
                // The zone's middle is turned into a face and a position on it by the same
                // geometry that the tests at the top check.
                const int face = World1::FacePoint(World1::ZoneCentre(zone), &u, &v);
                // A point a little above the middle, clear of the label.
                const auto x = static_cast<std::uint32_t>(u * kTolWarpFaceSize);
                // Rows count downwards, so subtracting moves up. The arithmetic is unsigned, so
                // the middle of every zone in the sample scenes must lie at least 40 rows below
                // the top of its face.
                const auto y = static_cast<std::uint32_t>(v * kTolWarpFaceSize) - 40;
                std::uint8_t rgb[3];
                {
                    // The lock lives in its own block so that the surface is released before the
                    // next view is loaded into it.
                    SurfaceLock lock(faces[static_cast<std::size_t>(face)], kSurfaceLockRead);
                    // The row is addressed as 16-bit pixels, one per column, and the pixel is
                    // widened to three 8-bit channels so that it can be compared with the
                    // painter's colours.
                    HnmTool::RgbFrom16(reinterpret_cast<const std::uint16_t*>(
                                           faces[static_cast<std::size_t>(face)].Row(y))[x],
                                       16, rgb);
                }
                // The wanted colour is taken from the builder's own painter, given all zones of
                // the view. Where zones overlap, the same one ends up on top as in the built
                // panorama.
                HnmTool::RgbPicture expected = World1::PaintFace(face, {0, 0, 0}, "", view.zones);
                const std::uint8_t* want = expected.At(static_cast<int>(x), static_cast<int>(y));
                // The tolerance leaves room for two losses: the panorama's compression, and the
                // 5-6-5 format, in which neighbouring levels of red or blue lie about 8 apart on a
                // scale of 255.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(rgb[c], want[c], 24) << view.name << " " << zone.name;
                ++checked;
            }
        }
    }
    // The total over both scene files, which keeps the test from passing when a description yields
    // no zones. Adding a zone to either description means changing this number.
    EXPECT_EQ(checked, 22);
    TolW512_End();
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

// The properties of a recording that the sound tests compare, worked out by DecodeApc.
struct Decoded {
    int rate = 0;
    int channels = 0;
    double seconds = 0;
};

// The duration follows from the size of the decoded sound: bytes, divided by 2 for 16-bit samples,
// by the channels and by the rate. One second of mono at 22050 is 44100 bytes, and 44100 / 2 / 1 /
// 22050 is 1. The size is made a double first, so fractions of a second survive. The check is an
// EXPECT because a fatal assertion cannot be used in a function that returns a value.
Decoded DecodeApc(const std::string& data) {
    int size = 0, rate = 0, stereo = 0;
    EXPECT_EQ(Adpcm_GetPcmSize(data.data(), data.size(), &size, &rate, &stereo), 0);
    return {rate, stereo + 1, static_cast<double>(size) / 2 / (stereo + 1) / rate};
}

TEST_F(World1Test, SoundsMusicAndMarksDecode) {
    // The decoder is started with the version it reports for itself, and this comes before any
    // recording is examined.
    ASSERT_EQ(Adpcm_Init(Adpcm_VersionOf()), 0);
    const fs::path apc = World() / "disc1/datas_t2/apc";
    for (const char* name : {"riviere.apc", "appel1.apc", "appel2.apc", "sound001.apc", "sound002.apc",
                             "traj01.apc", "intro00.apc", "intro01.apc"}) {
        const Decoded d = DecodeApc(ReadFile(apc / name));
        EXPECT_EQ(d.rate, 22050) << name;
        EXPECT_GT(d.seconds, 0.3) << name;
    }
    // The bed loops in stereo, so that it has sides; the intros last as long as their videos.
    EXPECT_EQ(DecodeApc(ReadFile(apc / "riviere.apc")).channels, 2);
    // The videos' frame counts divided by 15 frames a second: 15 frames last 1 second and 20
    // frames about 1.33. The same counts, 15 and 20, are checked on the videos themselves in the
    // next test, so a change to either video touches both places.
    EXPECT_NEAR(DecodeApc(ReadFile(apc / "intro00.apc")).seconds, 15 / 15.0, 0.01);
    EXPECT_NEAR(DecodeApc(ReadFile(apc / "intro01.apc")).seconds, 20 / 15.0, 0.01);

    const std::string music = ReadFile(apc / "music/muzik01.apc");
    const Decoded d = DecodeApc(music);
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(d.seconds, 20.0, 0.01);
    const std::string marks = ReadFile(apc / "music/muzik01.spp");
    TolMuzikFormat format;
    int pcmSize = 0;
    // Rate and the stereo flag go straight into the format, while the size needs a variable of its
    // own first. The marks are judged against the recording they belong to, so these values must
    // come from that very file.
    Adpcm_GetPcmSize(music.data(), music.size(), &pcmSize, &format.rate, &format.stereo);
    format.pcmSize = pcmSize;
    // The number of samples per channel: half the bytes, divided by 1 for mono or 2 for stereo, as
    // the flag is 0 or 1.
    format.total = pcmSize / 2 / (format.stereo + 1);
    EXPECT_EQ(TolMuzik_CheckMarks(reinterpret_cast<const std::uint8_t*>(marks.data()), marks.size(), format),
              0);
    // A mark takes 56 bytes. The remainder is checked first so that the division below is exact:
    // three marks make a file of 168 bytes.
    EXPECT_EQ(marks.size() % 56, 0u);
    EXPECT_EQ(marks.size() / 56, 3u);
}

// Each video decodes frame by frame through the game's decoder; the title card's last frame is its
// picture.
TEST_F(World1Test, VideosDecodeFrameByFrame) {
    // The decoder's 16-bit output has to be prepared once before the first frame is decoded.
    Hnm6_Init16();
    const std::map<std::string, int> videos = {
        {"intro00.hnm", 15}, {"intro01.hnm", 20}, {"traj0102.hnm", 12}};
    for (const auto& [name, frames] : videos) {
        TolFileHandle file = TolFile_Open(TolFile_GetPathHnm(name), kTolFileRead);
        ASSERT_NE(file, nullptr) << name;
        TolHnm_Header header;
        // Reading the header also moves the file on to the first block, which is where
        // Ubb_ReadBlock has to start.
        ASSERT_EQ(TolFile_Read(file, header.bytes.data(), TolHnm_Header::kSize), TolHnm_Header::kSize);
        EXPECT_TRUE(header.HasSignature());
        EXPECT_EQ(header.Width(), 640);
        EXPECT_EQ(header.Height(), 480);
        EXPECT_EQ(header.FrameCount(), static_cast<std::uint32_t>(frames)) << name;
        // Two frames are kept because a frame can be coded as changes to the one before it. Both
        // start as zeros, so the first frame of every video is decoded against a blank picture and
        // not against the last video's end.
        std::vector<std::uint16_t> previous(640 * 480), current(640 * 480);
        int decoded = 0;
        // The loop ends on zero or a negative result alike; a video that stops too early is caught
        // by the frame count after it.
        while (Ubb_ReadBlock(file, "world1") > 0) {
            // The parser takes no argument and works on the block that Ubb_ReadBlock has just
            // buffered, so the chunks must be used up before the next read.
            const TolHnm_Chunks chunks = TolHnm_ParseBufferedBlock();
            ASSERT_TRUE(chunks.image) << name << " frame " << decoded;
            ASSERT_EQ(Hnm6_DecodeFrame(chunks.image.data, chunks.image.size, previous.data(), current.data()),
                      0)
                << name << " frame " << decoded;
            // After the swap the frame just decoded is the reference for the next one. It also
            // means that the last frame is found in previous, not current, when the loop is over.
            previous.swap(current);
            ++decoded;
        }
        TolFile_Close(file);
        EXPECT_EQ(decoded, frames) << name;
        if (name == "intro00.hnm") {
            const HnmTool::RgbPicture got = HnmTool::PictureFrom16(previous.data(), 640, 480, 16);
            // The builder's painter makes the same 15 title frames again, and the last of them is
            // the finished card.
            const HnmTool::RgbPicture want = World1::VideoFrames("title", 15, "TOLVAREN II").back();
            // The video is coded with loss, so the pictures are compared by signal-to-noise ratio
            // in decibels and not pixel by pixel.
            EXPECT_GT(HnmTool::Psnr(got, want), 28.0);
        }
    }
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

// The puzzles' scene file, reached from the tower: every view of a puzzle with the zones the puzzle reads,
// each animation's bank with the frames the puzzle shows, and the marbles' bank.
TEST_F(World1Test, ThePuzzleViewsLoadWithTheirZonesAndAnimations) {
    // The tower is loaded first to show that the player can get to the puzzles: its zone must be a
    // link to view 5, and Enigmes.wam is then loaded in its place.
    LoadNames();
    TolWam_Load("Tolvaren.wam");
    auto tower = ZonesById();
    EXPECT_EQ(tower["3/passage_enigmes"], std::make_pair(2, 5));

    TolWam_Load("Enigmes.wam");
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    std::map<std::string, std::pair<int, int>> zones; // view name/zone name: type, id
    for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next) {
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathWarp(v->name))) << v->name;
        for (const zclic* z = v->zones.first; z != nullptr; z = z->next)
            zones[std::string(v->name) + "/" + z->name] = {z->type, z->id};
    }
    // A sample of the zones, chiefly the ends of each numbered row. The ids follow from the names:
    // SOL_FIGUR1 is 61 and SOL_FIGUR6 is 66, AXE_5ROUES1 is 131. The cells count from 0 in their
    // names but from 1 in their ids, so CASE0 is 1 and CASE15 is 16, which leaves 17 and 18 for
    // BILLES and BARRES.
    const struct {
        const char* zone;
        int type;
        int id;
    } expected[] = {
        {"ss0005.hnm/PRENDRE_BAGUETTE", 3, DefName_GetIdName(kDefNameZonesClic, "PRENDRE_BAGUETTE")},
        {"ss0005.hnm/suite", 1, 6},
        {"ss0006.hnm/SOL_FIGUR1", 4, 61},
        {"ss0006.hnm/SOL_FIGUR6", 4, 66},
        {"ss0013.hnm/AXE_5ROUES1", 4, 131},
        {"ss0013.hnm/AXE_5ROUES5", 4, 135},
        {"yu0055.hnm/CASE0", 50, 1},
        {"yu0055.hnm/CASE15", 50, 16},
        {"yu0055.hnm/BILLES", 50, 17},
        {"yu0055.hnm/BARRES", 50, 18},
        {"yu0064.hnm/CASE4", 50, 5},
        {"yu0064.hnm/BILLES", 50, 17},
        {"yu0075.hnm/CASE11", 50, 12},
        {"yu0075.hnm/BARRES", 50, 18},
        {"yu0075.hnm/suite", 1, 122},
        {"ir0042.hnm/suite", 1, 41},
        {"ir0041.hnm/suite", 1, 2},
        {"yu0122.hnm/ClicTezStatue", 3, DefName_GetIdName(kDefNameZonesClic, "ClicTezStatue")},
        {"ir0042.hnm/CRANE_ZONE", 3, DefName_GetIdName(kDefNameZonesClic, "CRANE_ZONE")},
        {"ir0002.hnm/CROIX1", 4, 1},
        {"ir0002.hnm/CROIX3", 4, 3},
    };
    // A zone that is missing gives type 0, which no row expects, so the lookup cannot pass by
    // accident.
    for (const auto& e : expected)
        EXPECT_EQ(zones[e.zone], std::make_pair(e.type, e.id)) << e.zone;

    // Every animation's bank, with the frames its puzzle reads: a place, a position or a cell each.
    const std::map<std::string, int> frameCounts = {{"cf", 5}, {"bg", 1},  {"f1", 6},  {"r1", 5},
                                                    {"pl", 1}, {"ba", 80}, {"bb", 80}, {"bc", 80},
                                                    {"tz", 1}, {"cr", 7},  {"cx", 4}};
    // The animation layer has to be started before the first bank is loaded.
    TolSpw_MainInit();
    int animations = 0;
    for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
        for (const animation* a = o->animations.first; a != nullptr; a = a->next) {
            char name[32];
            wam_build_spw_name(name, sizeof name, o, a);
            SpwBankData* data = nullptr;
            // The result is the bank's size, with 0 for a failure. The memory comes back through
            // the pointer and must be given back with TolSpw_FreeFile.
            ASSERT_GT(TolSpw_LoadFile(TolFile_GetPathSpw(name).c_str(), &data), 0u) << name;
            SpwDirectory directory;
            ASSERT_TRUE(directory.Open(data));
            const auto count = frameCounts.find(std::string(o->prefix, 2));
            // Frame counts are tied to the object's two-letter prefix and hold for its animation
            // number 1. Other animations, and objects whose prefix is not in the table, only have
            // to load and open.
            if (count != frameCounts.end() && a->number == 1) {
                EXPECT_EQ(directory.FrameCount(), count->second) << name;
            }
            TolSpw_FreeFile(data);
            ++animations;
        }
    // Counts the banks opened in the loop, so an object lost from the scene file is noticed even
    // if all the others load.
    EXPECT_EQ(animations, 49);

    // The sprite layer is set up in this order before its first bank: the built-in blitters, then
    // the sprite manager.
    Blitter_RegisterBuiltIn();
    TolSpr_MainInit();
    SprBankData* bank = nullptr;
    ASSERT_TRUE(TolSpr_LoadBank("spr\\sprboul.spr", &bank, true));
    EXPECT_EQ(TolSpr_GetNbSprBank(bank), 5);
    TolSpr_LibereBank(&bank);
    TolSpr_End();
    for (const char* sound : {"sound100.apc", "sound101.apc", "sound102.apc", "sound007.apc", "sound202.apc",
                              "sound211.apc", "sound214.apc"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathApc(sound))) << sound;
    for (const char* video : {"cine024.hnm", "cine025.hnm"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathHnm(video))) << video;
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(World1Test, TheViewsOfThePuzzlesKeptInScriptVariablesLoad) {
    // Loads two scene files one after the other and gathers what both hold, so that a single table
    // can be checked against them. The way in from the tower is checked first, as for the other
    // puzzles.
    LoadNames();
    TolWam_Load("Tolvaren.wam");
    auto tower = ZonesById();
    EXPECT_EQ(tower["3/passage_mysteres"], std::make_pair(2, 40));

    // The zones of both scene files: view name/zone name -> type, id; and the animations' frame counts.
    std::map<std::string, std::pair<int, int>> zones;
    std::map<std::string, int> frameCounts;
    std::vector<int> fireflyViews;
    TolSpw_MainInit();
    // The maps keep growing over both files. Their zone keys begin with the view's panorama name
    // and not its id, since the files number their views independently.
    for (const char* scene : {"Mysteres.wam", "Voiles.wam"}) {
        TolWam_Load(scene);
        EXPECT_EQ(Reports(), std::vector<std::string>{}) << scene;
        for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next) {
            EXPECT_TRUE(TolFile_Exists(TolFile_GetPathWarp(v->name))) << v->name;
            if (std::string(scene) == "Voiles.wam")
                fireflyViews.push_back(v->id);
            for (const zclic* z = v->zones.first; z != nullptr; z = z->next)
                zones[std::string(v->name) + "/" + z->name] = {z->type, z->id};
        }
        for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
            for (const animation* a = o->animations.first; a != nullptr; a = a->next) {
                char name[32];
                wam_build_spw_name(name, sizeof name, o, a);
                SpwBankData* data = nullptr;
                ASSERT_GT(TolSpw_LoadFile(TolFile_GetPathSpw(name).c_str(), &data), 0u) << name;
                SpwDirectory directory;
                ASSERT_TRUE(directory.Open(data));
                // Kept under the object's name, so for an object with several animations the count
                // of the last one loaded stands.
                frameCounts[o->objectName] = directory.FrameCount();
                TolSpw_FreeFile(data);
            }
    }
    // The fireflies' scene holds view 1 alone: no firefly's number names a view to go to but its own.
    EXPECT_EQ(fireflyViews, std::vector<int>{1});
    const auto zoneId = [](const char* name) { return DefName_GetIdName(kDefNameZonesClic, name); };
    // Here too the ids follow the names, but not by one common rule. ETOILE0 is 0, with no shift,
    // while the GROUPE zones come after the fifteen TRAIT zones: GROUPE0 is 16 and GROUPE2 is 18.
    // For a type 1 zone such as LUCIOLE6 the id is the firefly's number.
    const struct {
        const char* zone;
        int type;
        int id;
    } expected[] = {
        {"ch0040.hnm/TORTUE_GAUCHE", 3, zoneId("TORTUE_GAUCHE")},
        {"ch0040.hnm/TORTUE_DROITE", 3, zoneId("TORTUE_DROITE")},
        {"ss0031.hnm/CLIC_NUAGE_GAUCHE", 3, zoneId("CLIC_NUAGE_GAUCHE")},
        {"ss0031.hnm/CLIC_NUAGE_DROITE", 3, zoneId("CLIC_NUAGE_DROITE")},
        {"ss0031.hnm/CLIC_DRAGON", 3, zoneId("CLIC_DRAGON")},
        {"yu0121.hnm/ETOILE0", 50, 0},
        {"yu0121.hnm/ETOILE16", 50, 16},
        {"ti0010.hnm/ZONE_IRB", 3, zoneId("ZONE_IRB")},
        {"ti0010.hnm/ZONE_YUA", 3, zoneId("ZONE_YUA")},
        {"ir0006.hnm/TRAIT1", 4, 1},
        {"ir0006.hnm/TRAIT15", 4, 15},
        {"ir0006.hnm/GROUPE0", 4, 16},
        {"ir0006.hnm/GROUPE2", 4, 18},
        {"ir0006.hnm/VERIFIER", 4, 99},
        {"ir0073.hnm/passage_voiles", 2, 1},
        {"sh0001.hnm/LUCIOLE1", 1, 1},
        {"sh0001.hnm/LUCIOLE6", 1, 6},
    };
    for (const auto& e : expected)
        EXPECT_EQ(zones[e.zone], std::make_pair(e.type, e.id)) << e.zone;
    // An object that neither scene file has gives the count 0, which no entry expects.
    for (const auto& [object, frames] : std::map<std::string, int>{{"ANNEAU_GRAVE", 19},
                                                                   {"NUAGE_BAS1", 2},
                                                                   {"DRAGON_NUAGE", 51},
                                                                   {"PERLE_TROU", 1},
                                                                   {"Etoiles_Puz", 17},
                                                                   {"OGHAM_SPRITE", 60},
                                                                   {"POETE_ASSIS", 1}})
        EXPECT_EQ(frameCounts[object], frames) << object;

    Blitter_RegisterBuiltIn();
    TolSpr_MainInit();
    SprBankData* bank = nullptr;
    ASSERT_TRUE(TolSpr_LoadBank("spr\\baton.spr", &bank, true));
    EXPECT_EQ(TolSpr_GetNbSprBank(bank), 8);
    TolSpr_LibereBank(&bank);
    TolSpr_End();
    for (const char* sound :
         {"sound004.apc", "sound114.apc", "sound115.apc", "sound205.apc", "sound210.apc", "sound218.apc",
          "sound300.apc", "sound400.apc", "merleb.apc", "merlem.apc", "merle1.apc", "merle10.apc"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathApc(sound))) << sound;
    EXPECT_EQ(Reports(), std::vector<std::string>{});

    // The poet's dialogues 90 to 99, one reply each spoken over the panorama, with their voices, in the
    // first world's dialogue files next to dialogue 1.
    const std::string text = testing_files::ReadFile(World() / "install/loc/dialIR.txt");
    const std::string commands = testing_files::ReadFile(World() / "install/scenar/comIR.txt");
    // Searched for without a line break before it, since the first dialogue may stand at the very
    // start of the file.
    EXPECT_NE(text.find("001001 H1 "), std::string::npos);
    EXPECT_NE(testing_files::ReadFile(World() / "install/scenar/infoIR.txt").find("[Perso] Poete"),
              std::string::npos);
    for (int dialogue = 90; dialogue <= 99; ++dialogue) {
        // The key is the dialogue in three digits and the reply in three digits, so dialogue 90
        // gives 090001. A single leading zero is enough only because the loop stays between 90 and
        // 99.
        const std::string key = "0" + std::to_string(dialogue) + "001";
        EXPECT_NE(text.find("\r\n" + key + " Poete "), std::string::npos) << key;
        // The line breaks on both sides make this a match of the whole line: the reply has voixoff
        // as its one command, and nothing follows it.
        EXPECT_NE(commands.find("\r\n" + key + " Poete voixoff\r\n"), std::string::npos) << key;
        EXPECT_TRUE(fs::is_regular_file(World() / "disc1/datas_t2/apc/dial" / (key + ".apc"))) << key;
    }
}

TEST_F(World1Test, TheViewsOfThePuzzlesDrivenByRandomNumbersLoad) {
    LoadNames();
    TolWam_Load("Tolvaren.wam");
    auto tower = ZonesById();
    EXPECT_EQ(tower["3/passage_abimes"], std::make_pair(2, 1));

    TolWam_Load("Abimes.wam");
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    // The views are gathered as a list, so their order in the scene file is checked together with
    // their names.
    std::vector<std::string> views;
    for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next) {
        views.push_back(v->name);
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathWarp(v->name))) << v->name;
    }
    EXPECT_EQ(views, (std::vector<std::string>{"la0001.hnm", "la0002.hnm", "la0003.hnm", "la0004.hnm",
                                               "la0005.hnm", "la0031.hnm", "la0032.hnm", "la0033.hnm",
                                               "la0034.hnm", "la0035.hnm", "at0016.hnm"}));
    // Every labyrinth view offers one animation for each of its rules that holds.
    for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next) {
        // View 16, at0016.hnm, is not part of the labyrinth and has no rules to count.
        if (v->id == 16)
            continue;
        int fitting = 0;
        // The puzzle's own test of visibility is asked about every animation of the scene, so
        // animations made for the other views must be turned down and not just left out here.
        for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
            for (const animation* a = o->animations.first; a != nullptr; a = a->next)
                fitting += pz_ames_visible(v->id, *o, *a) ? 1 : 0;
        // The rules of a view are bits of one number, and counting the bits set gives the number
        // of rules that hold. With bits 0 and 2 set, for instance, two animations have to be
        // visible: one more or one fewer would mean that the scene file and the puzzle's code
        // disagree.
        EXPECT_EQ(fitting, std::popcount(pz_ames_rules(v->id))) << v->name;
    }
    // Sets, characters and frame counts: the souls play 150 frames, the tentacles 64.
    std::map<std::string, std::vector<int>> sets;
    TolSpw_MainInit();
    for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
        for (const animation* a = o->animations.first; a != nullptr; a = a->next) {
            char name[32];
            wam_build_spw_name(name, sizeof name, o, a);
            SpwBankData* data = nullptr;
            ASSERT_GT(TolSpw_LoadFile(TolFile_GetPathSpw(name).c_str(), &data), 0u) << name;
            SpwDirectory directory;
            ASSERT_TRUE(directory.Open(data));
            // One frame count is added per animation, so the length of each list gives the number
            // of animations in the set and its values their lengths.
            sets[std::string(o->name) + " " + o->objectName].push_back(directory.FrameCount());
            TolSpw_FreeFile(data);
        }
    // Round brackets on purpose: five entries of 150. In braces it would be the two entries 5 and
    // 150.
    const std::vector<int> soul(5, 150);
    EXPECT_EQ(sets,
              (std::map<std::string, std::vector<int>>{{"1a AME1", soul},
                                                       {"1b AME2", soul},
                                                       {"1c AME3", soul},
                                                       {"1d AME4", soul},
                                                       {"GDP_1 GDP_TENTACULES", std::vector<int>(6, 64)},
                                                       {"GDP_CORPS_V1 GDP_CORPS_V1", {1}}}));
    TolSpw_End();

    Blitter_RegisterBuiltIn();
    TolSpr_MainInit();
    SprBankData* bank = nullptr;
    // This loads the bank through the game's own backslash path, as the puzzle code names it, and
    // the count is the number of sprites it holds.
    ASSERT_TRUE(TolSpr_LoadBank("spr\\viseur.spr", &bank, true));
    EXPECT_EQ(TolSpr_GetNbSprBank(bank), 3);
    TolSpr_LibereBank(&bank);
    TolSpr_End();
    for (const char* sound : {"sound220.apc", "sound221.apc", "sound301.apc", "sound303.apc", "sound304.apc"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathApc(sound))) << sound;
    for (const char* chapter : {"chapi200.con", "chapi201.con"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathScenar(chapter))) << chapter;
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(World1Test, SpriteAndAnimationBanksLoad) {
    Blitter_RegisterBuiltIn();
    TolSpr_MainInit();
    // The paths are of two kinds: plain names in the install's spr folder, and names that
    // TolFile_GetPathSpf turns into a full path. The latter works only after SetUp has found the
    // discs.
    const std::map<std::string, int> banks = {{"spr\\objeire.spr", 16},
                                              {"spr\\interfac.spr", 48},
                                              {TolFile_GetPathSpf("gd001002.spr"), 12},
                                              {TolFile_GetPathSpf("sphex.spr"), 1}};
    for (const auto& [path, count] : banks) {
        SprBankData* bank = nullptr;
        ASSERT_TRUE(TolSpr_LoadBank(path.c_str(), &bank, true)) << path;
        EXPECT_EQ(TolSpr_GetNbSprBank(bank), count) << path;
        TolSpr_LibereBank(&bank);
    }
    TolSpr_End();

    TolSpw_MainInit();
    // The expected lengths belong to the banks' file names as wam_build_spw_name would form them:
    // a two-letter prefix, the animation and the views.
    const std::map<std::string, int> animations = {
        {"gdA1002001.SPW", 12}, {"gdA2002001.SPW", 16}, {"clA1002001.SPW", 8}, {"maA1001000.SPW", 8}};
    for (const auto& [name, frames] : animations) {
        SpwBankData* data = nullptr;
        const std::size_t size = TolSpw_LoadFile(TolFile_GetPathSpw(name).c_str(), &data);
        ASSERT_GT(size, 0u) << name;
        SpwDirectory directory;
        ASSERT_TRUE(directory.Open(data));
        EXPECT_EQ(directory.FrameCount(), frames) << name;
        TolSpw_FreeFile(data);
    }
    // The walking guard crosses from the left face onto the front face: its first frame lies on the
    // left face, its seventh on both, its last on the front face.
    SpwBankData* data = nullptr;
    // The bank is loaded a second time because the loop above has already freed its copy.
    ASSERT_GT(TolSpw_LoadFile(TolFile_GetPathSpw("gdA2002001.SPW").c_str(), &data), 0u);
    SpwDirectory directory;
    ASSERT_TRUE(directory.Open(data));
    SpwZoneRecord record;
    // Frame number, then what is expected on the front and on the left face. Frames count from 0,
    // so 6 is the seventh and 15 the last of the 16 that the table above gives for this bank.
    const std::vector<std::tuple<int, SpwLookup, SpwLookup>> frames = {
        {0, SpwLookup::None, SpwLookup::Found},
        {6, SpwLookup::Found, SpwLookup::Found},
        {15, SpwLookup::Found, SpwLookup::None}};
    for (const auto& [frame, front, left] : frames) {
        // The faces are numbered as in the geometry test: 0 looks along positive z, the front, and
        // 4 along negative x, the left.
        EXPECT_EQ(directory.Face(frame, 0, record), front) << frame;
        EXPECT_EQ(directory.Face(frame, 4, record), left) << frame;
    }
    TolSpw_FreeFile(data);
    TolSpw_End();
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(World1Test, FontsOfTheFontListAreRegistered) {
    // Reads the font list and registers what it names. The ids are then compared as a set, so a
    // missing font and an unexpected one both fail, whatever the order in the list.
    TolFont_MainInit();
    std::set<std::string> ids;
    for (const auto& [id, font] : TolFont_GetRegistry()) {
        ids.insert(id);
        EXPECT_NE(font.font, nullptr) << id;
    }
    EXPECT_EQ(ids,
              (std::set<std::string>{"TolFT_Big_Default", "TolFT_Default", "TolFT_Dialog", "TolFT_POPUP"}));
    TolFont_EndAll();
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(World1Test, TheSample3DDataIsOnTheFirstDisc) {
    // Names with backslashes, as the game writes them, go through TolFile_GetPath3d, so the check
    // covers the path translation as well as the files.
    for (const char* name :
         {"dial\\h1s1.db", "dial\\mas1.db", "dial\\face.tga", "prop\\prop.db", "floor.zbf"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPath3d(name))) << name;
}

TEST_F(World1Test, TheDialogueFilesVoicesAndBodyVideosAreInPlace) {
    // These files are looked for directly in the built world and not through the game's file
    // layer, so the spelling and case of the names have to match wherever the file system tells
    // case apart.
    for (const char* name : {"loc/dialIR.txt", "scenar/comIR.txt", "scenar/infoIR.txt"})
        EXPECT_TRUE(fs::is_regular_file(World() / "install" / name)) << name;
    for (const char* name : {"apc/dial/001001.apc", "apc/dial/001002.apc", "apc/dial/001003.apc",
                             "hnm/dial/H1s1c1.hnm", "hnm/dial/Mas1c1.hnm", "hnm/dial/Mas1c2.hnm"})
        EXPECT_TRUE(fs::is_regular_file(World() / "disc1" / "datas_t2" / name)) << name;
}

} // namespace

namespace {

// The spider web: reached from the tower's floor, its views 198-265 and the way out 314 on four shared
// panoramas, the web file's 65 blocks, the eleven actor databases loading with their textures, the names
// the puzzle uses, the catch's and the sword's videos and the pickups' sounds.
TEST_F(World1Test, TheSpiderWebLoads) {
    LoadNames();
    TolWam_Load("Tolvaren.wam");
    bool toTheWeb = false;
    // All four properties have to hold for one and the same zone: in view 3, with this name, a
    // link, and leading to view 198, the first of the web's views.
    for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next)
        for (const zclic* z = v->zones.first; z != nullptr; z = z->next)
            toTheWeb = toTheWeb || (v->id == 3 && std::string(z->name) == "passage_toile" && z->type == 2 &&
                                    z->id == 198);
    EXPECT_TRUE(toTheWeb);

    TolWam_Load("Toile.wam");
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    std::set<int> ids;
    std::set<std::string> panoramas;
    for (const vue* v = wam_Root.lieux.first->vues.first; v != nullptr; v = v->next) {
        ids.insert(v->id);
        panoramas.insert(v->name);
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathWarp(v->name))) << v->name;
        EXPECT_EQ(std::string(v->name).substr(0, 2), "yu") << v->id;
    }
    // The views 198 to 265 are 68, and the way out makes 69. As sets are compared, a gap in the
    // numbers or a stray view fails, while the order in the scene file is free.
    std::set<int> expected = {314};
    for (int id = 198; id <= 265; ++id)
        expected.insert(id);
    EXPECT_EQ(ids, expected);
    // Far fewer panoramas than views, because the views share them; a set of the names counts each
    // picture once.
    EXPECT_EQ(panoramas.size(), 4u);

    const std::string path = TolFile_GetPath3d("pz_araig\\toile.vue");
    // The file is read whole into a string of exactly its size, so that it can be searched as
    // text.
    std::string web(TolFile_GetSizeByName(path), '\0');
    ASSERT_TRUE(TolFile_Load(path, web.data(), static_cast<std::uint32_t>(web.size())));
    std::size_t blocks = 0;
    // Each occurrence of the word stands for one block. The search goes on one character further
    // each time, which cannot count the same occurrence twice.
    for (std::size_t at = web.find("frame"); at != std::string::npos; at = web.find("frame", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 65u);
    // A global setting: the database names below are given without their folder and are looked up
    // under this one. It is put back to null after the loop so that later tests are not affected.
    TolFile_Set_DB_secondary_path("pz_araig\\");
    for (const char* file :
         {"PARmar.DB", "PARstby.DB", "chenille.DB", "sauterelle.DB", "ARmar.DB", "ARstby.DB", "ARmen.DB",
          "ARtoil.DB", "crane.DB", "bouclier.DB", "macahuitl.db"}) {
        Velkgen::DataBaseInstance instance;
        EXPECT_TRUE(Velkgen::Tol3D_LoadDatabase(TolFile_GetPathDB(file).c_str(), instance, 0)) << file;
        // More than one frame means that the database holds a movement and not just a pose.
        EXPECT_GT(instance.frameCount, 1.0f) << file;
        Velkgen::Tol3D_clear(&instance);
    }
    // The instances are cleared one by one in the loop, and the loaded databases themselves are
    // dropped only here, after the last instance that could use them.
    Velkgen::Tol3D_clear_all_databases();
    TolFile_Set_DB_secondary_path(nullptr);
    EXPECT_EQ(Reports(), std::vector<std::string>{});

    for (const char* object : {"CHENILLE", "SAUTERELLE", "CRANE_ARAIG2", "EPEE", "PLUME"})
        EXPECT_GT(DefName_GetIdName(kDefNameObjets, object), 0) << object;
    // Zero is accepted for a variable but not for an object above.
    for (const char* variable : {"finaraign1", "finaraign2", "finaraign3", "FuiteToileAraig", "MONDE"})
        EXPECT_GE(DefName_GetIdName(kDefNameVariables, variable), 0) << variable;
    for (const char* video : {"cine046.hnm", "cine048.hnm"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathHnm(video))) << video;
    for (const char* sound : {"sound104.apc", "sound105.apc", "cine046.apc", "cine048.apc"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathApc(sound))) << sound;
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

} // namespace

namespace {

// The files of a folder and their bytes, by name relative to it.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    // A picture of a folder that can be compared with a later one: a file added, removed, renamed
    // or changed makes the maps differ. Empty folders leave no trace in it. Names use forward
    // slashes on every platform.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = ReadFile(entry.path());
    return files;
}

// A build that fails leaves the world it was to replace as it was, and nothing beside it.
class World1BuildTest : public testing::Test {
protected:
    void SetUp() override {
        // Stands in for an older world with two files at places the builder writes to and one,
        // notes.txt, that is none of its own. The snapshot is taken last, once all three exist.
        testing_files::WriteFile(Out() / "install" / "loc" / "messages.txt", "before");
        testing_files::WriteFile(Out() / "disc1" / "datas_t2" / "hnm" / "cine024.hnm", "before");
        testing_files::WriteFile(Out() / "notes.txt", "kept");
        before_ = FilesIn(Out());
    }

    // The error of a build of the world.txt (and the other files) given.
    std::string BuildError(const std::string& world, const std::map<std::string, std::string>& files = {}) {
        // Writes the descriptions, builds, and returns the message of whatever exception came. A
        // build that succeeds gives "no error", which matches no expected message and so fails the
        // comparison readably. Files of an earlier call stay in the data folder unless they are
        // written again.
        testing_files::WriteFile(Data() / "world.txt", world);
        for (const auto& [name, text] : files)
            testing_files::WriteFile(Data() / name, text);
        try {
            World1::BuildWorld(Data(), Out());
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    void ExpectPreviousWorld() const {
        // Contents are compared as well as names, so a file that was overwritten and one that was
        // deleted are both noticed.
        EXPECT_EQ(FilesIn(Out()), before_);
        // A sibling of the output folder that must be gone again after a failure, or it would be
        // left lying beside the player's world.
        EXPECT_FALSE(fs::exists(folder_.Path() / "out.building"));
    }

    fs::path Data() const { return folder_.Path() / "data"; }
    fs::path Out() const { return folder_.Path() / "out"; }

    // Holds the descriptions and the output side by side, so what a build leaves next to the
    // output can be seen.
    testing_files::TempFolder folder_;
    std::map<std::string, std::string> before_;
};

// A video named as the one the puzzles' builder writes, and one written twice by world.txt, the second
// time in other letters' case (the game's file layer would find either).
TEST_F(World1BuildTest, AFileThatTwoSourcesWouldWriteIsRefusedNamingBoth) {
    EXPECT_EQ(BuildError("# a modder's video\nvideo 1 cine024.hnm title 2 PONT\n"),
              "disc1/datas_t2/hnm/cine024.hnm is written by world.txt:2 and by the puzzles' views");
    ExpectPreviousWorld();
    // The two spellings differ only in case and would be two files on some file systems, so the
    // builder has to compare the names without regard to case. The sound between them shows that
    // the lines reported, 1 and 3, are the videos' own.
    EXPECT_EQ(BuildError("video 1 cine099.hnm title 2 A\nsound 1 apc a.apc 22050 1 1 440/50\n"
                         "video 1 CINE099.HNM scene 2\n"),
              (Data() / "world.txt").string() +
                  ":3: error: disc1/datas_t2/hnm/CINE099.HNM is written by world.txt:1 and by world.txt:3");
    ExpectPreviousWorld();
}

// What the world's files name is resolved once the whole world is written, and every fault is named at
// once in the form editors jump to: a link to a scene file the world does not have or to a view that its
// scene file does not have, a second link from one view to another (the scene file's case aside), and a
// sound or video that a chapter plays and no item writes (a condition that names one plays nothing).
TEST_F(World1BuildTest, WhatTheFilesNameIsCheckedOnceAndEveryFaultIsNamed) {
    testing_files::WriteFile(Data() / "world.txt",
                             "scene A.wam a.wam.txt\nscene B.wam b.wam.txt\ninstall scenar chapi001.con\n");
    testing_files::WriteFile(Data() / "a.wam.txt", "lieu COUR 1\nlien 0 2 5 Nulle.wam\nlien 0 2 7 B.wam\n"
                                                   "lien 0 2 5 b.wam\nvue tv0002.hnm 2 0 0 0\nend\n");
    testing_files::WriteFile(Data() / "b.wam.txt", "lieu HALL 1\nvue tv0005.hnm 5 0 0 0\nend\n");
    testing_files::WriteFile(Data() / "chapi001.con",
                             "/INIT\n/set (NEWSOUND=13)\n/set (NEWSOUND=1)\n/FININIT\n/4\n"
                             "/con (VUE=4)&(CINEMA=78)\n/set (CINEMA=77)\n/set (TrajSound=nulle)\n");
    const std::string a = (Data() / "a.wam.txt").string(), b = (Data() / "b.wam.txt").string(),
                      chapter = (Data() / "chapi001.con").string();
    try {
        World1::BuildWorld(Data(), Out());
        // Reaching this line means that no exception came, and without a failure here the test
        // would pass with nothing checked.
        ADD_FAILURE() << "built";
    } catch (const World1::DescriptionFaults& e) {
        // The whole text is compared, which fixes the order of the faults too: first the links and
        // panoramas of each scene file, then the repeated link, then the chapter's lines.
        EXPECT_EQ(
            std::string(e.what()),
            a +
                ":2: error: the link leads to the scene file Nulle.wam, which the world does not have: the "
                "click stops the game: the scene file cannot be loaded\n" +
                a +
                ":3: error: the link leads to view 7, which b.wam.txt does not have: the click loads the "
                "scene file and enters no view\n" +
                a +
                ":5: error: the panorama of view 2, tv0002.hnm, is on no disc (nor its faces): the view "
                "cannot be shown\n" +
                b +
                ":2: error: the panorama of view 5, tv0005.hnm, is on no disc (nor its faces): the view "
                "cannot be shown\n" +
                a +
                ":4: error: the link from view 2 to view 5 is given again, first at a.wam.txt:2: the click "
                "does nothing\n" +
                chapter + ":2: error: NEWSOUND=13 plays sound013.apc, which no item writes: nothing plays\n" +
                chapter + ":3: error: NEWSOUND=1 plays sound001.apc, which no item writes: nothing plays\n" +
                chapter + ":7: error: CINEMA=77 plays cine077.hnm, which no item writes: nothing plays\n" +
                chapter + ":8: error: TrajSound=nulle plays nulle.apc, which no item writes: nothing plays");
    }
    ExpectPreviousWorld();
}

// A world the game takes: the messages written in the game's code page, as the menu texts are; a door to a
// view its scene file does not have (the game turns to it and the player stays) warned of naming its line,
// unless a chapter sends that departure on (DEPARTVUE, then NEXTVUE) or the description marks it intended.
TEST_F(World1BuildTest, TextsInTheCodePageAndADoorToNoViewWarnedOf) {
    // The view gets all six faces, so that its panorama exists and the doors are the one thing
    // left to warn of.
    testing_files::WriteFile(
        Data() / "world.txt",
        "scene A.wam a.wam.txt\ninstall loc messages.txt\ninstall scenar chapi001.con\n"
        "view tv0002.hnm 1 a.wam.txt\nface ft 1 2 3 A\nface bk 1 2 3 A\nface up 1 2 3 A\nface dn 1 2 3 A\n"
        "face lf 1 2 3 A\nface rt 1 2 3 A\n");
    testing_files::WriteFile(Data() / "messages.txt", "La cloche a sonn\xC3\xA9\n");
    // Leaving for view 13 is answered by the chapter with view 2, so the door to 13 must not be
    // warned of.
    testing_files::WriteFile(Data() / "chapi001.con",
                             "/2\n/con (VUE=2) & (DEPARTVUE = 13)\n/set (NEXTVUE=2)\n");
    std::string scene = "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\n";
    for (const char* door : {"zclic 1 13 porte\n", "zclic 1 14 puits\n", "zclic 1 15 citerne\n"})
        scene += std::string(door) +
                 "point -0.25 -0.35 1\npoint 0.25 -0.35 1\npoint 0.25 0.45 1\npoint -0.25 0.45 1\n";
    testing_files::WriteFile(Data() / "a.wam.txt", scene + "intended only looked into\nend\n");
    std::vector<std::string> warnings;
    // Passing a list collects the warnings, and the build still goes through: a warning, unlike a
    // fault, does not stop it.
    World1::BuildWorld(Data(), Out(), &warnings);
    EXPECT_EQ(warnings,
              std::vector<std::string>{(Data() / "a.wam.txt").string() +
                                       ":8: warning: the door puits of view tv0002.hnm leads to "
                                       "view 14, which a.wam.txt does not have: the game turns to the "
                                       "door and the player stays (mark the zone intended when that "
                                       "is meant)"});
    // The accented letter takes two bytes in the UTF-8 source, C3 A9, and one in the game's code
    // page, E9. The line ending becomes a carriage return and line feed.
    EXPECT_EQ(ReadFile(Out() / "install" / "loc" / "messages.txt"), "La cloche a sonn\xE9\r\n");
}

// The first world's own dialogues take a modder's description: its dialogue joins the sample's in the
// world's files, in the game's code page, with a voice on the item's disc.
TEST_F(World1BuildTest, TheDialogueItemAddsADescriptionsDialogues) {
    testing_files::WriteFile(Data() / "world.txt", "dialogue 1 talk.txt\n");
    // The two numbers of a reply are dialogue and line, so "reply 2 1" becomes the key 002001. The
    // source is UTF-8, and its accented letter tests the conversion on this path too.
    testing_files::WriteFile(Data() / "talk.txt",
                             "perso Loup\nend\nreply 2 1 Loup voixoff | Une r\xC3\xA9plique.\n"
                             "reply 2 2 Mara stand1 camera2 | Bien.\n");
    World1::BuildWorld(Data(), Out());
    const std::string commands = ReadFile(Out() / "install" / "scenar" / "comIR.txt");
    // A reply of the sample dialogue has to be there still, which shows that the description was
    // added to the dialogues and did not replace them.
    EXPECT_NE(commands.find("001003 H1 voixoff humeur3\r\n"), std::string::npos) << commands;
    // Both replies in one search, so they must follow each other directly and in order.
    EXPECT_NE(commands.find("002001 Loup voixoff\r\n002002 Mara stand1 camera2\r\n"), std::string::npos)
        << commands;
    const std::string subtitles = ReadFile(Out() / "install" / "loc" / "dialIR.txt");
    EXPECT_NE(subtitles.find("002001 Loup Une r\xE9plique.\r\n"), std::string::npos) << subtitles;
    EXPECT_NE(ReadFile(Out() / "install" / "scenar" / "infoIR.txt").find("[Perso] Loup"), std::string::npos);
    for (const char* voice : {"002001.apc", "002002.apc"})
        EXPECT_TRUE(fs::is_regular_file(Out() / "disc1" / "datas_t2" / "apc" / "dial" / voice)) << voice;
}

// A file a line names is reported under the descriptions' folder as it was given, once: relative, nested,
// the working folder itself, or absolute.
TEST(World1BuildFolders, AFileErrorNamesTheWorldFileAsTheFolderWasGiven) {
    testing_files::TempFolder folder;
    // The working folder belongs to the whole process. It is remembered here and put back at the
    // end, so that later tests do not run inside a temporary folder.
    const fs::path was = fs::current_path();
    fs::current_path(folder.Path());
    const struct {
        std::string data, out, shown;
    } cases[] = {
        {"c", "cout", "c/world.txt"},
        {"m1/c", "m1/cout", "m1/c/world.txt"},
        {".", "dotout", "./world.txt"},
        {(folder.Path() / "abs").string(), (folder.Path() / "absout").string(),
         (folder.Path() / "abs" / "world.txt").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        fs::create_directories(c.data);
        testing_files::WriteFile(
            fs::path(c.data) / "world.txt",
            "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nfacefile ft art/big.png\n");
        testing_files::WriteFile(fs::path(c.data) / "a.wam.txt",
                                 "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nend\n");
        // Stays as it is if the build goes through or if no fault is reported, and then does not
        // match the start expected below.
        std::string error = "built";
        try {
            World1::BuildWorld(c.data, c.out);
        } catch (const World1::DescriptionFaults& e) {
            error = e.what();
        }
        // Only the start of the message is compared: the folder exactly as given, once, then the
        // line and the picture's name. The reason that follows is left open.
        const std::string start = c.shown + ":3: error: the face picture art/big.png ";
        EXPECT_EQ(error.substr(0, start.size()), start) << error;
    }
    // The change is undone while the temporary folder still exists, before its object goes out of
    // scope.
    fs::current_path(was);
}

struct ErrorCase {
    const char* name;
    const char* world;
    std::map<std::string, std::string> files;
    const char* error; // the error's start, after the descriptions' folder
};

// Joins the planted older world of World1BuildTest with a parameter, so each faulty description
// below is also checked to leave that world untouched.
class World1BuildErrors : public World1BuildTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(World1BuildErrors, NameTheFileAndLine) {
    const ErrorCase& c = GetParam();
    const std::string error = BuildError(c.world, c.files);
    // Just the start has to match, which lets a case end before the part of a message that varies,
    // such as the reason a file could not be read.
    const std::string start = Data().string() + "/" + c.error;
    EXPECT_EQ(error.substr(0, start.size()), start) << error;
    ExpectPreviousWorld();
}

// A scene with no fault in it, for the cases whose mistake is in world.txt, so that the scene
// description cannot be what gets reported.
constexpr const char* kScene = "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nend\n";

INSTANTIATE_TEST_SUITE_P(
    World1, World1BuildErrors,
    testing::Values(
        ErrorCase{"video kind",
                  "\n# a title\nvideo 1 a.hnm titel 2\n",
                  {},
                  "world.txt:3: error: video kind titel is not title, scene or travel"},
        ErrorCase{"note",
                  "sound 1 apc a.apc 22050 1 1 440/50 440-50\n",
                  {},
                  "world.txt:1: error: note \"440-50\" is not HZ/MS"},
        ErrorCase{"number", "bank a.spr many 16\n", {}, "world.txt:1: error: \"many\" is not a number"},
        ErrorCase{"unknown item",
                  "scene A.wam a.wam.txt\nsky blue\n",
                  {{"a.wam.txt", kScene}},
                  "world.txt:2: error: unknown item sky"},
        ErrorCase{"missing file", "install scenar absent.con\n", {}, "world.txt:1: error: cannot read "},
        ErrorCase{"system file", "font Arial.ttf /absent/font.ttf\n", {}, "world.txt:1: error: "},
        ErrorCase{"scene description",
                  "scene A.wam a.wam.txt\n",
                  {{"a.wam.txt", "lieu COUR 1\nvue\nend\n"}},
                  "a.wam.txt:2: error: "},
        ErrorCase{"face line",
                  "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nface ft 1 2 3 A\nface zz 1 2 3 B\n",
                  {{"a.wam.txt", kScene}},
                  "world.txt:4: error: face zz is not one of ft bk up dn lf rt"},
        // A modder's mistakes that the game would take without a word.
        ErrorCase{"face colour out of range",
                  "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nface ft 300 2 3 A\n",
                  {{"a.wam.txt", kScene}},
                  "world.txt:3: error: 300 is outside 0 to 255"},
        ErrorCase{"message outside the code page",
                  "install loc messages.txt\n",
                  {{"messages.txt", "La cloche a sonn\xC3\xA9\nLe \xE4\xB8\x80 sonne\n"}},
                  "messages.txt:2: error: the character U+4E00 is not in Windows-1252"},
        ErrorCase{"menu text outside the code page",
                  "menus Menu.txt\n",
                  {{"Menu.txt", "\xE2\x86\x92\n"}},
                  "Menu.txt:1: error: the character U+2192 is not in Windows-1252"},
        // A line that is no item among a view's face lines is named, not the view it cuts short.
        ErrorCase{"unknown item among the faces",
                  "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nface ft 1 2 3 A\nfacefiles bk b.jpg\n",
                  {{"a.wam.txt", kScene}},
                  "world.txt:4: error: unknown item facefiles"},
        ErrorCase{"unknown word among the faces",
                  "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nface ft 1 2 3 A\n\nfrobnicate 1 2 3\n",
                  {{"a.wam.txt", kScene}},
                  "world.txt:5: error: unknown item frobnicate"},
        ErrorCase{"face lines cut short",
                  "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nface ft 1 2 3 A\nbank a.spr 1 16\n",
                  {{"a.wam.txt", kScene}},
                  "world.txt:2: error: view tv0002.hnm needs six face lines"},
        ErrorCase{"dialogue description",
                  "dialogue 1 talk.txt\n",
                  {{"talk.txt", "# a modder's dialogue\nperso Loup\nreply 2 1 Loup | Hou.\n"}},
                  "talk.txt:3: error: reply inside the block of Loup"},
        ErrorCase{"dialogue description missing",
                  "dialogue 1 absent.txt\n",
                  {},
                  "world.txt:1: error: cannot read "},
        // What the game's load of a chapter warns of, at its line.
        ErrorCase{
            "chapter line",
            "install scenar chapi001.con\n",
            {{"chapi001.con", "/INIT\n/set (MONDE=1)\n/FININIT\n/1\n/con (VUE=1)\n/set (CLOCHE_SONNEE++\n"}},
            "chapi001.con:6: error: the game's load of the chapter says \"parenthese manquante\""}),
    [](const testing::TestParamInfo<ErrorCase>& info) {
        // The test framework allows only letters, digits and underscores in the name of a
        // parameterised test, so "video kind" becomes video_kind. The names must stay different
        // from one another after this change.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
