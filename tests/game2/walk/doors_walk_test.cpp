// The walk through the sample world's doors as a player takes them: a new game from the main menu starts
// in the village, whose doors lead into the court, the yard, the workshop and the courtyard of the
// patolli board and the archive; each place's door leads back to the village, and the archive's stone
// of the end ends the game with the credits.
#include "game2/scenes/game_view.h"
#include "game2/screens/menu_hooks.h"
#include "game2/screens/save_load_screen.h"
#include "tests/game2/walk/walk_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace game2_walk;

class DoorsWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        FillPlayHooks();
    }
};

TEST_F(DoorsWalkTest, FromTheVillageIntoEveryPlaceAndBack) {
    NewGameFromTheMainMenu();
    ASSERT_EQ(ViewId(), 1);
    EXPECT_EQ(std::string(TheSceneFile().currentView->name), "VI0001");

    const struct {
        const char* door;
        std::int32_t view;
        const char* code;
    } kPlaces[] = {{"ToCourt", 20, "CT0020"},
                   {"ToYard", 21, "YD0021"},
                   {"ToWorkshop", 80, "AT0080"},
                   {"ToCourtyard", 91, "CO0091"},
                   {"ToArchive", 110, "AR0110"}};
    for (const auto& place : kPlaces) {
        SCOPED_TRACE(place.door);
        Take(place.door);
        EXPECT_EQ(ViewId(), place.view);
        EXPECT_EQ(std::string(TheSceneFile().currentView->name), place.code);
        Take("Village");
        EXPECT_EQ(ViewId(), 1);
        EXPECT_EQ(std::string(TheSceneFile().currentView->name), "VI0001");
    }
    // The archive once more: its stone of the end stays mute before the puzzles are solved.
    Take("ToArchive");
    ASSERT_EQ(ViewId(), 110);
    Face("End");
    Click();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(game_.GetMode(0), ModeView);
    EXPECT_TRUE(game_.gameInProgress);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The one game's last walk: on from the save made at the village's stone after the courtyard, with the
// workshop's door open, patolli played and the poem joined, to the archive, whose stone of the end ends
// the game with the credits over the main menu.
TEST_F(DoorsWalkTest, AfterThePuzzlesTheStoneOfTheEnd) {
    ContinueFrom("courtyard");
    WalkTo(1);
    Take("ToArchive");
    ASSERT_EQ(ViewId(), 110);
    Face("End");
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeCredits; }, 5));
    EXPECT_EQ(game_.GetMode(1), ModeMainMenu);
    EXPECT_FALSE(game_.gameInProgress);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace
