// The spider web's rules on the recording host over the generated web: the stage from the script
// variables, the spiders' next cell as a table, the scripted walks of the stages (pickups, leaving, a
// blocked move and the catch, the swallowed clicks), the sword, the feather, the second spider, the way
// out, the return after a load and the clicks on a spider.
#include "tests/game1/araig/araig_rules_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

namespace {

using pz_testing::AraigRulesTest;
using pz_testing::PzFatal;

// Matches a whole log line, its "cmd ", "after " or "db " prefix included; part of a line does not
// count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The way in for stage 1 that keeps the spider off the player's track, round to the far entrance.
const std::vector<std::int32_t> kToTheCentre = {199, 213, 230, 213, 214, 231, 248, 249, 265};
// Stops at 215, still inside the web, so that the caller can clear the log and check the commands
// of the last move to 200 alone.
const std::vector<std::int32_t> kBackOut = {252, 235, 218, 201, 216, 215};

TEST_F(AraigRulesTest, TheStageFollowsTheStagesWon) {
    struct Case {
        int f1, f2, f3, stage;
    };
    // The stage is one more than the wins counted from the first without a gap: {0, 1, 1} stays at
    // 1 and {1, 0, 1} at 2. Any nonzero value counts as won, as {5, 7, 0} shows.
    const Case cases[] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}, {1, 1, 1, 4},
                          {0, 1, 1, 1}, {1, 0, 1, 2}, {5, 7, 0, 3}};
    for (const Case& c : cases) {
        fake.V("finaraign1") = c.f1;
        fake.V("finaraign2") = c.f2;
        fake.V("finaraign3") = c.f3;
        EXPECT_EQ(pz_araig_stage(), c.stage) << c.f1 << c.f2 << c.f3;
        EXPECT_EQ(S().num_puz_araig, c.stage);
    }
}

TEST_F(AraigRulesTest, RingsAndPositionsOfTheCells) {
    struct Case {
        int view, ring, position;
    };
    // The expected values follow one rule: with n = view - 201, the ring is n / 16 + 1 and the
    // position is n % 16 less one for each ring passed, wrapped to 0..15. For 249, n is 48, which
    // gives ring 4 and 0 - 3 = 13. Cells with equal positions lie on one spoke, such as 213, 230,
    // 247 and 264, all at 12. The centre, 265, is ring 5, position 0.
    const Case cases[] = {{201, 1, 0},  {216, 1, 15}, {217, 2, 15}, {218, 2, 0},  {232, 2, 14},
                          {233, 3, 14}, {234, 3, 15}, {235, 3, 0},  {248, 3, 13}, {249, 4, 13},
                          {251, 4, 15}, {252, 4, 0},  {264, 4, 12}, {265, 5, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(pz_araig_ring(c.view), c.ring) << c.view;
        EXPECT_EQ(pz_araig_position(c.view), c.position) << c.view;
    }
}

TEST_F(AraigRulesTest, TheSpidersNextCell) {
    fill_coord_warps();
    S().nb_acteurs = 1;
    S().acteurs[0].kind = kAraigSmallSpider;
    struct Case {
        int spider, player, excluded, next;
        const char* why;
    };
    // Read the rows by ring and position. Spider 264 is at position 12 of ring 4 and player 212 at
    // 11, so it steps to 263. Spider 218 is at 0 and player 230 at 12; twelve steps forward are
    // more than seven, so it goes back to 217. Ring 2 is broken between 230 and 231, which forces
    // the detours by rings 1 and 3. An excluded cell of -1 excludes nothing.
    const Case cases[] = {
        {265, 213, -1, 264, "from the centre: the neighbour nearest the player"},
        {249, 201, -1, 265, "far round the ring: back towards the centre"},
        {247, 230, -1, 230, "on the player's spoke, further in: straight out"},
        {264, 212, -1, 263, "round the ring to the previous cell"},
        {262, 212, -1, 263, "round the ring to the next cell"},
        {249, 213, -1, 264, "previous of the first cell of ring 4 wraps"},
        {264, 214, -1, 249, "next of the last cell of ring 4 wraps"},
        {218, 230, -1, 217, "more than seven behind: the other way round"},
        {217, 230, -1, 232, "previous of the first cell of ring 2 wraps"},
        {231, 228, -1, 248, "round the break of ring 2 by ring 3"},
        {231, 211, -1, 214, "round the break of ring 2 by ring 1 when the player is there"},
        {230, 218, -1, 247, "the break's other side by ring 3"},
        {230, 216, -1, 213, "the break's other side by ring 1"},
        {264, 212, 263, 247, "the excluded cell, further in: the neighbour farthest from the centre"},
        {218, 230, 217, 217, "the excluded cell on the player's ring is kept"},
        {212, 229, -1, 229, "outside the player: towards the centre"},
        {214, 228, -1, 213, "not across the break towards 231"},
        {213, 232, -1, 214, "not across the break towards 230 (231-232)"},
        {213, 218, -1, 214, "not across the break towards 230 (217-220)"},
        {213, 226, -1, 230, "towards 230 when the player is on its side"},
    };
    // The spider's cell and the player's view are set directly, so no entry or frame runs between
    // the rows and each answer depends on its row alone.
    for (const Case& c : cases) {
        S().acteurs[0].cell = c.spider;
        fake.current = fake.FindVue(c.player);
        EXPECT_EQ(araignee_next_case(0, c.excluded), c.next)
            << c.spider << " -> " << c.player << ": " << c.why;
    }
}

TEST_F(AraigRulesTest, ACellMissingFromTheSceneIsFatal) {
    fill_coord_warps();
    S().nb_acteurs = 1;
    S().acteurs[0].kind = kAraigSmallSpider;
    // 266 is the first number past the centre, 265, so the generated scene has no view for it.
    S().acteurs[0].cell = 266;
    fake.current = fake.FindVue(230);
    try {
        araignee_next_case(0, -1);
        // Reached only when the call returns; the recording host reports a fatal error by throwing
        // PzFatal, which the handler below checks.
        ADD_FAILURE() << "no fatal report";
    } catch (const PzFatal& fatal) {
        // The two escapes are the UTF-8 bytes of the accented letter. The literal is split before
        // the last "e" because that letter is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        EXPECT_STREQ(fatal.what(), "pz_araig : find_connected_cases() : case 266 non trouv\xc3\xa9"
                                   "e");
    }
}

// A view with more destinations than a cell can hold keeps the first 256, with a warning naming it.
TEST_F(AraigRulesTest, NeighboursAreCutAt256WithAWarning) {
    wam_free_game();
    std::string text = "version 2.08\nlieu toile 7\nvue yu0240.hnm 240 0 0 0\n";
    // The 300 destinations cycle through the 65 cells 201 to 265, so the value at an index tells
    // which destination was kept there. Index 255 is 3 * 65 + 60 and must hold 261, which shows
    // that the first 256 are kept in order and the rest dropped.
    for (int i = 0; i < 300; ++i)
        text += "destination - " + std::to_string(201 + i % 65) + " 0 0 999 999 999 999\n";
    text += "end\n";
    const scene_tool::DescriptionResult built = scene_tool::BuildFromDescription(text);
    ASSERT_TRUE(built.ok) << built.error;
    testing_files::WriteFile(folder_ / "big.wam", built.bytes);
    ASSERT_TRUE(wam_load_game("big.wam"));
    std::int32_t neighbours[kAraigMaxNeighbours];
    EXPECT_EQ(find_connected_cases(240, neighbours), 256);
    EXPECT_EQ(neighbours[0], 201);
    EXPECT_EQ(neighbours[255], 201 + 255 % 65);
    const std::vector<std::string> warnings = fake.With("warning ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("240"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("yu0240.hnm"), std::string::npos) << warnings[0];
    // The first scene's warning is removed, so the check at the end sees just what the second
    // scene logs.
    fake.log.clear();
    // 256 exactly are kept without a word.
    wam_free_game();
    text = "version 2.08\nlieu toile 7\nvue yu0240.hnm 240 0 0 0\n";
    // The same destination is given 256 times and the count is still 256: repeated neighbours are
    // not merged.
    for (int i = 0; i < 256; ++i)
        text += "destination - 201 0 0 999 999 999 999\n";
    const scene_tool::DescriptionResult exact = scene_tool::BuildFromDescription(text + "end\n");
    ASSERT_TRUE(exact.ok) << exact.error;
    testing_files::WriteFile(folder_ / "big.wam", exact.bytes);
    ASSERT_TRUE(wam_load_game("big.wam"));
    EXPECT_EQ(find_connected_cases(240, neighbours), 256);
    EXPECT_TRUE(fake.With("warning ").empty());
}

TEST_F(AraigRulesTest, ArmingAtTheApproach) {
    // A nonzero lure cell means that the feather has been spent, so arming gives it back with the
    // PLUME command. Without a lure, arming logs the sword command alone, as the test of the
    // return after a load expects.
    S().leurre_case = 240;
    Enter(198);
    EXPECT_EQ(pz_mode, 1);
    EXPECT_FALSE(S().active);
    EXPECT_EQ(S().num_puz_araig, 1);
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "cmd (sacados=NOT_EPEE)");
    EXPECT_EQ(commands[1], "cmd (sacados=PLUME)");
    EXPECT_TRUE(Has(fake.log, "clear all"));
    // The entrances from the approach change nothing.
    fake.log.clear();
    // 199 lies between the approach and the web. The puzzle becomes active on a cell of ring 1,
    // such as 213.
    ASSERT_TRUE(Go(199));
    EXPECT_FALSE(S().active);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(AraigRulesTest, StageOneFetchesTheCaterpillarAndLeaves) {
    Enter(198);
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(213));
    EXPECT_TRUE(S().active);
    EXPECT_TRUE(S().loaded);
    for (const char* db : {"db 3d\\pz_araig\\PARmar.DB", "db 3d\\pz_araig\\PARstby.DB",
                           "db 3d\\pz_araig\\chenille.DB", "secondary pz_araig\\", "secondary -"})
        EXPECT_TRUE(Has(fake.log, db)) << db;
    EXPECT_FALSE(Has(fake.log, "db 3d\\pz_araig\\sauterelle.DB"));
    // The spider starts at the centre and aims at the ring 4 cell on the player's spoke: 213 and
    // 264 are both at position 12. Entering at 215 gives 250 instead, both at position 14.
    EXPECT_EQ(Spiders(), "265>264");
    EXPECT_EQ(S().acteurs[1].kind, kAraigCaterpillar);
    EXPECT_EQ(S().acteurs[0].heading_offset, std::numbers::pi_v<float> / 2.0f);
    Settle();
    // The walk in; each step, the spider one step after the player.
    const std::vector<std::int32_t> way(kToTheCentre.begin() + 2, kToTheCentre.end() - 1);
    // The slice leaves out 199 and 213, already entered above, and the centre, which is entered
    // separately after the log is cleared so that the pickup's commands stand alone.
    ASSERT_TRUE(Walk(way));
    EXPECT_EQ(Spiders(), "248>248");
    fake.log.clear();
    ASSERT_TRUE(Go(265));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"cmd (sacados=CHENILLE)", "cmd (NewSound=104)"}));
    EXPECT_EQ(S().chenille_prise, 1);
    EXPECT_EQ(S().acteurs[1].kind, kAraigRemoved);
    EXPECT_TRUE(Carries("CHENILLE"));
    // The caterpillar reaches the hand one frame later.
    Frame();
    EXPECT_NE(fake.V("OBJETENMAIN"), Obj("CHENILLE"));
    Frame();
    EXPECT_EQ(fake.V("OBJETENMAIN"), Obj("CHENILLE"));
    EXPECT_TRUE(Has(fake.log, "en main " + std::to_string(Obj("CHENILLE"))));
    Settle();
    ASSERT_TRUE(Walk(kBackOut));
    fake.log.clear();
    ASSERT_TRUE(Go(200));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"cmd (FuiteToileAraig=1)", "cmd (NextWarpInvalide=1)",
                                                    "cmd (finaraign1=1)"}));
    EXPECT_FALSE(S().active);
    EXPECT_FALSE(S().loaded);
    EXPECT_EQ(S().nb_acteurs, 0);
    // Carrying the caterpillar out sets finaraign1, and the stage is worked out again during the
    // same move, so it is already 2 here.
    EXPECT_EQ(S().num_puz_araig, 2);
    EXPECT_EQ(pz_mode, 1);
}

// Stages 2 and 4: the grasshopper at 251, and back out by an entrance (the spiders put back at the centre
// between the two).
TEST_F(AraigRulesTest, StagesTwoAndFourFetchTheGrasshopper) {
    for (int stage : {2, 4}) {
        // The puzzle's reset is followed by setting the mode, the bag and the hand, which the test
        // keeps apart from the puzzle's state; otherwise the second pass would start with the
        // grasshopper of the first.
        pz_ResetPuzzles();
        pz_mode = 0;
        fake.inventory.clear();
        fake.V("OBJETENMAIN") = 0;
        Won(stage - 1);
        Enter(198);
        ASSERT_TRUE(Go(199));
        ASSERT_TRUE(Go(213));
        ASSERT_EQ(S().num_puz_araig, stage);
        EXPECT_EQ(Spiders(), "265>264");
        EXPECT_EQ(S().acteurs[1].kind, kAraigGrasshopper);
        EXPECT_EQ(S().acteurs[1].cell, 251);
        fake.log.clear();
        // The player is put on the grasshopper's cell without a click, so neither a walking spider
        // nor a barred way can refuse the move.
        Enter(251);
        EXPECT_EQ(Commands(), (std::vector<std::string>{"cmd (sacados=SAUTERELLE)", "cmd (NewSound=105)"}));
        EXPECT_EQ(S().attaque, 1);
        EXPECT_EQ(S().sauterelle_prise, 1);
        EXPECT_EQ(S().acteurs[1].kind, kAraigRemoved);
        Frame();
        Frame();
        EXPECT_EQ(fake.V("OBJETENMAIN"), Obj("SAUTERELLE"));
        // The spider that came at the player there goes back to the centre.
        for (int i = 0; i < S().nb_acteurs; ++i) {
            Acteur& a = S().acteurs[i];
            a.cell = a.target = 265;
            a.progress = a.turn = 0.0f;
            a.heading = a.target_heading;
        }
        // The attack and the second spider are cancelled by hand as well. With every spider at
        // rest in the centre, the way to 199 is open again.
        S().second = 0;
        S().attaque = 0;
        Enter(213);
        Settle();
        fake.log.clear();
        ASSERT_TRUE(Go(199)) << Here() << " " << Spiders() << " " << S().active;
        std::vector<std::string> expected = {"cmd (FuiteToileAraig=1)", "cmd (NextWarpInvalide=1)"};
        // Stage 2 won, the leaving goes on with the rule of stage 3, now the stage.
        if (stage == 2) {
            expected.push_back("cmd (finaraign2=1)");
            expected.push_back("cmd (sacados=NOT_EPEE)");
        }
        EXPECT_EQ(Commands(), expected) << stage;
        EXPECT_TRUE(Has(fake.log, "clear all")) << stage;
        EXPECT_EQ(S().nb_acteurs, 0);
        EXPECT_FALSE(S().active);
        // Stage 4 is the last: leaving with its grasshopper logs no finaraign command and the
        // stage stays at 4.
        EXPECT_EQ(S().num_puz_araig, stage == 2 ? 3 : 4);
        EXPECT_TRUE(Carries("SAUTERELLE"));
    }
}

TEST_F(AraigRulesTest, LeavingWithoutTheObjectKeepsTheStage) {
    struct Case {
        int won;
        const char* extra; // a command leaving adds
    };
    // Stage 3 takes the sword back on each leaving, whether the stage was won or not, hence the
    // extra command after two wins.
    const Case cases[] = {{0, nullptr}, {1, nullptr}, {2, "cmd (sacados=NOT_EPEE)"}, {3, nullptr}};
    for (const Case& c : cases) {
        pz_ResetPuzzles();
        pz_mode = 0;
        Won(c.won);
        // Hold puts the object in both the bag and the hand, and clearing the bag then leaves it
        // in the hand alone. No finaraign command is expected below, so an object that is only in
        // the hand does not win a stage.
        Hold("SAUTERELLE");
        fake.inventory.clear();
        Enter(198);
        ASSERT_TRUE(Go(199));
        ASSERT_TRUE(Go(213));
        Settle();
        fake.log.clear();
        ASSERT_TRUE(Go(199));
        std::vector<std::string> expected = {"cmd (FuiteToileAraig=1)", "cmd (NextWarpInvalide=1)"};
        if (c.extra != nullptr)
            expected.push_back(c.extra);
        EXPECT_EQ(Commands(), expected) << c.won;
        EXPECT_FALSE(S().active);
        EXPECT_EQ(pz_araig_stage(), c.won + 1);
    }
}

TEST_F(AraigRulesTest, NavigationClicksAreSwallowedWhileASpiderWalksOrTurns) {
    Enter(198);
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(213));
    // Turning towards 264.
    ASSERT_NE(S().acteurs[0].turn, 0.0f);
    EXPECT_FALSE(Go(212));
    EXPECT_EQ(Here(), 213);
    int frames = 0;
    // The frame limit makes a turn that never ends fail at the checks below instead of hanging the
    // test. The extra frame after the loop lets the walk begin, so that progress is above zero.
    while (S().acteurs[0].turn != 0.0f && frames++ < 200)
        Frame();
    Frame();
    // Walking.
    ASSERT_GT(S().acteurs[0].progress, 0.0f);
    EXPECT_FALSE(Go(212));
    // Leaving is refused like any other move while the spider walks, and the check below makes
    // sure that the refused click ran none of the leaving's commands.
    EXPECT_FALSE(Go(199));
    EXPECT_EQ(Here(), 213);
    EXPECT_TRUE(Commands().empty() || !Has(Commands(), "cmd (FuiteToileAraig=1)"));
    Settle();
    EXPECT_TRUE(Go(212));
}

TEST_F(AraigRulesTest, ABlockedMoveBringsTheSpiderOnAndItCatchesThePlayer) {
    Enter(198);
    ASSERT_TRUE(Walk({199, 213, 230}));
    // Player and spider now face each other on the spoke at position 12: the player at 230 in ring
    // 2, the spider at 247 in ring 3, standing still. The next click inwards is therefore refused
    // because the way is barred, not because the spider is busy.
    EXPECT_EQ(Spiders(), "247>247");
    ASSERT_TRUE(Walk({}));
    fake.log.clear();
    EXPECT_FALSE(Go(247));
    EXPECT_EQ(Here(), 230);
    EXPECT_EQ(S().attaque, 1);
    EXPECT_EQ(Spiders(), "247>230");
    // The refused move also changes the spider's database to the walking one, since it sets out
    // for the player's cell.
    EXPECT_EQ(S().acteurs[0].database, &S().db[kDbPARmar]);
    // It turns, then comes on and stops to threaten at 0.3 of the way.
    int frames = 0;
    while (S().attaque == 1 && frames++ < 500)
        Frame();
    ASSERT_EQ(S().attaque, 2);
    EXPECT_GE(S().acteurs[0].progress, 0.3f);
    // The spider stops on the first frame at or past 0.3, so it may overshoot by less than one
    // frame's step. The upper bound allows for a step of up to 0.02.
    EXPECT_LT(S().acteurs[0].progress, 0.3f + 0.02f);
    const float stopped = S().acteurs[0].progress;
    Frame();
    EXPECT_EQ(S().acteurs[0].progress, stopped);
    // Caught when the threat next reaches its end.
    frames = 0;
    while (!fake.reloadPending && frames++ < 100)
        Frame();
    // The catch only asks for the view to be reloaded. The player is moved and the stage ended in
    // the next Frame, which takes the request and runs the entry code, so the log is cleared
    // between the two.
    ASSERT_TRUE(fake.reloadPending);
    EXPECT_EQ(S().attrape, 1);
    EXPECT_EQ(S().acteurs[0].frame, 0);
    fake.log.clear();
    Frame();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"after (cinema=46)", "cmd (sacados=NOT_CHENILLE)"}));
    EXPECT_TRUE(Has(fake.log, "SetCurrentVue yu0200.hnm"));
    EXPECT_EQ(Here(), 200);
    EXPECT_FALSE(S().active);
    EXPECT_EQ(S().nb_acteurs, 0);
    EXPECT_EQ(S().attrape, 0);
    EXPECT_EQ(pz_mode, 1);
    // Back in, the stage starts again.
    ASSERT_TRUE(Go(215));
    EXPECT_TRUE(S().active);
    EXPECT_EQ(Spiders(), "265>250");
}

// What a catch takes back in each stage, and where it puts the player.
TEST_F(AraigRulesTest, TheCatchOfEachStage) {
    struct Case {
        int stage;
        bool lure, skull;
        std::vector<std::string> commands;
        const char* view;
    };
    // Stages 1 and 3 put the player back at 200, stages 2 and 4 at 199. In stage 3 a placed lure
    // brings the feather back and a skull already taken is lost; without them just the sword goes.
    const Case cases[] = {
        {1, false, false, {"after (cinema=46)", "cmd (sacados=NOT_CHENILLE)"}, "yu0200.hnm"},
        {2, false, false, {"after (cinema=46)", "cmd (sacados=NOT_SAUTERELLE)"}, "yu0199.hnm"},
        {4, false, false, {"after (cinema=46)", "cmd (sacados=NOT_SAUTERELLE)"}, "yu0199.hnm"},
        {3, false, false, {"after (cinema=46)", "cmd (sacados=NOT_EPEE)"}, "yu0200.hnm"},
        {3,
         true,
         true,
         {"after (cinema=46)", "cmd (sacados=PLUME)", "cmd (sacados=NOT_EPEE)",
          "cmd (sacados=NOT_CRANE_ARAIG2)"},
         "yu0200.hnm"},
    };
    for (const Case& c : cases) {
        Enter(230);
        // The state is set by hand and pz_araig_attrape called directly, so no spider has to walk
        // up to the player. The actor count of 2 is there to show that the catch brings it to 0.
        S().num_puz_araig = c.stage;
        S().active = true;
        S().leurre_case = c.lure ? 240 : 0;
        S().crane_pris = c.skull ? 1 : 0;
        S().attrape = 1;
        S().nb_acteurs = 2;
        fake.log.clear();
        pz_araig_attrape();
        EXPECT_EQ(Commands(), c.commands) << c.stage;
        EXPECT_EQ(std::string(fake.current->name), c.view);
        EXPECT_FALSE(S().active);
        EXPECT_EQ(S().nb_acteurs, 0);
    }
}

// Groups the stage 3 tests around one helper that brings the player and the large spider face to
// face. The helper resets the puzzle first, so a test may call it more than once to try another
// spider cell.
class AraigStageThree : public AraigRulesTest {
protected:
    // Into the web at 213 in stage 3, then the player put at 247 with the sword, the large spider standing at
    // the cell given.
    void SwordAt247(std::int32_t spider) {
        pz_ResetPuzzles();
        pz_mode = 0;
        fake.inventory.clear();
        Won(2);
        Enter(198);
        ASSERT_TRUE(Go(199));
        ASSERT_TRUE(Go(213));
        ASSERT_EQ(S().num_puz_araig, 3);
        // Entering 247 already picks up the sword. Hold below puts it in the hand at once, without
        // the frames the puzzle takes to do so.
        Enter(247);
        Acteur& a = S().acteurs[0];
        ASSERT_EQ(a.kind, kAraigLargeSpider);
        // Equal cell and target, no progress and no turn are what makes a spider count as standing
        // still. If one of them were left over from the entry, the next click would be swallowed.
        a.cell = a.target = spider;
        a.progress = 0.0f;
        a.turn = 0.0f;
        a.heading = a.target_heading;
        Hold("EPEE");
        // Clears what the entry and the pickup logged, so Commands() afterwards shows only what
        // the test itself causes.
        fake.log.clear();
    }
};

TEST_F(AraigStageThree, TheActorsTheirDatabasesAndTheCommands) {
    Won(2);
    Enter(198);
    ASSERT_TRUE(Go(200));
    ASSERT_TRUE(Go(215));
    for (const char* db :
         {"ARmar.DB", "ARstby.DB", "ARmen.DB", "ARtoil.DB", "crane.DB", "bouclier.DB", "macahuitl.db"})
        EXPECT_TRUE(Has(fake.log, std::string("db 3d\\pz_araig\\") + db)) << db;
    EXPECT_FALSE(Has(fake.log, "db 3d\\pz_araig\\PARmar.DB"));
    for (const char* command : {"cmd (flag92=1)", "cmd (enablesuj=CHAUVE_SOURIS,DEESSE_ARAIGNEE)",
                                "cmd (enablesuj=PRETRESSE,DEESSE_ARAIGNEE)"})
        EXPECT_TRUE(Has(fake.log, command)) << command;
    // The large spider: heading -1.42, one step more after arriving, walking.
    const Acteur& spider = S().acteurs[0];
    EXPECT_EQ(spider.kind, kAraigLargeSpider);
    EXPECT_EQ(spider.cell, 265);
    EXPECT_EQ(spider.target, 250);
    EXPECT_EQ(spider.heading, -1.42f);
    EXPECT_EQ(spider.steps, 1);
    EXPECT_EQ(spider.database, &S().db[kDbARmar]);
    // The order of the actors matters to the other tests: index 0 is the large spider and index 3
    // the sword at 247. The feather's lure is added behind these four.
    const std::int32_t kinds[] = {kAraigLargeSpider, kAraigSkull, kAraigSkull, kAraigSword};
    const std::int32_t cells[] = {265, 265, 257, 247};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(S().acteurs[i].kind, kinds[i]) << i;
        EXPECT_EQ(S().acteurs[i].cell, cells[i]) << i;
    }
    EXPECT_EQ(S().nb_acteurs, 4);
}

TEST_F(AraigStageThree, TheSwordIsTakenAt247AndStunsTheLargeSpider) {
    Won(2);
    Enter(198);
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(213));
    fake.log.clear();
    Enter(247);
    // The sword state is 1 once the sword is taken and 2 once it has struck. From there each step
    // of the spiders raises it by one.
    EXPECT_EQ(S().epee, 1);
    EXPECT_EQ(S().acteurs[3].kind, kAraigRemoved);
    EXPECT_TRUE(Has(Commands(), "cmd (sacados=EPEE)"));
    Frame();
    Frame();
    EXPECT_EQ(fake.V("OBJETENMAIN"), Obj("EPEE"));

    SwordAt247(248);
    // The stroke uses up the click: the move is refused and the player stays at 247, but the
    // spider is stunned at 248 and does not attack.
    EXPECT_FALSE(Go(248));
    EXPECT_EQ(Commands(), std::vector<std::string>{"cmd (cinema=48)"});
    EXPECT_EQ(S().epee, 2);
    EXPECT_EQ(S().acteurs[0].database, &S().db[kDbARtoil]);
    EXPECT_EQ(S().acteurs[0].frame, 30);
    EXPECT_EQ(S().attaque, 0);
    EXPECT_EQ(Spiders(), "248>248");
    // While the sword state counts up to 6 the spider stays; then it moves again.
    const int expected[] = {3, 4, 5, 6, 7};
    const bool holds[] = {true, true, true, true, false};
    // araignee_avance is called directly, so each pass is one decision of the spider without the
    // frames of a walk. From 2 the state rises to 3, 4, 5 and 6 with the target held at 248; at 7
    // the spider chooses another cell.
    for (int step = 0; step < 5; ++step) {
        araignee_avance();
        EXPECT_EQ(S().epee, expected[step]) << step;
        EXPECT_EQ(S().acteurs[0].target == 248, holds[step]) << step;
    }
}

TEST_F(AraigStageThree, WithoutTheSwordTheLargeSpiderDoesNotBarTheWayTo248) {
    SwordAt247(248);
    // The sword stays in the bag and only the hand is emptied, which shows that the stroke depends
    // on the object held.
    fake.V("OBJETENMAIN") = 0;
    EXPECT_TRUE(Go(248));
    EXPECT_EQ(S().epee, 1);
    EXPECT_FALSE(Has(Commands(), "cmd (cinema=48)"));
    EXPECT_EQ(S().acteurs[0].database == &S().db[kDbARtoil], false);
    // Anywhere else it does bar the way.
    SwordAt247(246);
    // The helper puts the sword back in the hand, yet the spider at 246 is not stunned: it bars
    // the way and attacks. The stroke belongs to the way to 248.
    EXPECT_FALSE(Go(246));
    EXPECT_EQ(S().attaque, 1);
    EXPECT_EQ(S().acteurs[0].target, 247);
    EXPECT_EQ(S().acteurs[0].database, &S().db[kDbARmar]);
}

TEST_F(AraigStageThree, TheFeatherDrawsTheSpiderAwayOnce) {
    SwordAt247(264);
    // The feather takes the sword's place in the hand while the sword stays in the bag. The click
    // towards 246 then places the lure there instead of moving the player.
    Hold("PLUME");
    EXPECT_FALSE(Go(246));
    EXPECT_EQ(Here(), 247);
    // The command names the feather in small letters. The fake's bag turns names into capitals
    // before looking them up, so PLUME is still the object removed.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"cmd (sacados=NOT_plume)", "cmd (objetenmain=0)"}));
    EXPECT_EQ(S().leurre_case, 246);
    const Acteur& lure = S().acteurs[S().nb_acteurs - 1];
    EXPECT_EQ(lure.kind, kAraigLure);
    EXPECT_EQ(lure.cell, 246);
    EXPECT_EQ(lure.database, &S().db[kDbBouclier]);
    EXPECT_FALSE(Carries("PLUME"));
    // A spider that reaches for the lure's cell is drawn: walking towards the player it turns back.
    Acteur& spider = S().acteurs[0];
    // The lure state is set by hand, as is the attack, so one frame is enough to see the spider
    // turn back. The state then goes from 1 to 2 when it is drawn, to 3 while it is held for a
    // step, and to 4 when it is free.
    S().leurre = 1;
    spider.cell = 264;
    spider.target = 247;
    S().attaque = 1;
    spider.steps = 1;
    Frame();
    EXPECT_EQ(spider.target, 264);
    EXPECT_EQ(S().leurre, 2);
    EXPECT_EQ(S().attaque, 0);
    EXPECT_EQ(spider.steps, 0);
    EXPECT_EQ(spider.database, &S().db[kDbARstby]);
    // Held for one step, then free again.
    araignee_avance();
    EXPECT_EQ(S().leurre, 3);
    EXPECT_EQ(spider.target, 264);
    araignee_avance();
    EXPECT_EQ(S().leurre, 4);
    EXPECT_NE(spider.target, 264);
    // The feather comes back when the player leaves.
    fake.log.clear();
    Enter(200);
    // The view is entered without a click, so the FuiteToileAraig and NextWarpInvalide commands
    // are absent: those come from the click that leaves, these two from the entry into 200.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"cmd (sacados=NOT_EPEE)", "cmd (sacados=PLUME)"}));
}

TEST_F(AraigStageThree, TheSkullAtTheCentreEndsTheStageOnLeaving) {
    SwordAt247(233);
    Enter(265);
    EXPECT_EQ(S().crane_pris, 1);
    EXPECT_TRUE(Has(Commands(), "cmd (sacados=CRANE_ARAIG2)"));
    // The scene holds two skulls, at 265 and at 257. Taking the one at the centre removes both.
    for (int i = 0; i < S().nb_acteurs; ++i)
        EXPECT_NE(S().acteurs[i].kind, kAraigSkull) << i;
    fake.log.clear();
    Enter(199);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"cmd (sacados=NOT_EPEE)", "cmd (finaraign3=1)"}));
    EXPECT_EQ(S().num_puz_araig, 4);
}

// Stages 2 and 4: a second small spider comes from the centre once the first reaches ring 1 with the player.
TEST_F(AraigRulesTest, TheSecondSpiderComesTowardsThePlayersSpoke) {
    struct Case {
        int player, first, arrival;
    };
    // The first spider stands one ring further in on the player's spoke, so its next step is an
    // attack. The second aims at the ring 4 cell of that spoke: 212 is at position 11, as is 263.
    // For a player at 210 it stays at the centre, so its target is 265.
    const Case cases[] = {
        {212, 229, 263}, {213, 230, 264}, {214, 231, 249}, {215, 232, 250}, {210, 227, 265}};
    for (int stage : {2, 4}) {
        for (const Case& c : cases) {
            pz_ResetPuzzles();
            pz_mode = 0;
            Won(stage - 1);
            fake.inventory.clear();
            Enter(198);
            ASSERT_TRUE(Go(199));
            ASSERT_TRUE(Go(213));
            ASSERT_EQ(S().num_puz_araig, stage);
            // The view is set without entering it, so no entry code runs and the single call to
            // araignee_avance makes both spiders' choices.
            fake.current = fake.FindVue(c.player);
            Acteur& first = S().acteurs[0];
            first.cell = first.target = c.first;
            araignee_avance();
            ASSERT_EQ(S().second, 1) << c.player;
            const Acteur& second = S().acteurs[S().second_index];
            EXPECT_EQ(second.kind, kAraigSmallSpider);
            EXPECT_EQ(second.cell, 265);
            EXPECT_EQ(second.target, c.arrival) << stage << " " << c.player;
            EXPECT_EQ(second.database, &S().db[kDbPARstby]);
            EXPECT_EQ(first.target, c.player);
            EXPECT_EQ(S().attaque, 1);
        }
    }
    // Not in stage 1.
    pz_ResetPuzzles();
    pz_mode = 0;
    Won(0);
    Enter(198);
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(213));
    fake.current = fake.FindVue(212);
    // These are the cells of the first case above, which bring out a second spider in stages 2 and
    // 4, so the stage is the one thing that differs.
    S().acteurs[0].cell = S().acteurs[0].target = 229;
    araignee_avance();
    EXPECT_EQ(S().second, 0);
}

TEST_F(AraigRulesTest, TheGrasshopperOfStageFourIsThereUnlessCarried) {
    for (bool carried : {false, true}) {
        pz_ResetPuzzles();
        pz_mode = 0;
        Won(3);
        fake.inventory.clear();
        if (carried)
            Hold("SAUTERELLE");
        fake.log.clear();
        Enter(198);
        ASSERT_TRUE(Go(199));
        ASSERT_TRUE(Go(213));
        EXPECT_EQ(S().num_puz_araig, 4);
        // A grasshopper already in the bag counts as taken from the start: its database is not
        // loaded, it gets no actor, and entering 251 logs no pickup.
        EXPECT_EQ(S().sauterelle_prise, carried ? 1 : 0);
        EXPECT_EQ(S().nb_acteurs, carried ? 1 : 2);
        EXPECT_EQ(Has(fake.log, "db 3d\\pz_araig\\sauterelle.DB"), !carried);
        EXPECT_EQ(Spiders(), "265>264");
        fake.log.clear();
        Enter(251);
        EXPECT_EQ(Has(Commands(), "cmd (sacados=SAUTERELLE)"), !carried);
    }
}

TEST_F(AraigRulesTest, TheWayOutQuitsThePuzzle) {
    Enter(198);
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(213));
    Settle();
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(198));
    fake.log.clear();
    ASSERT_TRUE(Go(314));
    EXPECT_EQ(pz_mode, 0);
    EXPECT_FALSE(S().active);
    EXPECT_FALSE(S().loaded);
    EXPECT_TRUE(Has(fake.log, "clear all"));
    EXPECT_TRUE(Has(fake.log, "secondary -"));
    // Any view outside the web quits as well.
    Enter(198);
    ASSERT_EQ(pz_mode, 1);
    // The web is replaced by a scene with one view of another place. Entering that view must quit
    // the puzzle with no click on a way out.
    wam_free_game();
    const scene_tool::DescriptionResult built =
        scene_tool::BuildFromDescription("version 2.08\nlieu ailleurs 8\nvue ir0099.hnm 99 0 0 0\nend\n");
    ASSERT_TRUE(built.ok) << built.error;
    testing_files::WriteFile(folder_ / "ailleurs.wam", built.bytes);
    ASSERT_TRUE(wam_load_game("ailleurs.wam"));
    Enter(99);
    EXPECT_EQ(pz_mode, 0);
}

// A load that fails leaves the puzzle quit: the set-up still runs, but nothing is drawn or moved.
TEST_F(AraigRulesTest, AFailedLoadLeavesNothingDrawnOrMoved) {
    // The fake refuses this one database, which stage 1 needs for the caterpillar.
    fake.missingDatabases.insert("chenille.DB");
    Enter(198);
    ASSERT_TRUE(Go(199));
    ASSERT_TRUE(Go(213));
    EXPECT_EQ(pz_mode, 0);
    EXPECT_FALSE(S().active);
    EXPECT_FALSE(S().loaded);
    EXPECT_EQ(S().nb_acteurs, 2); // placed on cleared instances
    // A copy, not a reference: it keeps the heading and progress from before the frames for the
    // comparison below.
    const Acteur before = S().acteurs[0];
    fake.draws.clear();
    for (int i = 0; i < 5; ++i)
        Frame();
    // Frame calls the drawing only when pz_mode is 1, and the failed load left it at 0. The direct
    // call checks that the drawing itself also draws nothing in this state.
    pz_araig_dessine();
    EXPECT_TRUE(fake.draws.empty());
    EXPECT_EQ(S().acteurs[0].heading, before.heading);
    EXPECT_EQ(S().acteurs[0].progress, before.progress);
    EXPECT_FALSE(Go(212) && S().active);
    EXPECT_EQ(pz_mode, 0);
}

TEST_F(AraigRulesTest, AfterALoadTheWebRestartsAtTheApproach) {
    struct Case {
        std::int32_t monde, view, stage;
        const char* carried;
        std::int32_t after;
        std::vector<std::string> replay; // before the arming's commands
    };
    // Views 198 to 265 in world 6 restart at 198; 197, 266 and world 5 leave the view and the log
    // untouched. An object carried from the web replays the win of its stage: the caterpillar when
    // the saved stage is 1, the grasshopper when it is 2, the skull when it is 1 or 3. A
    // caterpillar with stage 2 or a skull with stage 4 replays nothing.
    const Case cases[] = {
        {6, 230, 1, nullptr, 198, {}},
        {6, 198, 1, nullptr, 198, {}},
        {6, 265, 1, "CHENILLE", 198, {"cmd (finaraign1=1)"}},
        {6, 251, 2, "SAUTERELLE", 198, {"cmd (finaraign2=1)"}},
        {6, 240, 3, "CRANE_ARAIG2", 198, {"cmd (sacados=NOT_plume)", "cmd (finaraign3=1)"}},
        {6, 240, 1, "CRANE_ARAIG2", 198, {"cmd (sacados=NOT_plume)", "cmd (finaraign3=1)"}},
        {6, 240, 4, "CRANE_ARAIG2", 198, {}},
        {6, 240, 2, "CHENILLE", 198, {}},
        {5, 230, 1, nullptr, 230, {}},
        {6, 197, 1, nullptr, 197, {}},
        {6, 266, 1, nullptr, 266, {}},
    };
    for (const Case& c : cases) {
        pz_ResetPuzzles();
        pz_mode = 0;
        fake.inventory.clear();
        Won(0);
        fake.V("MONDE") = c.monde;
        // The saved stage is set apart from the finaraign variables, which are all 0 here, so the
        // replay can be checked against the stage alone.
        S().num_puz_araig = c.stage;
        if (c.carried != nullptr)
            Hold(c.carried);
        fake.current = fake.FindVue(230);
        fake.log.clear();
        std::int32_t view = c.view;
        pz_araig_after_load(&view, 3);
        EXPECT_EQ(view, c.after) << c.view;
        if (c.after != 198) {
            EXPECT_TRUE(fake.log.empty()) << c.view;
            EXPECT_EQ(pz_mode, 0);
            continue;
        }
        EXPECT_EQ(fake.log.front(), "ForgetCurrentVue");
        // With no current view left, the game enters 198 as a new view instead of taking the
        // player to be in the old one.
        EXPECT_EQ(fake.current, nullptr);
        std::vector<std::string> expected = c.replay;
        expected.push_back("cmd (sacados=NOT_EPEE)");
        EXPECT_EQ(Commands(), expected) << c.view << " " << c.stage;
        EXPECT_EQ(pz_mode, 1);
        EXPECT_EQ(S().crane_pris,
                  c.carried != nullptr && std::string(c.carried) == "CRANE_ARAIG2" && c.stage != 4);
    }
}

// A spider ahead of the player and level with the eye: its zone holds the screen centre.
class AraigClick : public AraigRulesTest {
protected:
    void SpiderAhead(int stage) {
        pz_ResetPuzzles();
        pz_mode = 0;
        Won(stage - 1);
        fake.inventory.clear();
        fake.V("OBJETENMAIN") = 0;
        Enter(198);
        ASSERT_TRUE(Go(199));
        ASSERT_TRUE(Go(213));
        ASSERT_TRUE(S().active);
        // The player at the centre, the spider's cell straight ahead and as high as the zone's middle.
        araig_tool::WebPositions cells = araig_tool::WebCellPositions();
        // The positions are indexed by view number less 201, so entry 64 is the centre, 265. Cell
        // 256 is put 100 away along the second axis and 60 above the centre.
        cells[256 - 201] = Velkgen::Vec3{0.0f, 100.0f, cells[64].z + 60.0f};
        fake.SetWeb(araig_tool::ToileText(cells));
        // Entering the web had already read the old positions, so they must be read again after
        // the web file is changed.
        fill_coord_warps();
        fake.current = fake.FindVue(265);
        Acteur& spider = S().acteurs[0];
        spider.cell = spider.target = 256;
        spider.progress = 0.0f;
        // The click zones are made while drawing. Without this draw a click would find no zone for
        // the spider's new place.
        pz_araig_dessine();
        fake.log.clear();
    }
};

TEST_F(AraigClick, AClickOnTheSpiderStartsItsDialogue) {
    struct Case {
        int stage;
        bool sword;
        const char* command;
    };
    // With the sword in the hand, a click on the large spider strikes instead of talking: no
    // command is logged and the sword state goes to 2. In the other cases it stays at 0, since the
    // player never went to 247.
    const Case cases[] = {{1, false, "cmd (dial=187)"},
                          {2, false, "cmd (dial=188)"},
                          {4, false, "cmd (dial=188)"},
                          {3, false, "cmd (dial=189)"},
                          {3, true, nullptr}};
    for (const Case& c : cases) {
        SpiderAhead(c.stage);
        ASSERT_NE(pz_araig_zone_centre(), nullptr) << c.stage;
        if (c.sword)
            Hold("EPEE");
        fake.clic = true;
        EXPECT_TRUE(pz_araig_clic()) << c.stage;
        EXPECT_FALSE(fake.clic);
        if (c.command != nullptr)
            EXPECT_EQ(Commands(), std::vector<std::string>{c.command});
        else
            EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(S().epee, c.sword ? 2 : 0);
    }
}

TEST_F(AraigClick, TheSpidersZoneBecomesTheZoneUnderTheCursor) {
    SpiderAhead(1);
    // The pointer is emptied first, so the zone found afterwards can only come from
    // pz_araig_continue.
    fake.zoneUnder = nullptr;
    pz_araig_continue();
    ASSERT_NE(fake.zoneUnder, nullptr);
    EXPECT_EQ(fake.zoneUnder, &S().zones[0]);
}

TEST_F(AraigClick, NoClickIsTakenWithoutASpiderAtTheCentreOrAPendingClick) {
    SpiderAhead(1);
    EXPECT_FALSE(pz_araig_clic()); // no click pending
    fake.clic = true;
    S().active = false;
    EXPECT_FALSE(pz_araig_clic());
    S().active = true;
    // Cell 252 lies a quarter turn round the ring from 256, which takes the spider away from the
    // screen centre. The redraw brings its zone up to date.
    S().acteurs[0].cell = S().acteurs[0].target = 252;
    pz_araig_dessine();
    EXPECT_FALSE(pz_araig_clic());
    // A click that the puzzle does not take stays pending; a click that it takes is cleared, as
    // the dialogue test shows.
    EXPECT_TRUE(fake.clic);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(AraigRulesTest, TheStageIsSavedAsTheAraigBlock) {
    S().num_puz_araig = 3;
    std::uint8_t bytes[4] = {};
    // The block is four bytes with the stage in the first one. Reading a block back replaces the
    // stage held in memory.
    pz_WriteBlock(PzBlock::Araig, bytes);
    EXPECT_EQ(bytes[0], 3);
    const std::uint8_t four[4] = {4, 0, 0, 0};
    pz_ReadBlock(PzBlock::Araig, four);
    EXPECT_EQ(S().num_puz_araig, 4);
}

TEST_F(AraigRulesTest, ATenthActorTakesTheLastRecordUncounted) {
    fill_coord_warps();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(acteur_add(kAraigSkull, &S().db[kDbCrane], 201 + i, 201 + i, 0.0f, 0.0f), i);
    EXPECT_EQ(S().nb_acteurs, 9);
    // The count stops at 9, so the tenth actor goes into record 9 and the next one overwrites it:
    // the sword is lost to the lure. Both calls return 9, but a loop up to nb_acteurs does not
    // reach that record.
    EXPECT_EQ(acteur_add(kAraigSword, &S().db[kDbMacahuitl], 230, 230, 0.0f, 0.0f), 9);
    EXPECT_EQ(acteur_add(kAraigLure, &S().db[kDbBouclier], 240, 240, 0.0f, 0.0f), 9);
    EXPECT_EQ(S().nb_acteurs, 9);
    EXPECT_EQ(S().acteurs[9].kind, kAraigLure);
    EXPECT_EQ(S().acteurs[9].cell, 240);
}

TEST_F(AraigRulesTest, AimingTurnsTheShortWayRound) {
    fill_coord_warps();
    // The turn has the sign of the shorter way. From heading 3.0 to pi / 2 the difference is about
    // -1.43, so the turn is -0.07. From -3.0 to pi it is about 6.14, more than half a circle,
    // which wraps to -0.14 and again gives -0.07. A spider already in line, or aiming at its own
    // cell, does not turn.
    struct Case {
        int from, to;
        float heading, turn;
    };
    // Ring 4 lies at radius 100: 252 at angle 0, 256 at pi/2, 260 at pi.
    const Case cases[] = {{265, 256, 0.0f, 0.07f}, {265, 256, 3.0f, -0.07f}, {265, 260, -3.0f, -0.07f},
                          {265, 252, 0.0f, 0.0f},  {256, 256, 1.0f, 0.0f},   {265, 260, 3.0f, 0.07f}};
    for (const Case& c : cases) {
        // Emptying the table makes each case use record 0 and keeps the run clear of the limit of
        // nine counted actors.
        S().nb_acteurs = 0;
        const int i = acteur_add(kAraigSmallSpider, &S().db[kDbPARstby], c.from, c.from, c.heading, 0.0f);
        acteur_vise(i, c.to);
        EXPECT_EQ(S().acteurs[i].turn, c.turn) << c.from << " -> " << c.to << " from " << c.heading;
    }
}

} // namespace
