// The interface bank and the animated cursor: the choice among the three animations, one frame a tick,
// the hidden cursor of high zone kinds, and no step while no animation runs.
#include "game1/menus/tol_curseur.h"

#include "game1/scene/game_seams.h"
#include "tests/game1/menus/menu_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CurseurTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        WriteBank("interfac.spr", 48);
        TolCurseur_State() = TolCurseurState();
        TolCurseur_LoadInterfaceBank();
        ASSERT_NE(TolCurseur_GetInterfaceBank(), nullptr);
        TolClock_CursorTickFlag = 0;
    }
    void TearDown() override {
        Velkgen::TolSpr_clear_curseur();
        TolCurseur_FreeInterfaceBank();
        EXPECT_EQ(TolCurseur_GetInterfaceBank(), nullptr);
        TolCurseur_State() = TolCurseurState();
        MenuTest::TearDown();
    }
    // The frame the cursor shows; -1 for no cursor sprite.
    static int Shown() {
        if (Velkgen::TolSpr_get_curseur_bank() == nullptr)
            return -1;
        EXPECT_EQ(Velkgen::TolSpr_get_curseur_bank(), TolCurseur_GetInterfaceBank());
        return Velkgen::TolSpr_get_curseur_num();
    }
    // One tick, then one call: the frame shown.
    static int Tick(int zone, int sprite) {
        Ticks(1);
        TolCurseur_Step(zone, sprite);
        return Shown();
    }
};

TEST_F(CurseurTest, AZoneOfKindOneShowsFramesOneToTwelveOnePerTick) {
    std::vector<int> shown;
    for (int i = 0; i < 30; ++i)
        shown.push_back(Tick(1, 0));
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i)
        expected.push_back(1 + i % 12);
    EXPECT_EQ(shown, expected);
}

TEST_F(CurseurTest, TheAnimationIsChosenByTheFirstRuleThatApplies) {
    struct Case {
        int zone, sprite;
        int first;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{2, 0, 1}, Case{0, 1, 13}, Case{0, 2, 25}, Case{3, 0, 25},
                          Case{7, 0, 25}, Case{99, 2, 25}, Case{2, 1, 1}, Case{1, 2, 1}, Case{3, 1, 13}}) {
        TolCurseur_State().first = -1;
        TolCurseur_Step(c.zone, c.sprite);
        EXPECT_EQ(TolCurseur_State().first, c.first) << c.zone << " " << c.sprite;
        EXPECT_EQ(TolCurseur_State().cur, c.first);
        EXPECT_EQ(Shown(), c.first);
    }
    EXPECT_EQ(TolCurseur_State().end, 25);
}

TEST_F(CurseurTest, MovingBetweenKindsOneAndTwoDoesNotRestart) {
    Tick(1, 0);
    Tick(1, 0);
    EXPECT_EQ(Tick(2, 0), 3);
    EXPECT_EQ(Tick(2, 0), 4);
    // Another animation restarts from its first frame; the last one then restarts too.
    EXPECT_EQ(Tick(0, 1), 13);
    EXPECT_EQ(Tick(0, 1), 14);
    EXPECT_EQ(Tick(1, 0), 1);
}

TEST_F(CurseurTest, TheLongestAnimationLoopsOverFifteenFrames) {
    std::vector<int> shown;
    for (int i = 0; i < 17; ++i)
        shown.push_back(Tick(0, 2));
    EXPECT_EQ(shown, (std::vector<int>{25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 25, 26}));
}

TEST_F(CurseurTest, HighZoneKindsStepButShowNoCursorSprite) {
    EXPECT_EQ(Tick(1000, 0), -1);
    EXPECT_EQ(TolCurseur_State().first, 25);
    EXPECT_EQ(Tick(1000, 0), -1);
    EXPECT_EQ(TolCurseur_State().cur, 27);
    EXPECT_EQ(Tick(999, 0), 27);
}

TEST_F(CurseurTest, SeveralCallsWithinOneTickShowOneFrame) {
    EXPECT_EQ(Tick(1, 0), 1);
    TolCurseur_Step(1, 0);
    EXPECT_EQ(Shown(), 2);
    TolCurseur_Step(1, 0);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(TolClock_CursorTickFlag, 0);
}

TEST_F(CurseurTest, WithoutARunningAnimationNothingStartsAndNothingSteps) {
    // Fresh: nothing runs; both codes 0 start nothing and the cursor shows cur.
    EXPECT_EQ(Tick(0, 0), 0);
    EXPECT_EQ(TolCurseur_State().first, -1);
    // The view clears the cursor at the last frame of A: no step wraps cur to -1.
    for (int i = 0; i < 11; ++i)
        Tick(1, 0);
    EXPECT_EQ(TolCurseur_State().cur, 12);
    TolCurseur_Stop();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Tick(0, 0), 12);
    EXPECT_EQ(TolCurseur_State().cur, 12);
    // A zone again restarts the animation from its first frame.
    EXPECT_EQ(Tick(2, 0), 1);
}

TEST_F(CurseurTest, TheSeamsReachTheModule) {
    const TolMenuHooks savedMenu = TolMenu_SetHooks(TolMenuHooks());
    TolCurseur_InstallSeams();
    EXPECT_EQ(TolInterface_GetBank(), TolCurseur_GetInterfaceBank());
    Ticks(1);
    TolCurseur_Update(0, 1);
    EXPECT_EQ(Shown(), 13);
    TolMenu_SetHooks(savedMenu);
}

} // namespace

namespace {

TEST_F(CurseurTest, FreeingTheBankTakesItFromTheCursorWithoutAWarning) {
    Tick(1, 0);
    ASSERT_EQ(Velkgen::TolSpr_get_curseur_bank(), TolCurseur_GetInterfaceBank());
    TakeReports();
    TolCurseur_FreeInterfaceBank();
    EXPECT_EQ(Velkgen::TolSpr_get_curseur_bank(), nullptr);
    EXPECT_EQ(TolCurseur_GetInterfaceBank(), nullptr);
    EXPECT_TRUE(Reports().empty());
}

} // namespace
