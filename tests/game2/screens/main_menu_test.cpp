// The main menu's main page and options page on the sample world: what is enabled and hovered, every
// result, the questions, the settings written and applied at once, and golden frames.
#include "game2/core/game.h"
#include "game2/core/text_table.h"
#include "platform/registry.h"
#include "tests/game2/screens/menu_fixture.h"

#include <gtest/gtest.h>

namespace {

using menu_testing::MenuTest;
namespace fs = std::filesystem;

// The field names count the choices from one, the menu's calls from zero: choice1 is index 0 and
// choice3 is index 2. Index 0 needs a game in progress or a continue. Index 2 follows the no-saves
// flag, which is false when an automatic save exists or when autosave is off, even with no save at
// all.
TEST_F(MenuTest, EnableRulesAndTheNoSavesFlag) {
    struct Case {
        const char* name;
        bool game, canContinue;
        std::uint32_t saveAuto;
        bool autoSaveFile;
        bool choice1, choice3;
    };
    const Case cases[] = {
        {"nothing", false, false, 1, false, false, false},
        {"a game", true, false, 1, false, true, false},
        {"a continue", false, true, 1, false, true, false},
        {"an automatic save", false, false, 1, true, false, true},
        {"autosave off", false, false, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting(SettingSaveAuto, c.saveAuto);
        std::error_code ignored;
        // The rows share one folder, so the save made for "an automatic save" would still be there
        // for "autosave off" and hide what that row tests. The error is ignored because in most
        // passes there is no file to remove.
        fs::remove(fs::path("Data/Savegame/Auto/GARDE.sav"), ignored);
        if (c.autoSaveFile)
            MakeSave("GARDE.sav", 1000, true);
        // MakeSave clears the resolved paths itself, but the passes that only remove the file need
        // it done here before the menu looks for saves.
        platform::ClearResolvedPaths();
        ASSERT_TRUE(Open(c.game, c.canContinue));
        EXPECT_EQ(menu_.GetNoSaves(), !c.choice3);
        EXPECT_EQ(menu_.IsChoiceEnabled(0), c.choice1);
        EXPECT_EQ(menu_.IsChoiceEnabled(2), c.choice3);
        // These indices are enabled in every row, whatever the game, the continue or the saves.
        for (std::int32_t i : {1, 3, 4, 5, 6})
            EXPECT_TRUE(menu_.IsChoiceEnabled(i));
        // A disabled choice is never hovered, and held on it gives nothing.
        const auto [x0, y0] = Choice(0);
        // A press on choice 0 gives 9 for a continue and 2 for a game in progress. A result of 1
        // means the menu stays open with nothing chosen, as in the rows where the choice is
        // disabled.
        EXPECT_EQ(Frame(x0, y0, true), c.choice1 ? (c.canContinue ? 9 : 2) : 1);
        EXPECT_EQ(menu_.GetHoveredChoice(), c.choice1 ? 0 : -1);
        const auto [x2, y2] = Choice(2);
        // The button is up here, so the frame can only hover: a press on an enabled choice 2 would
        // turn to the files page.
        EXPECT_EQ(Frame(x2, y2, false), 1);
        EXPECT_EQ(menu_.GetHoveredChoice(), c.choice3 ? 2 : -1);
        menu_.Leave();
    }
}

TEST_F(MenuTest, HoverRectangles) {
    // Autosave off enables choice 2 and the game in progress enables choice 0, so every choice can
    // be hovered. A disabled one would fail its inside points.
    SetSetting(SettingSaveAuto, 0);
    ASSERT_TRUE(Open(true, false));
    BitmapFont& font = GameFonts[0];
    for (std::int32_t i = 0; i < SaveLoadScreen::kChoices; ++i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kChoiceTable[static_cast<std::size_t>(i)];
        const std::int32_t w = font.GetTextWidth(MessageTable.GetTextString(item.message).GetText());
        const SaveLoadScreen::Box& box = menu_.ChoiceBox(i);
        // Across, strictly between x - 10 and x + width + 20; down, the rows the word inks about its
        // baseline at y + 12.
        EXPECT_EQ(box.left, item.x - 9);
        // The box's bounds are inclusive, so each strict limit moves in by one pixel: a word at x
        // 200 and 100 wide is hovered from 191 to 319.
        EXPECT_EQ(box.right, item.x + w + 19);
        EXPECT_LT(box.top, item.y + 12);
        // Only a least value is set for the bottom, since a word with descenders reaches further
        // down than one without.
        EXPECT_GE(box.bottom, item.y + 11);
        struct Point {
            std::int32_t x, y;
            bool inside;
        };
        // The points across lie on the middle row, so x alone decides them. The points down lie at
        // item.x, which is inside the box across, so y alone decides them.
        const std::int32_t middle = (box.top + box.bottom) / 2;
        const Point points[] = {{box.left - 1, middle, false}, {box.left, middle, true},
                                {box.right, middle, true},     {box.right + 1, middle, false},
                                {item.x, box.top - 1, false},  {item.x, box.top, true},
                                {item.x, box.bottom, true},    {item.x, box.bottom + 1, false}};
        for (const Point& p : points) {
            SCOPED_TRACE(testing::Message() << "choice " << i << " at " << p.x << "," << p.y);
            Frame(p.x, p.y);
            // Comparing with i, not with -1, lets a point just outside this box fall on a
            // neighbouring choice.
            EXPECT_EQ(menu_.GetHoveredChoice() == i, p.inside);
        }
    }
    // The quit button's zone, bounds included.
    for (const auto& [x, y, inside] : {std::tuple{299, 428, true}, std::tuple{341, 468, true},
                                       std::tuple{298, 440, false}, std::tuple{320, 469, false}}) {
        // Two opposite corners, 299,428 and 341,468, are inside; one pixel left of the zone and
        // one row below it are outside.
        Frame(x, y);
        EXPECT_EQ(menu_.IsQuitHovered(), inside) << x << "," << y;
    }
}

// Each row runs twice, once for each answer of the confirm box. Without a question both passes do
// the same and the row's last number is not used. With one, the click itself gives 1, and the
// row's result comes only from the left answer.
TEST_F(MenuTest, EveryResult) {
    struct Case {
        const char* name;
        bool game, canContinue;
        std::uint32_t saveAuto;
        std::int32_t choice; // -1 the quit button
        std::int32_t first;  // the result of the held frame
        SaveLoadScreen::Question question;
        std::int32_t left; // the result of the left answer
    };
    using Q = SaveLoadScreen;
    // A new game asks over a game in progress and over a continue alike. A visit asks only over a
    // game with autosave off; with autosave on it gives 6 at once.
    const Case cases[] = {
        {"continue", false, true, 1, 0, 9, Q::NoQuestion, 0},
        {"resume", true, false, 1, 0, 2, Q::NoQuestion, 0},
        {"new game without a game", false, false, 1, 1, 3, Q::NoQuestion, 0},
        {"new game over a game", true, false, 1, 1, 1, Q::NewGameQuestion, 3},
        {"new game over a continue", false, true, 1, 1, 1, Q::NewGameQuestion, 3},
        {"visit without a game", false, false, 0, 3, 6, Q::NoQuestion, 0},
        {"visit over a game, autosave off", true, false, 0, 3, 1, Q::VisitQuestion, 6},
        {"visit over a game, autosave on", true, false, 1, 3, 6, Q::NoQuestion, 0},
        {"encyclopaedia", false, false, 1, 4, 7, Q::NoQuestion, 0},
        {"credits", false, false, 1, 6, 8, Q::NoQuestion, 0},
        {"quit", false, false, 1, -1, 1, Q::QuitQuestion, 0},
    };
    for (const Case& c : cases) {
        for (const bool left : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (left ? ", left" : ", right"));
            SetSetting(SettingSaveAuto, c.saveAuto);
            ASSERT_TRUE(Open(c.game, c.canContinue));
            // The point 320,448 is inside the quit button's zone, which runs from 299,428 to
            // 341,468.
            const auto [x, y] = c.choice < 0 ? std::pair{320, 448} : Choice(c.choice);
            EXPECT_EQ(Click(x, y), c.first);
            EXPECT_EQ(menu_.GetQuestion(), c.question);
            if (c.question != Q::NoQuestion) {
                // While it is open nothing else acts.
                EXPECT_EQ(Frame(x, y, true), 1);
                // The button is still down from the frame before, so Answer first runs a frame
                // with it up; only then does its press count as new. For "new game over a game"
                // left gives 3, while right gives 1 and leaves the main page showing.
                EXPECT_EQ(Answer(left), left ? c.left : 1);
                EXPECT_EQ(menu_.GetQuestion(), Q::NoQuestion);
                EXPECT_EQ(menu_.GetPage(), Q::PageMain);
            }
            menu_.Leave();
        }
    }
}

// Goes to the options page and back, then to the files page and back, and last to a page that
// cannot be shown. The names x6 and x3 count from one, for the choices at index 5 and 2.
TEST_F(MenuTest, PagesAndTheirBackButtons) {
    ASSERT_TRUE(Open(true, false));
    const auto [x6, y6] = Choice(5);
    EXPECT_EQ(Click(x6, y6), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageOptions);
    // Held on the back button goes back to the main page.
    EXPECT_EQ(Frame(600, 410, false), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageOptions);
    EXPECT_EQ(Frame(600, 410, true), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageMain);
    const auto [x3, y3] = Choice(2);
    // No save has been made, so the files page can be reached only with autosave off. The menu is
    // opened again to start from the new setting.
    SetSetting(SettingSaveAuto, 0);
    menu_.Leave();
    ASSERT_TRUE(Open(true, false));
    EXPECT_EQ(Click(x3, y3), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageFiles);
    BitmapFont& font4 = GameFonts[3];
    // The files page's back button is centred on x 120 with its baseline at 330, so half a line
    // above the baseline lands on its word.
    EXPECT_EQ(Click(120, 330 - font4.GetLineHeight() / 2), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageMain);
    // A page whose picture is missing gives -1.
    fs::remove(fs::path("Data/Spr/SObg.jpg"));
    platform::ClearResolvedPaths();
    EXPECT_EQ(Click(x6, y6), -1);
}

TEST_F(MenuTest, MissingPiecesOfTheMenu) {
    // Message 1 missing: the frame gives -1.
    const fs::path messages = fs::path("Data/Game/Nelom.msg");
    // The copy leaves out the text from "[1]" up to "[2]", so message 1 alone is missing. The menu
    // still opens with it, and the failure shows only when a frame runs.
    const std::string text = game_testing::ReadFile(messages);
    std::ofstream(fs::path("Data/Game/NoTitle.msg"), std::ios::binary)
        << text.substr(0, text.find("[1]\r\n")) << text.substr(text.find("[2]\r\n"));
    ASSERT_TRUE(MessageTable.Load(FolderGame.JoinPath("NoTitle.msg")));
    ASSERT_TRUE(Open());
    EXPECT_EQ(Frame(10, 10), -1);
    // The message table is shared, so the full one is loaded again before the next part; otherwise
    // the -1 below could come from the missing message.
    ASSERT_TRUE(MessageTable.Load(FolderGame.JoinPath("Nelom.msg")));
    // A missing bank: the menu does not open, and a menu not open answers -1.
    fs::remove(fs::path("Data/Spr/SFf11.spr"));
    platform::ClearResolvedPaths();
    // The menu was still open from the part above, yet after this failed Open it answers as one
    // that is not open.
    EXPECT_FALSE(Open());
    EXPECT_EQ(Frame(10, 10), -1);
}

TEST_F(MenuTest, OptionClicks) {
    struct Case {
        const char* name;
        std::int32_t option;
        std::uint32_t before;
        // What the page shows: the volume itself for option 4, and for the others the number of
        // the message that names the value.
        std::int32_t shownAfter;
        std::uint32_t after;
    };
    // A click on the volume goes to the next multiple of 25 above it, so 24 gives 25 and 25 gives
    // 50, and 100 wraps to 0. Speed counts from 0 to 4 and wraps, shown as message 29 plus the
    // value. Subtitles and music show 27 for off and 28 for on, but autosave shows 25 for on and
    // 26 for off.
    const Case cases[] = {
        {"volume 60", 4, 60, 75, 75},   {"volume 24", 4, 24, 25, 25},  {"volume 25", 4, 25, 50, 50},
        {"volume 100", 4, 100, 0, 0},   {"volume 0", 4, 0, 25, 25},    {"volume 99", 4, 99, 100, 100},
        {"speed 4", 3, 4, 29, 0},       {"speed 0", 3, 0, 30, 1},      {"subtitles on", 1, 1, 27, 0},
        {"subtitles off", 1, 0, 28, 1}, {"music on", 2, 1, 27, 0},     {"music off", 2, 0, 28, 1},
        {"autosave on", 0, 1, 26, 0},   {"autosave off", 0, 0, 25, 1},
    };
    // In the order of the options on the page, so that c.option picks both the point to click and
    // the setting to read back.
    const std::int32_t settings[] = {SettingSaveAuto, SettingSubTitle, SettingMusic, SettingMivel3D,
                                     SettingVolume};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting(settings[c.option], c.before);
        ASSERT_TRUE(Open(true, false));
        ASSERT_TRUE(menu_.ShowOptions());
        const auto [x, y] = Option(c.option);
        EXPECT_EQ(Click(x, y), 1);
        EXPECT_EQ(menu_.GetHoveredOption(), c.option);
        EXPECT_EQ(menu_.GetOptionValue(c.option), c.shownAfter);
        // Written at once.
        EXPECT_EQ(Setting(settings[c.option]), c.after);
        // Held on, it does not act again.
        Frame(x, y, true);
        EXPECT_EQ(menu_.GetOptionValue(c.option), c.shownAfter);
        menu_.Leave();
    }
}

// Any "SaveAuto" but 0 shows as on, as the automatic save is then written and offered; a click turns it
// off.
TEST_F(MenuTest, AnyAutosaveButZeroShowsOn) {
    // The value 2 would fail a comparison with 1, and 0xFFFFFFFF, which is -1 when read as signed,
    // would fail a test for more than zero.
    for (const std::uint32_t value : {2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        SetSetting(SettingSaveAuto, value);
        ASSERT_TRUE(Open(true, false));
        ASSERT_TRUE(menu_.ShowOptions());
        EXPECT_EQ(menu_.GetOptionValue(0), 25);
        const auto [x, y] = Option(0);
        Click(x, y);
        EXPECT_EQ(menu_.GetOptionValue(0), 26);
        EXPECT_EQ(Setting(SettingSaveAuto), 0U);
        menu_.Leave();
    }
}

// The rows run in order on one open page, so a row that must not act expects the volume left by
// the one before: the button up at x 300, the row y 362 and x 215.
TEST_F(MenuTest, VolumeDragAndKnob) {
    ASSERT_TRUE(Open(true, false));
    ASSERT_TRUE(menu_.ShowOptions());
    struct Case {
        std::int32_t x, y;
        bool held;
        std::int32_t volume;
    };
    // The values along the track fit 100 * (x - 218) / 150 cut to a whole number: x 293 gives 7500
    // / 150 = 50, and x 250 gives 3200 / 150 = 21. At 216, left of that zero, the volume is 0 and
    // not negative.
    const Case cases[] = {{368, 356, true, 100}, {216, 356, true, 0},   {293, 356, true, 50},
                          {300, 356, false, 50}, {369, 356, true, 100}, {250, 362, true, 100},
                          {250, 347, true, 21},  {215, 356, true, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Frame(c.x, c.y, c.held);
        EXPECT_EQ(menu_.GetOptionValue(4), c.volume);
        EXPECT_EQ(Setting(SettingVolume), static_cast<std::uint32_t>(c.volume));
    }
}

TEST_F(MenuTest, AutosaveToggleRecomputesContinueAndNoSaves) {
    SetSetting(SettingSaveAuto, 1);
    MakeSave("_AUTO_", 1000, true);
    // With no game in progress, choice 0 depends on the continue alone, so it shows whether the
    // toggle was followed.
    ASSERT_TRUE(Open(false, true));
    ASSERT_TRUE(menu_.ShowOptions());
    EXPECT_TRUE(menu_.GetNoSaves()); // "_AUTO_" has no ".sav"
    const auto [x, y] = Option(0);
    Click(x, y);
    EXPECT_EQ(Setting(SettingSaveAuto), 0U);
    EXPECT_FALSE(menu_.GetCanContinue());
    // There is still no save that counts, but autosave off is enough to make the flag false.
    EXPECT_FALSE(menu_.GetNoSaves());
    EXPECT_FALSE(menu_.IsChoiceEnabled(0));
    Click(x, y);
    EXPECT_EQ(Setting(SettingSaveAuto), 1U);
    EXPECT_TRUE(menu_.GetCanContinue());
    EXPECT_TRUE(menu_.GetNoSaves());
    EXPECT_TRUE(menu_.IsChoiceEnabled(0));
}

TEST_F(MenuTest, ChoicesAreReadBackAndApplied) {
    ASSERT_TRUE(Open(true, false));
    ASSERT_TRUE(menu_.ShowOptions());
    Click(Option(3).first, Option(3).second); // 2 -> 3
    Click(Option(4).first, Option(4).second); // 66 -> 75
    // Speed 3 reaches the game as a turn speed of 1.5 while the page is still open, without
    // waiting for Leave.
    EXPECT_DOUBLE_EQ(game_.turnSpeed, 1.5);
    menu_.Leave();
    ASSERT_TRUE(Open(true, false));
    // Speed 3 is shown as message 29 + 3 = 32.
    EXPECT_EQ(menu_.GetOptionValue(3), 32);
    EXPECT_EQ(menu_.GetOptionValue(4), 75);
}

// With the registry file gone, every setting reads as its default. A click still changes what the
// page shows, but the setting reads back as the default afterwards, so the change lasts only on
// the page.
TEST_F(MenuTest, WithoutTheKeyThePageWorksOnDefaults) {
    fs::remove(platform::RegistryFilePath());
    ASSERT_TRUE(Open(true, false));
    ASSERT_TRUE(menu_.ShowOptions());
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Setting(i), RegistrySettings::Default(i));
    const auto [x, y] = Option(1);
    const std::int32_t before = menu_.GetOptionValue(1);
    EXPECT_EQ(Click(x, y), 1);
    EXPECT_NE(menu_.GetOptionValue(1), before);
    EXPECT_EQ(Setting(SettingSubTitle), RegistrySettings::Default(SettingSubTitle));
}

class MenuGoldenTest : public MenuTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The format must be set before MenuTest::SetUp, which hands it to Start when the world is
        // made.
        rgb555_ = GetParam();
        MenuTest::SetUp();
    }
    void Check(const std::string& name) {
        // CompareWithGolden gives an empty text on a match. Each pixel format has its own file, so
        // "menu_main_hover" is compared with "menu_main_hover_555.png" or
        // "menu_main_hover_565.png".
        EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), std::string(VELKGEN_GOLDEN_DIR) + "/" + name +
                                                                   (rgb555_ ? "_555" : "_565") + ".png"),
                  "");
    }
};

// Autosave off and a game in progress enable all the choices, so the main page is drawn with none
// greyed. Each Frame moves the pointer and draws before Check takes the picture, so the two must
// stay in this order.
TEST_P(MenuGoldenTest, MainAndOptionsPages) {
    SetSetting(SettingSaveAuto, 0);
    ASSERT_TRUE(Open(true, false));
    const auto [x, y] = Choice(1);
    Frame(x, y);
    Check("menu_main_hover");
    Frame(320, 448);
    Check("menu_main_quit");
    ASSERT_TRUE(menu_.ShowOptions());
    const auto [ox, oy] = Option(2);
    Frame(ox, oy);
    Check("menu_options");
}

INSTANTIATE_TEST_SUITE_P(Formats, MenuGoldenTest, testing::Bool());

} // namespace
