// The octopus shooter on the fake: the sectors of the view, the load of the octopus and its body, the
// timer, fights won and lost with the tentacles stepped through the animation layer's own tick, and the
// crosshair.
#include "tests/game1/puzzles/pz_fake.h"

#include <numbers>
#include <sstream>

namespace {

using pz_testing::PzFatal;

// The product is worked out in double and narrowed once to float, so a bound such as 40 degrees
// reaches the code under test as the float nearest to it.
float Radians(double degrees) {
    return static_cast<float>(degrees * std::numbers::pi / 180.0);
}

// Each test loads a scene, enters the view with pz_poulpe_entree_warp and then drives frames by
// hand. The helpers read record 0, the first octopus set loaded.
class PzPoulpeTest : public pz_testing::PzTest {
protected:
    // Ten points of energy let a strike land without ending the fight; tests about losing or long
    // runs set their own value.
    void SetUp() override {
        PzTest::SetUp();
        tentacle_ = fake.Def(kPzDefPerso, "GDP_TENTA");
        body_ = fake.Def(kPzDefPerso, "GDP_CORPS_V1");
        crystal_ = fake.Def(kPzDefObjet, "CRISTAL_ENGLOUTI");
        fake.V("EnergieJoueur") = 10;
    }
    // View AT 16 with octopus sets of that many tentacles each (named "GDP_1", "GDP_1b", ...), the body
    // set "GDP_CORPS_V1", and views AT 5 and AT 20.
    void LoadOctopus(std::vector<int> sets = {6}) {
        std::ostringstream d;
        d << "lieu AT 1\nvue AT16 16 0 0 0\nzclic 1 5 suite\nzclic 3 7 autre\nvue AT5 5 0 0 0\n"
             "vue AT20 20 0 0 0\n";
        // Set 0 is "GDP_1" with banks T0, set 1 is "GDP_1b" with banks T1, and so on. The tentacle
        // number is part of the bank's name, so tentacle 2 of set 0 asks for T0A2016000.SPW.
        for (std::size_t s = 0; s < sets.size(); ++s) {
            d << "objet60 GDP_1" << (s == 0 ? "" : std::string(1, static_cast<char>('a' + s))) << " T" << s
              << " " << tentacle_ << " GDP_TENTA 1\n";
            for (int t = 1; t <= sets[s]; ++t)
                d << "animation48 A " << t << " 16 0 0 0 0 - 0 0 1 1\n";
        }
        d << "objet60 GDP_CORPS_V1 CO " << body_ << " GDP_CORPS_V1 1\nanimation48 A 1 16 0 0 0 0 - 0 0 1 1\n";
        // This set shares the tentacle's id but has another prefix and stands in view 5, so it
        // shows that the id alone does not make a set part of an octopus.
        d << "objet60 PTP_1 PT " << tentacle_ << " GDP_TENTA 1\nanimation48 A 1 5 0 0 0 0 - 0 0 1 1\nend\n";
        LoadScene(d.str(), 16);
    }
    void Look(double degrees) { fake.yaw = Radians(degrees); }
    Poulpe& P() { return pz_poulpe_record(0); }
    // A slot holds an index into the fake's animations, not the animation itself. An empty slot
    // holds -1, so test the slot before calling this.
    Velkgen::TolSpw_Entry& T(int t) { return fake.anims[P().tentacles[t]]; }
    // One frame as the view runs it: the animations' tick, then the puzzle's step.
    void Frame() {
        // The animations move first, so the puzzle's step judges the frame they have just reached.
        // Swapping the two would shift every strike and click by one frame.
        fake.StepAnims();
        pz_poulpe_continue();
    }
    // The tentacles that can be clicked.
    int Clickable() {
        int n = 0;
        // The slot is tested before T(t) is evaluated, because an empty slot would index the
        // animations with -1.
        for (int t = 0; t < kPzTentacles; ++t)
            n += P().tentacles[t] >= 0 && T(t).clickValue > 0;
        return n;
    }
    // Frames until the octopus strikes (at most a limit), looking its way.
    bool UntilStrike() {
        // The limit is well above the longest timer of 61 steps, so running out of frames means
        // that no strike is coming.
        for (int frame = 0; frame < 400; ++frame) {
            Frame();
            // State 2 is the strike. Leaving mode 6 also ends the wait but gives false, so an
            // ASSERT on the result catches a fight that ended early. A call made during a strike
            // returns after one frame, so callers first let the old strike finish.
            if (pz_mode != 6 || P().state == 2)
                return pz_mode == 6;
        }
        return false;
    }
    std::int32_t tentacle_ = 0, body_ = 0, crystal_ = 0;
};

// Sector 4 lies within 40 degrees of 0, sectors 1 and 2 lie between 50 and 130 on the negative and
// positive side, and sector 3 lies beyond 140. The gaps between them, bounds included, give 0.
TEST_F(PzPoulpeTest, TheSectorsOfTheViewWithTheirExactBounds) {
    struct Case {
        double degrees;
        int sector;
    };
    // Angles past a half turn wrap first: 270 is -90 and gives 1, 420 is 60 and gives 2, and 585
    // is -135, which falls in a gap and gives 0.
    const Case cases[] = {
        {0, 4},     {39.9, 4},   {40, 0},   {45, 0},    {50, 0},       {50.1, 2},      {90, 2},
        {129.9, 2}, {130, 0},    {135, 0},  {140, 0},   {140.1, 3},    {180, 3},       {-39.9, 4},
        {-40, 0},   {-45, 0},    {-50, 0},  {-50.1, 1}, {-90, 1},      {-129.9, 1},    {-130, 0},
        {-140, 0},  {-140.1, 3}, {-180, 3}, {200, 3},   {-200, 3},     {270, 1},       {-270, 2},
        {360, 4},   {420, 2},    {-300, 2}, {585, 0},   {720 + 90, 2}, {-720 - 90, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pz_poulpe_sector(Radians(c.degrees)), c.sector) << c.degrees;
}

TEST_F(PzPoulpeTest, TheViewEntryLoadsTheTentaclesAndTheBody) {
    LoadOctopus();
    pz_poulpe_entree_warp();
    EXPECT_EQ(pz_mode, 6);
    EXPECT_EQ(fake.With("bank"), std::vector<std::string>{"bank viseur.spr"});
    EXPECT_EQ(fake.With("shake"), std::vector<std::string>{"shake stop"});
    EXPECT_EQ(pz_poulpe_count(), 1);
    EXPECT_EQ(P().IsLoaded, 1);
    EXPECT_EQ(P().number, 1);
    EXPECT_EQ(P().count, 6);
    EXPECT_EQ(P().bodyHits, 5);
    EXPECT_EQ(P().state, 0);
    ASSERT_EQ(fake.animCount, 7); // six tentacles and the body; the small kind's set is left
    // Slots are filled in load order, so here slot and animation index are equal. That holds only
    // while each tentacle loads and the body's set comes last.
    for (int t = 0; t < kPzTentacles; ++t) {
        EXPECT_EQ(P().tentacles[t], t);
        EXPECT_EQ(P().lives[t], 6);
        EXPECT_EQ(T(t).state, 1);
        EXPECT_EQ(T(t).visible, 1);
    }
    EXPECT_EQ(P().body, 6);
    EXPECT_EQ(fake.anims[6].id, body_);
    // One set fills one record; the next one must stay free.
    EXPECT_EQ(pz_poulpe_record(1).IsLoaded, 0);
    // Entered again, the loaded animations are warned of and taken again; the bank stays.
    fake.Take();
    pz_poulpe_entree_warp();
    // One warning comes for each animation already there: six tentacles and the body.
    EXPECT_EQ(fake.With("warning").size(), 7u);
    EXPECT_EQ(fake.With("warning").front(), "warning load_poulpes() ! spw_deja_loaded");
    EXPECT_TRUE(fake.With("bank").empty());
    // The count starts afresh on entry; adding to the old one would give 12.
    EXPECT_EQ(P().count, 6);
}

TEST_F(PzPoulpeTest, OtherViewsOfTheWorldShowOnlyTheCrosshair) {
    LoadOctopus();
    // View 5 does have a set with the tentacle's id, so the zero animations below show that it is
    // passed over, not that the view is empty.
    Enter(5);
    pz_poulpe_entree_warp();
    EXPECT_EQ(pz_mode, 6);
    EXPECT_EQ(fake.animCount, 0);
    EXPECT_EQ(pz_poulpe_record(0).IsLoaded, 0);
    Frame();
    EXPECT_EQ(pz_mode, 6);
    // Changing the view does not end the mode by itself; the next step notices it, frees the
    // crosshair's bank and stops the shaking. The log is emptied in between to show just that
    // step's work.
    Enter(20);
    fake.Take();
    Frame();
    EXPECT_EQ(pz_mode, 0);
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"libere viseur.spr", "shake stop"}));
}

TEST_F(PzPoulpeTest, StartFramesAndTimersStayInTheirRanges) {
    LoadOctopus();
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        fake.random.Seed(seed);
        // With no animations left, the entry loads them anew and draws new start frames, instead
        // of finding the old ones loaded.
        fake.animCount = 0;
        pz_poulpe_entree_warp();
        for (int t = 0; t < kPzTentacles; ++t) {
            EXPECT_GE(T(t).currentFrame, 0);
            EXPECT_LE(T(t).currentFrame, 40);
        }
        EXPECT_GE(P().timer, 10);
        EXPECT_LE(P().timer, 61);
    }
    // A draw of 32767 reaches the top of each range.
    std::uint32_t seed = 0;
    // Seed 0 stands for "not found", so the search starts at 1 and stops at the first hit. The
    // assertion after it keeps a failed search from passing unnoticed.
    for (std::uint32_t s = 1; seed == 0 && s < 5000000; ++s) {
        platform::GameRandom r(s);
        if (r.Next() == 32767)
            seed = s;
    }
    ASSERT_NE(seed, 0u);
    fake.random.Seed(seed);
    fake.animCount = 0;
    pz_poulpe_entree_warp();
    // Tentacle 0 takes the first draw after seeding, which is the one the search fixed at 32767.
    EXPECT_EQ(T(0).currentFrame, 40);
    // The timer is the seventh draw, after the six start frames.
    std::uint32_t timerSeed = 0;
    for (std::uint32_t s = 1; timerSeed == 0 && s < 50000000; ++s) {
        platform::GameRandom g(s);
        int v = 0;
        // The seven draws must match the order of the entry's own draws. If the entry drew one
        // more or one fewer before the timer, this seed would no longer hit the top value.
        for (int i = 0; i < 7; ++i)
            v = g.Next();
        if (v == 32767)
            timerSeed = s;
    }
    ASSERT_NE(timerSeed, 0u);
    fake.random.Seed(timerSeed);
    fake.animCount = 0;
    pz_poulpe_entree_warp();
    EXPECT_EQ(P().timer, 61);
}

TEST_F(PzPoulpeTest, TheTimerRunsOnlyIdleFacingWithTentaclesAlive) {
    LoadOctopus();
    pz_poulpe_entree_warp();
    struct Case {
        const char* what;
        double degrees;
        std::int32_t state, count;
        bool runs;
    };
    // The first case runs the timer and each other one breaks a single condition: the sector, the
    // state or the count of living tentacles.
    const Case cases[] = {
        {"facing, idle", -90, 0, 6, true},         {"another sector", 0, 0, 6, false},
        {"ready already", -90, 1, 6, false},       {"blinking", -90, 3, 6, false},
        {"every tentacle dead", -90, 0, 0, false},
    };
    for (const Case& c : cases) {
        P().state = c.state;
        P().count = c.count;
        P().timer = 30;
        // The flag outlives a step, so it is cleared to keep one case's facing from leaking into
        // the next.
        P().facing = 0;
        Look(c.degrees);
        // The step is called without the animations' tick, so only the puzzle's own logic can
        // change the timer.
        pz_poulpe_continue();
        EXPECT_EQ(P().timer, c.runs ? 29 : 30) << c.what;
    }
    // On a bound the facing flag stays as it was.
    Look(-90);
    P().state = 0;
    P().count = 6;
    pz_poulpe_continue();
    EXPECT_EQ(P().facing, 1);
    // These angles all fall in sector 0, which neither sets nor clears the flag. Since the octopus
    // still counts as faced, the timer goes on falling by one a step, from 29 to 25 over the four.
    for (double bound : {-50.0, -130.0, 40.0, 45.0}) {
        Look(bound);
        const std::int32_t timer = P().timer;
        pz_poulpe_continue();
        EXPECT_EQ(P().facing, 1) << bound;
        EXPECT_EQ(P().timer, timer - 1) << bound;
    }
    // At 0 the octopus gets ready and draws a new timer.
    Look(-90);
    // One step takes the timer from 1 to 0, which moves state 0 to state 1.
    P().timer = 1;
    pz_poulpe_continue();
    EXPECT_EQ(P().state, 1);
    EXPECT_GE(P().timer, 10);
}

TEST_F(PzPoulpeTest, AFightWonWithSixHitsOnEveryTentacle) {
    LoadOctopus();
    // Hits need the crystal; without it the clicks below would do nothing.
    fake.inventory.insert(crystal_);
    pz_poulpe_entree_warp();
    Look(-90);
    std::vector<int> killed;
    // Six tentacles with six lives each make 36 hits, whichever tentacle strikes each time.
    for (int hit = 0; hit < 36; ++hit) {
        SCOPED_TRACE(hit);
        ASSERT_TRUE(UntilStrike());
        // It plays past frame 44 and can be clicked; only that one.
        Frame();
        EXPECT_EQ(Clickable(), 1);
        const int current = P().current;
        EXPECT_EQ(T(current).clickValue, 5);
        EXPECT_GT(T(current).currentFrame, 44);
        // The lives are read before the click, since they decide which outcome to expect: 1 means
        // that this hit kills.
        const std::int32_t lives = P().lives[current];
        // The click names the animation, while current is a slot, so it goes through the table.
        fake.clicked = P().tentacles[current];
        fake.Take();
        Frame();
        // The click is withdrawn after one frame, or the following frames would see it again.
        fake.clicked = -1;
        // The last hit ends the fight in the same step: sound 304 is not played, and the mode is
        // left before the chapter changes. The round breaks off here because the checks below
        // expect a running fight.
        if (hit == 35) {
            EXPECT_EQ(fake.Take(),
                      (std::vector<std::string>{
                          "cmd (NewSound=301)", "set BIGTENTA" + std::to_string(current + 1) + "DIED=1",
                          "libere viseur.spr", "shake stop", "cmd (chapter=200)", "CtrlScenarIN"}));
            break;
        }
        EXPECT_EQ(P().lives[current], lives - 1);
        // A killing hit skips the blinking and goes straight back to state 0, with the tentacle
        // hidden and no longer clickable.
        if (lives == 1) {
            killed.push_back(current);
            EXPECT_EQ(fake.Take(),
                      (std::vector<std::string>{"cmd (NewSound=301)",
                                                "set BIGTENTA" + std::to_string(current + 1) + "DIED=1",
                                                "cmd (NewSound=304)"}));
            EXPECT_EQ(T(current).state, 0);
            EXPECT_EQ(T(current).clickValue, 0);
            EXPECT_EQ(P().state, 0);
        } else {
            EXPECT_EQ(fake.Take(), std::vector<std::string>{"cmd (NewSound=301)"});
            EXPECT_EQ(P().state, 3);
            // It blinks six frames: hidden on odd counts, shown on even ones.
            for (int b = 5; b >= 0; --b) {
                Frame();
                EXPECT_EQ(T(current).state, b % 2 != 0 ? 0 : 1) << b;
            }
            EXPECT_EQ(P().state, 4);
        }
        // After a plain hit the octopus needs some frames to come back to state 0. The next round
        // must start from there, or UntilStrike could meet the old strike.
        for (int frame = 0; frame < 100 && P().state != 0; ++frame) {
            Frame();
            EXPECT_LE(Clickable(), 1);
        }
    }
    EXPECT_EQ(pz_mode, 0);
    // The sixth tentacle dies on the last hit, which leaves the loop before it is added.
    EXPECT_EQ(killed.size(), 5u);
    EXPECT_EQ(fake.V("EnergieJoueur"), 10); // no strike landed
    // Winning hides the body as well, although no hit was aimed at it.
    EXPECT_EQ(fake.anims[P().body].state, 0);
    for (int t = 0; t < kPzTentacles; ++t)
        EXPECT_EQ(T(t).state, 0);
    EXPECT_EQ(fake.worlds[crystal_], 123);
}

TEST_F(PzPoulpeTest, AFightLostWhenAStrikeLandsWithNoEnergyLeft) {
    LoadOctopus();
    // The first strike takes the energy from 1 to 0 and the fight goes on; the second finds 0 and
    // loses it. Reaching 0 is not yet a defeat.
    fake.V("EnergieJoueur") = 1;
    pz_poulpe_entree_warp();
    Look(-90);
    std::vector<std::int32_t> energy;
    for (int strike = 0; strike < 2; ++strike) {
        ASSERT_TRUE(UntilStrike());
        fake.Take();
        // The loop stops on the frame whose step logs a command, so the log holds that landing and
        // nothing later.
        for (int frame = 0; frame < 30 && pz_mode == 6 && fake.With("cmd").empty(); ++frame)
            Frame();
        energy.push_back(fake.V("EnergieJoueur"));
        if (strike == 0) {
            EXPECT_EQ(fake.Take(),
                      (std::vector<std::string>{"shake 2", "cmd (NewSound=303)", "add ENERGIEJOUEUR -1"}));
            // Once the strike has landed, the tentacle can no longer be hit.
            EXPECT_EQ(Clickable(), 0);
        } else {
            // No energy is taken this time, so the value stays at 0 and does not become -1.
            EXPECT_EQ(fake.Take(),
                      (std::vector<std::string>{"shake 2", "cmd (NewSound=303)", "libere viseur.spr",
                                                "shake stop", "cmd (chapter=201)", "CtrlScenarIN"}));
        }
        // The tentacle finishes its strike here. Otherwise the next UntilStrike would return at
        // once on the same strike.
        for (int frame = 0; frame < 30 && pz_mode == 6 && P().state == 2; ++frame)
            Frame();
    }
    EXPECT_EQ(energy, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(pz_mode, 0);
    EXPECT_GT(fake.shakeSteps, 0);
}

TEST_F(PzPoulpeTest, NoHitWithoutTheCrystal) {
    LoadOctopus();
    pz_poulpe_entree_warp();
    Look(-90);
    ASSERT_TRUE(UntilStrike());
    // One more frame makes the tentacle clickable, as in the won fight, so the missing crystal is
    // what stops the hit.
    Frame();
    const int current = P().current;
    fake.clicked = P().tentacles[current];
    fake.Take();
    Frame();
    EXPECT_TRUE(fake.With("cmd").empty());
    EXPECT_EQ(P().lives[current], 6);
    // The refused click does not interrupt the strike: the state is still 2, not the blinking 3.
    EXPECT_EQ(P().state, 2);
    EXPECT_FALSE(pz_poulpe_armed());
}

TEST_F(PzPoulpeTest, ATentacleKilledInAnEarlierVisitIsHiddenAndNotCounted) {
    LoadOctopus();
    // The variables count tentacles from 1 and the slots from 0, so number 3 is slot 2. The dead
    // tentacle keeps its slot, and the others do not move up.
    fake.V("BigTenta3Died") = 1;
    pz_poulpe_entree_warp();
    EXPECT_EQ(P().count, 5);
    EXPECT_EQ(T(2).state, 0);
    EXPECT_EQ(T(2).visible, 0);
    EXPECT_EQ(T(1).state, 1);
    // It never strikes: five strikes in a row come from the others.
    Look(-90);
    for (int strike = 0; strike < 5; ++strike) {
        ASSERT_TRUE(UntilStrike());
        EXPECT_NE(P().current, 2);
        // The strike must end before the next wait, or the same one would be counted twice.
        for (int frame = 0; frame < 40 && P().state == 2; ++frame)
            Frame();
    }
}

TEST_F(PzPoulpeTest, OnlyOneTentacleStrikesAndOnlyWhileFacingTheOctopus) {
    LoadOctopus();
    // Nobody clicks here, so strikes land over and over; the large energy keeps the fight from
    // ending within the 1500 frames.
    fake.V("EnergieJoueur") = 1000;
    pz_poulpe_entree_warp();
    Look(90); // sector 2: the octopus of number 1 is not faced
    // 300 frames are far more than the longest timer, so a timer that ran while looking away would
    // show up as a change of state.
    for (int frame = 0; frame < 300; ++frame) {
        Frame();
        ASSERT_EQ(P().state, 0);
        ASSERT_EQ(Clickable(), 0);
    }
    Look(-90);
    for (int frame = 0; frame < 1500; ++frame) {
        Frame();
        ASSERT_LE(Clickable(), 1) << frame;
    }
}

TEST_F(PzPoulpeTest, TheCrosshairInItsOrder) {
    LoadOctopus();
    struct Case {
        const char* what;
        std::int32_t mode;
        bool freeCursor;
        int hover;
        bool armed;
        int zone; // the kind of the zone under the centre, 0 none
        bool result;
        std::vector<std::string> log;
    };
    // Each case gives way to the one above it: mode, free cursor, object, character if armed, way
    // on, script zone if armed, and last the plain crosshair. An unarmed player over a character
    // falls through to the zone, which is why that case logs the way on.
    const Case cases[] = {
        {"another mode", 3, false, 2, true, 1, false, {}},
        {"free cursor", 6, true, 2, true, 1, true, {}},
        {"an object", 6, false, 1, true, 1, true, {"curseur update 0 1", "curseur centre"}},
        {"a character, armed", 6, false, 2, true, 1, true, {"aff viseur.spr 2 320 240 0"}},
        {"a character, unarmed, a way on",
         6,
         false,
         2,
         false,
         1,
         true,
         {"main - 0", "curseur update 1 0", "curseur centre"}},
        {"a way on", 6, false, 0, true, 1, true, {"main - 0", "curseur update 1 0", "curseur centre"}},
        {"a script zone, armed", 6, false, 0, true, 3, true, {"aff viseur.spr 1 320 240 0"}},
        {"nothing, unarmed", 6, false, 0, false, 0, true, {"aff viseur.spr 0 320 240 0"}},
    };
    pz_poulpe_entree_warp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.armed)
            fake.inventory.insert(crystal_);
        else
            fake.inventory.erase(crystal_);
        // The case before may have left another mode, such as 3, so mode 6 is restored for the
        // step that follows the change of inventory. The case's own mode is set only after it.
        pz_mode = 6;
        pz_poulpe_continue();
        EXPECT_EQ(pz_poulpe_armed(), c.armed);
        pz_mode = c.mode;
        fake.freeCursor = c.freeCursor;
        fake.hover = c.hover;
        fake.zoneUnder = c.zone == 1 ? Zone(5) : c.zone == 3 ? Zone(7) : nullptr;
        // This drops whatever the step logged, leaving only the crosshair's own calls to compare.
        fake.Take();
        EXPECT_EQ(pz_poulpe_viseur(), c.result);
        EXPECT_EQ(fake.Take(), c.log);
    }
}

TEST_F(PzPoulpeTest, TheOctopusNumberFollowsThePrefix) {
    // "GDP_X" has no number and "GDP_12" another one: neither is enabled.
    LoadScene("lieu AT 1\nvue AT16 16 0 0 0\n"
              "objet60 GDP_X T1 0 GDP_TENTA 1\nanimation48 A 1 16 0 0 0 0 - 0 0 1 1\n"
              "objet60 GDP_12 T2 0 GDP_TENTA 1\nanimation48 A 1 16 0 0 0 0 - 0 0 1 1\n"
              "objet60 gdp_corps_v1 CO 1 GDP_CORPS_V1 1\nanimation48 A 1 16 0 0 0 0 - 0 0 1 1\n"
              "objet60 gdp_tst1 T3 0 GDP_TENTA 1\nanimation48 A 1 16 0 0 0 0 - 0 0 1 1\nend\n",
              16);
    pz_poulpe_entree_warp();
    // The lower-case names are accepted, so the prefix is compared without regard to case. The
    // sets load in scene order, which puts the body at index 0 here.
    EXPECT_EQ(fake.With("spw"), (std::vector<std::string>{"spw COA1016000.SPW", "spw T3A1016000.SPW"}));
    EXPECT_EQ(P().count, 1);
    EXPECT_EQ(P().body, 0);
}

TEST_F(PzPoulpeTest, AFifthOctopusSetIsFatalWithoutWritingPastTheTable) {
    // The table has room for four sets. The fifth raises the fatal report, and the four records
    // before it stay filled.
    LoadOctopus({1, 1, 1, 1, 1});
    EXPECT_THROW(pz_poulpe_entree_warp(), PzFatal);
    EXPECT_EQ(fake.With("fatal"),
              std::vector<std::string>{"fatal load_poulpes(): tbl_poulpe[MAX_PLP].IsLoaded "});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pz_poulpe_record(i).IsLoaded, 1) << i;
    EXPECT_EQ(pz_poulpe_record(4).IsLoaded, 0);
    EXPECT_EQ(pz_poulpe_count(), 4);
}

TEST_F(PzPoulpeTest, ASeventhTentacleIsLoadedButTakesNoSlot) {
    LoadOctopus({7});
    pz_poulpe_entree_warp();
    EXPECT_EQ(fake.With("warning").size(), 1u);
    EXPECT_EQ(P().count, 6);
    // Seven tentacles and the body make eight. The extra tentacle keeps animation 6, which pushes
    // the body to 7.
    EXPECT_EQ(fake.animCount, 8);
    EXPECT_EQ(fake.anims[6].state, 1);
    EXPECT_EQ(P().body, 7);
}

TEST_F(PzPoulpeTest, ATentacleThatFailsToLoadLeavesItsSlotEmpty) {
    LoadOctopus({6});
    // This is the bank of the second tentacle, yet the empty slot is the last: the slots are
    // packed in load order, so the later tentacles move up by one.
    fake.missingSpw.insert("T0A2016000.SPW");
    pz_poulpe_entree_warp();
    EXPECT_EQ(P().count, 5);
    EXPECT_EQ(P().tentacles[4], 4);
    EXPECT_EQ(P().tentacles[5], -1);
    // The frame step skips the empty slot while the others strike.
    Look(-90);
    ASSERT_TRUE(UntilStrike());
    for (int frame = 0; frame < 200; ++frame)
        Frame();
}

} // namespace
