// The view's runtime on scenes from the scene writer: what lies under the cursor and what was clicked,
// the moves after the script with their turn and arrival angles, the link to another scene file, the
// hand dropped, the click and legend switches, the cursor and the view's save block.
#include "game2/scenes/game_view.h"

#include "engine/scene/wam.h"
#include "engine/scene/z3d.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/legend_file.h"
#include "game2/script/le_bytes.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/display_headless.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace warp_view_runtime {

namespace fs = std::filesystem;
namespace st = scene_tool;

// The float form of the quarter turn between the two angle conventions: a scene yaw becomes a view
// alpha as kHalfPi minus the yaw.
constexpr float kHalfPi = static_cast<float>(kViewHalfPi);

// A direction from the eye. It need not have unit length: kFront is 1 long and kFrontRight about
// 1.41.
struct Dir {
    float x, y, z;
};

// A square zone of directions around d, wound so that d lies inside.
void AddSquare(st::WamWriter& w, const Dir& d, float size = 2.0f) {
    Velkgen::World2::AddSquareZone(w, d.x, d.y, d.z, size);
}

// Directions of the zones (world y points down).
constexpr Dir kFront{0, 0, 1}, kRight{1, 0, 0}, kLeft{-1, 0, 0}, kBack{0, 0, -1}, kUp{0, -1, 0.2f},
    kDown{0.3f, 1, 0.3f}, kFrontRight{1, 0, 1}, kFrontLeft{-1, 0, 1}, kBackLeft{-1, 0, -1};

// View 12 and its zones: an unnamed navigation zone with the use-angles flag, a named one with a given
// arrival, a link to the second scene file, a legend-only zone, script zones, a type-10 zone and a zone
// toward a view that does not exist.
void WriteScenes(const fs::path& game) {
    // Records belong to the view written before them, so the destinations and zones of view 12
    // must all come before the loop that adds views 13 to 16.
    st::WamWriter w;
    w.Add(st::Lieu{"place", 1});
    w.Add(st::Vue{"AB0012", 12, {0, 0, 0}});
    // The last four numbers are the turn alpha and beta, then the arrival alpha and beta, in the
    // scene's convention. A pair of 999 counts as not given: 14 has only an arrival and 16 only a
    // turn. TurnsAndArrivals traces the results.
    w.Add(st::Destination{"", 13, 0, 1, 0.1f, 0.2f, 0.3f, 0.4f});
    w.Add(st::Destination{"", 14, 0, 0, 999.0f, 999.0f, 0.5f, 0.6f});
    w.Add(st::Destination{"", 16, 0, 0, 0.7f, 0.8f, 999.0f, 999.0f});
    w.Add(st::Destination{"", 15, 0, 1, 9.0f, 9.0f, 9.0f, 9.0f}); // overridden by the next
    w.Add(st::Destination{"", 15, 0, 0, 999.0f, 999.0f, 999.0f, 999.0f});
    // For types 1 and 10 the id is the view to go to, and for type 2 it is the id the link record
    // below carries. Nothing here adds a view 99, so its zone leads nowhere. The order matters
    // too: a zone's place in this list is its index into the click and legend flags, so Gate is 1
    // and Door is 3.
    const struct {
        std::int32_t type, id;
        const char* name;
        Dir d;
    } zones[] = {{1, 13, "", kFront},      {1, 14, "Gate", kRight}, {2, 20, "", kLeft},
                 {6, 30, "Door", kBack},   {3, 40, "Altar", kUp},   {10, 15, "", kDown},
                 {1, 16, "", kFrontRight}, {1, 99, "", kFrontLeft}, {4, 41, "", kBackLeft}};
    for (const auto& z : zones) {
        // The zone record comes first, because the points that follow are taken as its corners.
        w.Add(st::Zclic{z.type, z.id, z.name});
        AddSquare(w, z.d);
    }
    for (int id : {13, 14, 15, 16})
        w.Add(st::Vue{"AB00" + std::to_string(id), id, {0, 0, 0}});
    // Ties view 12 to view 20 of the scene file Other, which is written below. The left-hand zone,
    // type 2 with id 20, uses it.
    w.Add(st::Lien{0, 12, 20, "Other"});
    w.End();
    testing_files::WriteFile(game / "Scene.wa2", w.Bytes());

    st::WamWriter other;
    other.Add(st::Lieu{"other", 2});
    other.Add(st::Vue{"CD0020", 20, {0, 0, 0}});
    other.End();
    testing_files::WriteFile(game / "Other.wa2", other.Bytes());
}

// What the hooks were asked to do, in order. It is static so that hook lambdas without captures
// can reach it, and SetUp empties it because it outlives a test.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The object the handObject hook reports; -1 stands for an empty hand. It is static for the same
// reason as Calls.
std::int32_t& HandObject() {
    static std::int32_t object = -1;
    return object;
}

// The result of Find is passed on unchecked, as in the three helpers below, so use these only with
// names the system tables hold and only after InitSystemVars has run.
const char* Str(const char* name) {
    return SystemStrVars().GetValue(SystemStrVars().Find(name));
}

void SetStr(const char* name, const char* value) {
    SystemStrVars().SetValue(SystemStrVars().Find(name), value);
}

std::int32_t Int(const char* name) {
    return SystemIntVars().GetValue(SystemIntVars().Find(name));
}

void SetInt(const char* name, std::int32_t value) {
    SystemIntVars().SetValue(SystemIntVars().Find(name), value);
}

// Puts a view into view 12 of a freshly written scene, with its own game, hooks and data folder.
// The scene file, definitions, hooks, system variables and clock are shared by the whole process,
// so SetUp sets them up again for each test.
class ViewRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock is put in place at zero before GameClock starts, so that GameClock
        // starts from a known time instead of the real one.
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(0);
        GameClock.Init();
        for (const char* folder : {"Warp", "Game", "Spr"})
            fs::create_directories(folder_.Path() / "Data" / folder);
        WriteScenes(folder_.Path() / "Data" / "Game");
        std::vector<Velkgen::SprTool::BankSprite> sprites{{Velkgen::SprTool::RgbaPicture(8, 8), 0, 0, 0, 0}};
        Velkgen::SprTool::WriteBank((folder_.Path() / "Data" / "Spr" / "Map.spr").string(), sprites, {});
        // The tests lean on what this list holds and lacks: Gate and Door are zones of view 12,
        // Well is defined but has no zone there, and Altar has a zone but is not defined.
        testing_files::WriteFile(
            folder_.Path() / "Data" / "Game" / "Nelom.def",
            "#PERSONNAGES#\nGuard, 1\n#OBJETS#\nKey, 1\n#ZONES_CLIC#\nGate, 1\nDoor, 2\nWell, 3\n#end\n");
        InitSystemVars();
        ASSERT_TRUE(Definitions().Load("Data\\Game\\Nelom.def"));
        // The reset comes before the hooks below are filled in; done later it would wipe them.
        ResetGameHooks();
        Calls().clear();
        HandObject() = -1;
        GameHooks& h = GetGameHooks();
        h.commands.dropHand = [] { Calls().push_back("drop hand"); };
        h.commands.handObject = [] { return HandObject(); };
        view_.InitCamera(640, 480);
        view_.game = &game_;
        // A scene is opened by its name without the extension; the file on disk is Scene.wa2. It
        // has to be open before GotoView can look for view 12 in it.
        ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\Scene"));
        ASSERT_TRUE(view_.GotoView(12, 0, 0));
        // The placeholder cube stands for the panorama the zones lie on.
        view_.LoadJpgPanorama(nullptr);
        // 16-bit pixels in 5-6-5 layout. ZoneOutlines reads the rows as 16-bit values and compares
        // whole colours, so it depends on this format.
        surface_.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    }
    // Puts back the process-wide state SetUp changed, so the next test does not meet this one's
    // hooks, definitions, open scene or stopped clock.
    void TearDown() override {
        ResetGameHooks();
        Definitions().Clear();
        TheSceneFile().Close();
        platform::VirtualClock::Activate(false);
    }

    // Turns the camera to look along the direction.
    void LookAt(const Dir& d) {
        // The direction ends up at the centre of the picture, which is why the tests point at
        // pixel (320, 240) of the 640 by 480 surface after a call.
        double a = 0, b = 0;
        VectorToAngles(d.x, d.y, d.z, a, b);
        view_.SetAlpha(a);
        view_.SetBeta(b);
        // Picking reads the camera, not the angles, so new angles count only after this call. The
        // surface passed in also sets the picture size the pixel positions refer to.
        view_.UpdateCamera(surface_);
    }
    // The pointer leads into the list of the view now entered, so fetch it again after changing
    // view.
    zclic* Zone(std::int32_t id) { return SceneFile::FindZone(view_.zoneList, id); }
    // Gives the direction of the zone's centre in the view's convention. The scene's yaw runs the
    // other way from a quarter turn, so yaw 0.1 becomes alpha 1.4708, and the pitch changes sign.
    static void ZoneAngles(zclic* zone, float& alpha, float& beta) {
        float yaw = 0, pitch = 0;
        z3d_get_zone_angles(zone, &yaw, &pitch);
        alpha = kHalfPi - yaw;
        beta = -pitch;
    }

    // Members are built in this order and destroyed in reverse: the folder must exist before
    // working_ takes its path, and working_ is gone before the folder is.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    Velkgen::CSystemMemorySurface surface_;
    Game game_;
    GameView view_;
};

TEST_F(ViewRuntimeTest, HoverAndClicks) {
    struct Case {
        const char* what;
        Dir look;
        const char* over;
        const char* click;
        std::int32_t warpTo;
    };
    // An unnamed zone is told by its number as text, and its number also goes into WARP_TO. A
    // named zone gives only its name and leaves WARP_TO at 0; turning the name into a move is left
    // to ProcessWarpTo.
    const Case cases[] = {
        {"unnamed navigation zone", kFront, "13", "13", 13},
        {"named zone", kRight, "Gate", "Gate", 0},
        {"link zone", kLeft, "20", "20", 20},
        {"type 6 never answers clicks", kBack, "", "", 0},
        {"script zone", kUp, "Altar", "Altar", 0},
        {"nothing", {0, 0.3f, -1}, "", "", 0},
    };
    for (const Case& c : cases) {
        // A text that matches no zone, so that the first hover is a change even where the expected
        // answer is empty.
        SetStr("MOUSE_OVER", "something else");
        LookAt(c.look);
        EXPECT_TRUE(view_.OnMouseOver(320, 240)) << c.what;
        EXPECT_STREQ(Str("MOUSE_OVER"), c.over) << c.what;
        // The same target on the next frame is no change.
        EXPECT_FALSE(view_.OnMouseOver(320, 240)) << c.what;
        view_.OnMouseClick(320, 240);
        EXPECT_STREQ(Str("MOUSE_CLICK"), c.click) << c.what;
        EXPECT_EQ(Int("WARP_TO"), c.warpTo) << c.what;
    }
    // A zone whose click flag is off answers nothing, and only the first 64 zones have flags.
    LookAt(kRight);
    // Gate is the zone straight ahead here, so only the cleared flag can account for the empty
    // answer.
    ASSERT_TRUE(view_.EnableClick("Gate", false));
    view_.OnMouseClick(320, 240);
    EXPECT_STREQ(Str("MOUSE_CLICK"), "");
    EXPECT_EQ(view_.hoverZone, nullptr);
}

// With the debug window open, a click tells the point under the pointer as a zone's corner on the cube's
// faces; a zone of four told points answers inside them and not outside.
TEST_F(ViewRuntimeTest, ADebugClickTellsThePointAsAZoneLine) {
    // Static because the hook lambda below captures nothing, and cleared because it would keep its
    // lines if the test ran twice in one process.
    static std::vector<std::string> told;
    told.clear();
    GetGameHooks().commands.debugWindowExists = [] { return true; };
    GetGameHooks().commands.debugOutput = [](const char* line) { told.push_back(line); };
    LookAt(kFront);
    // No hover comes first: the click works out for itself what lies under the pointer.
    view_.OnMouseClick(320, 240);
    LookAt(kRight);
    view_.OnMouseClick(320, 240);
    LookAt(kFront);
    // Clockwise from the top left, 120 pixels to each side and 90 above and below the centre. The
    // order is kept in told[2] to told[5], and with it the winding that decides which side of the
    // zone is inside.
    const int corners[4][2] = {{200, 150}, {440, 150}, {440, 330}, {200, 330}};
    for (const auto& c : corners)
        view_.OnMouseClick(c[0], c[1]);
    ASSERT_EQ(told.size(), 6u);
    // The direction is stretched until it meets a face of a cube reaching 10 from the eye: (0, 0,
    // 1) becomes 0 0 10, and looking right gives 10 0 0.
    EXPECT_EQ(told[0], "point 0.0 0.0 10.0");
    EXPECT_EQ(told[1], "point 10.0 0.0 0.0");
    st::WamWriter w;
    w.Add(st::Lieu{"place", 1});
    w.Add(st::Vue{"AB0050", 50, {0, 0, 0}});
    w.Add(st::Zclic{3, 1, "Told"});
    for (std::size_t i = 2; i < 6; ++i) {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(told[i].c_str(), "point %f %f %f", &x, &y, &z), 3) << told[i];
        // All four corners lie on the front face, so z is exactly 10. Entries 2 and 5 are the left
        // corners, with x below 0; entries 2 and 3 are the upper ones, with y below 0 because y
        // points down.
        EXPECT_EQ(z, 10.0f) << told[i];
        EXPECT_EQ(x < 0, i == 2 || i == 5) << told[i];
        EXPECT_EQ(y < 0, i < 4) << told[i];
        w.Add(st::Point{x, y, z});
    }
    w.End();
    testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Told.wa2", w.Bytes());
    ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\Told"));
    ASSERT_TRUE(view_.GotoView(50, 0, 0));
    LookAt(kFront);
    // The told zone spans x 200 to 440 and y 150 to 330. The first two points lie 10 pixels inside
    // opposite corners, the last two 10 pixels beyond the left and bottom edges.
    EXPECT_NE(z3d_find_zone_at(view_.camera, view_.zoneList, 210, 160), nullptr);
    EXPECT_NE(z3d_find_zone_at(view_.camera, view_.zoneList, 430, 320), nullptr);
    EXPECT_EQ(z3d_find_zone_at(view_.camera, view_.zoneList, 190, 240), nullptr);
    EXPECT_EQ(z3d_find_zone_at(view_.camera, view_.zoneList, 320, 340), nullptr);
    // Without the window, nothing is told.
    GetGameHooks().commands.debugWindowExists = [] { return false; };
    view_.OnMouseClick(320, 240);
    EXPECT_EQ(told.size(), 6u);
}

// Zones past the 64th have no flags: they answer no click and show no legend; a name of 32 characters is
// kept as its first 31, and hovering it again is no change.
TEST_F(ViewRuntimeTest, ZonesPastTheFlagsAndLongNames) {
    st::WamWriter w;
    w.Add(st::Lieu{"place", 1});
    w.Add(st::Vue{"AB0050", 50, {0, 0, 0}});
    // Ids 1 to 63 take flag indexes 0 to 62, all on one square. Id 64 then has index 63, the last
    // one with flags, and id 65 has index 64, the first without.
    for (int z = 0; z < 63; ++z) {
        w.Add(st::Zclic{3, z + 1, ""});
        AddSquare(w, kBack);
    }
    w.Add(st::Zclic{3, 64, std::string(32, 'n')});
    AddSquare(w, kRight);
    w.Add(st::Zclic{3, 65, "Far"});
    AddSquare(w, kFront);
    w.End();
    testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Many.wa2", w.Bytes());
    ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\Many"));
    ASSERT_TRUE(view_.GotoView(50, 0, 0));
    LookAt(kFront);
    // MOUSE_OVER is still empty from SetUp and a zone without flags answers with an empty text, so
    // nothing has changed.
    EXPECT_FALSE(view_.OnMouseOver(320, 240));
    view_.OnMouseClick(320, 240);
    EXPECT_STREQ(Str("MOUSE_CLICK"), "");
    EXPECT_EQ(view_.hoverZone, nullptr);
    EXPECT_EQ(view_.legendZone, nullptr);
    EXPECT_TRUE(view_.EnableClick("65", true)); // found, but it has no flag to set
    EXPECT_FALSE(view_.IsZoneClickEnabled(65));
    LookAt(kRight);
    EXPECT_TRUE(view_.OnMouseOver(320, 240));
    EXPECT_EQ(std::string(Str("MOUSE_OVER")), std::string(31, 'n'));
    // The comparison has to use the shortened name. Held against all 32 characters, the stored 31
    // would look like a new target on every frame.
    EXPECT_FALSE(view_.OnMouseOver(320, 240));
    LookAt(kBack);
    EXPECT_TRUE(view_.OnMouseOver(320, 240));
    // Where zones overlap, the first in the list is taken: all 63 lie here and id 1 answers.
    EXPECT_STREQ(Str("MOUSE_OVER"), "1");
}

TEST_F(ViewRuntimeTest, LegendZone) {
    testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Nelom.Leg",
                             "{Z\r\n[Door]\r\nThe door\r\n12\r\n[Altar]\r\n***\r\n0\r\n{S\r\n{O\r\n");
    // Drops any legend file still open from elsewhere in the process, since TearDown does not
    // close it.
    GameLegendFile.Close();
    ASSERT_TRUE(GameLegendFile.Open("Data\\Game\\Nelom.Leg"));
    // A type-6 zone answers no click but shows its legend, anchored at its centre on the screen.
    LookAt(kBack);
    view_.OnMouseOver(320, 240);
    EXPECT_STREQ(Str("MOUSE_OVER"), "");
    // The zone to click and the zone whose legend shows are kept apart: the hover leaves this one
    // null, yet GetLegendZone below finds Door.
    EXPECT_EQ(view_.hoverZone, nullptr);
    std::int32_t type = 0, x = 0, y = 0;
    MbString name;
    ASSERT_TRUE(view_.GetLegendZone(type, name, x, y));
    EXPECT_EQ(type, 6);
    EXPECT_STREQ(name.GetText(), "Door");
    // The camera looks straight at the zone's centre, so the anchor is the middle of the picture,
    // give or take the rounding to pixels.
    EXPECT_NEAR(x, 320, 2);
    EXPECT_NEAR(y, 240, 2);
    MbString definition;
    EXPECT_FALSE(view_.GetLegendAnimation(definition, x, y));
    // Without a legend ("***" and 0), or with its flag off, there is none.
    LookAt(kUp);
    view_.OnMouseOver(320, 240);
    EXPECT_STREQ(Str("MOUSE_OVER"), "Altar");
    EXPECT_FALSE(view_.GetLegendZone(type, name, x, y));
    LookAt(kBack);
    ASSERT_TRUE(view_.EnableLegend("Door", false));
    view_.OnMouseOver(320, 240);
    EXPECT_FALSE(view_.GetLegendZone(type, name, x, y));
    GameLegendFile.Close();
}

TEST_F(ViewRuntimeTest, TurnsAndArrivals) {
    struct Case {
        const char* what;
        std::int32_t zone;
        float turnAlpha, turnBeta, arrivalAlpha, arrivalBeta; // scene convention; NaN: the centroid
    };
    // NaN marks a value to be taken from the zone itself, since any ordinary number, 0 included,
    // could be a real angle.
    const float c = std::numeric_limits<float>::quiet_NaN();
    // Worked for zone 13: the turn goes to alpha 1.5708 - 0.1 = 1.4708 and beta -0.2, and the
    // arrival is alpha 1.2708 and beta -0.4. For zone 15 the 9.0 values of its first destination
    // must not appear anywhere.
    const Case cases[] = {
        {"use-angles flag: both as stored", 13, 0.1f, 0.2f, 0.3f, 0.4f},
        {"turn not given: the centroid; arrival as stored", 14, c, c, 0.5f, 0.6f},
        {"turn given, arrival not: the turn", 16, 0.7f, 0.8f, 0.7f, 0.8f},
        {"last destination wins, nothing given: the centroid", 15, c, c, c, c},
    };
    for (const Case& k : cases) {
        // WarpToZone changes both the view's next move and the mode stack, so each case starts
        // again from view 12 with a single view mode.
        ASSERT_TRUE(view_.GotoView(12, 0, 0));
        game_.ClearModes();
        game_.PushMode(ModeView);
        // Marked as started so that the check below can see the mark taken away. By then two modes
        // lie on top and the view mode has moved from index 0 to 2.
        game_.SetModeStarted(0, true);
        zclic* zone = Zone(k.zone);
        float ca = 0, cb = 0;
        ZoneAngles(zone, ca, cb);
        view_.WarpToZone(zone);
        // Expected values are built in float, with the same conversion as ZoneAngles: alpha is
        // taken from kHalfPi and beta changes sign.
        const float ta = std::isnan(k.turnAlpha) ? ca : kHalfPi - k.turnAlpha;
        const float tb = std::isnan(k.turnBeta) ? cb : -k.turnBeta;
        const float aa = std::isnan(k.arrivalAlpha) ? ca : kHalfPi - k.arrivalAlpha;
        const float ab = std::isnan(k.arrivalBeta) ? cb : -k.arrivalBeta;
        EXPECT_EQ(view_.nextView.id, k.zone) << k.what;
        EXPECT_FLOAT_EQ(view_.nextView.alpha, aa) << k.what;
        EXPECT_FLOAT_EQ(view_.nextView.beta, ab) << k.what;
        EXPECT_FLOAT_EQ(view_.autoMove.targetAlpha, ta) << k.what;
        EXPECT_FLOAT_EQ(view_.autoMove.targetBeta, tb) << k.what;
        // The view mode starts again behind a cross-fade, with the turn on top.
        EXPECT_EQ(game_.GetMode(0), ModeAutoMove) << k.what;
        EXPECT_EQ(game_.GetMode(1), ModeCrossFade) << k.what;
        EXPECT_FALSE(game_.IsModeStarted(2)) << k.what;
        EXPECT_NE(view_.targetView, nullptr) << k.what;
    }
    // No view of that number: no turn, the arrival angles kept from before.
    game_.ClearModes();
    view_.WarpToZone(Zone(99));
    // Without a target view there is nothing to turn towards, so the cross-fade is the top mode
    // and no auto-move is pushed over it.
    EXPECT_EQ(view_.targetView, nullptr);
    EXPECT_EQ(game_.GetMode(0), ModeCrossFade);
    EXPECT_EQ(view_.nextView.id, 99);
    // arrivalAlpha is held in the scene's convention while nextView.alpha is in the view's, hence
    // the subtraction.
    EXPECT_FLOAT_EQ(view_.nextView.alpha, kHalfPi - view_.arrivalAlpha);
}

TEST_F(ViewRuntimeTest, MovesAfterTheScript) {
    // By number.
    LookAt(kFront);
    // The click only fills MOUSE_CLICK and WARP_TO. The move happens in ProcessWarpTo, which
    // leaves room for a script to change or empty them in between.
    view_.OnMouseClick(320, 240);
    view_.ProcessWarpTo();
    EXPECT_EQ(view_.nextView.id, 13);
    // Both variables are emptied once used; left filled, the same click would move the view again
    // on the next call.
    EXPECT_STREQ(Str("MOUSE_CLICK"), "");
    EXPECT_EQ(Int("WARP_TO"), 0);
    // By name, with the hand dropped on a type-1 zone.
    view_.nextView.id = 0;
    LookAt(kRight);
    // A name in HAND stands for a carried object. Moving through Gate must empty it and call the
    // dropHand hook once.
    SetStr("HAND", "Key");
    view_.OnMouseClick(320, 240);
    view_.ProcessWarpTo();
    EXPECT_EQ(view_.nextView.id, 14);
    EXPECT_STREQ(Str("HAND"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"drop hand"}));
    // A script zone keeps the hand and moves nothing.
    view_.nextView.id = 0;
    // Filled again because the move before emptied it.
    SetStr("HAND", "Key");
    LookAt(kUp);
    view_.OnMouseClick(320, 240);
    view_.ProcessWarpTo();
    EXPECT_EQ(view_.nextView.id, 0);
    EXPECT_STREQ(Str("HAND"), "Key");
    // Cancelled by the script.
    LookAt(kFront);
    view_.OnMouseClick(320, 240);
    // Both must be emptied to cancel: for an unnamed zone the click wrote 13 into WARP_TO as well,
    // and that alone would still move the view.
    SetStr("MOUSE_CLICK", "");
    SetInt("WARP_TO", 0);
    view_.ProcessWarpTo();
    EXPECT_EQ(view_.nextView.id, 0);
    // Moved by the script alone.
    SetInt("WARP_TO", 16);
    view_.ProcessWarpTo();
    EXPECT_EQ(view_.nextView.id, 16);
    // A name that reads as a number moves nothing.
    view_.nextView.id = 0;
    // WARP_TO is 0 here, spent by the move before, so only the text could cause a move. A zone
    // number counts through WARP_TO, not as digits in MOUSE_CLICK.
    SetStr("MOUSE_CLICK", "14");
    view_.ProcessWarpTo();
    EXPECT_EQ(view_.nextView.id, 0);
}

TEST_F(ViewRuntimeTest, LinkToAnotherScene) {
    game_.PushMode(ModeView);
    game_.SetModeStarted(0, true);
    LookAt(kLeft);
    // Taken before the move, which leaves zoneList null. Zone 20 has no destination of its own, so
    // its centre serves as both the turn and the arrival.
    float la = 0, lb = 0;
    ZoneAngles(Zone(20), la, lb);
    SetStr("HAND", "Key");
    view_.OnMouseClick(320, 240);
    view_.ProcessWarpTo();
    EXPECT_STREQ(Str("HAND"), "");
    EXPECT_STREQ(TheSceneFile().GetFileName().GetText(), "Data\\Game\\Other");
    // The new scene file is open, but no view in it has been entered; that waits for ReloadView,
    // which goes to nextView.
    EXPECT_EQ(TheSceneFile().currentView, nullptr);
    EXPECT_EQ(view_.zoneList, nullptr);
    EXPECT_EQ(view_.nextView.id, 20);
    EXPECT_FLOAT_EQ(view_.nextView.alpha, la);
    EXPECT_FLOAT_EQ(view_.autoMove.targetBeta, lb);
    EXPECT_EQ(game_.GetMode(0), ModeAutoMove);
    // The first view of the new scene is entered from nowhere.
    SetInt("WARP_FROM", 5);
    ASSERT_TRUE(view_.ReloadView());
    EXPECT_EQ(Int("WARP_FROM"), 0);
    EXPECT_EQ(TheSceneFile().currentView->id, 20);
}

// A switch finds its zone by the definitions' click-zone name or by number, or its animation; a zone the
// view lacks is named, once, with the scene file (the script's box names only the script).
TEST_F(ViewRuntimeTest, ClickAndLegendSwitches) {
    struct Case {
        const char* name;
        bool found;
        std::int32_t zone; // whose flags change; 0 none
        const char* told;  // the warning, once for the three switches
    };
    // Letter case does not matter: "key" and "GATE" match Key and Gate, and GATE leads to zone 14
    // of view 12. Altar does have a zone here, but since the definitions lack the name, the switch
    // does not find it.
    const Case cases[] = {
        {"Guard", false, 0, ""}, // a character: its animation, none shown
        {"key", false, 0, ""},   // an object
        {"GATE", true, 14, ""},  // a click-zone name
        {"40", true, 40, ""},    // a number
        {"0", false, 0, ""},     // nothing
        {"Altar", false, 0, ""}, // not a click-zone name of the definitions, not a number
        {"77", false, 0,
         "Warning: scene file Data\\Game\\Scene.wa2: click zone \"77\" is not given for view 12\n"},
        {"Well", false, 0,
         "Warning: scene file Data\\Game\\Scene.wa2: click zone \"Well\" is not given for view 12\n"},
    };
    for (const Case& c : cases) {
        // Entering the view turns its flags on again. The GATE case leaves the legend of zone 14
        // off, and the next case expects it on.
        ASSERT_TRUE(view_.GotoView(12, 0, 0));
        std::string told;
        // The sink holds a reference to told, which ends with this pass of the loop, so the
        // previous sink must be back in place before then.
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        EXPECT_EQ(view_.EnableClick(c.name, false), c.found) << c.name;
        EXPECT_EQ(view_.EnableLegend(c.name, false), c.found) << c.name;
        for (std::int32_t id : {13, 14, 40}) {
            EXPECT_EQ(view_.IsZoneClickEnabled(id), id != c.zone) << c.name << " " << id;
            EXPECT_EQ(view_.IsZoneLegendEnabled(id), id != c.zone) << c.name << " " << id;
        }
        EXPECT_EQ(view_.EnableClick(c.name, true), c.found) << c.name;
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_TRUE(view_.IsZoneClickEnabled(14));
    }
    // A number with no zone in the view counts as switched off.
    EXPECT_FALSE(view_.IsZoneClickEnabled(77));
}

TEST_F(ViewRuntimeTest, Cursor) {
    struct Case {
        const char* what;
        std::int32_t zone; // 0: none
        std::int32_t type; // written into the zone
        bool overlay;
        std::int32_t object;
        std::int32_t kind, index;
    };
    constexpr std::int32_t kBig = std::numeric_limits<std::int32_t>::max();
    // Types 1, 2 and 10 give index 9, while 3 and 4 give 10 and 11, seven above the type. With
    // kBig - 3 that sum would not fit in 32 bits, and index 0 is expected. A carried object is
    // shown by its own number, as kind 1 over a script zone and kind 2 over nothing, but a way to
    // another view or a shown overlay goes before it.
    const Case cases[] = {
        {"nothing", 0, 0, false, -1, 0, 5},
        {"type 1", 13, 1, false, -1, 0, 9},
        {"type 2", 20, 2, false, -1, 0, 9},
        {"type 10", 15, 10, false, -1, 0, 9},
        {"type 3", 40, 3, false, -1, 0, 10},
        {"type 4", 41, 4, false, -1, 0, 11},
        {"type 0 leaves it", 41, 0, false, -1, 0, 5},
        {"type near 2^31 is refused", 41, kBig - 3, false, -1, 0, 0},
        {"overlay alone", 0, 0, true, -1, 0, 18},
        {"type 3 with the overlay", 40, 3, true, -1, 0, 17},
        {"type 1 with the overlay", 13, 1, true, -1, 0, 9},
        {"object over type 1", 13, 1, false, 2, 0, 9},
        {"object over type 3", 40, 3, false, 2, 1, 2},
        {"object over type 0", 41, 0, false, 2, 0, 5},
        {"object over nothing", 0, 0, false, 2, 2, 2},
        {"object with the overlay", 40, 3, true, 2, 0, 17},
    };
    for (const Case& c : cases) {
        // Set directly, with no hover, so UpdateCursor is tested on its own.
        view_.hoverZone = c.zone != 0 ? Zone(c.zone) : nullptr;
        // This changes the zone in the view's list and stays there. Zone 41 is used with several
        // types, so each case writes the one it needs.
        if (view_.hoverZone != nullptr)
            view_.hoverZone->type = c.type;
        // The else below pairs with this if, although ASSERT_TRUE hides an if of its own, because
        // the macro already carries its own else.
        if (c.overlay)
            ASSERT_TRUE(view_.LoadOverlay("Map"));
        else
            view_.UnloadOverlay();
        HandObject() = c.object;
        // A start value to tell apart: where the table expects kind 0 and index 5, UpdateCursor
        // must have left the cursor alone.
        game_.cursor.Set(0, 5);
        view_.UpdateCursor();
        EXPECT_EQ(game_.cursor.GetKind(), c.kind) << c.what;
        EXPECT_EQ(game_.cursor.GetIndex(), c.index) << c.what;
    }
    // A zone with its click flag off is no target.
    view_.UnloadOverlay();
    HandObject() = -1;
    view_.hoverZone = Zone(13);
    view_.hoverZone->type = 1;
    view_.EnableClick("13", false);
    game_.cursor.Set(0, 5);
    view_.UpdateCursor();
    EXPECT_EQ(game_.cursor.GetIndex(), 5);
    EXPECT_FALSE(view_.LoadOverlay("Missing"));
}

// The zone under random screen points of the view's camera at random angles, against a ray-in-polygon
// test in double precision: the ray through the pixel turned by the view's angles (about y, then x, then
// z, as the view turns its camera), inside when it lies on the inner side of every edge plane.
TEST_F(ViewRuntimeTest, ZoneUnderRandomPointsAndAngles) {
    Velkgen::CSystemMemorySurface small;
    small.Create(160, 120, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    // A fixed seed, so a failing sample number can be run again and give the same draw.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> alphas(-kViewPi, kViewPi), betas(-1.2, 1.2), gammas(-0.3, 0.3);
    std::uniform_int_distribution<int> xs(0, 159), ys(0, 119);
    int hits = 0, compared = 0;
    for (int sample = 0; sample < 300; ++sample) {
        view_.SetAlpha(alphas(random));
        // Lowered before SetBeta so that the drawn angles, down to -1.2, lie within the view's
        // range.
        view_.SetBetaMin(-kViewHalfPi);
        view_.SetBeta(betas(random));
        view_.SetGamma(gammas(random));
        view_.UpdateCamera(small);
        const int x = xs(random), y = ys(random);
        // Read back from the view and not from the draws, so that any limit the setters apply
        // holds for both sides of the comparison.
        const double a = view_.alpha, b = view_.beta, g = view_.gamma;
        // Half the width over the tangent of half the field of view. A pixel 80 to the side of the
        // centre is then turned by exactly half the field of view.
        const double focal =
            160.0 / (2.0 * std::tan(static_cast<double>(static_cast<float>(kViewFieldOfView) / 2.0f)));
        // The middle pixel (80, 60) gives (0, 0, 1), straight ahead before any turn.
        double d[3] = {(x - 80) / focal, (y - 60) / focal, 1.0};
        // z, then x, then y.
        double t[3] = {d[0] * std::cos(g) - d[1] * std::sin(g), d[0] * std::sin(g) + d[1] * std::cos(g),
                       d[2]};
        double u[3] = {t[0], t[1] * std::cos(b) - t[2] * std::sin(b),
                       t[1] * std::sin(b) + t[2] * std::cos(b)};
        // With the other angles at 0, alpha of a quarter turn takes (0, 0, 1) to (1, 0, 0), which
        // is kRight. A positive beta gives a negative y, which is up.
        const double ray[3] = {u[0] * std::cos(a) + u[2] * std::sin(a), u[1],
                               -u[0] * std::sin(a) + u[2] * std::cos(a)};
        const zclic* expected = nullptr;
        bool near = false;
        // Stops at the first zone that holds the ray, the same choice z3d_find_zone_at must make
        // where zones overlap.
        for (const zclic* zone = view_.zoneList; zone != nullptr && expected == nullptr; zone = zone->next) {
            bool inside = true;
            for (const point_zclic* p = zone->points.first; p != nullptr; p = p->next) {
                // The last point joins back to the first, closing the outline.
                const point_zclic* q = p->next != nullptr ? p->next : zone->points.first;
                // The cross product of two neighbouring corners is the normal of the plane through
                // the eye and that edge. The winding turns it inwards, so a ray inside the zone
                // has no negative product with any edge.
                const double c[3] = {double(p->y) * q->z - double(p->z) * q->y,
                                     double(p->z) * q->x - double(p->x) * q->z,
                                     double(p->x) * q->y - double(p->y) * q->x};
                const double dot = ray[0] * c[0] + ray[1] * c[1] + ray[2] * c[2];
                const double scale = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) *
                                     std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
                // Dividing by both lengths makes this the sine of the angle between ray and plane,
                // so the margin does not depend on the size of the zone. It also covers the plane
                // beyond the ends of the edge, so a few clear samples are dropped too.
                near = near || std::fabs(dot) < 1e-4 * scale;
                inside = inside && dot >= 0;
            }
            if (inside)
                expected = zone;
        }
        // Rays within rounding of an edge may fall either way.
        if (near)
            continue;
        ++compared;
        hits += expected != nullptr ? 1 : 0;
        ASSERT_EQ(z3d_find_zone_at(view_.camera, view_.zoneList, x, y), expected)
            << "sample " << sample << " at " << x << "," << y;
    }
    // Keeps the test from passing on nothing: of 300 samples more than 250 must be compared, and
    // more than 25 must land in a zone.
    EXPECT_GT(compared, 250);
    EXPECT_GT(hits, 25);
}

// The view with its zones outlined while the debug window exists, written as PNG to look at: the zone
// under the cursor white, the others cyan.
TEST_F(ViewRuntimeTest, ZoneOutlines) {
    GetGameHooks().commands.debugWindowExists = [] { return true; };
    view_.game = nullptr;
    // A little off the centre of the right-hand zone but still inside it, so its outline is the
    // white one.
    LookAt({1, 0.05f, 0.15f});
    view_.OnMouseOver(320, 240);
    ASSERT_NE(view_.hoverZone, nullptr);
    view_.Draw(&surface_);
    platform::CapturedFrame frame;
    frame.width = 640;
    frame.height = 480;
    frame.format.bitCount = 16;
    // The masks of 5-6-5 pixels, matching the surface made in SetUp; with others the picture would
    // have wrong colours.
    frame.format.redMask = 0xF800;
    frame.format.greenMask = 0x7E0;
    frame.format.blueMask = 0x1F;
    int white = 0, cyan = 0;
    {
        Velkgen::SurfaceLock lock(surface_, Velkgen::kSurfaceLockRead);
        for (std::uint32_t y = 0; y < 480; ++y) {
            // Copies just the 640 visible pixels, two bytes each, row by row, so the frame holds
            // no padding a surface row may have at its end.
            frame.pixels.insert(frame.pixels.end(), surface_.Row(y), surface_.Row(y) + 640 * 2);
            for (std::uint32_t x = 0; x < 640; ++x) {
                const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(surface_.Row(y))[x];
                white += p == 0xFFFF ? 1 : 0;
                // 0x07FF is full green and full blue without red, which is cyan; 0xFFFF is white.
                cyan += p == 0x07FF ? 1 : 0;
            }
        }
    }
    const std::string png = std::string(VELKGEN_TEST_OUTPUT_DIR) + "/view_zones.png";
    ASSERT_TRUE(platform::WriteFramePng(frame, png));
    std::printf("picture of the view's zones: %s\n", png.c_str());
    EXPECT_GT(white, 100);
    EXPECT_GT(cyan, 100);
}

// ---- the save block

std::vector<std::uint8_t> Save(const WarpView& view) {
    // The buffer starts at zero, so a byte that SaveState does not write reads as 0.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(WarpView::GetSaveSize()));
    view.SaveState(block.data());
    return block;
}

// Builds the number from bytes, lowest first, so neither the byte order of the machine nor an odd
// offset matters.
double DoubleAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t(b[at + i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The reverse of DoubleAt, used to plant values in a block.
void PutDoubleAt(std::vector<std::uint8_t>& b, std::size_t at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float FloatAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    const auto bits = static_cast<std::uint32_t>(GetLe32(&b[at]));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Reads up to the first zero byte, so the text at that offset must have its end.
std::string TextAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&b[at]));
}

TEST_F(ViewRuntimeTest, SaveBlockLayout) {
    // The parts add up: 256 for the path, 72 for nine doubles, 1 for the overlay switch, two names
    // of 256, 16 for the view and the next view, two runs of 64 and a count of 4 make 989, and
    // 44032 for the animation records brings it to 45021.
    EXPECT_EQ(WarpView::GetSaveSize(), 45021);
    // Each double gets a value of its own, so two swapped fields would show. All are exact in
    // binary, which allows comparing for equality.
    view_.SetAlpha(0.25);
    view_.SetBeta(-0.5);
    view_.SetGamma(0.125);
    view_.SetBetaMin(-0.75);
    view_.SetBetaMax(1.0);
    view_.alphaSpeed = 1.5;
    view_.betaSpeed = 2.5;
    view_.gammaSpeed = 3.5;
    view_.zoom = 1.75;
    ASSERT_TRUE(view_.LoadOverlay("Map"));
    view_.nextView = {14, 0.5f, -0.25f};
    view_.clickFlags[3] = 0;
    const std::vector<std::uint8_t> b = Save(view_);
    ASSERT_EQ(b.size(), 45021u);
    // The path has 16 characters and its end at byte 16, so the check for zeros further down
    // starts at 17.
    EXPECT_EQ(TextAt(b, 0), "Data\\Warp\\AB0012");
    struct Double {
        std::size_t at;
        double value;
    };
    const Double doubles[] = {{256, 0.25}, {264, -0.5}, {272, 0.125}, {280, -0.75}, {288, 1.0},
                              {296, 1.5},  {304, 2.5},  {312, 3.5},   {320, 1.75}};
    for (const Double& d : doubles)
        EXPECT_EQ(DoubleAt(b, d.at), d.value) << d.at;
    EXPECT_EQ(b[328], 1);
    EXPECT_EQ(TextAt(b, 329), "Data\\Spr\\Map.spr");
    EXPECT_EQ(TextAt(b, 585), "Data\\Game\\Scene");
    EXPECT_EQ(GetLe32(&b[841]), 12);
    EXPECT_EQ(GetLe32(&b[845]), 14);
    EXPECT_EQ(FloatAt(b, 849), 0.5f);
    EXPECT_EQ(FloatAt(b, 853), -0.25f);
    for (std::size_t i = 0; i < 64; ++i) {
        // View 12 has nine zones, so flags 0 to 8 are on except number 3, switched off above, and
        // the other 55 are 0.
        EXPECT_EQ(b[857 + i], i < 9 && i != 3 ? 1 : 0) << i;
        EXPECT_EQ(b[921 + i], 0) << i;
    }
    EXPECT_EQ(GetLe32(&b[985]), 0);
    // Zero everywhere else: past each string's end and in the animation records.
    for (std::size_t i = 0 + 17; i < 256; ++i)
        ASSERT_EQ(b[i], 0) << i;
    for (std::size_t i = 989; i < b.size(); ++i)
        ASSERT_EQ(b[i], 0) << i;
}

TEST_F(ViewRuntimeTest, SaveBlockRoundTrip) {
    view_.SetAlpha(1.0);
    view_.SetBeta(0.25);
    view_.SetBetaMax(0.5);
    view_.zoom = 1.5;
    view_.clickFlags[1] = 0;
    view_.legendFlags[2] = 0;
    view_.nextView = {13, 0.75f, 0.125f};
    // Saved before the overlay is loaded, so this block and the next differ in the overlay.
    std::vector<std::uint8_t> hidden = Save(view_);
    ASSERT_TRUE(view_.LoadOverlay("Map"));
    const std::vector<std::uint8_t> shown = Save(view_);

    // Another scene and view in between.
    ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\Other"));
    ASSERT_TRUE(view_.GotoView(20, 0, 0));
    ASSERT_TRUE(view_.LoadState(shown.data(), shown.size()));
    EXPECT_EQ(Save(view_), shown);
    EXPECT_EQ(TheSceneFile().currentView->id, 12);
    EXPECT_TRUE(view_.overlay.IsLoaded());
    // The legend flags come back all on.
    EXPECT_EQ(view_.legendFlags[2], 1);
    EXPECT_EQ(view_.clickFlags[1], 0);

    // A save with the overlay hidden reloads without it.
    ASSERT_TRUE(view_.LoadState(hidden.data(), hidden.size()));
    EXPECT_FALSE(view_.overlay.IsLoaded());
    EXPECT_EQ(Save(view_), hidden);
    EXPECT_FALSE(view_.LoadState(nullptr, 0));
}

TEST_F(ViewRuntimeTest, HostileBlocksChangeNothing) {
    ASSERT_TRUE(view_.LoadOverlay("Map"));
    const std::vector<std::uint8_t> good = Save(view_);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // each one builds its own NaN or infinity.
        void (*spoil)(std::vector<std::uint8_t>&);
        const char* field;
        std::int32_t offset;
    };
    // Each case spoils one field of a good block and names the field and byte offset CheckState
    // must report. The offsets are those of SaveBlockLayout; the one case about length reports 0.
    const Case cases[] = {
        {"short block", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, "block length", 0},
        {"path without its end", [](std::vector<std::uint8_t>& b) { std::memset(&b[0], 'a', 256); },
         "panorama path", 0},
        {"overlay name without its end", [](std::vector<std::uint8_t>& b) { std::memset(&b[329], 'a', 256); },
         "overlay name", 329},
        {"scene name without its end", [](std::vector<std::uint8_t>& b) { std::memset(&b[585], 'a', 256); },
         "scene-file name", 585},
        {"alpha NaN",
         [](std::vector<std::uint8_t>& b) { PutDoubleAt(b, 256, std::numeric_limits<double>::quiet_NaN()); },
         "alpha", 256},
        {"gamma infinite",
         [](std::vector<std::uint8_t>& b) { PutDoubleAt(b, 272, std::numeric_limits<double>::infinity()); },
         "gamma", 272},
        {"speed NaN",
         [](std::vector<std::uint8_t>& b) { PutDoubleAt(b, 312, std::numeric_limits<double>::quiet_NaN()); },
         "gamma speed", 312},
        {"zoom 0", [](std::vector<std::uint8_t>& b) { PutDoubleAt(b, 320, 0.0); }, "zoom", 320},
        {"zoom negative", [](std::vector<std::uint8_t>& b) { PutDoubleAt(b, 320, -1.0); }, "zoom", 320},
        {"next alpha NaN", [](std::vector<std::uint8_t>& b) { PutLe32(&b[849], 0x7fc00000); }, "next alpha",
         849},
        {"17 animations", [](std::vector<std::uint8_t>& b) { PutLe32(&b[985], 17); }, "number of animations",
         985},
        {"-1 animations", [](std::vector<std::uint8_t>& b) { PutLe32(&b[985], -1); }, "number of animations",
         985},
        {"scene outside Data\\Game",
         [](std::vector<std::uint8_t>& b) {
             // It begins with the right folder, so a test of the beginning alone would let it
             // through; the steps upwards must be refused as well.
             std::strcpy(reinterpret_cast<char*>(&b[585]), "Data\\Game\\..\\..\\x");
         },
         "scene-file name", 585},
        {"scene elsewhere",
         [](std::vector<std::uint8_t>& b) { std::strcpy(reinterpret_cast<char*>(&b[585]), "/etc/passwd"); },
         "scene-file name", 585},
        {"overlay outside Data\\Spr",
         [](std::vector<std::uint8_t>& b) {
             std::strcpy(reinterpret_cast<char*>(&b[329]), "Data\\Game\\Scene.wa2");
         },
         "overlay name", 329},
        {"overlay with a drive",
         [](std::vector<std::uint8_t>& b) {
             std::strcpy(reinterpret_cast<char*>(&b[329]), "Data\\Spr\\c:x.spr");
         },
         "overlay name", 329},
    };
    (void)nan;
    (void)inf;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> block = good;
        c.spoil(block);
        // Starts at a value no case expects, so that an expected 0 proves CheckState wrote it.
        std::int32_t offset = -1;
        EXPECT_STREQ(WarpView::CheckState(block.data(), block.size(), offset), c.field) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        // Alpha is changed after the good block was saved, so a block applied in part before being
        // refused would show in the comparison.
        view_.SetAlpha(0.5);
        const std::vector<std::uint8_t> before = Save(view_);
        EXPECT_FALSE(view_.LoadState(block.data(), block.size())) << c.what;
        EXPECT_EQ(Save(view_), before) << c.what;
    }
    // The overlay's name is not checked while the overlay is hidden.
    std::vector<std::uint8_t> hidden = good;
    hidden[328] = 0;
    // An empty overlay name, together with the cleared switch at byte 328, must pass: a null
    // result means no field was refused.
    std::memset(&hidden[329], 0, 256);
    std::int32_t offset = -1;
    EXPECT_EQ(WarpView::CheckState(hidden.data(), hidden.size(), offset), nullptr);
}

} // namespace warp_view_runtime
