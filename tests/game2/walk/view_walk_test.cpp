// The walk through the second game's views, end to end in one process: the game object started on the
// sample world's temple with its real panoramic view and main script, on the headless back end and its
// virtual clock. The init part locks the view, waits and turns to the altar; hovering the altar runs the
// loop part once; a click on it marks a collected text and turns to the door; the first click on the
// door is cancelled by the script, the second enters the hall with WARP_FROM set, where the plan is shown
// over the view with its cursor; the bell hides it and turns back; the way out of the temple leads into
// the garden's scene file, entered with WARP_FROM 0; the garden's script jumps back to the temple with
// angles. Checked: the variables, the views entered, the cursor and frames pixel by pixel against the
// golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "game2/core/bitmap_font.h"
#include "game2/core/game_time.h"
#include "game2/core/text_table.h"
#include "game2/screens/bag_screen.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/screens/screen_hooks.h"
#include "tests/game2/walk/walk_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace game2_walk;

std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
}

class ViewWalkTest : public WalkTest {
protected:
    void RightClickWhileGliding(bool byKey);
    void TearDown() override {
        WalkTest::TearDown();
        BagScreen::playSound = nullptr;
    }
};

TEST_F(ViewWalkTest, ThroughTheTempleIntoTheGardenAndBack) {
    ASSERT_TRUE(Start());
    // The init part: locked, a second's wait, unlocked, the turn to the altar and a save request.
    Frame();
    ASSERT_EQ(ViewId(), 1);
    EXPECT_TRUE(game_.viewLocked);
    EXPECT_EQ(game_.GetMode(0), ModeWait);
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeAutoMove; }));
    EXPECT_FALSE(game_.viewLocked);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("WARP_FROM"), 0);
    // Hovering the altar ran the loop part once.
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Altar");
    EXPECT_EQ(IntVar("GATE_OPEN"), 1);
    Frame();
    EXPECT_EQ(IntVar("GATE_OPEN"), 1);
    EXPECT_EQ(game_.cursor.GetIndex(), 10); // a script zone of type 3
    CheckFrame("walk_altar.png");

    // The altar: a collected text, and the turn to the door.
    Click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("SCORE"), 10);
    EXPECT_TRUE(MinTable.IsMarked(1));
    EXPECT_EQ(StrVar("MOUSE_OVER"), "2");
    EXPECT_EQ(game_.cursor.GetIndex(), 9);

    // The first click on the door is cancelled by the script; the second goes through.
    Click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("VISITS"), 1);
    EXPECT_EQ(ViewId(), 1);
    Click();
    ASSERT_TRUE(RunUntil([this] { return ViewId() == 2; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("WARP_FROM"), 1);
    EXPECT_TRUE(TheGameView().overlay.IsLoaded());
    // Off every zone the plan's cursor shows.
    platform::HeadlessInput::PointerTo(100, 240);
    Frame();
    Frame();
    EXPECT_EQ(game_.cursor.GetKind(), 0);
    EXPECT_EQ(game_.cursor.GetIndex(), 18);
    CheckFrame("walk_hall_plan.png");

    // The bell hides the plan and turns back to the door of the temple.
    platform::HeadlessInput::PointerTo(320, 240);
    Frame();
    Click();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(TheGameView().overlay.IsLoaded());
    Click();
    ASSERT_TRUE(RunUntil([this] { return ViewId() == 1; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("WARP_FROM"), 2);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "10");

    // The way out leads into the garden's scene file, entered from nowhere.
    Click();
    ASSERT_TRUE(RunUntil([this] { return ViewId() == 10; }));
    ASSERT_TRUE(Settle());
    EXPECT_STREQ(TheSceneFile().GetFileName().GetText(), "Data\\Game\\Garden");
    EXPECT_EQ(IntVar("WARP_FROM"), 0);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Home");
    CheckFrame("walk_garden.png");

    // The garden's script jumps back to the temple, facing the altar.
    Click();
    ASSERT_TRUE(RunUntil([this] { return ViewId() == 1; }));
    ASSERT_TRUE(Settle());
    EXPECT_STREQ(TheSceneFile().GetFileName().GetText(), "Data\\Game\\Temple");
    EXPECT_EQ(IntVar("WARP_FROM"), 0);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Altar");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
}

} // namespace

namespace {

// The market with the game's screens: the key in the nest, given by the script, lands in the first free
// cell and in the hand; the offering pays three beans into the purse, drawn over the view until it ends.
// A right click over the view opens the icon bar; the key is put down and taken in hand again from its
// cell, and used: its photo opens in the viewer and a click closes it, emptying the hand.
TEST_F(ViewWalkTest, TheNestThePurseAndTheBarInTheMarket) {
    Screens_FillHooks(GetGameHooks());
    Played().clear();
    BagScreen::playSound = [](const char* path) { Played().push_back(path); };
    // The purse's beans come from the game's random numbers, which draw on the clock: both pinned, so
    // that the frames do not depend on what ran before.
    platform::VirtualClock::SetNanoseconds(5'000'000'000);
    SetPreviousRandom(0);
    ASSERT_TRUE(Start("Garden", 11));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(ViewId(), 11);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Nest");
    Inventory& inventory = GameInventory();
    IconBar& bar = GameIconBar();
    EXPECT_EQ(inventory.CountObjects(), 0);

    // The nest: the script adds the key to INVENT; it lands in the first cell and in the hand, and the
    // view turns to the offering.
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeAutoMove; }, 5));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Offering");
    ASSERT_STREQ(inventory.GetName(0), "Key");
    EXPECT_EQ(inventory.CountObjects(), 1);
    EXPECT_EQ(inventory.GetSelected(), 0);
    EXPECT_EQ(StrVar("HAND"), "Key");
    EXPECT_EQ(game_.cursor.GetDrawnKind(), GameCursor::ObjectKind);

    // The offering: three beans wait above the purse of five, fall in with the coin's sound, and the
    // purse goes after a second and a quarter; the script then counts them.
    Click();
    EXPECT_EQ(game_.GetMode(0), ModeMoney);
    Frame();
    CheckFrame("walk_purse_0.png");
    Frame(750);
    CheckFrame("walk_purse_750.png");
    EXPECT_EQ(Played(), std::vector<std::string>{"Data\\Sound\\kkoin.wav"});
    EXPECT_EQ(game_.GetMode(0), ModeMoney);
    Frame(500);
    CheckFrame("walk_purse_1250.png");
    EXPECT_EQ(game_.top, 0);
    EXPECT_EQ(game_.GetMode(0), ModeView);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("Cacao"), 8);
    EXPECT_EQ(Played().size(), 1U);

    // A right click opens the bar, which slides in over half a second.
    Click(1);
    ASSERT_TRUE(RunUntil([&] { return bar.IsOpen() && bar.GetOffset() == 0; }, 40));
    EXPECT_EQ(game_.GetMode(0), ModeIconBar);
    // The key's own cell empties the hand; the next click takes it in hand again.
    platform::HeadlessInput::PointerTo(84, 375 + 36);
    Frame();
    Click();
    EXPECT_EQ(inventory.GetSelected(), -1);
    EXPECT_EQ(StrVar("HAND"), "");
    Click();
    EXPECT_EQ(inventory.GetSelected(), 0);
    EXPECT_EQ(StrVar("HAND"), "Key");
    // The use button opens the viewer on the key's photo.
    platform::HeadlessInput::PointerTo(30, 375 + 30);
    Frame();
    Click();
    ASSERT_TRUE(
        RunUntil([this] { return game_.GetMode(0) == ModePictureViewer && game_.IsModeStarted(0); }, 5));
    // A click after half a second closes it and empties the hand; the bar is still there.
    Frame(600);
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeIconBar; }, 5));
    EXPECT_EQ(inventory.GetSelected(), -1);
    EXPECT_EQ(StrVar("HAND"), "");
    EXPECT_STREQ(inventory.GetName(0), "Key");
    // With the cursor on the bar's bottom rows, clear of cells and buttons: each button's plate lies on
    // its zone, its rim all round the zone's edge in a colour found nowhere just outside it, and its word
    // stands above it, centred, as FreeType draws it in the button face at the button size.
    platform::HeadlessInput::PointerTo(320, 375 + 101);
    Frame();
    {
        const testing_golden::RgbPicture screen = Screen();
        const auto rgbAt = [&screen](const InkPoint& p) {
            const std::uint8_t* c = &screen.rgb[(static_cast<std::size_t>(p.y) * screen.width + p.x) * 3];
            return static_cast<std::uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
        };
        const auto byRow = [](const InkPoint& a, const InkPoint& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        };
        struct Button {
            const char* word;
            std::int32_t x, y;
        };
        for (const Button& b : {Button{"Agir", 21, 24}, Button{"Menu", 21, 72}, Button{"Liste", 598, 24},
                                Button{"Codex", 598, 70}}) {
            SCOPED_TRACE(b.word);
            const std::int32_t left = b.x, top = 375 + b.y, right = left + 23, bottom = top + 23;
            const std::uint32_t rim = rgbAt({left, top});
            for (std::int32_t i = 0; i < 24; ++i) {
                for (const InkPoint& p :
                     {InkPoint{left + i, top}, {left + i, bottom}, {left, top + i}, {right, top + i}})
                    EXPECT_EQ(rgbAt(p), rim) << p.x << "," << p.y;
                for (const InkPoint& p : {InkPoint{left + i, top - 1},
                                          {left + i, bottom + 1},
                                          {left - 1, top + i},
                                          {right + 1, top + i}})
                    EXPECT_NE(rgbAt(p), rim) << p.x << "," << p.y;
            }
            std::vector<InkPoint> drawn =
                InkOfColour(screen, {left - 16, top - 21, right + 16, top - 1}, 0xF0E8C8);
            std::vector<InkPoint> expected =
                FreeTypeInk(Velkgen::World2::kButtonFace, Velkgen::World2::kButtonWordSize, b.word, 0, 0);
            const InkBox d = BoxOf(drawn), e = BoxOf(expected);
            for (InkPoint& p : expected)
                p = {p.x - e.left + d.left, p.y - e.top + d.top};
            std::sort(drawn.begin(), drawn.end(), byRow);
            std::sort(expected.begin(), expected.end(), byRow);
            EXPECT_EQ(drawn, expected);
            EXPECT_LE(std::abs(d.left + d.right - (left + right)), 1);
        }
    }
    // With nothing in hand, the key's label over its cell, its words inside their darkened box, over the
    // main-menu button's word. The cursor stays in the cell's top corner, clear of the label.
    platform::HeadlessInput::PointerTo(99, 375 + 21);
    Frame();
    CheckFrame("walk_bar_label.png");
    {
        const std::string label = inventory.GetLabel(0);
        const std::int32_t w = GameFonts[2].GetTextWidth(label.c_str()), h = GameFonts[2].GetLineHeight();
        const std::int32_t x0 = -w / 2, y0 = 375 - h / 2 + 53;
        const InkBox ink = CheckLegible(label, 3, x0 + 84, y0 + h, 0xD0E0F0);
        ExpectInside(ink, {x0 + 81, y0, x0 + 81 + w + 5, y0 + h - 1}, "the bar's label");
    }
    // A right click slides the bar out, and it closes.
    Click(1);
    ASSERT_TRUE(RunUntil([this] { return game_.top == 0 && game_.GetMode(0) == ModeView; }, 40));
    EXPECT_FALSE(bar.IsOpen());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
}

// A right click while the view still glides on after a turn at the border or by a held key opens the
// icon bar, as it does when the view is still.
void ViewWalkTest::RightClickWhileGliding(bool byKey) {
    Screens_FillHooks(GetGameHooks());
    ASSERT_TRUE(Start("Temple", 1));
    ASSERT_TRUE(Settle());
    if (byKey) {
        platform::HeadlessInput::KeyDown(0xCB); // the left arrow
        for (int i = 0; i < 30; ++i)
            Frame();
        platform::HeadlessInput::KeyUp(0xCB);
    } else {
        PointTo(5, 300);
        for (int i = 0; i < 30; ++i)
            Frame();
        PointTo(320, 300);
    }
    const double gliding = TheGameView().alpha;
    Frame();
    ASSERT_NE(TheGameView().alpha, gliding);
    Click(1);
    EXPECT_TRUE(RunUntil([this] { return game_.FindMode(ModeIconBar) >= 0; }, 2));
}

TEST_F(ViewWalkTest, ARightClickWhileTheViewGlidesAfterTheBorderOpensTheBar) {
    RightClickWhileGliding(false);
}

TEST_F(ViewWalkTest, ARightClickWhileTheViewGlidesAfterAKeyOpensTheBar) {
    RightClickWhileGliding(true);
}

} // namespace
