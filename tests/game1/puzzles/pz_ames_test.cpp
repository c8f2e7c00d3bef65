// The souls in the labyrinth on the fake: the cells of the views, the rules of both maze maps, the thinning,
// the delays kept apart, the show and hide cycle stepped through the animation layer's own tick.
#include "tests/game1/puzzles/pz_fake.h"

#include <cstdlib>
#include <sstream>

namespace {

using pz_testing::PzFatal;

// A soul animation of the scene: letter, number and code (the record's current-view field).
struct SoulAnim {
    char letter;
    int number;
    int code;
};
constexpr SoulAnim kSoulAnims[] = {{'A', 1, 509}, {'A', 2, 509}, {'A', 1, 510},
                                   {'A', 2, 510}, {'A', 3, 510}, {'B', 3, 510}};

class PzAmesTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        for (int i = 1; i <= 4; ++i)
            fake.Def(kPzDefPerso, "AME" + std::to_string(i));
    }
    // Sets "1a" to "1d" (characters AME1 to AME4), each with the animations of kSoulAnims; extra adds that
    // many more copies of "1c" A 3 510 (fits rule 1); views LA 2, 31, 37, 60, 61 and AT 5.
    void LoadLabyrinth(int view, int extra = 0, int clickValue = 2) {
        std::ostringstream d;
        d << "lieu LA 1\n";
        for (int v : {2, 31, 37, 60, 61})
            d << "vue LA" << v << " " << v << " 0 0 0\n";
        d << "lieu AT 2\nvue AT5 5 0 0 0\n";
        const char letters[] = "abcd";
        for (int s = 0; s < 4; ++s) {
            d << "objet60 1" << letters[s] << " A" << s + 1 << " " << s << " AME" << s + 1 << " 1\n";
            for (const SoulAnim& a : kSoulAnims)
                d << "animation48 " << a.letter << " " << a.number << " " << a.code << " 0 0 0 " << clickValue
                  << " - 0 0 0 1\n";
            if (s == 2)
                for (int i = 0; i < extra; ++i)
                    d << "animation48 A 3 510 " << i + 1 << " 0 0 " << clickValue << " - 0 0 0 1\n";
        }
        d << "end\n";
        LoadScene(d.str(), view);
    }
    // The animation record of a set (0 "1a" .. 3 "1d") with that letter, number and code.
    std::pair<objet_spw*, animation*> Record(int set, char letter, int number, int code) {
        objet_spw* o = wam_Root.objets.first;
        for (int s = 0; s < set; ++s)
            o = o->next;
        for (animation* a = o->animations.first; a != nullptr; a = a->next)
            if ((a->state & 0xFF) == letter && a->number == number && a->vueId == code)
                return {o, a};
        ADD_FAILURE() << "no record";
        return {o, nullptr};
    }
    // The loaded entries as "set letter number code".
    std::vector<std::string> Loaded() {
        std::vector<std::string> names;
        for (int i = 0; i < fake.animCount; ++i) {
            const auto* a = static_cast<const animation*>(fake.anims[i].record.identity);
            names.push_back(std::to_string(fake.anims[i].id) + " " + static_cast<char>(a->state & 0xFF) +
                            std::to_string(a->number) + " " + std::to_string(a->vueId));
        }
        return names;
    }
    // One frame as the view runs it: the animations' tick, then the puzzle's step.
    void Frame() {
        fake.StepAnims();
        pz_ames_continue();
    }
};

TEST_F(PzAmesTest, EveryViewHasItsCellWithTheColumnsReversedOffRowsThreeSevenEleven) {
    struct Group {
        int first;  // the first of five views
        char row;   // the map row
        bool ahead; // columns 1, 3, 5, 7, 9 in view order; else 9 down to 1
    };
    const Group groups[] = {{1, 'l', true},   {6, 'j', false},  {11, 'h', true},  {16, 'f', false},
                            {21, 'd', true},  {26, 'b', false}, {31, 'b', false}, {36, 'd', true},
                            {41, 'f', false}, {46, 'h', true},  {51, 'j', false}, {56, 'l', true}};
    for (const Group& g : groups)
        for (int i = 0; i < 5; ++i) {
            const int view = g.first + i;
            SCOPED_TRACE(view);
            const PzAmesCell cell = pz_ames_cell(view);
            EXPECT_EQ(cell.row, g.row - 'a');
            EXPECT_EQ(cell.column, g.ahead ? 1 + 2 * i : 9 - 2 * i);
            EXPECT_EQ(pz_ames_map(view, 0, 0), '.');
        }
}

TEST_F(PzAmesTest, OutsideTheMapIsAWall) {
    // View 1 is the cell at row l, column 1; view 26 row b, column 9 of the first map.
    EXPECT_EQ(pz_ames_map(1, -1, 0), 'l'); // the row letter is part of the border
    EXPECT_EQ(pz_ames_map(1, -2, 0), '#');
    EXPECT_EQ(pz_ames_map(1, 0, 2), '#');
    EXPECT_EQ(pz_ames_map(1, 0, 1), '-');
    EXPECT_EQ(pz_ames_map(26, 2, 0), '#');
    EXPECT_EQ(pz_ames_map(26, 1, -2), '#');
    EXPECT_EQ(pz_ames_map(26, -1, 0), ' ');
    EXPECT_EQ(pz_ames_map(35, -2, -2), '#'); // row b, column 1 of the second map
    EXPECT_EQ(pz_ames_map(56, -2, 2), '#');
}

// The rules that hold around every cell. Checked by hand: view 1 (row l, column 1: no way holds, the
// reach past the left border and the bottom being walls), view 2 (row l, column 3: open to the left and up
// and left, a wall above: rules 2, 6 and 18; right and up-right open with a wall above: 12 and 16), view 26
// (row b, column 9: only the way left and down-left, rules 10 and 14; rule 19 fails on the row above the
// map) and view 37 (row d, column 3 of the second map, walls left and right, open up and down).
TEST_F(PzAmesTest, TheRulesOfEveryCellOfBothMaps) {
    const std::vector<std::vector<int>> golden = {
        {},
        {2, 6, 12, 16, 18},
        {1, 5, 9, 13},
        {12, 16},
        {},
        {3, 7, 9, 13, 17},
        {1, 2, 5, 6, 10, 14},
        {3, 7, 12, 16},
        {4, 8, 12, 16},
        {1, 5, 11, 15, 19},
        {},
        {10, 14},
        {3, 7, 11, 15},
        {3, 4, 7, 8, 12, 16},
        {9, 10, 13, 14},
        {2, 3, 6, 7},
        {2, 4, 6, 8},
        {9, 12, 13, 16},
        {2, 6},
        {},
        {1, 5, 11, 15, 19},
        {4, 8, 9, 13},
        {2, 6, 11, 15},
        {1, 3, 5, 7, 9, 11, 13, 15, 17, 19},
        {9, 13},
        {10, 14},
        {4, 8},
        {4, 8},
        {10, 11, 14, 15},
        {4, 8},
        {10, 14},
        {3, 4, 7, 8},
        {10, 14},
        {10, 14},
        {4, 8},
        {1, 5},
        {1, 3, 5, 7, 9, 11, 13, 15, 17, 19},
        {3, 7, 12, 16},
        {1, 5, 10, 14},
        {3, 7, 9, 13, 17},
        {},
        {12, 16},
        {1, 2, 5, 6},
        {10, 12, 14, 16},
        {11, 12, 15, 16},
        {1, 4, 5, 8},
        {2, 6, 10, 11, 14, 15},
        {3, 7, 11, 15},
        {4, 8},
        {},
        {3, 7, 9, 13, 17},
        {2, 6, 10, 14},
        {2, 6, 11, 15},
        {4, 8, 9, 12, 13, 16},
        {1, 5, 11, 15, 19},
        {},
        {2, 6},
        {1, 5, 9, 13},
        {2, 6, 12, 16, 18},
        {},
    };
    ASSERT_EQ(golden.size(), 60u);
    for (int view = 1; view <= 60; ++view) {
        std::vector<int> rules;
        for (int r = 1; r <= 20; ++r)
            if (pz_ames_rules(view) & (1u << (r - 1)))
                rules.push_back(r);
        EXPECT_EQ(rules, golden[static_cast<std::size_t>(view - 1)]) << "view " << view;
    }
}

TEST_F(PzAmesTest, AnAnimationFitsByItsSetLetterNumberAndCode) {
    LoadLabyrinth(31);
    // View 2 (rules 2, 6, 12, 16, 18): the letters are turned, so rule 2's "1b" is the set "1d".
    // View 31 (rules 10, 14): "1b" as it is.
    struct Case {
        int view, set;
        char letter;
        int number, code;
        bool fits;
    };
    const Case cases[] = {
        {2, 3, 'A', 3, 510, true},   {2, 3, 'A', 2, 510, true},   {2, 1, 'A', 1, 509, true},
        {2, 1, 'A', 2, 509, true},   {2, 3, 'A', 1, 510, true},   {2, 1, 'A', 3, 510, false},
        {2, 3, 'B', 3, 510, false},  {31, 1, 'A', 1, 509, true},  {31, 1, 'A', 2, 509, true},
        {31, 3, 'A', 1, 509, false}, {31, 1, 'A', 1, 510, false},
    };
    for (const Case& c : cases) {
        const auto [set, anim] = Record(c.set, c.letter, c.number, c.code);
        EXPECT_EQ(pz_ames_visible(c.view, *set, *anim), c.fits)
            << c.view << " set " << c.set << " " << c.letter << c.number << " " << c.code;
    }
}

TEST_F(PzAmesTest, TheViewEntryLoadsTheFittingSoulsHiddenWithDelays) {
    struct Case {
        int view;
        std::size_t loaded; // k fitting, less the thinning
    };
    for (const Case c : {Case{31, 2}, Case{2, 3}, Case{37, 7}, Case{60, 0}}) {
        SCOPED_TRACE(c.view);
        LoadLabyrinth(c.view);
        fake.animCount = 0;
        pz_mode = 0;
        pz_ames_entree_warp();
        EXPECT_EQ(pz_mode, 3);
        EXPECT_EQ(Loaded().size(), c.loaded);
        for (int i = 0; i < fake.animCount; ++i) {
            EXPECT_EQ(fake.anims[i].state, 0);
            EXPECT_EQ(fake.anims[i].visible, 0);
            EXPECT_GE(fake.anims[i].startFrame, 10);
            const auto* a = static_cast<const animation*>(fake.anims[i].record.identity);
            EXPECT_TRUE(pz_ames_visible(c.view, *wam_Root.objets.first, *a) ||
                        pz_ames_visible(c.view, *wam_Root.objets.first->next, *a) ||
                        pz_ames_visible(c.view, *wam_Root.objets.first->next->next, *a) ||
                        pz_ames_visible(c.view, *wam_Root.objets.first->next->next->next, *a));
        }
        wam_free_game();
    }
}

TEST_F(PzAmesTest, AnAnimationAlreadyLoadedIsWarnedOfAndTakenAsItIs) {
    LoadLabyrinth(31);
    const auto [set, anim] = Record(1, 'A', 2, 509);
    ASSERT_EQ(fake.SpwLoad(set, anim), 1);
    fake.anims[0].state = 1;
    fake.Take();
    pz_ames_entree_warp();
    EXPECT_EQ(fake.With("warning"),
              std::vector<std::string>{"warning pz_ames_entree_warp() ! spw_deja_loaded"});
    EXPECT_EQ(fake.With("spw"), std::vector<std::string>{"spw A2A1509000.SPW"});
    EXPECT_EQ(fake.animCount, 2);
    EXPECT_EQ(fake.anims[0].state, 0);
    EXPECT_GE(fake.anims[0].startFrame, 10);
}

TEST_F(PzAmesTest, AnAnimationThatFailsToLoadIsLeftOut) {
    LoadLabyrinth(31);
    fake.missingSpw.insert("A2A1509000.SPW");
    pz_ames_entree_warp();
    EXPECT_EQ(Loaded(), std::vector<std::string>{"1 A2 509"});
}

TEST_F(PzAmesTest, ThirtyThreeFittingAnimationsLoadAndAThirtyFourthIsFatal) {
    // View 37: ten animations of the sets fit, each extra copy of "1c" A 3 510 one more.
    LoadLabyrinth(37, 23);
    EXPECT_NO_THROW(pz_ames_entree_warp());
    EXPECT_EQ(fake.animCount, 30); // 33 less three thinned out
    wam_free_game();
    fake.animCount = 0;
    LoadLabyrinth(37, 24);
    EXPECT_THROW(pz_ames_entree_warp(), PzFatal);
    EXPECT_EQ(fake.With("fatal"), std::vector<std::string>{"fatal pz_ames_entree_warp spw overflow"});
    EXPECT_EQ(fake.animCount, 0);
}

TEST_F(PzAmesTest, TheThinningRemovesOneTwoOrThreeOverManySeeds) {
    struct Case {
        int k, removed;
    };
    for (const Case c :
         {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{7, 2}, Case{8, 3}, Case{12, 3}})
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            fake.random.Seed(seed);
            std::vector<char> marks(static_cast<std::size_t>(c.k), 1);
            bool* m = reinterpret_cast<bool*>(marks.data());
            ASSERT_EQ(pz_ames_thin(m, c.k), c.removed) << "k " << c.k << " seed " << seed;
            int left = 0;
            for (char mark : marks)
                left += mark;
            EXPECT_EQ(left, c.k - c.removed);
        }
}

// The number of draws between two states of the generator.
int DrawsBetween(platform::GameRandom before, platform::GameRandom after) {
    for (int n = 0; n < 200; ++n) {
        platform::GameRandom a = before, b = after;
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = a.Next() == b.Next();
        if (same)
            return n;
        before.Next();
    }
    return -1;
}

TEST_F(PzAmesTest, APickOfKIsAMissAndOnlyMissesSpendTries) {
    // A seed whose first draw is 32767 picks k itself.
    std::uint32_t seed = 0;
    for (std::uint32_t s = 1; seed == 0 && s < 5000000; ++s) {
        platform::GameRandom r(s);
        if (r.Next() == 32767)
            seed = s;
    }
    ASSERT_NE(seed, 0u);
    fake.random.Seed(seed);
    std::vector<char> marks(3, 1); // exactly k marks: a read at k would be past them
    platform::GameRandom start(seed);
    EXPECT_EQ(pz_ames_thin(reinterpret_cast<bool*>(marks.data()), 3), 1);
    EXPECT_EQ(DrawsBetween(start, fake.random), 2); // the miss, then the removal
    // With nothing marked every pick misses: a hundred draws, then the thinning gives up.
    std::vector<char> none(8, 0);
    start = fake.random;
    EXPECT_EQ(pz_ames_thin(reinterpret_cast<bool*>(none.data()), 8), 0);
    EXPECT_EQ(DrawsBetween(start, fake.random), 100);
}

TEST_F(PzAmesTest, DelaysStayFortyFiveApartUnlessTenDrawsFail) {
    fake.Def(kPzDefPerso, "AUTRE");
    struct Case {
        int lastFrame;
        int first, wide; // the largest delay of the first draw and of the draws again
    };
    // A last frame of 64: base 430; of 200: base negative.
    for (const Case c : {Case{64, 430 + 45 + 10, 430 + 105 + 10}, Case{200, 55, 115}}) {
        int tenDraws = 0;
        for (std::uint32_t seed = 1; seed <= 400; ++seed) {
            SCOPED_TRACE(seed);
            fake.random.Seed(seed);
            fake.animCount = 0;
            for (int i = 0; i < 6; ++i) {
                const int index = fake.AddAnim(i % 4, Velkgen::kTolSpwCharacter);
                fake.anims[index].endFrame = c.lastFrame;
            }
            // Another character's delay counts for nothing.
            fake.anims[fake.AddAnim(4, Velkgen::kTolSpwCharacter)].startFrame = 200;
            for (int i = 0; i < 6; ++i) {
                const platform::GameRandom before = fake.random;
                pz_ames_delay(i);
                const int draws = DrawsBetween(before, fake.random);
                ASSERT_GE(draws, 1);
                ASSERT_LE(draws, 10);
                const int delay = fake.anims[i].startFrame;
                EXPECT_GE(delay, 10);
                EXPECT_LE(delay, draws == 1 ? c.first : c.wide);
                if (draws == 10) {
                    ++tenDraws;
                    continue;
                }
                for (int j = 0; j < i; ++j)
                    EXPECT_GE(std::abs(delay - fake.anims[j].startFrame), 45) << i << " and " << j;
            }
        }
        if (c.lastFrame == 200) {
            EXPECT_GT(tenDraws, 0) << "six souls within 10..115 cannot always be kept apart";
        }
    }
}

TEST_F(PzAmesTest, ASoulShowsAfterItsDelayPlaysOnceAndHidesWithANewDelay) {
    LoadLabyrinth(31);
    fake.spwFrames["A2A1509000.SPW"] = 20;
    fake.spwFrames["A2A2509000.SPW"] = 20;
    pz_ames_entree_warp();
    ASSERT_EQ(fake.animCount, 2);
    Velkgen::TolSpw_Entry& soul = fake.anims[0];
    const int delay = soul.startFrame;
    fake.anims[1].startFrame = 0; // the other one out of the way
    fake.Take();
    for (int frame = 1; frame < delay; ++frame)
        Frame();
    EXPECT_TRUE(fake.With("cmd").empty());
    EXPECT_EQ(soul.state, 0);
    Frame();
    EXPECT_EQ(fake.Take(), std::vector<std::string>{"cmd (NewSound=220)"});
    EXPECT_EQ(soul.state, 1);
    EXPECT_EQ(soul.visible, 1);
    EXPECT_EQ(soul.currentFrame, 0);
    // It plays frames 1 to 19 and hides on the last.
    for (int frame = 1; frame < 19; ++frame) {
        Frame();
        EXPECT_EQ(soul.currentFrame, frame);
        EXPECT_EQ(soul.state, 1);
    }
    EXPECT_TRUE(fake.With("cmd").empty());
    Frame();
    EXPECT_EQ(fake.Take(), std::vector<std::string>{"cmd (NewSound=221)"});
    EXPECT_EQ(soul.state, 0);
    EXPECT_EQ(soul.visible, 0);
    EXPECT_GE(soul.startFrame, 10);
}

TEST_F(PzAmesTest, ASoulOfAnimationAThreeCannotBeClicked) {
    LoadLabyrinth(60, 0, 4);
    struct Case {
        char letter;
        int number;
        std::int32_t clickValue;
    };
    for (const Case c : {Case{'A', 3, 0}, Case{'A', 2, 4}, Case{'B', 3, 4}}) {
        fake.animCount = 0;
        const auto [set, anim] = Record(0, c.letter, c.number, 510);
        ASSERT_EQ(fake.SpwLoad(set, anim), 1);
        fake.anims[0].state = 1;
        fake.anims[0].currentFrame = 5;
        pz_ames_continue();
        EXPECT_EQ(fake.anims[0].clickValue, c.clickValue) << c.letter << c.number;
    }
}

TEST_F(PzAmesTest, TheModeEndsOnTheFirstFrameOutsideTheLabyrinth) {
    LoadLabyrinth(60);
    struct Case {
        const char* world;
        int view;
        std::int32_t mode;
    };
    for (const Case c : {Case{"LA", 60, 3}, Case{"LA", 61, 0}, Case{"AT", 5, 0}}) {
        pz_mode = 3;
        for (lieu* place = wam_Root.lieux.first; place != nullptr; place = place->next)
            for (vue* v = place->vues.first; v != nullptr; v = v->next)
                if (v->id == c.view && std::strncmp(v->name, c.world, 2) == 0)
                    fake.current = v;
        pz_ames_continue();
        EXPECT_EQ(pz_mode, c.mode) << c.world << c.view;
    }
    // The quit leaves another puzzle's mode alone.
    pz_mode = 6;
    pz_ames_quit();
    EXPECT_EQ(pz_mode, 6);
}

} // namespace
