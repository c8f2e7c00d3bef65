#include "game2/screens/icon_bar.h"

#include "tests/game2/screens/screens_fixture.h"

#include <gtest/gtest.h>

namespace {

using game_fakes::Stack;

class IconBarTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override { Start(); }
    // Opens the bar as the game's mode 11 does on its first frame, at the start of the clock.
    void OpenBar() {
        At(0);
        game_.PushMode(ModeIconBar);
        bar_.Open();
    }
    void OpenShown() {
        OpenBar();
        At(600);
        ASSERT_TRUE(bar_.Update(300, 200, 0, false));
        ASSERT_EQ(bar_.GetOffset(), 0);
        ASSERT_FALSE(bar_.IsAnimating());
    }
    // A frame at the cell's centre or a button's corner, with the clicks.
    bool ClickAt(std::int32_t x, std::int32_t barY, std::int32_t clicks = 1) {
        return bar_.Update(x, barY + IconBar::kTop + bar_.GetOffset(), clicks, false);
    }
    static std::int32_t CellX(std::int32_t cell) { return 84 + 47 * (cell % 11); }
    static std::int32_t CellY(std::int32_t cell) { return 36 + 45 * (cell / 11); }
    Inventory& inventory_ = GameInventory();
};

TEST_F(IconBarTest, SlidesInAndOutOnTheAppClock) {
    OpenBar();
    EXPECT_EQ(bar_.GetOffset(), 105);
    EXPECT_EQ(game_.mouseMode, 1);
    struct Step {
        std::int64_t ms;
        std::int32_t offset;
        bool animating;
    };
    for (const Step& s : {Step{0, 105, true}, Step{250, 53, true}, Step{500, 0, true}, Step{504, 0, true}}) {
        At(s.ms);
        // A click while animating changes nothing, though it falls on the use or the main-menu button.
        EXPECT_TRUE(bar_.Update(30, 480 - 10, 1, false)) << s.ms;
        EXPECT_EQ(bar_.GetOffset(), s.offset) << s.ms;
        EXPECT_EQ(bar_.IsAnimating(), s.animating) << s.ms;
    }
    EXPECT_EQ(Stack(game_), "11:0");
    // The frame that ends the slide takes its click.
    At(505);
    EXPECT_TRUE(bar_.Update(30, 480 - 10, 1, false));
    EXPECT_EQ(bar_.GetOffset(), 0);
    EXPECT_FALSE(bar_.IsAnimating());
    EXPECT_EQ(Stack(game_), "11:0 13:0");
    game_.RemoveMode(ModeMainMenu);
    // A right click slides it down again over 500 ms.
    EXPECT_TRUE(bar_.Update(300, 100, 4, false));
    EXPECT_TRUE(bar_.IsAnimating());
    EXPECT_FALSE(bar_.IsSlidingIn());
    for (const Step& s :
         {Step{505, 0, true}, Step{755, 52, true}, Step{1005, 105, true}, Step{1009, 105, true}}) {
        At(s.ms);
        EXPECT_TRUE(bar_.Update(300, 100, 0, false)) << s.ms;
        EXPECT_EQ(bar_.GetOffset(), s.offset) << s.ms;
    }
    At(1010);
    EXPECT_FALSE(bar_.Update(300, 100, 0, false));
    bar_.Close();
    EXPECT_FALSE(bar_.IsOpen());
    EXPECT_EQ(Stack(game_), "");
}

TEST_F(IconBarTest, ZonesAtTheirInclusiveEdges) {
    struct Case {
        std::int32_t x, y, cell, button;
    };
    const Case cases[] = {
        {67, 19, 0, -1},   {101, 53, 0, -1},  {66, 19, -1, -1},  {102, 19, -1, -1}, {67, 18, -1, -1},
        {67, 54, -1, -1},  {114, 19, 1, -1},  {537, 64, 21, -1}, {571, 98, 21, -1}, {572, 98, -1, -1},
        {537, 99, -1, -1}, {21, 72, -1, 0},   {44, 95, -1, 0},   {45, 95, -1, -1},  {21, 24, -1, 1},
        {44, 47, -1, 1},   {21, 48, -1, -1},  {598, 24, -1, 3},  {621, 47, -1, 3},  {598, 70, -1, 4},
        {621, 93, -1, 4},  {621, 94, -1, -1}, {597, 70, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IconBar::CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
        EXPECT_EQ(IconBar::ButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
    }
}

TEST_F(IconBarTest, CellClicksAndTheCursor) {
    inventory_.AddObject("Key", false);  // slot 0, id 1
    inventory_.AddObject("Coin", false); // slot 1, id 2
    OpenShown();
    // Over an object with nothing in hand: cursor 10; over an empty cell or a button: cursor 0.
    ClickAt(CellX(0), CellY(0), 0);
    EXPECT_EQ(game_.cursor.GetKind(), GameCursor::CursorKind);
    EXPECT_EQ(game_.cursor.GetIndex(), 10);
    ClickAt(CellX(5), CellY(5), 0);
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
    // Taking the key in hand: the cursor shows it, except over a button other than the use button.
    ClickAt(CellX(0), CellY(0));
    EXPECT_EQ(inventory_.GetSelected(), 0);
    EXPECT_EQ(bar_.GetClickedCell(), 0);
    EXPECT_EQ(game_.cursor.GetKind(), GameCursor::ObjectKind);
    EXPECT_EQ(game_.cursor.GetIndex(), 1);
    ClickAt(30, 30, 0);
    EXPECT_EQ(game_.cursor.GetKind(), GameCursor::ObjectKind);
    ClickAt(30, 80, 0);
    EXPECT_EQ(game_.cursor.GetKind(), GameCursor::CursorKind);
    EXPECT_EQ(bar_.GetClickedCell(), -1);
    // Another occupied cell changes nothing; its own cell empties the hand.
    ClickAt(CellX(1), CellY(1));
    EXPECT_EQ(inventory_.GetSelected(), 0);
    ClickAt(CellX(0), CellY(0));
    EXPECT_EQ(inventory_.GetSelected(), -1);
    // Moving the coin into a free cell of the second row keeps its label and image and empties the hand.
    ClickAt(CellX(1), CellY(1));
    ClickAt(CellX(14), CellY(14));
    EXPECT_EQ(inventory_.GetSelected(), -1);
    EXPECT_EQ(inventory_.GetName(1), nullptr);
    EXPECT_STREQ(inventory_.GetName(14), "Coin");
    EXPECT_STREQ(inventory_.GetLabel(14), "F\xe8ves de cacao");
    EXPECT_EQ(inventory_.GetObjectId(14), 2);
    // A click on a free cell with nothing in hand, and outside every cell, does nothing.
    ClickAt(CellX(3), CellY(3));
    ClickAt(300, 5);
    EXPECT_EQ(inventory_.CountObjects(), 2);
    // Above the bar the cursor is left alone.
    game_.cursor.Set(GameCursor::CursorKind, 4);
    bar_.Update(300, 100, 0, false);
    EXPECT_EQ(game_.cursor.GetIndex(), 4);
}

TEST_F(IconBarTest, ButtonsOpenTheirModes) {
    inventory_.AddObject("Key", false);     // picture "photo"
    inventory_.AddObject("Map", false);     // puzzle 1
    inventory_.AddObject("Feather", false); // nothing to use
    OpenShown();
    ClickAt(30, 80);
    EXPECT_EQ(Stack(game_), "11:0 13:0");
    game_.RemoveMode(ModeMainMenu);
    ClickAt(600, 75);
    EXPECT_EQ(Stack(game_), "11:0 14:0");
    EXPECT_TRUE(game_.encyclopediaPage.IsEmpty());
    game_.RemoveMode(ModeEncyclopedia);
    // The list menu: disabled outside a game in progress (the visit).
    ClickAt(600, 30);
    EXPECT_EQ(Stack(game_), "11:0");
    EXPECT_FALSE(bar_.UseAvailable());
    ClickAt(30, 30);
    EXPECT_EQ(Stack(game_), "11:0");
    // The key's picture opens the viewer.
    inventory_.Select(0);
    EXPECT_TRUE(bar_.UseAvailable());
    ClickAt(30, 30);
    EXPECT_EQ(Stack(game_), "11:0 16:0");
    EXPECT_STREQ(game_.pictureName.GetText(), "photo");
    game_.RemoveMode(ModePictureViewer);
    // Nothing usable in hand.
    inventory_.Select(2);
    EXPECT_FALSE(bar_.UseAvailable());
    ClickAt(30, 30);
    EXPECT_EQ(Stack(game_), "11:0");
}

TEST_F(IconBarTest, UseButtonWithPuzzleNumbers) {
    struct Case {
        const char* object;
        bool available;
        std::int32_t slot; // -1: no puzzle starts
    };
    // Numbers 0 and 9 name no slot: 0 looks available but does nothing, 9 starts nothing either.
    const Case cases[] = {{"Stone", true, -1}, {"Map", true, 0}, {"Flute", true, -1}, {"Drum", true, 7}};
    const std::vector<std::string> legend = {"{Z",      "{S", "{O", "[Stone]", "puzzle0", "-1", "0", "[Map]",
                                             "puzzle1", "-1", "0",  "[Flute]", "puzzle9", "-1", "0", "[Drum]",
                                             "PUZZLE8", "-1", "0",  "{X"};
    std::string text;
    for (const std::string& line : legend)
        text += line + "\r\n";
    testing_files::WriteFile("Data/Game/Puzzles.Leg", text);
    GameLegendFile.Close();
    ASSERT_TRUE(GameLegendFile.Open(FolderGame.JoinPath("Puzzles.Leg")));
    for (const Case& c : cases) {
        inventory_.Clear();
        game_.ClearModes();
        game_.currentPuzzle = -1;
        inventory_.Select(inventory_.AddObject(c.object, false));
        OpenShown();
        EXPECT_EQ(bar_.UseAvailable(), c.available) << c.object;
        ClickAt(30, 30);
        EXPECT_EQ(game_.currentPuzzle, c.slot) << c.object;
        EXPECT_EQ(Stack(game_), c.slot >= 0 ? "11:0 18:0" : "11:0") << c.object;
    }
    // While a puzzle runs the use button shows as unavailable and does nothing.
    inventory_.Clear();
    inventory_.Select(inventory_.AddObject("Map", false));
    game_.ClearModes();
    game_.PushMode(ModePuzzle);
    game_.currentPuzzle = 3;
    OpenShown();
    EXPECT_FALSE(bar_.UseAvailable());
    ClickAt(30, 30);
    EXPECT_EQ(Stack(game_), "18:0 11:0");
    EXPECT_EQ(game_.currentPuzzle, 3);
}

TEST_F(IconBarTest, ListMenuFollowsTheGameInProgressAndMouseModeComesBack) {
    game_.gameInProgress = true;
    game_.mouseMode = 2;
    OpenShown();
    EXPECT_TRUE(bar_.IsListMenuEnabled());
    EXPECT_EQ(game_.mouseMode, 1);
    ClickAt(600, 30);
    EXPECT_EQ(Stack(game_), "11:0 12:0");
    game_.RemoveMode(ModeListMenu);
    bar_.Close();
    EXPECT_EQ(game_.mouseMode, 2);
    // A mouse mode set while the bar is open stays.
    OpenShown();
    game_.SetMouseMode(3);
    bar_.Close();
    EXPECT_EQ(game_.mouseMode, 3);
}

TEST_F(IconBarTest, OnMouseDuringAPuzzle) {
    EXPECT_FALSE(bar_.OnMouse(100, 100, 0, false));
    EXPECT_EQ(Stack(game_), "");
    EXPECT_TRUE(bar_.OnMouse(100, 100, 4, false));
    EXPECT_EQ(Stack(game_), "11:0");
    EXPECT_TRUE(bar_.OnMouse(100, 100, 0, true));
    game_.ClearModes();
    OpenShown();
    EXPECT_FALSE(bar_.OnMouse(100, 100, 4, false));
    EXPECT_EQ(Stack(game_), "11:0");
}

// The game's end unloads the bar: the next game finds it closed and at rest, and it keeps no game.
TEST_F(IconBarTest, UnloadedWithItsGameItIsClosedAndAtRest) {
    game_.gameInProgress = true;
    game_.mouseMode = 2;
    OpenShown();
    bar_.Unload();
    EXPECT_FALSE(bar_.IsOpen());
    EXPECT_FALSE(bar_.IsAnimating());
    EXPECT_FALSE(bar_.IsListMenuEnabled());
    EXPECT_EQ(bar_.GetOffset(), IconBar::kHeight);
    std::vector<std::uint8_t> block;
    bar_.SaveState(block);
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0, 0, 0, IconBar::kHeight, 0, 0, 0, 1, 0, 0, 0}));
    // Linked to no game, a close leaves the ended game's mouse mode alone.
    game_.mouseMode = 3;
    bar_.Close();
    EXPECT_EQ(game_.mouseMode, 3);
}

TEST_F(IconBarTest, SaveBlockAndRefusedLengths) {
    OpenShown();
    game_.mouseMode = 1;
    std::vector<std::uint8_t> block;
    bar_.SaveState(block);
    // Open, sliding in, not animating, offset 0, the mouse mode 1 kept at the opening.
    const std::vector<std::uint8_t> expected = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(block, expected);
    block[3] = 0x34;
    block[4] = 0x12;
    block[7] = 2;
    IconBar loaded;
    for (std::size_t length : {std::size_t{10}, std::size_t{12}, std::size_t{0}})
        EXPECT_FALSE(loaded.RestoreState(block.data(), length)) << length;
    EXPECT_FALSE(loaded.IsOpen());
    std::vector<std::uint8_t> longer = block;
    longer.push_back(0);
    EXPECT_FALSE(loaded.RestoreState(longer.data(), longer.size()));
    ASSERT_TRUE(loaded.RestoreState(block.data(), block.size()));
    EXPECT_TRUE(loaded.IsOpen());
    EXPECT_EQ(loaded.GetOffset(), 0x1234);
    // Loading slides the bar out.
    EXPECT_TRUE(loaded.IsAnimating());
    EXPECT_FALSE(loaded.IsSlidingIn());
    std::vector<std::uint8_t> again;
    loaded.SaveState(again);
    EXPECT_EQ(again[7], 2);
    EXPECT_EQ(again[3], 0x34);
}

TEST_F(IconBarTest, NothingWithoutInventoryOrWhenClosed) {
    IconBar lone;
    EXPECT_FALSE(lone.Update(0, 0, 0, false));
    Clear(0x1234);
    lone.Draw(game_.Surface());
    bar_.Draw(game_.Surface());
    EXPECT_EQ(PixelAt(10, 470), 0x1234);
}

class IconBarFrameTest : public IconBarTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Start(GetParam()); }
    std::string Suffix() const { return GetParam() ? "_555.png" : "_565.png"; }
};

TEST_P(IconBarFrameTest, GoldenFramesShownWithLabelAndHalfSlid) {
    // Objects in slots 0-2 and 22 (never shown); the coin's label carries its counter.
    ASSERT_EQ(game_.Surface().format.greenMask, GetParam() ? 0x3E0u : 0x7E0u);
    inventory_.SetSlot(0, "Key");
    inventory_.SetSlot(1, "Ring");
    inventory_.SetSlot(2, "Coin");
    inventory_.SetSlot(13, "Feather");
    inventory_.SetSlot(22, "Map");
    game_.gameInProgress = true;
    OpenShown();
    ClickAt(CellX(2), CellY(2), 0);
    Clear(game_.Surface().format.greenMask == 0x7E0 ? 0x4208 : 0x2108);
    bar_.Draw(game_.Surface());
    const std::string shown = std::string(VELKGEN_GOLDEN_DIR) + "/icon_bar_shown" + Suffix();
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), shown), "");
    // Half slid out with the ring in hand (nothing to use): no label, the use button unavailable.
    inventory_.Select(1);
    ClickAt(30, 30, 4);
    At(850);
    bar_.Update(30, 400, 0, false);
    EXPECT_EQ(bar_.GetOffset(), 52);
    Clear(game_.Surface().format.greenMask == 0x7E0 ? 0x4208 : 0x2108);
    bar_.Draw(game_.Surface());
    const std::string half = std::string(VELKGEN_GOLDEN_DIR) + "/icon_bar_half" + Suffix();
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), half), "");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, IconBarFrameTest, testing::Values(true, false));

} // namespace
