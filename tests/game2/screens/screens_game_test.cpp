// The screens driven by the game object's modes through its hooks, on the sample world: the icon bar,
// the picture viewer, the purse and the demo screen, with the input of the headless display.
#include "game2/screens/screen_hooks.h"

#include "game2/core/dialog_file.h"
#include "game2/screens/hyper_text.h"
#include "game2/screens/picture_viewer.h"
#include "tests/game2/screens/screens_fixture.h"

#include "tools/world2/world2_encyclopedia.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using game_fakes::Stack;
using game_fakes::TakeCalls;
using screens_testing::Played;

// Framework button bits: 1 left, 2 right, 4 middle.
constexpr std::int32_t kLeft = 1, kRight = 2, kMiddle = 4;

class ScreensGameTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override {
        Start();
        Screens_FillHooks(GetGameHooks());
        GameHooks& hooks = GetGameHooks();
        hooks.screens.init(game_);
        hooks.screens.iconBarLoad(game_);
        hooks.screens.bagInit();
        Played().clear();
        BagScreen::playSound = [](const char* path) { Played().push_back(path); };
        // A started view at the bottom of the stack.
        game_.PushMode(ModeView);
        game_.SetModeStarted(0, true);
        game_.previousFrameTime = static_cast<std::int32_t>(AppClock.GetElapsedTime());
        TakeCalls();
    }
    void TearDown() override {
        BagScreen::playSound = nullptr;
        GetGameHooks().screens.unload();
        GetGameHooks().screens.iconBarUnload();
        GameIconBar().Link(nullptr, nullptr);
        ScreensWorldTest::TearDown();
    }
    void PointerTo(int x, int y) {
        platform::HeadlessInput::PointerTo(x, y);
        Velkgen::DXDispatch(&Velkgen::DispatchEvent());
    }
    // One frame of the game at ms on the clock.
    void FrameAt(std::int64_t ms) {
        At(ms);
        game_.FrameTask();
    }
    // A click (press and release) of the framework's buttons, then a frame at ms.
    void ClickAt(std::int64_t ms, std::int32_t buttons = kLeft) {
        MouseInput_ButtonDown(buttons);
        MouseInput_ButtonUp(0);
        FrameAt(ms);
    }
    bool Called(const std::string& call) {
        const auto calls = TakeCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    Inventory& inventory_ = GameInventory();
};

TEST_F(ScreensGameTest, WalkThroughTheBarTheViewerAndThePurse) {
    inventory_.AddObject("Key", true);
    inventory_.AddObject("Coin", true);
    // A right click over the view opens the bar, which slides in over half a second.
    PointerTo(320, 200);
    ClickAt(10, kRight);
    EXPECT_EQ(Stack(game_), "0:1 11:0");
    FrameAt(20);
    EXPECT_EQ(Stack(game_), "0:1 11:1");
    EXPECT_TRUE(GameIconBar().IsOpen());
    FrameAt(700);
    EXPECT_EQ(GameIconBar().GetOffset(), 0);
    // The key is taken in hand from its cell, and used: its picture opens the viewer.
    PointerTo(84, 375 + 36);
    ClickAt(710);
    EXPECT_EQ(inventory_.GetSelected(), 0);
    EXPECT_EQ(game_.cursor.GetDrawnKind(), GameCursor::ObjectKind);
    PointerTo(30, 375 + 30);
    ClickAt(720);
    EXPECT_EQ(Stack(game_), "0:1 11:1 16:0");
    FrameAt(730);
    EXPECT_EQ(Stack(game_), "0:1 11:1 16:1");
    EXPECT_FALSE(GamePictureViewer().IsSprite());
    // A click in the first half second does not close it; the next one does, and empties the hand.
    ClickAt(800);
    EXPECT_EQ(Stack(game_), "0:1 11:1 16:1");
    MouseInput_ButtonDown(kLeft);
    FrameAt(1300);
    MouseInput_ButtonUp(0);
    TakeCalls();
    FrameAt(1310);
    EXPECT_EQ(Stack(game_), "0:1 11:1");
    EXPECT_EQ(inventory_.GetSelected(), -1);
    EXPECT_EQ(GameInput().held, (std::array<std::uint8_t, 3>{}));
    FrameAt(1320);
    EXPECT_FALSE(Called("onMouseClick"));

    // The script gives the ring: it lands in the first free cell and in the hand.
    ListVars().GetList(ListVars().Find("INVENT")).Add("Ring");
    GetGameHooks().screens.inventorySync();
    EXPECT_STREQ(inventory_.GetName(2), "Ring");
    EXPECT_EQ(inventory_.GetSelected(), 2);
    EXPECT_STREQ(SystemStrVars().GetValue(SystemStrVars().Find("HAND")), "Ring");

    // The bar slides out on a right click and closes.
    ClickAt(1400, kRight);
    FrameAt(1700);
    FrameAt(1910);
    EXPECT_EQ(Stack(game_), "0:1");
    EXPECT_FALSE(GameIconBar().IsOpen());

    // The purse: five beans and three more, over the view drawn below it without input.
    game_.StartMoneyAnimation(5, 3);
    TakeCalls();
    FrameAt(2000);
    EXPECT_TRUE(Called("drawView"));
    const std::uint16_t purse = PixelAt(560, 70);
    FrameAt(2750);
    EXPECT_EQ(Played(), std::vector<std::string>{"Data\\Sound\\kkoin.wav"});
    EXPECT_EQ(Stack(game_), "0:1 19:1");
    FrameAt(3249);
    EXPECT_EQ(Stack(game_), "0:1 19:1");
    FrameAt(3250);
    EXPECT_EQ(Stack(game_), "0:1");
    EXPECT_NE(purse, 0);
    EXPECT_EQ(Played().size(), 1U);
}

TEST_F(ScreensGameTest, TheMainScriptsSideOfTheInventory) {
    CommandHooks& commands = GetGameHooks().commands;
    EXPECT_EQ(commands.handObject(), -1);
    // A script's "set INVENT" brings the inventory in line: the coin lands in the hand, and the view's
    // cursor asks for its object id.
    ListVars().GetList(ListVars().Find("INVENT")).Add("Coin");
    commands.syncInventory();
    ASSERT_STREQ(inventory_.GetName(0), "Coin");
    EXPECT_EQ(inventory_.GetSelected(), 0);
    EXPECT_GE(inventory_.GetObjectId(0), 0);
    EXPECT_EQ(commands.handObject(), inventory_.GetObjectId(0));
    // A door or a link empties the hand.
    commands.dropHand();
    EXPECT_EQ(inventory_.GetSelected(), -1);
    EXPECT_EQ(commands.handObject(), -1);
    EXPECT_STREQ(SystemStrVars().GetValue(SystemStrVars().Find("HAND")), "");
}

TEST_F(ScreensGameTest, AButtonHeldAcrossTheViewersClosingFrameDoesNotReachTheView) {
    inventory_.Select(inventory_.AddObject("Key", false));
    game_.OpenPictureViewer("photo");
    FrameAt(0);
    // The middle button goes down and stays down while the left one closes the viewer.
    MouseInput_ButtonDown(kMiddle);
    FrameAt(600);
    MouseInput_ButtonDown(kLeft | kMiddle);
    FrameAt(700);
    MouseInput_ButtonUp(kMiddle);
    TakeCalls();
    FrameAt(710);
    EXPECT_EQ(Stack(game_), "0:1");
    EXPECT_EQ(inventory_.GetSelected(), -1);
    // Letting the middle button go later is no click for the view.
    MouseInput_ButtonUp(0);
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{}));
    FrameAt(720);
    EXPECT_FALSE(Called("onMouseClick"));
    EXPECT_EQ(game_.click, (std::array<std::uint8_t, 3>{}));
}

TEST_F(ScreensGameTest, TheDemoScreenAsModeTwenty) {
    game_.PushMode(ModeDemo);
    FrameAt(0);
    EXPECT_EQ(Stack(game_), "0:1 20:1");
    EXPECT_EQ(GameClock.GetPauseDepth(), 1);
    FrameAt(59000);
    EXPECT_EQ(Stack(game_), "0:1 20:1");
    FrameAt(60000);
    EXPECT_EQ(Stack(game_), "0:1");
    EXPECT_EQ(GameClock.GetPauseDepth(), 0);
    EXPECT_FALSE(game_.IsScreenDelayRunning());
}

TEST_F(ScreensGameTest, PuzzleOfTheObjectInHandAndTheBarDuringAPuzzle) {
    inventory_.Select(inventory_.AddObject("Map", false)); // puzzle 1
    game_.PushMode(ModeIconBar);
    FrameAt(0);
    FrameAt(600);
    PointerTo(30, 375 + 30);
    ClickAt(610);
    EXPECT_EQ(game_.currentPuzzle, 0);
    // Starting the puzzle closes the bar: its mode leaves the stack rather than waiting under the puzzle.
    EXPECT_EQ(Stack(game_), "0:1 18:0");
}

} // namespace

namespace {

TEST_F(ScreensGameTest, TheSampleWorldsFilesReadBack) {
    // The page file: every page parses, the index leads to the six tabs, the temple links to its subject.
    HyperText pages;
    ASSERT_TRUE(pages.Load(FolderGame.JoinPath("Nelom.dem").GetText()));
    ASSERT_EQ(pages.GetPageCount(),
              static_cast<std::int32_t>(
                  Velkgen::World2::EncyclopediaPages(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT))
                      .size()));
    for (std::int32_t n = 0; n < pages.GetPageCount(); ++n)
        EXPECT_TRUE(pages.ParsePage(n)) << n;
    ASSERT_TRUE(pages.GotoPage("IDX"));
    EXPECT_EQ(pages.Current().gotoCount, 6);
    EXPECT_EQ(pages.Current().gotoPages[0], 1);
    ASSERT_TRUE(pages.GotoPage("TEMPLE"));
    EXPECT_STREQ(pages.Current().parent.GetText(), "T41");
    EXPECT_EQ(pages.Current().links[0].page, pages.FindPage("T41"));
    EXPECT_STREQ(pages.Current().blocks[0].text.GetText(),
                 "Un temple ancien,\ngard\xe9 jour et nuit\npr\xe8s du @1(volcan).");
    // The dialogue texts the guard and the hero speak.
    DialogFile lines;
    ASSERT_TRUE(lines.Open(FolderGame.JoinPath("Nelom.dlg").GetText()));
    EXPECT_STREQ(lines.GetText("gu002").GetText(), "Reviens quand tu auras\nl'anneau de jade.");
    EXPECT_STREQ(lines.GetText("HR002").GetText(), "Je le trouverai.");
    // The objects: the key shows the photo, the coin counts "Cacao", the map starts the first puzzle.
    inventory_.SetSlot(0, "Key");
    inventory_.SetSlot(1, "Coin");
    inventory_.SetSlot(2, "Map");
    EXPECT_STREQ(inventory_.GetPicture(0), "photo");
    EXPECT_STREQ(inventory_.GetCounterName(1), "Cacao");
    EXPECT_EQ(inventory_.GetPuzzle(2), 1);
    EXPECT_EQ(inventory_.GetObjectId(2), 4);
    EXPECT_LT(inventory_.GetObjectId(2), game_.cursor.Bank(GameCursor::ObjectKind).GetCount());
    EXPECT_EQ(game_.cursor.Bank(GameCursor::ObjectKind).GetCount(),
              game_.cursor.Bank(GameCursor::DarkObjectKind).GetCount());
    // The icon bar's nine sprites and the demo text.
    SprBank icons;
    ASSERT_TRUE(icons.Load(FolderSpr.JoinPath("ICONBAR.SPR")));
    EXPECT_EQ(icons.GetCount(), 9);
    std::int32_t w = 0, h = 0;
    icons.GetSize(w, h, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 105);
    DemoScreen& demo = GameDemoScreen();
    ASSERT_TRUE(demo.Load());
    EXPECT_NE(std::string(demo.GetText().GetText()).find("d\xe9monstration"), std::string::npos);
}

} // namespace
