// The debug window: its output of 50 lines, the hand list and its choice, the "Nouvelle valeur" prompt
// driven by scripted clicks and typing, the rows fixed when it opens, its picture on the headless back end,
// and the game standing still while it has the focus.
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

    game_testing::WorldFolder world_;
    DebugDialog dialog_;
};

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
    invent.Add("Coin");
    invent.Add("Jade");
    dialog_.SetObjectList(&Definitions());
    ASSERT_TRUE(dialog_.Create(nullptr));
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
                                        DebugDialog::HandEntryPoint(2).x,
                                        DebugDialog::HandEntryPoint(2).y,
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
    const auto p = DebugDialog::RowPoint(2, row);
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
    testing_golden::RgbPicture picture;
    picture.width = platform::HeadlessToolWindow::Width();
    picture.height = platform::HeadlessToolWindow::Height();
    for (std::uint32_t pixel : platform::HeadlessToolWindow::Picture()) {
        picture.rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
        picture.rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
        picture.rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
    EXPECT_EQ(
        testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) + "/debug_window.png"),
        "");
    // The game stands still while the window has the focus.
    EXPECT_FALSE(dialog_.IsActive());
    platform::HeadlessToolWindow::SetFocus(true);
    EXPECT_TRUE(dialog_.IsActive());
    platform::HeadlessToolWindow::SetFocus(false);
    dialog_.Destroy();
    EXPECT_FALSE(platform::ToolWindowExists());
}

} // namespace
