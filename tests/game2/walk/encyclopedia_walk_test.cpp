// The walk through the sample world's encyclopaedia: opened from the icon bar, a drag to another tab, a
// subject and an entry picked, a link followed, back and forward, the related list and the alphabetical
// list (an arrow held past two seconds), a row picked, and the way out; then a click on the temple door's
// legend opens the encyclopaedia at the door's page.
#include "game2/core/bitmap_font.h"
#include "game2/scenes/game_view.h"
#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/screen_hooks.h"
#include "tests/game2/walk/walk_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace game2_walk;

class EncyclopediaWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        Screens_FillHooks(GetGameHooks());
    }
    void PointTo(std::int32_t x, std::int32_t y) {
        platform::HeadlessInput::PointerTo(x, y);
        Frame();
    }
    void ClickAt(std::int32_t x, std::int32_t y) {
        PointTo(x, y);
        Click();
    }
    static std::int32_t Page(const char* key) { return GameHyperText().FindPage(key); }
    bool EncyclopediaOn() const { return game_.GetMode(0) == ModeEncyclopedia && game_.IsModeStarted(0); }
};

TEST_F(EncyclopediaWalkTest, ThroughTheIndexPagesAndLists) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Settle());
    DeitiesScreen& screen = GameDeitiesScreen();

    // The icon bar's encyclopaedia button.
    Click(1);
    ASSERT_TRUE(RunUntil([&] { return GameIconBar().IsOpen() && GameIconBar().GetOffset() == 0; }, 40));
    ClickAt(610, 375 + 80);
    ASSERT_TRUE(RunUntil([&] { return EncyclopediaOn(); }, 5));
    ASSERT_TRUE(screen.IsOpen());
    EXPECT_EQ(screen.GetShownPage(), 0);
    EXPECT_EQ(screen.GetTab(), 0);

    // The tab slider dragged to the second tab, the second subject and its first entry.
    PointTo(79, 120);
    platform::HeadlessInput::ButtonDown(0);
    Frame();
    PointTo(176, 120);
    platform::HeadlessInput::ButtonUp(0);
    Frame();
    EXPECT_EQ(screen.GetTab(), 1);
    EXPECT_EQ(screen.GetDrag(), DeitiesScreen::NoDrag);
    ClickAt(70, 160 + 28);
    EXPECT_EQ(screen.GetSubject(), 1);
    ASSERT_EQ(screen.GetEntries().count, 3);
    ClickAt(322, screen.GetEntryTop() - 3);
    ASSERT_EQ(screen.GetShownPage(), Page("JAGUAR"));
    EXPECT_EQ(screen.GetHistoryPosition(), 1);

    // The link to the eagle, then back and forward.
    PointTo(0, 0);
    const BitmapFont::LinkZone* zones = nullptr;
    GameFonts[5].GetLinkZones(zones);
    ASSERT_EQ(zones[0].link, 1);
    PointTo(zones[0].xFrom + 1, zones[0].y - 2);
    EXPECT_STREQ(screen.GetLinkHint().GetText(), "aigle royal");
    EXPECT_EQ(game_.cursor.GetIndex(), 9);
    Click();
    ASSERT_EQ(screen.GetShownPage(), Page("AIGLE"));
    ClickAt(270, 450);
    EXPECT_EQ(screen.GetShownPage(), Page("JAGUAR"));
    ClickAt(370, 450);
    EXPECT_EQ(screen.GetShownPage(), Page("AIGLE"));
    EXPECT_EQ(screen.GetHistoryPosition(), 2);

    // The related list of the beasts, then the alphabetical list in its place.
    ClickAt(320, 450);
    EXPECT_EQ(screen.GetPanel(), DeitiesScreen::RelatedPanel);
    EXPECT_EQ(std::string(screen.GetRelatedTitle().GetText()).substr(0, 5), "LES B");
    ClickAt(600, 450);
    ASSERT_EQ(screen.GetPanel(), DeitiesScreen::AlphaPanel);
    ASSERT_GT(static_cast<std::int32_t>(screen.GetItems().size()), screen.GetRowCount());
    // The down arrow held for two and a half seconds: 150 ms steps, then 50 ms ones.
    PointTo(620 - screen.GetListWidth() / 2, 423);
    platform::HeadlessInput::ButtonDown(0);
    for (int i = 0; i < 50; ++i)
        Frame(50);
    platform::HeadlessInput::ButtonUp(0);
    Frame();
    const std::int32_t last = static_cast<std::int32_t>(screen.GetItems().size()) - screen.GetRowCount();
    EXPECT_EQ(screen.GetFirstItem(), std::min(last, 1 + 13 + 10));
    // The first row with a key.
    std::int32_t row = 0;
    while (screen.GetRowKey(row).IsEmpty())
        ++row;
    MbString key = screen.GetRowKey(row);
    key.TrimLeft('[');
    key.TrimRight(']');
    const std::int32_t h = GameFonts[0].GetLineHeight();
    ClickAt(625 - screen.GetListWidth() + 2, 58 + (row + 1) * h - 2);
    EXPECT_EQ(screen.GetShownPage(), Page(key.GetText()));
    EXPECT_EQ(screen.GetHistoryPosition(), 3);

    // The exit button closes it over the icon bar, and a right click slides the bar out.
    ClickAt(30, 450);
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeIconBar; }, 10));
    EXPECT_FALSE(screen.IsOpen());
    Click(1);
    ASSERT_TRUE(RunUntil([this] { return game_.top == 0 && game_.GetMode(0) == ModeView; }, 40));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(EncyclopediaWalkTest, TheDoorsLegendOpensItsPage) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Settle());
    TheGameView().TurnToTarget("Door");
    ASSERT_TRUE(Settle());
    PointTo(320, 240);
    EXPECT_EQ(game_.cursor.GetIndex(), 13);
    Click();
    ASSERT_TRUE(RunUntil([&] { return EncyclopediaOn(); }, 5));
    DeitiesScreen& screen = GameDeitiesScreen();
    EXPECT_EQ(screen.GetShownPage(), Page("TEMPLE"));
    EXPECT_EQ(screen.GetTab(), 3);
    EXPECT_EQ(screen.GetSubject(), 0);
    Frame();
    CheckFrame("walk_encyclopedia_temple.png");
    // The page's title reads as its face writes it, centred.
    const std::string title = GameHyperText().Current().title.GetText();
    CheckLegible(title, 4, 320 - GameFonts[3].GetTextWidth(title.c_str()) / 2, 40, 0x000000);
    // Back to the index, at the temple's tab.
    ClickAt(90, 450);
    EXPECT_EQ(screen.GetShownPage(), 0);
    EXPECT_EQ(screen.GetTab(), 3);
    ClickAt(30, 450);
    ASSERT_TRUE(RunUntil([this] { return game_.top == 0 && game_.GetMode(0) == ModeView; }, 10));
}

} // namespace
