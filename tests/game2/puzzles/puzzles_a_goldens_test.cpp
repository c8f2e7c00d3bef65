// The shields mid-game with a piece held, and the tribute with a heap's label and the heaps' values, drawn
// on the game's screen in both pixel layouts and compared pixel by pixel with the golden pictures
// (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "game2/puzzles/puzl_bclr.h"
#include "game2/puzzles/puzl_trib.h"
#include "game2/puzzles/puzzle_slots.h"
#include "tests/game2/screens/screens_fixture.h"

namespace puzzle_testing {
namespace {

class PuzzlesAGoldenTest : public screens_testing::ScreensWorldTest,
                           public testing::WithParamInterface<bool> {
protected:
    std::string Golden(const char* name) const {
        return std::string(VELKGEN_GOLDEN_DIR) + "/" + name + (GetParam() ? "_555.png" : "_565.png");
    }
};

TEST_P(PuzzlesAGoldenTest, ShieldsWithAPieceHeld) {
    Start(GetParam());
    GamePuzzleHost host(game_);
    PuzlBclr puzzle;
    puzzle.Init(&host, &game_.Surface(), 640, 480);
    ASSERT_TRUE(puzzle.Enter(nullptr));
    PuzlBclr::State& s = puzzle.GetState();
    s.pots = {0, 1, 0, 1, 1};
    for (std::size_t n = 0; n < 12; ++n)
        s.shield[n] = PuzlBclr::kPlaces[n].wanted;
    s.shield[20] = 5;
    s.big = {-1, 6, 4};
    s.side = {-1, 5};
    s.green = -1;
    s.pile = 14;
    s.heldKind = PuzlBclr::HeldSmall;
    s.heldPiece = 3;
    EXPECT_TRUE(puzzle.Run(310, 197, 0));
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("shields_held")), "");
    puzzle.Leave();
}

TEST_P(PuzzlesAGoldenTest, TributeWithALabelAndValues) {
    Start(GetParam());
    GamePuzzleHost host(game_);
    PuzlTrib puzzle;
    puzzle.Init(&host, &game_.Surface(), 640, 480);
    ASSERT_TRUE(puzzle.Enter(nullptr));
    PuzlTrib::State& s = puzzle.GetState();
    // Heap 0: six hundreds (a squeezed row), two twenties and two units, 642; heap 2: a twenty and a unit.
    s.heaps[PuzlTrib::Hundreds] = {6, 0, 0};
    for (std::size_t i = 0; i < 6; ++i)
        s.hundredsStock[i] = 0;
    s.heaps[PuzlTrib::Twenties] = {2, 0, 1};
    s.heapTwenties[0][0] = 3;
    s.heapTwenties[0][1] = 7;
    s.heapTwenties[2][0] = 5;
    s.twentiesStock[3] = s.twentiesStock[7] = s.twentiesStock[5] = 0;
    s.heaps[PuzlTrib::Units] = {2, 0, 1};
    s.unitsStock[0] = s.unitsStock[1] = s.unitsStock[2] = 0;
    // Over heap 1's empty rows: its label.
    EXPECT_TRUE(puzzle.Run(250, 440, 0));
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("tribute_label")), "");
    puzzle.Leave();
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, PuzzlesAGoldenTest, testing::Bool());

} // namespace
} // namespace puzzle_testing
