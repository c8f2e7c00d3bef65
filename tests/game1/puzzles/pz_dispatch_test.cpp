// The dispatcher's routing by world and view against recorders in place of every puzzle.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

using pz_testing::PzTest;

// Checks which puzzle functions the dispatcher calls, in what order and with which number, by
// giving it a table of lambdas that only write their names to one shared log. SetUp empties that
// log, resets the three answers the lambdas can give and installs the table. A test then loads a
// one-view scene, sets pz_mode and other state, clears the log, calls the dispatcher and compares.
// The last tests put real canoe functions back into the table to follow the main loop's type as
// the canoe starts and stops.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
// The answer of the recorded araig_gere_depart. When it is true the dispatcher's click result is
// true as well; when false, the click on the same kind of zone gives false.
bool& DepartResult() {
    static bool result = false;
    return result;
}
// The answer of the recorded pirogue_init; false makes pz_pirogue_start refuse and leave the loop
// type as it was.
bool& InitResult() {
    static bool result = true;
    return result;
}
// The answer of the recorded pirogue_continue: nonzero keeps the canoe's loop running, 0 ends it
// on that tick.
int& ContinueResult() {
    static int result = 1;
    return result;
}

void Rec(const std::string& call) {
    Calls().push_back(call);
}

// The lambdas capture nothing, so they reach the log and the answers through the functions above.
// Where a puzzle function takes a number, it is written after the name, so a test also sees which
// board or view was passed.
PzEntries Recorders() {
    PzEntries e{};
    e.araig_change_vue = [] { Rec("araig_change_vue"); };
    e.maya_entree = [](int b) { Rec("maya_entree " + std::to_string(b)); };
    e.araig_entree_warp = [] { Rec("araig_entree_warp"); };
    e.etoiles_entree = [] { Rec("etoiles_entree"); };
    e.crane_entree = [](std::int32_t v) { Rec("crane_entree " + std::to_string(v)); };
    e.ogham_entree = [] { Rec("ogham_entree"); };
    e.croix_entree = [] { Rec("croix_entree"); };
    e.merle_entree = [] { Rec("merle_entree"); };
    e.tortues_entree_warp = [] { Rec("tortues_entree_warp"); };
    e.ames_entree_warp = [] { Rec("ames_entree_warp"); };
    e.poulpe_entree_warp = [] { Rec("poulpe_entree_warp"); };
    e.dragon_entree = [] { Rec("dragon_entree"); };
    e.coffre_entree = [] { Rec("coffre_entree"); };
    e.roues_entree = [] { Rec("roues_entree"); };
    e.statues_entree = [] { Rec("statues_entree"); };
    // The zone argument is dropped here and in the other click recorders: the log tells which
    // handler ran, not which zone it was given.
    e.coffre_gere_clic = [](zclic*) { Rec("coffre_gere_clic"); };
    e.statues_gere_clic = [](zclic*) { Rec("statues_gere_clic"); };
    e.maya_sortie = [](int b) { Rec("maya_sortie " + std::to_string(b)); };
    e.araig_gere_depart = [](zclic*) {
        Rec("araig_gere_depart");
        return DepartResult();
    };
    e.crane_sortie = [] { Rec("crane_sortie"); };
    e.ogham_sortie = [] { Rec("ogham_sortie"); };
    e.croix_sortie = [] { Rec("croix_sortie"); };
    e.merle_sortie = [] { Rec("merle_sortie"); };
    e.lucioles_gere_clic = [](zclic*) { Rec("lucioles_gere_clic"); };
    e.dragon_sortie = [] { Rec("dragon_sortie"); };
    e.maya_gere_clic = [](int b, zclic*) { Rec("maya_gere_clic " + std::to_string(b)); };
    e.etoiles_gere_clic = [](zclic*) { Rec("etoiles_gere_clic"); };
    // Answers true, yet the canoe click in the table below expects false from the dispatcher: the
    // start's answer is not the click's result.
    e.pirogue_start = [](int n) {
        Rec("pirogue_start " + std::to_string(n));
        return true;
    };
    e.crane_gere_clic = [](zclic*) { Rec("crane_gere_clic"); };
    e.oghamgereclic = [](zclic*) { Rec("oghamgereclic"); };
    e.croix_gere_clic = [](zclic*) { Rec("croix_gere_clic"); };
    e.tortues_gere_clic = [](zclic*) { Rec("tortues_gere_clic"); };
    e.dragon_gere_clic = [](zclic*) { Rec("dragon_gere_clic"); };
    e.roues_gere_clic = [](zclic*) { Rec("roues_gere_clic"); };
    e.mandala_gere_clic = [](zclic*) { Rec("mandala_gere_clic"); };
    e.araig_continue = [] { Rec("araig_continue"); };
    e.tortues_continue = [] { Rec("tortues_continue"); };
    e.ames_continue = [] { Rec("ames_continue"); };
    e.poulpe_continue = [] { Rec("poulpe_continue"); };
    e.dragon_continue = [] { Rec("dragon_continue"); };
    e.billes_continue = [] { Rec("billes_continue"); };
    e.tortues_quit = [] { Rec("tortues_quit"); };
    e.pirogue_quit = [] { Rec("pirogue_quit"); };
    e.araig_quit = [] { Rec("araig_quit"); };
    e.ames_quit = [] { Rec("ames_quit"); };
    e.poulpe_quit = [] { Rec("poulpe_quit"); };
    e.pirogue_init = [] {
        Rec("pirogue_init");
        return InitResult();
    };
    e.pirogue_continue = [] {
        Rec("pirogue_continue");
        return ContinueResult();
    };
    return e;
}

class PzDispatchTest : public PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        Calls().clear();
        DepartResult() = false;
        InitResult() = true;
        ContinueResult() = 1;
        pz_SetEntries(Recorders());
        // The order of these definitions matters, since ids count from 0 within each kind.
        // ClicTezStatue has to be zone 1 and TEZ_STATUE character 1, the numbers the statue test
        // clicks on and expects in CLICPERSO.
        fake.Def(kPzDefZone, "AUTRE");
        fake.Def(kPzDefZone, "ClicTezStatue");
        fake.Def(kPzDefPerso, "PERSO0");
        fake.Def(kPzDefPerso, "TEZ_STATUE");
        fake.Def(kPzDefObjet, "RIEN");
        fake.Def(kPzDefObjet, "COUTEAU_AILILL");
    }
    // A scene of one view of that name and number, with one zone of each kind in the test.
    void View(const std::string& name, std::int32_t id) {
        // The place is called P whatever the view, so the dispatcher can only take the world from
        // the view's own name. Of each zclic line the first number is the kind and the second the
        // id; kind 3 is there twice, with ids 1 and 0, for the statue test.
        LoadScene("lieu P 1\nvue " + name + " " + std::to_string(id) +
                      " 0 0 0\nzclic 1 0 vers\nzclic 2 0 lien\nzclic 3 1 act3\nzclic 4 1 act4\n"
                      "zclic 50 1 act50\nzclic 5 1 autre\nzclic 3 0 act3z\nend\n",
                  id);
    }
    // Finds a zone of the current view by kind, and by id too unless that is negative. It gives
    // null if there is none, but View makes a zone for each kind the tests ask for.
    zclic* OfKind(std::int32_t kind, std::int32_t id = -1) {
        for (zclic* zone = fake.current->zones.first; zone != nullptr; zone = zone->next)
            if (zone->type == kind && (id < 0 || zone->id == id))
                return zone;
        return nullptr;
    }
};

// One view entry: the view, the mode set before it, and the calls expected in that order.
struct EntryCase {
    const char* view;
    std::int32_t id;
    std::int32_t mode;
    std::vector<std::string> calls;
};

// Several rules may fire on one entry: YU0121 in mode 1 gives the spider's view change and then
// the stars. Other rows sit on both sides of a limit, such as CH 64 and 65 or AT 19 and 20, or
// share a number between worlds, as IR0040 and CH0040 do. The mixed-case names show that case does
// not count.
TEST_F(PzDispatchTest, ViewEntryRunsEveryRuleThatFiresInOrder) {
    const EntryCase cases[] = {
        {"YU0055", 55, 0, {"maya_entree 1"}},
        {"yu0064", 64, 0, {"maya_entree 2"}},
        {"Yu0075", 75, 7, {"maya_entree 3"}},
        {"YU0198", 198, 0, {"araig_entree_warp"}},
        {"YU0198", 198, 1, {"araig_change_vue"}},
        {"YU0121", 121, 1, {"araig_change_vue", "etoiles_entree"}},
        {"IR0040", 40, 0, {"crane_entree 40"}},
        {"ir0041", 41, 0, {"crane_entree 41"}},
        {"IR0042", 42, 0, {"crane_entree 42"}},
        {"IR0006", 6, 0, {"ogham_entree"}},
        {"IR0002", 2, 0, {"croix_entree"}},
        {"IR0073", 73, 0, {"merle_entree"}},
        {"CH0040", 40, 0, {"tortues_entree_warp"}},
        {"CH0064", 64, 0, {"tortues_entree_warp"}},
        {"CH0065", 65, 0, {}},
        {"LA0001", 1, 0, {"ames_entree_warp"}},
        {"LA0060", 60, 0, {"ames_entree_warp"}},
        {"AT0019", 19, 0, {"poulpe_entree_warp"}},
        {"AT0020", 20, 0, {}},
        {"SS0031", 31, 0, {"dragon_entree"}},
        {"SS0001", 1, 0, {"coffre_entree", "statues_entree"}},
        {"ss0007", 7, 0, {"coffre_entree", "statues_entree"}},
        {"SS0012", 12, 0, {"roues_entree"}},
        {"SS0013", 13, 0, {"roues_entree"}},
        {"SS0008", 8, 0, {}},
        {"TI0010", 10, 0, {}},
        {"XX0055", 55, 0, {}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " mode " + std::to_string(c.mode));
        View(c.view, c.id);
        pz_mode = c.mode;
        Calls().clear();
        pz_entree_warp();
        EXPECT_EQ(Calls(), c.calls);
    }
}

// One click: the state set before it, then the calls, the returned value and the mode expected
// after it. The last two fields have defaults, so that only rows about the held object or the
// departure answer need to name them.
struct ClickCase {
    const char* view;
    std::int32_t id;
    std::int32_t kind;
    std::int32_t mode;
    // Only 1 lets a click in YU0402 start the canoe. With 0 or 2 nothing is called and the
    // dispatcher returns true.
    std::int32_t enablePirog;
    bool paused;
    std::vector<std::string> calls;
    bool result;
    std::int32_t modeAfter;
    const char* hand = "RIEN";
    bool departTakes = false;
};

// Pairs of rows differ in one thing to show what decides. A click of kind 3 in SS0013 reaches
// roues_gere_clic in mode 0, but in mode 5 it calls nothing and leaves the mode at 0. In YU0055
// kind 50 reaches the Maya board while kinds 3 and 4 do not.
TEST_F(PzDispatchTest, ClicksGoByWorldViewKindAndMode) {
    const ClickCase cases[] = {
        // The chest's views take every kind, then nothing else.
        {"SS0006", 6, 1, 0, 0, false, {"coffre_gere_clic", "statues_gere_clic"}, false, 0},
        {"SS0006", 6, 50, 0, 0, false, {"coffre_gere_clic", "statues_gere_clic"}, false, 0},
        {"SS0005", 5, 5, 0, 0, false, {"coffre_gere_clic"}, false, 0},
        // Mode 5 outside the chest's views: only the mode is cleared.
        {"SS0013", 13, 3, 5, 0, false, {}, false, 0},
        {"ss0031", 31, 1, 5, 0, false, {}, false, 0},
        {"SS0013", 13, 3, 0, 0, false, {"roues_gere_clic"}, false, 0},
        {"SS0013", 13, 1, 0, 0, false, {}, false, 0},
        {"SS0031", 31, 1, 0, 0, false, {"dragon_sortie"}, false, 0},
        {"SS0031", 31, 4, 0, 0, false, {"dragon_gere_clic"}, false, 0},
        // Navigation kinds.
        {"YU0055", 55, 1, 7, 0, false, {"maya_sortie 1"}, false, 7},
        {"YU0064", 64, 2, 0, 0, false, {"maya_sortie 2"}, false, 0},
        {"YU0075", 75, 1, 1, 0, false, {"maya_sortie 3", "araig_gere_depart"}, false, 1},
        {"YU0198", 198, 1, 1, 0, false, {"araig_gere_depart"}, true, 1, "RIEN", true},
        {"IR0042", 42, 1, 0, 0, false, {"crane_sortie"}, false, 0},
        {"IR0006", 6, 2, 0, 0, false, {"ogham_sortie"}, false, 0},
        {"IR0002", 2, 1, 0, 0, false, {"croix_sortie"}, false, 0},
        {"IR0073", 73, 1, 0, 0, false, {"merle_sortie"}, false, 0},
        {"SH0001", 1, 1, 0, 0, false, {"lucioles_gere_clic"}, false, 0},
        {"SH0001", 1, 3, 0, 0, false, {}, false, 0},
        // Action kinds.
        {"YU0055", 55, 50, 7, 0, false, {"maya_gere_clic 1"}, false, 7},
        {"YU0055", 55, 3, 7, 0, false, {}, false, 7},
        {"YU0055", 55, 4, 7, 0, false, {}, false, 7},
        {"YU0121", 121, 50, 0, 0, false, {"etoiles_gere_clic"}, false, 0},
        {"YU0121", 121, 3, 0, 0, false, {}, false, 0},
        {"YU0402", 402, 3, 0, 0, false, {}, true, 0},
        {"YU0402", 402, 50, 0, 2, false, {}, true, 0},
        {"YU0402", 402, 4, 0, 1, false, {"pirogue_start 1"}, false, 0},
        {"IR0042", 42, 3, 0, 0, false, {"crane_gere_clic"}, false, 0},
        {"IR0006", 6, 3, 0, 0, false, {}, false, 0},
        {"IR0006", 6, 3, 0, 0, false, {"oghamgereclic"}, false, 0, "COUTEAU_AILILL"},
        {"IR0002", 2, 50, 0, 0, false, {"croix_gere_clic"}, false, 0},
        {"IR0073", 73, 4, 0, 0, false, {}, false, 0}, // the view's click handler gave it the click
        {"CH0040", 40, 3, 0, 0, false, {"tortues_gere_clic"}, false, 0},
        {"ch0064", 64, 50, 0, 0, false, {"tortues_gere_clic"}, false, 0},
        {"CH0039", 39, 50, 0, 0, false, {}, false, 0},
        {"TI0010", 10, 3, 0, 0, false, {"mandala_gere_clic"}, false, 0},
        {"TI0010", 10, 5, 0, 0, false, {}, false, 0},
        // Pause changes nothing of a click.
        {"IR0042", 42, 3, 0, 0, true, {"crane_gere_clic"}, false, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " kind " + std::to_string(c.kind) + " mode " +
                     std::to_string(c.mode));
        View(c.view, c.id);
        pz_mode = c.mode;
        fake.V("enable_pz_pirog") = c.enablePirog;
        // The variable holds an object's id, so the name is looked up first. The hand decides in
        // IR0006, where kind 3 calls oghamgereclic only with COUTEAU_AILILL held.
        fake.V("OBJETENMAIN") = fake.DefName_GetIdName(kPzDefObjet, c.hand);
        fake.paused = c.paused;
        DepartResult() = c.departTakes;
        Calls().clear();
        EXPECT_EQ(pz_dispatch_gere_clic(OfKind(c.kind)), c.result);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(pz_mode, c.modeAfter);
    }
}

TEST_F(PzDispatchTest, TheStatueOfYu122ActsAsItsCharacterWhileShown) {
    View("YU0122", 122);
    // Drops what loading the scene logged, so that the next Take holds the click's lines alone.
    fake.Take();
    ASSERT_TRUE(OfKind(3, 1) != nullptr);
    EXPECT_FALSE(pz_dispatch_gere_clic(OfKind(3, 1)));
    EXPECT_EQ(fake.Take(),
              (std::vector<std::string>{"set CLICPERSO=1", "curseur interfac 40", "perso clicked"}));
    // Another zone, or the character hidden: nothing.
    EXPECT_FALSE(pz_dispatch_gere_clic(OfKind(3, 0)));
    fake.hiddenPersos.insert("TEZ_STATUE");
    EXPECT_FALSE(pz_dispatch_gere_clic(OfKind(3, 1)));
    EXPECT_TRUE(fake.Take().empty());
}

// Modes 0 and 5 have no frame step. Each mode is run unpaused and then paused, so an empty log in
// the second run is due to the pause and not to the mode.
TEST_F(PzDispatchTest, FrameStepsGoByModeAndNotWhilePaused) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {}},
        {1, {"araig_continue"}},
        {2, {"tortues_continue"}},
        {3, {"ames_continue"}},
        {4, {"dragon_continue"}},
        {5, {}},
        {6, {"poulpe_continue"}},
        {7, {"billes_continue"}},
    };
    for (const auto& [mode, calls] : cases) {
        pz_mode = mode;
        Calls().clear();
        fake.paused = false;
        pz_dispatch_continue();
        EXPECT_EQ(Calls(), calls) << mode;
        Calls().clear();
        fake.paused = true;
        pz_dispatch_continue();
        EXPECT_TRUE(Calls().empty()) << mode;
    }
}

// No puzzle is entered first, so the resets do not depend on one having been started. Maya has no
// quit entry among the recorders and is reset through maya_sortie, once for each of its boards 1
// to 3.
TEST_F(PzDispatchTest, QuitAllResetsEveryPuzzleInOrder) {
    pz_dispatch_terminate();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"maya_sortie 1", "maya_sortie 2", "maya_sortie 3", "tortues_quit",
                                        "pirogue_quit", "araig_quit", "ames_quit", "poulpe_quit"}));
}

TEST_F(PzDispatchTest, TheCanoeStartsOnceAndHandsTheLoopBack) {
    // Only the start is the real function; pirogue_init and pirogue_continue stay recorders, whose
    // answers steer the steps below.
    PzEntries e = Recorders();
    e.pirogue_start = pz_pirogue_start;
    pz_SetEntries(e);
    fake.loopType = 0;
    EXPECT_EQ(pz_pirogue_loop_tick(), 0); // not running
    // A number other than 1 is refused before pirogue_init is reached, as the empty log shows.
    EXPECT_FALSE(pz_pirogue_start(2));
    EXPECT_TRUE(Calls().empty());
    InitResult() = false;
    EXPECT_FALSE(pz_pirogue_start(1));
    EXPECT_EQ(fake.loopType, 0);
    InitResult() = true;
    EXPECT_TRUE(pz_pirogue_start(1));
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
    EXPECT_EQ(pz_pirogue_running, 1);
    EXPECT_FALSE(pz_pirogue_start(1)); // already running
    // Drops the pirogue_init calls of the starts above, leaving the log to the ticks alone.
    Calls().clear();
    fake.paused = true;
    // A paused tick still returns 1 and keeps the loop type, so the canoe holds the loop without
    // taking a step.
    EXPECT_EQ(pz_pirogue_loop_tick(), 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
    fake.paused = false;
    EXPECT_EQ(pz_pirogue_loop_tick(), 1);
    ContinueResult() = 0;
    EXPECT_EQ(pz_pirogue_loop_tick(), 0);
    EXPECT_EQ(fake.loopType, 0);
    EXPECT_EQ(pz_pirogue_running, 0);
    EXPECT_EQ(pz_pirogue_loop_tick(), 0);
    // Four ticks ran since the log was cleared, but only two stepped the canoe: the paused one and
    // the one after its end did not.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pirogue_continue", "pirogue_continue"}));
}

TEST_F(PzDispatchTest, TheRealCanoeSetUpRefusesUntilItIsBuilt) {
    // Replaces the recorders SetUp installed; the next test's SetUp puts them back.
    pz_SetEntries(pz_RealEntries());
    EXPECT_FALSE(pz_pirogue_start(1));
    EXPECT_EQ(fake.loopType, 0);
}

} // namespace
