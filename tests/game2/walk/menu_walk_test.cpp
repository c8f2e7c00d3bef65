// The walk through the second game's menus, end to end in one process on the sample world: the game
// opens on its main menu; a new game; the icon bar's menu button; the options changed and kept in the
// registry file; a game saved under a typed name, found first in the list and loaded by a double click
// after the question; the archive's scrolls read in the list menu; the credits from the menu and at the
// end of the game; a visit from the menu that ends the game, and the icon bar's way back to the menu;
// quit, answered yes: the program ends with code 0.
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/settings.h"
#include "game2/core/text_table.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/screens/credits_screen.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/screens/list_menu_screen.h"
#include "game2/screens/menu_hooks.h"
#include "game2/screens/save_game.h"
#include "game2/screens/save_load_screen.h"
#include "game2/screens/screen_hooks.h"
#include "platform/process.h"
#include "tests/game2/walk/walk_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace game2_walk;
namespace fs = std::filesystem;

// The archive's two zones, seen from its view's start.
constexpr std::int32_t kScrollsX = 160;
constexpr std::int32_t kEndX = 480;

class MenusWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        FillPlayHooks();
        Menus_FillHooks(GetGameHooks());
    }
    void TearDown() override {
        GameInventory().Clear();
        // A quit ends the walk with the icon bar still open under the menu.
        if (GameIconBar().IsOpen())
            GameIconBar().Close();
        WalkTest::TearDown();
    }
    void ClickAt(std::int32_t x, std::int32_t y) {
        PointTo(x, y);
        Click();
    }
    bool On(std::int32_t mode) { return game_.top >= 0 && game_.GetMode(0) == mode; }
    // The icon bar slid in by a right click, then its main-menu button.
    void MenuFromTheIconBar() {
        if (!On(ModeIconBar)) {
            PointTo(320, 200);
            Click(1);
            ASSERT_TRUE(RunUntil([this] { return On(ModeIconBar); }, 5));
            for (int i = 0; i < 30; ++i)
                Frame();
        }
        ClickAt(32, 458);
        ASSERT_TRUE(RunUntil([this] { return On(ModeMainMenu); }, 5));
    }
    static std::pair<std::int32_t, std::int32_t> Choice(std::int32_t i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kChoiceTable[static_cast<std::size_t>(i)];
        return {item.x + 5, item.y};
    }
    static std::pair<std::int32_t, std::int32_t> Option(std::int32_t i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kOptionTable[static_cast<std::size_t>(i)];
        return {item.x + 5, item.y};
    }
    void Choose(std::int32_t i) { ClickAt(Choice(i).first, Choice(i).second); }
    // The confirm box's left answer (yes).
    void Yes() {
        const std::int32_t w = GameFonts[0].GetTextWidth(MessageTable.GetTextString(28).GetText());
        ClickAt(260 + w / 4, 298);
    }
    // Quit from the main menu, answered yes: the program's exit code.
    int QuitWithYes() {
        ClickAt(320, 448);
        EXPECT_EQ(GameMainMenu().GetQuestion(), SaveLoadScreen::QuitQuestion);
        platform::ExitInterception interception;
        try {
            Yes();
            Frame();
        } catch (const platform::ProcessExit& exit) {
            return exit.code;
        }
        return -1;
    }
};

TEST_F(MenusWalkTest, NewGameOptionsAndSavedGames) {
    ASSERT_TRUE(Start(""));
    Frame();
    ASSERT_TRUE(On(ModeMainMenu));
    EXPECT_FALSE(game_.gameInProgress);
    // No game and nothing to continue: the first choice is disabled.
    EXPECT_FALSE(GameMainMenu().IsChoiceEnabled(0));
    // The new game's entry reads as its face writes it, black on the page.
    const SaveLoadScreen::Item& entry = SaveLoadScreen::kChoiceTable[1];
    CheckLegible(MessageTable.GetTextString(entry.message).GetText(), 1, entry.x + 20, entry.y + 12,
                 0x000000);
    Choose(1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(game_.gameInProgress);
    EXPECT_EQ(std::string(TheSceneFile().currentView->name), "VI0001");

    // The options: autosave, subtitles and music off, the speed one step on, the volume dragged.
    MenuFromTheIconBar();
    Choose(5);
    ASSERT_EQ(GameMainMenu().GetPage(), SaveLoadScreen::PageOptions);
    for (std::int32_t option : {0, 1, 2, 3})
        ClickAt(Option(option).first, Option(option).second);
    PointTo(300, 356);
    platform::HeadlessInput::ButtonDown(0);
    Frame();
    platform::HeadlessInput::ButtonUp(0);
    Frame();
    EXPECT_EQ(RegistrySettings::Read(SettingSaveAuto), 0U);
    EXPECT_EQ(RegistrySettings::Read(SettingSubTitle), 0U);
    EXPECT_EQ(RegistrySettings::Read(SettingMusic), 0U);
    EXPECT_EQ(RegistrySettings::Read(SettingMivel3D), 3U);
    EXPECT_EQ(RegistrySettings::Read(SettingVolume), 54U);
    EXPECT_DOUBLE_EQ(game_.turnSpeed, 1.5);
    ClickAt(600, 410);
    EXPECT_EQ(GameMainMenu().GetPage(), SaveLoadScreen::PageMain);

    // Saved games: a typed name saved; the menu opens again.
    Choose(2);
    ASSERT_EQ(GameMainMenu().GetPage(), SaveLoadScreen::PageFiles);
    for (const std::uint32_t dik : {0x13u, 0x18u, 0x32u, 0x12u}) { // R O M E
        platform::HeadlessInput::KeyPress(dik);
        Frame();
    }
    EXPECT_EQ(GameMainMenu().GetSaveName(), "ROME");
    // The caret keys come with the key table's codes: home, then end.
    platform::HeadlessInput::KeyPress(0xC7);
    Frame();
    EXPECT_EQ(GameMainMenu().GetCaret(), 0);
    platform::HeadlessInput::KeyPress(0xCF);
    Frame();
    EXPECT_EQ(GameMainMenu().GetCaret(), 4);
    ClickAt(120, 150 - GameFonts[3].GetLineHeight() / 2);
    ASSERT_TRUE(RunUntil([this] { return On(ModeMainMenu) && GameMainMenu().GetPage() == 0; }, 5));
    EXPECT_TRUE(fs::exists("Data/Savegame/ROME.sav"));
    // Found first in the list, and loaded by a double click after the question.
    Choose(2);
    ASSERT_FALSE(GameMainMenu().GetSaves().empty());
    EXPECT_EQ(GameMainMenu().GetSaves()[0].name, "ROME");
    ClickAt(300, 221);
    Click();
    EXPECT_EQ(GameMainMenu().GetQuestion(), SaveLoadScreen::LoadQuestion);
    Yes();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(game_.gameInProgress);
    EXPECT_EQ(std::string(TheSceneFile().currentView->name), "VI0001");

    MenuFromTheIconBar();
    EXPECT_EQ(QuitWithYes(), 0);
    // The registry file keeps the choices.
    EXPECT_EQ(RegistrySettings::Read(SettingSubTitle), 0U);
    EXPECT_EQ(RegistrySettings::Read(SettingMivel3D), 3U);
    EXPECT_EQ(RegistrySettings::Read(SettingVolume), 54U);
}

TEST_F(MenusWalkTest, ListMenuCreditsVisitAndQuit) {
    ASSERT_TRUE(Start("Archive", 110));
    ASSERT_TRUE(Settle());
    // The scroll shelf marks the texts.
    PointTo(kScrollsX, 240);
    ASSERT_EQ(StrVar("MOUSE_OVER"), "Scrolls");
    Click();
    Frame();
    EXPECT_TRUE(MinTable.IsMarked(700));
    EXPECT_TRUE(MinTable.IsMarked(713));
    // The list menu from the icon bar, opened at its end and scrolled up.
    PointTo(320, 200);
    Click(1);
    for (int i = 0; i < 30; ++i)
        Frame();
    ClickAt(610, 410);
    ASSERT_TRUE(RunUntil([this] { return On(ModeListMenu); }, 5));
    Frame();
    const std::int32_t end = GameListMenu().GetScroll();
    EXPECT_GT(end, 0);
    PointTo(50, 70);
    platform::HeadlessInput::ButtonDown(0);
    for (int i = 0; i < 10; ++i)
        Frame();
    platform::HeadlessInput::ButtonUp(0);
    Frame();
    EXPECT_LT(GameListMenu().GetScroll(), end);
    ClickAt(590, 425);
    ASSERT_TRUE(RunUntil([this] { return !On(ModeListMenu); }, 5));

    // The credits from the menu, left by their exit button.
    MenuFromTheIconBar();
    Choose(6);
    ASSERT_TRUE(RunUntil([this] { return On(ModeCredits); }, 5));
    for (int i = 0; i < 25; ++i)
        Frame();
    EXPECT_EQ(GameCredits().GetScroll(), 50);
    CheckFrame("menu_walk_credits.png");
    // The lowest line, coming in at the bottom, stands inside the window.
    ASSERT_FALSE(GameCredits().LastDrawn().empty());
    const CreditsScreen::DrawnLine& last = GameCredits().LastDrawn().back();
    const std::int32_t h = GameCredits().GetLineHeight();
    const InkBox lastInk =
        BoxOf(InkOfColour(Screen(), {0, last.baseline - h, 639, last.baseline + h},
                          static_cast<std::uint32_t>(last.red << 16 | last.green << 8 | last.blue)));
    ExpectInside(lastInk, {last.x, last.baseline - h, 639, 479}, "the credits' last line");
    ClickAt(590, 425);
    ASSERT_TRUE(RunUntil([this] { return On(ModeMainMenu); }, 5));
    // Back to the game, and the icon bar slid out.
    Choose(0);
    ASSERT_TRUE(RunUntil([this] { return On(ModeIconBar); }, 5));
    PointTo(320, 200);
    Click(1);
    ASSERT_TRUE(Settle());

    // The stone of the end, the puzzles' results that the one game's walks earn set: the credits over the
    // main menu.
    for (const char* result : {"PorteOuverte", "Patolli_Played"})
        UserIntVars().SetValue(UserIntVars().Find(result), 1);
    ASSERT_GE(GameInventory().AddObject("POEME3_2", true), 0);
    GameInventory().Select(-1);
    PointTo(kEndX, 240);
    ASSERT_EQ(StrVar("MOUSE_OVER"), "End");
    Click();
    ASSERT_TRUE(RunUntil([this] { return On(ModeCredits); }, 5));
    EXPECT_EQ(game_.GetMode(1), ModeMainMenu);
    EXPECT_FALSE(game_.gameInProgress);
    ClickAt(590, 425);
    ASSERT_TRUE(RunUntil([this] { return On(ModeMainMenu); }, 5));

    // A visit opens the district map; the icon bar brings the menu back.
    Choose(3);
    ASSERT_TRUE(RunUntil([this] { return On(ModePuzzle) && game_.IsModeStarted(0); }));
    EXPECT_EQ(game_.currentPuzzle, 4);
    EXPECT_TRUE(game_.visitInProgress);
    MenuFromTheIconBar();
    EXPECT_EQ(QuitWithYes(), 0);
}

} // namespace
