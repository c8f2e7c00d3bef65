// The canoe's start, clicks and run on the recording host.
#include "tests/game1/pirogue/pz_pirogue_fixture.h"

#include <algorithm>
#include <cstring>

namespace pz_testing {
namespace {

// The canoe databases drawn, each change once, in order.
std::vector<std::string> CanoeChanges(const std::vector<std::string>& draws) {
    std::vector<std::string> changes;
    for (const std::string& draw : draws) {
        const std::string name = draw.substr(0, draw.find(' '));
        if (name.rfind("PR", 0) == 0)
            continue;
        if (changes.empty() || changes.back() != name)
            changes.push_back(name);
    }
    return changes;
}

TEST(PzPirogueAnim, TheLettersChooseTheCanoesDatabase) {
    struct Case {
        char last, letter, following;
        int chosen; // 0 C1, 1 g1, 2 h1, 3 a1; -1 none
    };
    const Case cases[] = {
        {'A', 'B', 'A', 1},  {'A', 'C', 'A', 3},  {'A', 'D', 'A', 2},  {'A', 'G', 'H', 1},
        {'A', 'G', 'A', -1}, {'A', 'H', 'G', 3},  {'A', 'H', 'H', -1}, {'B', 'A', 'A', 0},
        {'C', 'A', 'A', 0},  {'D', 'A', 'A', 0},  {'G', 'A', 'A', 0},  {'H', 'A', 'A', 0},
        {'G', 'H', 'A', 0},  {'H', 'G', 'A', 0},  {'B', 'C', 'A', -1}, {'A', 'P', 'A', -1},
        {'P', 'A', 'A', -1}, {'G', 'B', 'A', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pirogue_choose_anim(c.last, c.letter, c.following), c.chosen)
            << c.last << " " << c.letter << " " << c.following;
}

TEST_F(PirogTest, TheStartLoadsEverythingInOrderAndTakesTheLoop) {
    fake.loopType = 0;
    ASSERT_TRUE(Start());
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
    EXPECT_EQ(pz_pirogue_running, 1);
    const std::vector<std::string> dbs = fake.With("db ");
    ASSERT_EQ(dbs.size(), 13u);
    EXPECT_EQ(dbs[0], "db 3d\\pz_pirog\\C1.db camera");
    EXPECT_EQ(dbs[5], "db 3d\\pz_pirog\\e1.db");
    EXPECT_EQ(dbs[6], "db 3d\\pz_pirog\\PRbc.db");
    EXPECT_EQ(dbs[12], "db 3d\\pz_pirog\\PRvi.db");
    EXPECT_EQ(fake.log.front(), "cmd (flag103=1)");
    EXPECT_FALSE(fake.With("warp800 0 pz_pirogue_init()").empty());
    EXPECT_FALSE(fake.With("size 640x480").empty());
    EXPECT_EQ(fake.With("curseur interfac 40").size(), 1u);
    // The cache of sprite 0 is there: the windows are read, none is cut or written.
    EXPECT_EQ(fake.With("read cache\\pz_pirog\\zbf\\").size(), 33u);
    EXPECT_TRUE(fake.With("zbf ").empty());
    EXPECT_TRUE(fake.With("write ").empty());
    // A second start while the canoe runs is refused.
    EXPECT_FALSE(Start());
    EXPECT_EQ(fake.camera.ProjectionKind(), Velkgen::Camera::kParallel);
}

TEST_F(PirogTest, AMissingBankLeavesNothingBehindAndAGoodStartFollows) {
    fake.missingBanks = {"ponPirog.spr"};
    fake.configWidth = 800;
    EXPECT_FALSE(Start());
    EXPECT_EQ(fake.loopType, 0);
    EXPECT_EQ(pz_pirogue_running, 0);
    EXPECT_EQ(fake.With("libere SolPirog.spr").size(), 1u);
    EXPECT_FALSE(fake.With("warp800 1 pz_pirogue_quit()").empty());
    EXPECT_FALSE(fake.With("size 800x600").empty());
    EXPECT_TRUE(fake.With("db ").empty());
    fake.missingBanks.clear();
    EXPECT_TRUE(Start());
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
}

TEST_F(PirogTest, AMissingDatabaseQuitsAndRefusesTheStart) {
    for (const char* name : {"h1.db", "PRve.db"}) {
        fake.missingDatabases = {name};
        fake.log.clear();
        EXPECT_FALSE(Start()) << name;
        EXPECT_EQ(fake.loopType, 0) << name;
        EXPECT_FALSE(fake.With("warp800 1").empty()) << name;
        EXPECT_EQ(fake.depthTest, nullptr);
    }
}

TEST_F(PirogTest, EscapeQuitsAndGivesBackTheLoop) {
    fake.loopType = 4;
    ASSERT_TRUE(Start());
    Frame();
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
    fake.key = 1;
    Frame();
    EXPECT_EQ(fake.loopType, 4);
    EXPECT_EQ(pz_pirogue_running, 0);
    EXPECT_EQ(fake.key, 0);
    EXPECT_FALSE(pz_Pirogue().loaded);
    EXPECT_EQ(fake.depthTest, nullptr);
    // The puzzle left unsolved.
    EXPECT_EQ(fake.V("finpirogue"), 0);
    // Paused: nothing is drawn and the loop stays.
    ASSERT_TRUE(Start());
    fake.paused = true;
    const std::size_t flips = fake.With("flip").size();
    EXPECT_EQ(pz_pirogue_loop_tick(), 1);
    EXPECT_EQ(fake.With("flip").size(), flips);
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
}

TEST_F(PirogTest, ClicksPickDropSwapAndTurnTiles) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    // Pick position 0 (sprite 12): it is held, the cursor is its sprite.
    Click(0);
    EXPECT_EQ(p.held_sprite, 12);
    EXPECT_EQ(p.pick_case, 0);
    EXPECT_EQ(p.plateau[0].sprite, -1);
    EXPECT_EQ(fake.With("curseur ").back(), "curseur SolPirog.spr 12");
    // A right click while holding turns the held tile.
    Click(4, true);
    EXPECT_EQ(p.held_sprite, 13);
    // Dropping it on its own empty position puts it back.
    Click(0);
    EXPECT_EQ(p.held_sprite, -1);
    EXPECT_EQ(p.plateau[0].sprite, 13);
    // Pick 1 and drop on 2: the tiles change places.
    Swap(1, 2);
    EXPECT_EQ(p.plateau[1].sprite, 6);
    EXPECT_EQ(p.plateau[2].sprite, 9);
    EXPECT_EQ(p.plateau[1].tile, 1);
    EXPECT_EQ(p.plateau[2].tile, 2);
    // Right clicks on 8 and outside the board do nothing.
    Click(8, true);
    Click(-1, true);
    EXPECT_EQ(p.plateau[8].sprite, 32);
    // Picking and clicking outside puts the tile back.
    Click(3);
    Click(-1);
    EXPECT_EQ(p.plateau[3].sprite, 22);
    EXPECT_EQ(p.held_sprite, -1);
    // Holding and clicking position 8 puts it back and launches the canoe.
    Click(5);
    Click(8);
    EXPECT_EQ(p.plateau[5].sprite, 3);
    EXPECT_TRUE(p.running);
}

// A pointer gone off the window lights no position, with a tile in hand or without, whatever place it was
// last seen at; the tile in hand and the arrow stay where they were (drawn as the game's arrow, which the
// display leaves out while the pointer is away), and the position is lit again at its return.
TEST_F(PirogTest, APointerOffTheWindowLightsNothingAndTheTileInHandStays) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    const auto lit = [&] {
        std::vector<std::string> found;
        for (const std::string& line : fake.With("aff SolPirog.spr"))
            if (line.back() == '1')
                found.push_back(line);
        return found;
    };
    for (const bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "a tile in hand" : "nothing in hand");
        if (holding)
            Click(4);
        const auto [x, y] = Inside(1);
        fake.mouseX = x;
        fake.mouseY = y;
        fake.log.clear();
        Frame();
        EXPECT_EQ(p.hover_case, 1);
        EXPECT_EQ(lit().size(), 1u) << "position 1 lit under the pointer";
        const std::vector<std::string> held = fake.With("aff curseur");
        // Empty-handed the puzzle's pointer, in hand the tile, is drawn as the game's arrow: the display
        // shows the picture without it while the pointer is off the window.
        EXPECT_EQ(held.size(), 1u);
        fake.pointerAway = true;
        fake.log.clear();
        Frame();
        EXPECT_EQ(p.hover_case, -1);
        EXPECT_TRUE(lit().empty());
        EXPECT_EQ(fake.With("aff curseur"), held) << "the tile in hand where it was";
        fake.pointerAway = false;
        fake.log.clear();
        Frame();
        EXPECT_EQ(p.hover_case, 1);
        EXPECT_EQ(lit().size(), 1u);
    }
    EXPECT_NE(p.held_sprite, -1) << "the tile is still in hand";
}

TEST_F(PirogTest, WithTheStartLayoutTheCanoeStopsAtTheFirstGap) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    Click(8);
    ASSERT_TRUE(p.running);
    for (int i = 0; i < 400 && p.running; ++i)
        Frame();
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.trajet[p.step + 2].gap, 1);
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
    EXPECT_EQ(fake.V("finpirogue"), 0);
}

TEST_F(PirogTest, TheSolvedRiverTakesTheCanoePastTheStonesInOrderToTheEnd) {
    fake.loopType = 3;
    ASSERT_TRUE(Start());
    Solve();
    PzPirogue& p = pz_Pirogue();
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(p.plateau[k].tile, Velkgen::Tools::PirogSolvedTiles()[static_cast<std::size_t>(k)]) << k;
    for (int i = 0; i < p.nb_trajet; ++i)
        EXPECT_EQ(p.trajet[i].gap, 0) << i << " " << pz_PointName(p.trajet[i].name);
    fake.log.clear();
    fake.draws.clear();
    Click(8);
    int frames = 0;
    std::vector<int> holds;
    while (fake.loopType == kPzLoopCanoe && frames < 3000) {
        const Velkgen::Vec3 before = p.current_anim_perso != nullptr
                                         ? p.current_anim_perso->frame.GetPosition(Velkgen::WorldFrame())
                                         : Velkgen::Vec3{};
        const bool hold = p.current_anim_perso != nullptr && p.current_anim_perso->holdCount > 0;
        Frame();
        ++frames;
        if (hold && p.current_anim_perso != nullptr) {
            EXPECT_EQ(p.current_anim_perso->frame.GetPosition(Velkgen::WorldFrame()), before);
        }
        holds.push_back(hold);
    }
    EXPECT_EQ(fake.loopType, 3);
    EXPECT_EQ(pz_pirogue_running, 0);
    EXPECT_EQ(fake.With("cmd (NewSound="),
              (std::vector<std::string>{"cmd (NewSound=107)", "cmd (NewSound=108)", "cmd (NewSound=109)",
                                        "cmd (NewSound=106)", "cmd (NewSound=107)", "cmd (NewSound=108)",
                                        "cmd (NewSound=109)"}));
    EXPECT_EQ(fake.With("set FINPIROGUE=1").size(), 1u);
    EXPECT_EQ(fake.With("set PIROGUE_JUSTFINISHED=1").size(), 1u);
    EXPECT_EQ(fake.With("CtrlScenarIN").size(), 1u);
    // The canoe changes its database at the animation letters: g1 at B and back, h1 at D and back, g1 at G
    // before H and back at H; each change holds the canoe 5 frames.
    EXPECT_EQ(CanoeChanges(fake.draws),
              (std::vector<std::string>{"C1.db", "g1.db", "C1.db", "h1.db", "C1.db", "g1.db", "C1.db"}));
    EXPECT_EQ(std::count(holds.begin(), holds.end(), 1), 6 * 5);
    // A second finish does not run the scene's pass again.
    ASSERT_TRUE(Start());
    EXPECT_EQ(fake.V("finpirogue"), 1);
}

TEST_F(PirogTest, StonesPassedOutOfOrderAreHiddenButNotCountedAndTheMouthStopsTheCanoe) {
    ASSERT_TRUE(Start());
    Solve();
    PzPirogue& p = pz_Pirogue();
    // Stone 1 where stone 6 lies, and stone 6 where stone 1 lies.
    std::swap(p.pierres[1], p.pierres[6]);
    Click(8);
    for (int i = 0; i < 3000 && p.running; ++i)
        Frame();
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.visits, 7);
    EXPECT_EQ(p.correct, 5);
    EXPECT_FALSE(p.win);
    for (const PzPierre& stone : p.pierres)
        EXPECT_EQ(stone.shown, 0);
    EXPECT_EQ(pz_PointName(p.trajet[p.step].name), "W9A279");
    EXPECT_EQ(fake.V("finpirogue"), 0);
    EXPECT_EQ(fake.loopType, kPzLoopCanoe);
}

TEST_F(PirogTest, ATileMoveStopsTheRunAndPutsTheCanoeBackAtTheSource) {
    ASSERT_TRUE(Start());
    Solve();
    PzPirogue& p = pz_Pirogue();
    Click(8);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_GT(p.step, 0);
    Click(0, true);
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.step, 0);
    const Velkgen::Vec3 at = p.canoes[0].frame.GetPosition(Velkgen::WorldFrame());
    EXPECT_NEAR(at.x, p.trajet[0].x, 1e-3);
    EXPECT_NEAR(at.y, p.trajet[0].y, 1e-3);
    for (const PzPierre& stone : p.pierres)
        EXPECT_EQ(stone.shown, 1);
}

TEST_F(PirogTest, CloseAndLastPointsAreAllPassedAndNoPointAfterTheTableIsRead) {
    // A table of 400 points that ends the river: the last step reads no point past the table.
    std::vector<Velkgen::Tools::RiverPoint> points;
    points.push_back({"X9E1", 0.0f, 0.0f, 0.0f});
    for (int i = 1; i + 1 < MAX_COORD_TRAJET; ++i)
        points.push_back({"W9P" + std::to_string(i), 0.5f * static_cast<float>(i), 0.0f, 0.0f});
    points.push_back({"X9S400", 200.0f, 0.0f, 0.0f});
    SetRiver(Velkgen::Tools::PirogRiverText(points));
    fake.files[kRiverPath].resize(fake.files[kRiverPath].size());
    // The stones' points are not in this river: their lookup is a fatal report, so they get names here.
    try {
        Start();
    } catch (const PzFatal&) {
    }
    PzPirogue& p = pz_Pirogue();
    ASSERT_EQ(p.nb_trajet, MAX_COORD_TRAJET);
    for (int k = 0; k < kPzPirogueStones; ++k)
        std::strncpy(p.pierres[k].point, "X9E1", 8);
    p.loaded = true;
    p.current_anim_perso = &p.canoes[0];
    p.step = 0;
    p.running = true;
    p.finished = false;
    p.current_anim_perso->frame.SetPosition(Velkgen::WorldFrame(), {0.0f, 0.0f, 0.0f});
    int frames = 0;
    while (p.running && frames < 1000) {
        pirogue_avance();
        ++frames;
    }
    EXPECT_TRUE(p.finished);
    EXPECT_EQ(p.step, MAX_COORD_TRAJET - 1);
    // Three points (0.5 apart) passed a frame: 200 units at 1.5 a frame.
    EXPECT_EQ(frames, 134);
}

} // namespace
} // namespace pz_testing
