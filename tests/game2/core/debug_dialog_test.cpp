// The debug window: its output of 50 lines, the hand list and its choice, the "Nouvelle valeur" prompt
// driven by scripted clicks and typing, the rows fixed when it opens, its lists, output and drop list
// scrolled by their bars, the wheel and the keys, its picture on the headless back end, and the game
// standing still while it has the focus.
#include "game2/core/debug_dialog.h"

#include "game2/core/game.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "platform/tool_window.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <climits>
#include <fstream>
#include <functional>

namespace {

class DebugDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGameHooks();
        DebugDialog_FillHooks(GetGameHooks());
        InitSystemVars();
        ASSERT_TRUE(UserIntVars().Load(FolderGame.JoinPath("Nelom.var").GetText()));
        ASSERT_TRUE(Definitions().Load(FolderGame.JoinPath("Nelom.def").GetText()));
        platform::HeadlessToolWindow::SetFocus(false);
    }
    void TearDown() override {
        dialog_.Destroy();
        GetScriptHooks() = DefaultScriptHooks();
        ResetGameHooks();
    }

    // The window opened over the world's objects, with a coin and a jade in INVENT.
    bool OpenWithCoinAndJade(ListValue& invent) {
        invent.Add("Coin");
        invent.Add("Jade");
        dialog_.SetObjectList(&Definitions());
        return dialog_.Create(nullptr);
    }

    game_testing::WorldFolder world_;
    DebugDialog dialog_;
};

// The headless window's last picture against the golden picture of that name.
std::string CompareWindow(const char* name) {
    testing_golden::RgbPicture picture;
    picture.width = platform::HeadlessToolWindow::Width();
    picture.height = platform::HeadlessToolWindow::Height();
    for (std::uint32_t pixel : platform::HeadlessToolWindow::Picture()) {
        picture.rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
        picture.rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
        picture.rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
    return testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) + "/" + name);
}

// Every Latin byte goes where glibc's converter puts it in code page 437, or to '?' where that has none.
TEST(DebugDialogFontText, LatinLettersAtTheirPlaceInTheFont) {
    iconv_t convert = iconv_open("CP437", "ISO-8859-1");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        char in = static_cast<char>(byte), out = 0;
        char* inPointer = &in;
        char* outPointer = &out;
        std::size_t inLeft = 1, outLeft = 1;
        const bool converted = iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft) == 0;
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(DebugDialog::FontText(std::string(1, in)), std::string(1, converted ? out : '?')) << byte;
    }
    iconv_close(convert);
    EXPECT_EQ(DebugDialog::FontText("Variables syst\xe8me"), "Variables syst\x8ame");
}

TEST_F(DebugDialogTest, OutputKeepsFiftyLines) {
    for (int i = 1; i <= 51; ++i)
        dialog_.AddOutput(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(dialog_.OutputLines(), 50);
    EXPECT_EQ(dialog_.Output().substr(0, 8), "line 2\r\n");
    EXPECT_EQ(dialog_.Output().substr(dialog_.Output().size() - 9), "line 51\r\n");
    // A long line is cut to 254 characters: 50 of them with their line ends fit the 12800 bytes.
    for (int i = 0; i < 50; ++i)
        dialog_.AddOutput(std::string(300, 'x').c_str());
    EXPECT_EQ(dialog_.Output(), [] {
        std::string all;
        for (int i = 0; i < 50; ++i)
            all += std::string(254, 'x') + "\r\n";
        return all;
    }());
    EXPECT_LE(dialog_.Output().size(), static_cast<std::size_t>(DebugDialog::kOutputSize));
}

TEST_F(DebugDialogTest, TheWindowOpensBesideTheGamesWhereTheScreenHasRoom) {
    constexpr std::int32_t w = DebugDialog::kWidth;
    // Beside a 640 x 480 window (with its frame) on a 1024 x 768 screen.
    EXPECT_LE(w + 640 + 10, 1024);
    EXPECT_LE(DebugDialog::kHeight, 768);
    const struct {
        platform::DisplayRect game;
        std::int32_t screen, left, shift;
    } rows[] = {
        {{0, 0, 640, 480}, 1280, 640, 0},        // room on the right
        {{600, 0, 1240, 480}, 1280, 600 - w, 0}, // room on the left only
        // Room on neither side but for both on the screen: side by side in its middle, the game moved.
        {{320, 272, 960, 752}, 1280, (1280 - 640 - w) / 2 + 640, (1280 - 640 - w) / 2 - 320},
        {{187, 120, 837, 649}, 1024, (1024 - 650 - w) / 2 + 650, (1024 - 650 - w) / 2 - 187},
        {{0, 0, 1024, 768}, 1024, 1024 - w, 0}, // full screen: inside the screen's right edge
        {{0, 0, 0, 0}, 1280, 0, 0},             // no game window
    };
    for (const auto& row : rows) {
        const DebugDialog::Placement place = DebugDialog::Place(row.game, row.screen);
        EXPECT_EQ(place.left, row.left) << row.game.left << " " << row.screen;
        EXPECT_EQ(place.gameShift, row.shift) << row.game.left << " " << row.screen;
        // Moved, the game's window ends where the debug window begins, both on the screen.
        if (place.gameShift != 0) {
            EXPECT_EQ(row.game.right + place.gameShift, place.left);
            EXPECT_GE(row.game.left + place.gameShift, 0);
            EXPECT_LE(place.left + w, row.screen);
        }
    }
}

TEST_F(DebugDialogTest, NumbersAsTyped) {
    const struct {
        const char* text;
        std::int32_t value;
    } rows[] = {{"12ab", 12},
                {"", 0},
                {"  -7", -7},
                {"99999999999", INT32_MAX},
                {"-99999999999", INT32_MIN},
                {"2147483647", INT32_MAX},
                {"-2147483648", INT32_MIN}};
    for (const auto& row : rows)
        EXPECT_EQ(DebugDialog::ParseNumber(row.text), row.value) << row.text;
}

TEST_F(DebugDialogTest, HandListAndChoice) {
    ListValue& invent = ListVars().GetList(ListVars().Find("INVENT"));
    ASSERT_TRUE(OpenWithCoinAndJade(invent));
    EXPECT_EQ(dialog_.HandEntries(),
              (std::vector<std::string>{"", "Coin", "Jade", "", "Key", "Coin", "Ring"}));
    dialog_.SetHand("Ring");
    EXPECT_EQ(dialog_.HandSelection(), 6);
    dialog_.SetHand("");
    EXPECT_EQ(dialog_.HandSelection(), 0);
    // Chosen by clicks: the box drops its list, the entry is taken.
    platform::HeadlessToolWindow::Feed({platform::ToolWindowEvent::Kind::Press,
                                        DebugDialog::HandBoxPoint().x,
                                        DebugDialog::HandBoxPoint().y,
                                        {}});
    platform::HeadlessToolWindow::Feed({platform::ToolWindowEvent::Kind::Press,
                                        dialog_.HandEntryPoint(2).x,
                                        dialog_.HandEntryPoint(2).y,
                                        {}});
    dialog_.Pump();
    const std::int32_t hand = SystemStrVars().Find("HAND");
    EXPECT_STREQ(SystemStrVars().GetValue(hand), "Jade");
    // The empty entry empties HAND.
    dialog_.SelectHand(0);
    EXPECT_STREQ(SystemStrVars().GetValue(hand), "");
    invent.Remove("Coin");
    invent.Remove("Jade");
    dialog_.FillHandCombo();
    EXPECT_EQ(dialog_.HandEntries(), (std::vector<std::string>{"", "Key", "Coin", "Ring"}));
}

TEST_F(DebugDialogTest, NewValueByDoubleClick) {
    ASSERT_TRUE(dialog_.Create(nullptr));
    const std::int32_t row = UserIntVars().Find("VISITS");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(dialog_.RowShown(2, row));
    const auto p = dialog_.RowPoint(2, row);
    using Kind = platform::ToolWindowEvent::Kind;
    platform::HeadlessToolWindow::Feed({Kind::DoubleClick, p.x, p.y, {}});
    dialog_.Pump();
    ASSERT_TRUE(dialog_.NewValueOpen());
    platform::HeadlessToolWindow::Feed({Kind::Backspace, 0, 0, {}});
    platform::HeadlessToolWindow::Feed({Kind::Text, 0, 0, "4x2"});
    platform::HeadlessToolWindow::Feed(
        {Kind::Press, DebugDialog::PromptOkPoint().x, DebugDialog::PromptOkPoint().y, {}});
    dialog_.Pump();
    EXPECT_FALSE(dialog_.NewValueOpen());
    EXPECT_EQ(UserIntVars().GetValue(row), 42);
    EXPECT_EQ(dialog_.Rows(2)[static_cast<std::size_t>(row)].value, "42");
    // Cancel changes nothing.
    platform::HeadlessToolWindow::Feed({Kind::DoubleClick, p.x, p.y, {}});
    platform::HeadlessToolWindow::Feed({Kind::Text, 0, 0, "7"});
    platform::HeadlessToolWindow::Feed(
        {Kind::Press, DebugDialog::PromptCancelPoint().x, DebugDialog::PromptCancelPoint().y, {}});
    dialog_.Pump();
    EXPECT_EQ(UserIntVars().GetValue(row), 42);
    dialog_.OpenNewValue(row);
    dialog_.NewValueOk("12ab");
    EXPECT_EQ(UserIntVars().GetValue(row), 12);
    dialog_.OpenNewValue(row);
    dialog_.NewValueOk("99999999999");
    EXPECT_EQ(UserIntVars().GetValue(row), INT32_MAX);
}

using Kind = platform::ToolWindowEvent::Kind;
using Part = DebugDialog::BarPart;

// The window's close (its button or the manager's) ends the debug window, the value's box with it, and
// the game's values stay as they were.
TEST_F(DebugDialogTest, TheWindowsCloseEndsIt) {
    const std::int32_t row = UserIntVars().Find("VISITS");
    ASSERT_GE(row, 0);
    const std::int32_t before = UserIntVars().GetValue(row);
    for (const bool valueOpen : {false, true}) {
        SCOPED_TRACE(valueOpen ? "with the value's box open" : "alone");
        ASSERT_TRUE(dialog_.Create(nullptr));
        if (valueOpen)
            dialog_.OpenNewValue(row);
        platform::HeadlessToolWindow::Feed({Kind::Text, 0, 0, "7"});
        platform::HeadlessToolWindow::Feed({Kind::Close, 0, 0, {}});
        dialog_.Pump();
        EXPECT_FALSE(dialog_.Exists());
        EXPECT_FALSE(dialog_.NewValueOpen());
        EXPECT_FALSE(platform::ToolWindowExists());
        EXPECT_EQ(UserIntVars().GetValue(row), before);
    }
}

void Feed(Kind kind, Velkgen::ScreenPoint at = {}, int notches = 0) {
    platform::HeadlessToolWindow::Feed({kind, at.x, at.y, {}, notches});
}

// The last user variable lies past the first screenful of its list. Each way of scrolling brings it into
// view, by its own step, and no further than the list's end; a double click on it then opens the prompt,
// whose new value is stored and shown.
TEST_F(DebugDialogTest, AVariablePastTheFirstScreenfulIsEditedAfterScrolling) {
    const struct {
        const char* way;
        std::function<void(DebugDialog&)> down, up;
        std::int32_t step; // rows the first shown moves by at the first turn, 0 when it need not move
    } ways[] = {
        {"the wheel", [](DebugDialog& d) { Feed(Kind::Wheel, d.ControlPoint(2), -1); },
         [](DebugDialog& d) { Feed(Kind::Wheel, d.ControlPoint(2), 1); }, DebugDialog::kWheelLines},
        {"the arrows", [](DebugDialog& d) { Feed(Kind::Press, d.ScrollBarPoint(2, Part::ArrowDown)); },
         [](DebugDialog& d) { Feed(Kind::Press, d.ScrollBarPoint(2, Part::ArrowUp)); }, 1},
        {"the track", [](DebugDialog& d) { Feed(Kind::Press, d.ScrollBarPoint(2, Part::TrackDown)); },
         [](DebugDialog& d) { Feed(Kind::Press, d.ScrollBarPoint(2, Part::TrackUp)); },
         DebugDialog::kListRows},
        {"the keys", [](DebugDialog&) { Feed(Kind::Down); }, [](DebugDialog&) { Feed(Kind::Up); }, 0},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(UserIntVars().Load(FolderGame.JoinPath("Nelom.var").GetText()));
        ASSERT_TRUE(dialog_.Create(nullptr));
        const std::int32_t count = UserIntVars().GetCount();
        const std::int32_t last = count - 1;
        ASSERT_GT(count, DebugDialog::kListRows + DebugDialog::kWheelLines);
        EXPECT_TRUE(dialog_.HasScrollBar(2));
        EXPECT_FALSE(dialog_.RowShown(2, last));
        // The keys move the selection of the list clicked last.
        Feed(Kind::Press, dialog_.RowPoint(2, 0));
        dialog_.Pump();
        EXPECT_EQ(dialog_.ListSelection(2), 0);
        way.down(dialog_);
        dialog_.Pump();
        EXPECT_EQ(dialog_.FirstShown(2), way.step);
        for (int turn = 0; turn < count && !dialog_.RowShown(2, last); ++turn) {
            way.down(dialog_);
            dialog_.Pump();
        }
        ASSERT_TRUE(dialog_.RowShown(2, last));
        // No further than the end.
        way.down(dialog_);
        dialog_.Pump();
        EXPECT_EQ(dialog_.FirstShown(2), count - DebugDialog::kListRows);
        const std::string previous = dialog_.Rows(2)[static_cast<std::size_t>(last)].value;
        Feed(Kind::DoubleClick, dialog_.RowPoint(2, last));
        dialog_.Pump();
        ASSERT_TRUE(dialog_.NewValueOpen());
        for (std::size_t i = 0; i < previous.size(); ++i)
            Feed(Kind::Backspace);
        platform::HeadlessToolWindow::Feed({Kind::Text, 0, 0, "1234"});
        Feed(Kind::Enter);
        dialog_.Pump();
        EXPECT_FALSE(dialog_.NewValueOpen());
        EXPECT_EQ(UserIntVars().GetValue(last), 1234);
        EXPECT_EQ(dialog_.Rows(2)[static_cast<std::size_t>(last)].value, "1234");
        EXPECT_EQ(dialog_.ListSelection(2), last);
        // And back up by the same way.
        const std::int32_t before = dialog_.FirstShown(2);
        way.up(dialog_);
        dialog_.Pump();
        EXPECT_EQ(dialog_.FirstShown(2), before - way.step);
        // The other lists did not move.
        EXPECT_EQ(dialog_.FirstShown(0), 0);
        EXPECT_EQ(dialog_.FirstShown(1), 0);
        dialog_.Destroy();
    }
}

// The output shows its end after each line and scrolls back by its bar and the wheel; the hand box's drop
// list opens with the choice in view, scrolls by its bar and the wheel while it stays down, and follows
// the keys.
TEST_F(DebugDialogTest, TheOutputAndTheHandListScroll) {
    ListValue& invent = ListVars().GetList(ListVars().Find("INVENT"));
    ASSERT_TRUE(OpenWithCoinAndJade(invent));
    EXPECT_TRUE(dialog_.HasScrollBar(DebugDialog::kOutput));
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kOutput), 0);
    for (int i = 1; i <= 20; ++i)
        dialog_.AddOutput(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kOutput), 20 - DebugDialog::kOutputRows);
    Feed(Kind::Wheel, dialog_.ControlPoint(DebugDialog::kOutput), 1);
    Feed(Kind::Press, dialog_.ScrollBarPoint(DebugDialog::kOutput, Part::ArrowUp));
    dialog_.Pump();
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kOutput), 20 - DebugDialog::kOutputRows - 4);
    Feed(Kind::Press, dialog_.ScrollBarPoint(DebugDialog::kOutput, Part::TrackUp));
    dialog_.Pump();
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kOutput), 0);
    dialog_.AddOutput("line 21");
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kOutput), 21 - DebugDialog::kOutputRows);

    // "", "Coin", "Jade", "", "Key", "Coin", "Ring": seven entries, five shown.
    ASSERT_EQ(dialog_.HandEntries().size(), 7u);
    dialog_.SetHand("Ring");
    EXPECT_FALSE(dialog_.HasScrollBar(DebugDialog::kHandList));
    Feed(Kind::Press, DebugDialog::HandBoxPoint());
    dialog_.Pump();
    ASSERT_TRUE(dialog_.HandListDropped());
    EXPECT_TRUE(dialog_.HasScrollBar(DebugDialog::kHandList));
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kHandList), 7 - DebugDialog::kDropRows);
    // The wheel anywhere scrolls the list that is down; its bar's arrow too; it stays down.
    Feed(Kind::Wheel, dialog_.ControlPoint(0), 1);
    dialog_.Pump();
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kHandList), 0);
    EXPECT_EQ(dialog_.FirstShown(0), 0);
    Feed(Kind::Press, dialog_.ScrollBarPoint(DebugDialog::kHandList, Part::ArrowDown));
    dialog_.Pump();
    EXPECT_EQ(dialog_.FirstShown(DebugDialog::kHandList), 1);
    ASSERT_TRUE(dialog_.HandListDropped());
    // The picture: the user list at its end with its last row chosen by a click, the output scrolled to
    // its end, the drop list down and scrolled by one, each bar's thumb where its control stands.
    {
        DebugDialog& d = dialog_;
        const std::int32_t last = UserIntVars().GetCount() - 1;
        Feed(Kind::Escape);
        for (int i = 0; i < UserIntVars().GetCount(); ++i)
            Feed(Kind::Wheel, d.ControlPoint(2), -1);
        d.Pump();
        Feed(Kind::Press, d.RowPoint(2, last));
        Feed(Kind::Press, DebugDialog::HandBoxPoint());
        d.Pump();
        Feed(Kind::Press, d.ScrollBarPoint(DebugDialog::kHandList, Part::ArrowUp));
        d.Pump();
        EXPECT_EQ(d.ListSelection(2), last);
        EXPECT_EQ(d.FirstShown(DebugDialog::kHandList), 1);
        EXPECT_EQ(CompareWindow("debug_window_scrolled.png"), "");
    }
    // The entry clicked where it is drawn now is taken.
    Feed(Kind::Press, dialog_.HandEntryPoint(4));
    dialog_.Pump();
    EXPECT_FALSE(dialog_.HandListDropped());
    const std::int32_t hand = SystemStrVars().Find("HAND");
    EXPECT_STREQ(SystemStrVars().GetValue(hand), "Key");
    // The keys move the choice, each entry taken as it is reached.
    Feed(Kind::Down);
    dialog_.Pump();
    EXPECT_EQ(dialog_.HandSelection(), 5);
    EXPECT_STREQ(SystemStrVars().GetValue(hand), "Coin");
    Feed(Kind::Up);
    Feed(Kind::Up);
    dialog_.Pump();
    EXPECT_EQ(dialog_.HandSelection(), 3);
    EXPECT_STREQ(SystemStrVars().GetValue(hand), "");
    invent.Remove("Coin");
    invent.Remove("Jade");
}

TEST_F(DebugDialogTest, RowsFixedAtCreation) {
    std::ofstream("Data/Game/One.var") << "ONLY 5\n";
    ASSERT_TRUE(UserIntVars().Load("Data\\Game\\One.var"));
    ASSERT_TRUE(dialog_.Create(nullptr));
    ASSERT_TRUE(UserIntVars().Load(FolderGame.JoinPath("Nelom.var").GetText()));
    dialog_.RefreshVariables();
    ASSERT_EQ(dialog_.Rows(2).size(), 1u);
    EXPECT_EQ(dialog_.Rows(2)[0].name, UserIntVars().GetName(0));
    EXPECT_EQ(dialog_.Rows(1).size(), static_cast<std::size_t>(SystemIntVars().GetCount()));
}

TEST_F(DebugDialogTest, PictureAndFocus) {
    GameHooks& hooks = GetGameHooks();
    EXPECT_FALSE(hooks.commands.debugWindowExists());
    dialog_.SetObjectList(&Definitions());
    ASSERT_TRUE(dialog_.Create(nullptr));
    dialog_.SetSceneName("Data\\Game\\Village.wa2");
    dialog_.SetMivelText("Data\\Warp\\TP0001");
    dialog_.AddOutput("score");
    dialog_.AddOutput("7");
    dialog_.SetHand("Key");
    EXPECT_TRUE(platform::ToolWindowExists());
    EXPECT_EQ(platform::ToolWindowRect().left, 0);
    EXPECT_EQ(platform::HeadlessToolWindow::Width(), DebugDialog::kWidth);
    EXPECT_EQ(CompareWindow("debug_window.png"), "");
    // The game stands still while the window has the focus.
    EXPECT_FALSE(dialog_.IsActive());
    platform::HeadlessToolWindow::SetFocus(true);
    EXPECT_TRUE(dialog_.IsActive());
    platform::HeadlessToolWindow::SetFocus(false);
    dialog_.Destroy();
    EXPECT_FALSE(platform::ToolWindowExists());
}

} // namespace
