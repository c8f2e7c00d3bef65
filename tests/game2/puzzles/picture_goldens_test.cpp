// The district map with a lit, labelled district and the blood picture with a label, drawn on the game's
// screen in both pixel layouts and compared pixel by pixel with the golden pictures
// (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "game2/puzzles/picture_puzzles.h"
#include "game2/puzzles/puzzle_slots.h"
#include "tests/game2/screens/screens_fixture.h"

namespace puzzle_testing {
namespace {

class PictureGoldenTest : public screens_testing::ScreensWorldTest, public testing::WithParamInterface<bool> {
protected:
    std::string Golden(const char* name) const {
        return std::string(VELKGEN_GOLDEN_DIR) + "/" + name + (GetParam() ? "_555.png" : "_565.png");
    }
};

TEST_P(PictureGoldenTest, MapWithALitDistrict) {
    Start(GetParam());
    GamePuzzleHost host(game_);
    DistrictMap map;
    map.Init(&host, &game_.Surface(), 640, 480);
    ASSERT_TRUE(map.Enter(nullptr));
    EXPECT_TRUE(map.Run(300, 250, 0));
    EXPECT_EQ(game_.cursor.GetIndex(), 9);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("district_map")), "");
    map.Leave();
}

TEST_P(PictureGoldenTest, BloodPictureWithALabel) {
    Start(GetParam());
    GamePuzzleHost host(game_);
    BloodPicture picture;
    picture.Init(&host, &game_.Surface(), 640, 480);
    ASSERT_TRUE(picture.Enter(nullptr));
    ASSERT_NE(picture.GetPixels(), nullptr);
    EXPECT_TRUE(picture.Run(524, 392, 0));
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("blood_picture")), "");
    picture.Leave();
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, PictureGoldenTest, testing::Bool());

} // namespace
} // namespace puzzle_testing
