// The poem's halves joined in the middle placement with a label under the cursor, drawn on the game's
// screen from the sample world's banks and messages in both pixel layouts, compared pixel by pixel with
// the golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "game2/puzzles/puzl_poem.h"
#include "game2/puzzles/puzzle_slots.h"
#include "tests/game2/screens/screens_fixture.h"

namespace puzzle_testing {
namespace {

class PoemGoldenTest : public screens_testing::ScreensWorldTest, public testing::WithParamInterface<bool> {
protected:
    std::string Golden(const char* name) const {
        return std::string(VELKGEN_GOLDEN_DIR) + "/" + name + (GetParam() ? "_555.png" : "_565.png");
    }
};

TEST_P(PoemGoldenTest, HalvesJoinedWithALabel) {
    Start(GetParam());
    GamePuzzleHost host(game_);
    PuzlPoem poem;
    poem.Init(&host, &game_.Surface(), 640, 480);
    ASSERT_TRUE(poem.Enter(nullptr));
    // Half 1 picked up and dropped onto half 0.
    EXPECT_TRUE(poem.Run(400, 240, 0));
    EXPECT_TRUE(poem.Run(400, 240, 1));
    EXPECT_TRUE(poem.Run(350, 240, 0));
    EXPECT_TRUE(poem.Run(350, 240, 1));
    ASSERT_EQ(poem.GetState().join, 2);
    // The glyph's label (message 65) over half 1.
    EXPECT_TRUE(poem.Run(320, 240, 0));
    EXPECT_EQ(game_.cursor.GetIndex(), 10);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("poem_joined")), "");
    poem.Leave();
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, PoemGoldenTest, testing::Bool());

} // namespace
} // namespace puzzle_testing
