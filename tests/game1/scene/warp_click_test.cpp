// The view click handler and the destination choice: one table of clicks on the zones of a scene
// written by the scene tool, each with its script, what the puzzles answer and where the camera looks.
#include "engine/scene/wam.h"
#include "game1/scene/tol_wam.h"
#include "tests/game1/scene/warp_view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace warp_view_testing {
namespace warp_click {

using warp_testing::Radians;

// View 1 looks at its exits: zones 2 and 3 straight ahead (yaw 90, the camera's rest direction), zone 4
// to the right (yaw 0) with no destination record, a link 9, a script zone, a disabled script zone and a
// disabled navigation zone. Exit 2 has no aim flag and its own arrival; exit 3 is aimed ahead.
const char* kScene = "lieu VILLE 1\n"
                     "vue v1 1 0 0 0\n"
                     "destination trav12 2 0 0 999 999 0.25 0.1\n"
                     "destination - 3 0 1 1.5707964 0 -0.5 0.2\n"
                     "destination - 5 0 0 0.0 0 999 999\n"
                     "zclic 1 2 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 1 3 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 1 4 -\n"
                     "point 1 -0.1 -0.1\npoint 1 -0.1 0.1\npoint 1 0.1 0.1\npoint 1 0.1 -0.1\n"
                     "zclic 1 5 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 1 40 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 2 9 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 2 8 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 3 0 Porte\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 88891 1 Fenetre\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 88889 2 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "vue v2 2 0 0 0\n"
                     "vue v3 3 0 0 0\n"
                     "vue v4 4 0 0 0\n"
                     "vue v5 5 0 0 0\n"
                     "vue IR73 73 0 0 0\n"
                     "lien 0 1 9 autre.wam\n"
                     "end\n";

// The departure pass writes the zone it saw into A.
const char* kDeparture = "/1\n/con (VUE=1)\n/con (DEPARTVUE=2)\n/set (A=2)\n/con (DEPARTVUE=3)\n/set (A=3)\n"
                         "/con (DEPARTVUE=4)\n/set (A=4)\n/con (DEPARTVUE=9)\n/set (A=9)\n"
                         "/con (DEPARTVUE=8)\n/set (A=8)\n";
const char* kAbort = "/1\n/con (VUE=1)\n/con (DEPARTVUE=2)\n/set (ABORTDEPART=1)\n";

struct ClickCase {
    const char* name;
    std::int32_t zoneType;
    std::int32_t zoneId;
    const char* chapter = kDeparture;
    bool click = true;
    double lookYaw = 90.0; // degrees; the camera's rest direction
    int spiderTakes = 0;
    int puzzleTakes = 0;
    int animationHit = -1;
    std::int32_t nextVue = 0; // a NEXTVUE the script set, with its pending view
    // Expected.
    std::int32_t departure = 0; // what the departure pass saw
    std::int32_t clicZone = 0;
    std::int32_t pendingVue = 0; // 0: none
    int go = 0;
    int turning = 0;
    double arrivalYaw = 999.0; // degrees; 999: not checked
    double arrivalPitch = 0.0;
    std::vector<std::string> calls = {};
    const char* pendingScene = nullptr;
};

class WarpClickTest : public WarpViewTest, public testing::WithParamInterface<ClickCase> {};

zclic* FindZone(vue* view, std::int32_t type, std::int32_t id) {
    for (zclic* z = view->zones.first; z != nullptr; z = z->next)
        if (z->type == type && z->id == id)
            return z;
    return nullptr;
}

TEST_P(WarpClickTest, ClickOnAZone) {
    const ClickCase& c = GetParam();
    vue* view = Enter("ville.wam", kScene, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Load(1, c.chapter));
    zclic* zone = FindZone(view, c.zoneType, c.zoneId);
    ASSERT_NE(zone, nullptr) << c.name;
    warp_testing::LookAt(c.lookYaw, 0.0);
    TolWarp_ZoneUnderCursor = zone;
    TolWarp_PendingVue = nullptr;
    if (c.nextVue != 0) {
        V("NEXTVUE") = c.nextVue;
        TolWarp_PendingVue = wam_cherche_vue_id(TolWam_GetCurrentLieu(), c.nextVue);
    }
    g_stand.spiderTakes = c.spiderTakes;
    g_stand.puzzleTakes = c.puzzleTakes;
    TolSpw_ClickedEntry = c.animationHit;
    TolMouse_ClicFlag = c.click ? 1 : 0;
    g_stand.calls.clear();

    TolMain_GereClic();

    EXPECT_EQ(V("A"), c.departure) << c.name;
    EXPECT_EQ(V("DEPARTVUE"), 0) << c.name;
    EXPECT_EQ(V("CLICZONE"), c.clicZone) << c.name;
    EXPECT_EQ(V("NEXTVUE"), 0) << c.name;
    EXPECT_EQ(TolWarp_PendingVue != nullptr ? TolWarp_PendingVue->id : 0, c.pendingVue) << c.name;
    EXPECT_EQ(TolWarp_GoFlag, c.go) << c.name;
    EXPECT_EQ(TolWarp_TurningFlag != 0 ? 1 : 0, c.turning) << c.name;
    if (c.arrivalYaw != 999.0) {
        EXPECT_NEAR(TolWarp_NextYaw, Radians(c.arrivalYaw), 1e-4) << c.name;
        EXPECT_NEAR(TolWarp_NextPitch, Radians(c.arrivalPitch), 1e-4) << c.name;
    }
    EXPECT_EQ(g_stand.calls, c.calls) << c.name;
    if (c.pendingScene != nullptr)
        EXPECT_STREQ(TolWam_Pending.scene != nullptr ? TolWam_Pending.scene : "", c.pendingScene) << c.name;
    else
        EXPECT_EQ(TolWam_Pending.scene, nullptr) << c.name;
    EXPECT_EQ(Fatals(), 0) << c.name;
}

const std::vector<std::string> kPuzzleOffered2 = {"pz_araig_gere_clic", "pz_gere_clic 2"};

INSTANTIATE_TEST_SUITE_P(
    Warp, WarpClickTest,
    testing::Values(
        ClickCase{.name = "no click does nothing", .zoneType = 1, .zoneId = 2, .click = false, .calls = {}},
        ClickCase{.name = "exit without aim flag, facing it: the arrival is the record's, the move goes",
                  .zoneType = 1,
                  .zoneId = 2,
                  .departure = 2,
                  .pendingVue = 2,
                  .go = 1,
                  .arrivalYaw = warp_testing::Degrees(0.25),
                  .arrivalPitch = warp_testing::Degrees(0.1),
                  .calls = kPuzzleOffered2},
        ClickCase{.name = "exit without aim flag, looking away: the camera turns to the zone",
                  .zoneType = 1,
                  .zoneId = 2,
                  .lookYaw = -60.0,
                  .departure = 2,
                  .pendingVue = 2,
                  .turning = 1,
                  .calls = kPuzzleOffered2},
        ClickCase{.name = "aimed exit already faced: the go flag is raised so that the click is not lost",
                  .zoneType = 1,
                  .zoneId = 3,
                  .departure = 3,
                  .pendingVue = 3,
                  .go = 1,
                  .arrivalYaw = warp_testing::Degrees(-0.5),
                  .arrivalPitch = warp_testing::Degrees(0.2),
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 3"}},
        ClickCase{.name = "aimed exit looking away: a turn, no go flag",
                  .zoneType = 1,
                  .zoneId = 3,
                  .lookYaw = 170.0,
                  .departure = 3,
                  .pendingVue = 3,
                  .turning = 1,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 3"}},
        ClickCase{.name = "no destination record: the turn toward the zone is the arrival",
                  .zoneType = 1,
                  .zoneId = 4,
                  .departure = 4,
                  .pendingVue = 4,
                  .turning = 1,
                  .arrivalYaw = 0.0,
                  .arrivalPitch = 0.0,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 4"}},
        ClickCase{.name = "no destination record, zone faced: the go flag is raised",
                  .zoneType = 1,
                  .zoneId = 4,
                  .lookYaw = 0.0,
                  .departure = 4,
                  .pendingVue = 4,
                  .go = 1,
                  .arrivalYaw = 0.0,
                  .arrivalPitch = 0.0,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 4"}},
        ClickCase{.name = "record turn chosen, arrival not: the arrival is the record's turn",
                  .zoneType = 1,
                  .zoneId = 5,
                  .departure = 0,
                  .pendingVue = 5,
                  .turning = 1,
                  .arrivalYaw = 0.0,
                  .arrivalPitch = 0.0,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 5"}},
        ClickCase{.name = "NEXTVUE keeps the script's destination and is cleared",
                  .zoneType = 1,
                  .zoneId = 2,
                  .nextVue = 5,
                  .departure = 2,
                  .pendingVue = 5,
                  .go = 1,
                  .calls = kPuzzleOffered2},
        ClickCase{.name = "no view of the zone's id: a turn only",
                  .zoneType = 1,
                  .zoneId = 40,
                  .lookYaw = 0.0,
                  .turning = 1,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 40"}},
        ClickCase{.name = "ABORTDEPART leaves the view and clears DEPARTVUE",
                  .zoneType = 1,
                  .zoneId = 2,
                  .chapter = kAbort,
                  .calls = {"pz_araig_gere_clic"}},
        ClickCase{.name = "the spider takes the click",
                  .zoneType = 1,
                  .zoneId = 2,
                  .spiderTakes = 1,
                  .calls = {"pz_araig_gere_clic"}},
        ClickCase{.name = "a puzzle takes the click after the departure pass",
                  .zoneType = 1,
                  .zoneId = 2,
                  .puzzleTakes = 1,
                  .departure = 2,
                  .calls = kPuzzleOffered2},
        ClickCase{.name = "a view animation hit: CLICZONE and the puzzles only",
                  .zoneType = 1,
                  .zoneId = 2,
                  .animationHit = 0,
                  .clicZone = 2,
                  .calls = kPuzzleOffered2},
        ClickCase{.name = "a link with no lien does nothing",
                  .zoneType = 2,
                  .zoneId = 8,
                  .departure = 8,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 8"}},
        ClickCase{.name = "a script zone sets CLICZONE",
                  .zoneType = 3,
                  .zoneId = 0,
                  .clicZone = 0,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 0"}},
        ClickCase{.name = "a disabled script zone does not set CLICZONE",
                  .zoneType = 88891,
                  .zoneId = 1,
                  .calls = {"pz_araig_gere_clic", "pz_gere_clic 1"}},
        ClickCase{.name = "a disabled navigation zone neither departs nor moves",
                  .zoneType = 88889,
                  .zoneId = 2,
                  .calls = kPuzzleOffered2}));

class WarpClickMore : public WarpViewTest {};

// A script zone's CLICZONE is its id; zone 0 above cannot tell it from none.
TEST_F(WarpClickMore, ScriptZoneIdReachesTheScript) {
    vue* view = Enter("ville.wam", kScene, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Load(1, kDeparture));
    zclic* zone = FindZone(view, 3, 0);
    zone->id = 7;
    TolWarp_ZoneUnderCursor = zone;
    Click();
    TolMain_GereClic();
    EXPECT_EQ(V("CLICZONE"), 7);
}

TEST_F(WarpClickMore, LinkToAnotherSceneLoadsItAtOnce) {
    WriteScene("autre.wam", scene_tool::BuildFromDescription("lieu AILLEURS 2\nvue a9 9 0 0 0\nend\n").bytes);
    vue* view = Enter("ville.wam", kScene, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Load(1, kDeparture));
    TolWarp_ZoneUnderCursor = FindZone(view, 2, 9);
    Click();
    TolMain_GereClic();
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 9);
    EXPECT_STREQ(TolWam_GetCurrentName(), "autre.wam");
    EXPECT_EQ(Fatals(), 0);
}

// A link is a move like any other when the current view has an exit toward its target: the move waits
// for the go flag, ARRIVEEVUE is set and the next frame runs the arrival pass. A link with no such exit
// enters the other scene's view at once, as a restored game does, and runs no arrival pass (the script
// enters a view with its own arrival pass by the VUE command).
struct LinkCase {
    const char* name;
    bool exit;                // view 1 has a destination record toward view 9
    std::int32_t arrivee;     // ARRIVEEVUE after the tick of the click
    std::int32_t arrivalPass; // B after the next tick
};

class WarpLink : public WarpViewTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(WarpLink, TheArrivalPassOfALink) {
    const LinkCase& c = GetParam();
    WriteScene("autre.wam", scene_tool::BuildFromDescription("lieu AILLEURS 2\nvue a9 9 0 0 0\nend\n").bytes);
    const std::string scene = std::string("lieu VILLE 1\nvue v1 1 0 0 0\n") +
                              (c.exit ? "destination - 9 0 0 999 999 999 999\n" : "") +
                              "zclic 2 9 -\n"
                              "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                              "vue v2 2 0 0 0\n"
                              "lien 0 1 9 autre.wam\n"
                              "end\n";
    ASSERT_NE(Enter("ville.wam", scene, 1), nullptr);
    ASSERT_TRUE(Load(1, "/9\n/con (VUE=9)\n/con (ARRIVEEVUE=9)\n/set (B=5)\n"));
    TolWarp_UpdateCamera();
    ASSERT_NE(TolWarp_ZoneUnderCursor, nullptr);
    ASSERT_EQ(TolWarp_ZoneUnderCursor->id, 9);
    Click();
    Tick();
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr) << c.name;
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 9) << c.name;
    EXPECT_STREQ(TolWam_GetCurrentName(), "autre.wam") << c.name;
    EXPECT_EQ(V("ARRIVEEVUE"), c.arrivee) << c.name;
    EXPECT_EQ(V("B"), 0) << c.name;
    Tick();
    EXPECT_EQ(V("B"), c.arrivalPass) << c.name;
    EXPECT_EQ(V("ARRIVEEVUE"), 0) << c.name;
    EXPECT_EQ(Fatals(), 0) << c.name;
}

// A link to a scene file the install lacks names the file that holds the link, then the load is fatal.
TEST_F(WarpClickMore, ALinkToAMissingSceneNamesItsOwnFile) {
    const std::string scene = "lieu VILLE 1\nvue v1 1 0 0 0\nzclic 2 9 -\n"
                              "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                              "lien 0 1 9 absent.wam\nend\n";
    ASSERT_NE(Enter("ville.wam", scene, 1), nullptr);
    TakeReports();
    TolWarp_UpdateCamera();
    ASSERT_NE(TolWarp_ZoneUnderCursor, nullptr);
    Click();
    Tick();
    const std::vector<std::string> reports = TakeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(),
              "erreur: TolMain_GotoLien(): le lien de la vue 1 de ville.wam mene a absent.wam, introuvable");
    EXPECT_GE(Fatals(), 1);
}

INSTANTIATE_TEST_SUITE_P(Warp, WarpLink,
                         testing::Values(LinkCase{"a link along an exit of the view", true, 9, 5},
                                         LinkCase{"a link with no exit toward its view", false, 0, 0}));

TEST_F(WarpClickMore, TheBlackbirdViewOffersEveryClickToItsPuzzle) {
    vue* view = Enter("ville.wam", kScene, 73);
    ASSERT_NE(view, nullptr);
    Click();
    TolMain_GereClic();
    EXPECT_EQ(g_stand.calls, (std::vector<std::string>{"pz_merle_gere_clic", "pz_araig_gere_clic"}));
}

// One click while the subject choice is open in the blackbird's view, from each turn state: the subject
// step closes the choice and moves the state, and the click reaches the puzzle's click afterwards only
// when the left-click flag survived the step. A subject picked keeps the flag in states 1 to 3 (state 2
// becomes 3); a click outside the grid keeps it only in state 2, which becomes 3 (states 0 and 1 go back
// to 0).
TEST_F(WarpClickMore, ASubjectClickInTheBlackbirdViewMovesItsTurnOn) {
    const struct {
        int state;
        int hit; // TolDial_HitSujet: a subject, or -2 outside the grid
        int stateAfter;
        bool puzzleSeesTheClick;
    } cases[] = {
        {0, 1, 0, false},  {1, 1, 1, true},   {2, 1, 3, true},  {3, 1, 3, true},
        {0, -2, 0, false}, {1, -2, 0, false}, {2, -2, 3, true}, {3, -2, 3, false},
    };
    ASSERT_NE(Enter("ville.wam", kScene, 73), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", hit " + std::to_string(c.hit));
        g_stand.calls.clear();
        g_stand.blackbird = c.state;
        g_stand.hitSujet = c.hit;
        TolWarp_PersoClicked = true;
        V("CLICPERSO") = 1;
        Click();
        Tick();
        EXPECT_FALSE(TolWarp_PersoClicked);
        EXPECT_EQ(g_stand.blackbird, c.stateAfter);
        EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), "pz_merle_gere_clic"),
                  c.puzzleSeesTheClick ? 1 : 0);
        EXPECT_EQ(TolMouse_ClicFlag, 0) << "the tick ends every click";
    }
}

// While a turn offers its songs (state 2) the song column stands in place of the subjects, whether the
// subject choice is open or not; in the other states the subjects are drawn while the choice is open.
TEST_F(WarpClickMore, TheSongColumnStandsInPlaceOfTheSubjectsInStateTwo) {
    const struct {
        int state;
        bool choice;
        const char* drawn; // nullptr: neither
    } cases[] = {
        {2, false, "drawSujetColumn"}, {2, true, "drawSujetColumn"}, {0, true, "drawSujets"},
        {1, true, "drawSujets"},       {3, true, "drawSujets"},      {1, false, nullptr},
    };
    ASSERT_NE(Enter("ville.wam", kScene, 73), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + (c.choice ? ", choice open" : ""));
        g_stand.calls.clear();
        g_stand.blackbird = c.state;
        g_stand.hitSujet = -1;
        TolWarp_PersoClicked = c.choice;
        Tick();
        for (const char* what : {"drawSujetColumn", "drawSujets"})
            EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), what),
                      c.drawn != nullptr && std::string(c.drawn) == what ? 1 : 0)
                << what;
    }
}

} // namespace warp_click
} // namespace warp_view_testing
