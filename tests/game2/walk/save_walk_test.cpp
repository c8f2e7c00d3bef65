// The walk through the sample world's district map, pictures and saves, end to end in one process: the
// game started on the village with its real view, main script, puzzles and save files, on the headless
// back end and its virtual clock. A click on the village's map zone opens the district map; the locked
// district is passed over, an open one entered (its scene and arrival angle); each picture shows a label
// under the cursor and closes on a press outside its frame; the saving stone saves slot 1; variables and
// inventory changed are restored by loading the slot; the seventh automatic save writes "_AUTO_".
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/text_table.h"
#include "game2/puzzles/picture_puzzles.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/scenes/game_view.h"
#include "game2/screens/inventory.h"
#include "game2/screens/save_game.h"
#include "game2/screens/screen_hooks.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "platform/clock.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/headless_window.h"
#include "tests/game2/walk/walk_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace game2_walk;

class SaveWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        FillPlayHooks();
    }
    std::string ViewName() const {
        return TheSceneFile().currentView != nullptr ? TheSceneFile().currentView->name : std::string();
    }
    // Walks to a view of the village by its ways and clicks its zone; the puzzle mode then runs.
    void OpenFromVillage(std::int32_t view, const char* zone) {
        WalkTo(view);
        Face(zone);
        Click();
    }
    std::uint32_t PixelAt(std::uint32_t x, std::uint32_t y) {
        const auto frame = platform::HeadlessDisplay::LastFrame();
        return frame.has_value() ? frame->Rgb(x, y) : 0;
    }
    // A picture: a label under the cursor at the spot, none elsewhere; a press outside closes it.
    void ReadALabelAndLeave(const LabelledSpot& spot) {
        ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModePuzzle && game_.IsModeStarted(0); }));
        const std::int32_t cx = (spot.x0 + spot.x1) >> 1, cy = (spot.y0 + spot.y1) >> 1;
        PointTo(cx, cy - 40 < 30 ? 30 : cy - 40);
        PointTo(300, 40);
        const std::uint32_t without =
            PixelAt(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy + 12));
        PointTo(cx, cy);
        const std::uint32_t with =
            PixelAt(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy + 12));
        EXPECT_NE(with, without);
        EXPECT_EQ(game_.cursor.GetIndex(), 0);
        // From the spot's corner, clear of the cursor, the label reads in its face inside its darkened box.
        PointTo(spot.x0, spot.y0);
        {
            const std::string label = MessageTable.GetTextString(spot.message).GetText();
            const std::int32_t w = GameFonts[0].GetTextWidth(label.c_str()), h = GameFonts[0].GetLineHeight();
            const std::int32_t left = cx - (w >> 1) - 5, top = cy + 10;
            const InkBox ink = CheckLegible(label, 1, left + 5, top + h, 0xFFFFFF);
            // The text stands on the box's bottom edge: only descenders hang below it, by the face's
            // descent.
            const std::int32_t descent =
                FreeTypeDescent(Velkgen::World2::kFontFaces[0], Velkgen::World2::kFontSizes[0]);
            ExpectInside(ink, {left, top, left + w + 9, top + h - 1 + descent}, "the picture's label");
        }
        PointTo(10, 10);
        EXPECT_EQ(game_.cursor.GetIndex(), 15);
        Click();
        EXPECT_NE(game_.GetMode(0), ModePuzzle);
        EXPECT_EQ(game_.currentPuzzle, -1);
    }
};

TEST_F(SaveWalkTest, TheMapThePicturesAndASavedSlot) {
    ASSERT_TRUE(Start("Village", 1));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ViewName(), "VI0001");
    EXPECT_EQ(UserVar("acces_marche"), 0);
    // The automatic save from the seventh request of the game on (the view's entry made the first).
    EXPECT_LE(game_.autoSaveCounter, 1);
    while (game_.autoSaveCounter < 6)
        game_.AutoSave();
    EXPECT_FALSE(SaveGame_Exists(0));
    game_.AutoSave();
    EXPECT_TRUE(SaveGame_Exists(0));

    // The map: the market is locked, then opened by the village's gate.
    PointTo(320, 240);
    ASSERT_EQ(StrVar("MOUSE_OVER"), "Map");
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModePuzzle && game_.IsModeStarted(0); }));
    EXPECT_EQ(game_.currentPuzzle, 4);
    PointTo(290, 170); // the market
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
    platform::HeadlessInput::ButtonDown(0);
    Frame();
    Frame();
    platform::HeadlessInput::ButtonUp(0);
    Frame();
    EXPECT_EQ(game_.currentPuzzle, 4);
    EXPECT_EQ(ViewName(), "VI0001");
    // The great square is open: pointing lights it, the held button enters it.
    PointTo(300, 250);
    EXPECT_EQ(game_.cursor.GetIndex(), 9);
    platform::HeadlessInput::ButtonDown(0);
    Frame();
    platform::HeadlessInput::ButtonUp(0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(game_.currentPuzzle, -1);
    EXPECT_EQ(ViewName(), "PL0001");
    EXPECT_NEAR(TheGameView().alpha, static_cast<double>(-2.3562f), 1e-3);

    // Back in the village, the two pictures, each with a label read and left.
    ASSERT_TRUE(game_.GotoScene("Data\\Game\\Village.wa2", 1, 0, 0));
    ASSERT_TRUE(Settle());
    OpenFromVillage(2, "Blood");
    ReadALabelAndLeave(kBloodSpots[0]);
    OpenFromVillage(3, "Skulls");
    ReadALabelAndLeave(kTzompantSpots[1]);

    // The saving stone saves slot 1.
    EXPECT_FALSE(SaveGame_Exists(1));
    OpenFromVillage(4, "Save");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(SaveGame_Exists(1));
    const std::int32_t coins = UserVar("COINS");
    const std::int32_t objects = GameInventory().CountObjects();

    // Changed, then loaded back.
    UserIntVars().SetValue(UserIntVars().Find("COINS"), coins + 50);
    UserIntVars().SetValue(UserIntVars().Find("acces_marche"), 1);
    GameInventory().AddObject("Key", true);
    GameInventory().AddObject("Coin", true);
    ASSERT_NE(GameInventory().CountObjects(), objects);
    ASSERT_TRUE(game_.LoadGameSlot(1));
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
    EXPECT_EQ(UserVar("COINS"), coins);
    EXPECT_EQ(UserVar("acces_marche"), 0);
    EXPECT_EQ(GameInventory().CountObjects(), objects);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ViewName(), "VI0004");
}

} // namespace
