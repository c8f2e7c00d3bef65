// The main menu's saved-games page on the sample world: the list from both folders, typing the name,
// the double click, the load, save and delete buttons with their questions, the arrows and the knob.
#include "game2/core/game.h"
#include "game2/core/text_table.h"
#include "tests/game2/screens/menu_fixture.h"

#include <gtest/gtest.h>

namespace {

using menu_testing::MenuTest;
namespace fs = std::filesystem;

constexpr std::int32_t kLoad = 0, kSave = 1, kDelete = 2, kBack = 3;

class SavedGamesTest : public MenuTest {
protected:
    // The page open over a game in progress (or none), autosave off unless asked.
    void OpenFiles(bool game = true, std::uint32_t saveAuto = 0) {
        SetSetting(SettingSaveAuto, saveAuto);
        ASSERT_TRUE(Open(game, false));
        ASSERT_TRUE(menu_.ShowFiles());
        Frame(0, 0);
    }
    // A point on button b.
    static std::pair<std::int32_t, std::int32_t> Button(std::int32_t b) {
        constexpr std::int32_t baselines[] = {100, 150, 200, 330};
        return {120, baselines[b] - GameFonts[3].GetLineHeight() / 2};
    }
    static std::pair<std::int32_t, std::int32_t> Row(std::int32_t i) { return {300, 216 + 20 * i + 5}; }
    // Keys typed: (code << 16) | character each, one a frame.
    void Type(std::initializer_list<std::int32_t> keys) {
        for (const std::int32_t key : keys) {
            KeyQueue_Push(key >> 16, key & 0xFFFF);
            Frame(0, 0);
        }
    }
    static std::int32_t Char(char c) { return c; }
    static std::int32_t Code(std::int32_t code) { return code << 16; }
};

TEST_F(SavedGamesTest, NewestFirstAcrossBothFolders) {
    MakeSave("B.sav", 2000);
    MakeSave("A.SAV", 2000);
    MakeSave("OLD.sav", 500);
    MakeSave("AUTO1.sav", 3000, true);
    MakeSave("AUTO2.Sav", 2000, true);
    MakeSave("NOTE.txt", 9000);
    MakeSave("EVIL\\X.sav", 9000);
    OpenFiles();
    // Ties keep the search order: the game folder first, each folder's names in byte order.
    EXPECT_EQ(SavedNames(), "AUTO1,A,B,AUTO2,OLD");
    // With autosave on, only the automatic saves; typing does nothing.
    OpenFiles(true, 1);
    EXPECT_EQ(SavedNames(), "AUTO1,AUTO2");
    Type({Char('a')});
    EXPECT_EQ(menu_.GetSaveName(), "");
}

TEST_F(SavedGamesTest, Typing) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> keys;
        const char* text;
        std::int32_t caret;
    };
    const std::int32_t kErase = Code(SaveLoadScreen::kKeyErase), kHome = Code(SaveLoadScreen::kKeyHome),
                       kLeft = Code(SaveLoadScreen::kKeyLeft), kRight = Code(SaveLoadScreen::kKeyRight),
                       kEnd = Code(SaveLoadScreen::kKeyEnd);
    const Case cases[] = {
        {"upper case", {'a', 'b', 'Z'}, "ABZ", 3},
        {"digits and the keypad", {'1', Code(71), Code(82), Code(74), Code(79)}, "1701", 4},
        {"blank at the start", {' ', 'A'}, "A", 1},
        {"blank after a blank", {'A', ' ', ' ', 'B'}, "A B", 3},
        {"blank before a blank", {'A', ' ', 'B', kLeft, kLeft, ' '}, "A B", 1},
        {"punctuation", {'A', '.', '/', '\\', ':'}, "A", 1},
        {"erase", {'A', 'B', kErase}, "A", 1},
        {"erase at the start", {'A', kHome, kErase, kErase}, "A", 0},
        {"caret keys", {'A', 'B', 'C', kHome, 'X', kEnd, 'Y', kLeft, kLeft, 'Z'}, "XABZCY", 4},
        {"caret at both ends", {'A', kLeft, kLeft, kRight, kRight, kRight}, "A", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFiles();
        for (const std::int32_t key : c.keys) {
            KeyQueue_Push(key >> 16, key & 0xFFFF);
            Frame(0, 0);
        }
        EXPECT_EQ(menu_.GetSaveName(), c.text);
        EXPECT_EQ(menu_.GetCaret(), c.caret);
        menu_.Leave();
    }
    // Without a game in progress nothing is typed.
    OpenFiles(false);
    Type({Char('A')});
    EXPECT_EQ(menu_.GetSaveName(), "");
}

TEST_F(SavedGamesTest, TheWidthLimit) {
    OpenFiles();
    BitmapFont& font = GameFonts[0];
    std::string typed;
    for (int i = 0; i < 80; ++i) {
        Type({Char('W')});
        if (font.GetTextWidth((typed + "W").c_str()) < SaveLoadScreen::kNameWidthLimit)
            typed += "W";
    }
    EXPECT_EQ(menu_.GetSaveName(), typed.c_str());
    EXPECT_LT(font.GetTextWidth(typed.c_str()), SaveLoadScreen::kNameWidthLimit);
    EXPECT_GE(font.GetTextWidth((typed + "W").c_str()), SaveLoadScreen::kNameWidthLimit);
    EXPECT_EQ(menu_.GetCaret(), static_cast<std::int32_t>(typed.size()));
}

TEST_F(SavedGamesTest, DoubleClickLoads) {
    MakeSave("FIRST.sav", 2000);
    MakeSave("SECOND.sav", 1000);
    // Without a game, a second click within 300 ms loads at once.
    OpenFiles(false);
    const auto [x, y] = Row(1);
    At(1000);
    EXPECT_EQ(Click(x, y), 1);
    EXPECT_EQ(menu_.GetSelected(), 1);
    EXPECT_EQ(menu_.GetSaveName(), "SECOND");
    At(1300);
    EXPECT_EQ(Click(x, y), 4);
    EXPECT_EQ(menu_.GetSaveFileName(), "SECOND.sav");
    // After 300 ms the second click starts again.
    menu_.Leave();
    OpenFiles(false);
    At(2000);
    Click(x, y);
    At(2301);
    EXPECT_EQ(Click(x, y), 1);
    At(2350);
    EXPECT_EQ(Click(x, y), 4);
    // With a game in progress it asks first.
    menu_.Leave();
    OpenFiles(true);
    At(3000);
    Click(x, y);
    At(3100);
    EXPECT_EQ(Click(x, y), 1);
    EXPECT_EQ(menu_.GetQuestion(), SaveLoadScreen::LoadQuestion);
    EXPECT_EQ(Answer(false), 1);
    const auto [lx, ly] = Row(0);
    Click(lx, ly);
    const auto [bx, by] = Button(kLoad);
    EXPECT_EQ(Click(bx, by), 1);
    EXPECT_EQ(menu_.GetQuestion(), SaveLoadScreen::LoadQuestion);
    EXPECT_EQ(Answer(true), 4);
    EXPECT_EQ(menu_.GetSaveFileName(), "FIRST.sav");
}

TEST_F(SavedGamesTest, SaveOverwriteAndTheAutomaticName) {
    MakeSave("TEMPLE.sav", 1000);
    MakeSave("GARDE.sav", 1000, true);
    OpenFiles();
    EXPECT_FALSE(menu_.IsButtonEnabled(kSave));
    Type({Char('n'), Char('e'), Char('w')});
    EXPECT_TRUE(menu_.IsButtonEnabled(kSave));
    auto [sx, sy] = Button(kSave);
    EXPECT_EQ(Click(sx, sy), 5);
    EXPECT_EQ(menu_.GetSaveFileName(), "NEW.sav");
    // The name of a saved game (any case) asks before overwriting.
    menu_.Leave();
    OpenFiles();
    Type({Char('t'), Char('e'), Char('m'), Char('p'), Char('l'), Char('e')});
    EXPECT_EQ(Click(sx, sy), 1);
    EXPECT_EQ(menu_.GetQuestion(), SaveLoadScreen::OverwriteQuestion);
    EXPECT_EQ(Answer(false), 1);
    EXPECT_EQ(Click(sx, sy), 1);
    EXPECT_EQ(Answer(true), 5);
    // An automatic save's name keeps the button disabled.
    menu_.Leave();
    OpenFiles();
    Type({Char('g'), Char('a'), Char('r'), Char('d'), Char('e')});
    EXPECT_FALSE(menu_.IsButtonEnabled(kSave));
    EXPECT_EQ(Click(sx, sy), 1);
    EXPECT_EQ(menu_.GetQuestion(), SaveLoadScreen::NoQuestion);
    // Without a game in progress there is nothing to save.
    menu_.Leave();
    OpenFiles(false);
    EXPECT_FALSE(menu_.IsButtonEnabled(kSave));
}

TEST_F(SavedGamesTest, DeleteThenRescan) {
    MakeSave("ONE.sav", 3000);
    MakeSave("TWO.sav", 2000);
    MakeSave("THREE.sav", 1000, true);
    OpenFiles();
    EXPECT_FALSE(menu_.IsButtonEnabled(kDelete));
    for (const char* name : {"one", "THREE"}) {
        SCOPED_TRACE(name);
        std::int32_t row = -1;
        for (std::size_t i = 0; i < menu_.GetSaves().size(); ++i)
            if (menu_.GetSaves()[i].name.CompareNoCase(name) == 0)
                row = static_cast<std::int32_t>(i);
        ASSERT_GE(row, 0);
        At(10000 * (row + 1));
        Click(Row(row).first, Row(row).second);
        EXPECT_TRUE(menu_.IsButtonEnabled(kDelete));
        const auto [dx, dy] = Button(kDelete);
        EXPECT_EQ(Click(dx, dy), 1);
        EXPECT_EQ(menu_.GetQuestion(), SaveLoadScreen::DeleteQuestion);
        EXPECT_EQ(Answer(true), 1);
        Frame(0, 0);
        platform::ClearResolvedPaths();
    }
    EXPECT_FALSE(fs::exists("Data/Savegame/ONE.sav"));
    EXPECT_FALSE(fs::exists("Data/Savegame/Auto/THREE.sav"));
    EXPECT_EQ(SavedNames(), "TWO");
    EXPECT_EQ(menu_.GetSelected(), -1);
}

TEST_F(SavedGamesTest, ArrowsAndKnob) {
    for (int i = 0; i < 14; ++i)
        MakeSave("S" + std::to_string(10 + i) + ".sav", 1000 + i);
    OpenFiles();
    ASSERT_EQ(menu_.GetSaves().size(), 14U);
    EXPECT_EQ(menu_.KnobY(), 245);
    EXPECT_EQ(Click(210, 420), 1);
    EXPECT_EQ(menu_.GetListTop(), 1);
    for (int i = 0; i < 5; ++i)
        Click(210, 420);
    EXPECT_EQ(menu_.GetListTop(), 4);
    EXPECT_EQ(menu_.KnobY(), 400);
    Click(210, 215);
    EXPECT_EQ(menu_.GetListTop(), 3);
    // The knob follows a drag, held within its track.
    struct Drag {
        std::int32_t y;
        std::int32_t top;
    };
    for (const Drag d : {Drag{245, 0}, Drag{400, 4}, Drag{322, 1}, Drag{409, 4}, Drag{236, 0}}) {
        Frame(216, d.y, true);
        EXPECT_EQ(menu_.GetListTop(), d.top) << d.y;
    }
    // A row click counts from the list top.
    Frame(0, 0);
    Frame(216, 400, true);
    Frame(0, 0);
    Click(Row(0).first, Row(0).second);
    EXPECT_EQ(menu_.GetSelected(), 4);
}

TEST_F(SavedGamesTest, BackAndTheQuestionBlocksThePage) {
    MakeSave("ONE.sav", 3000);
    OpenFiles();
    Click(Row(0).first, Row(0).second);
    Click(Button(kDelete).first, Button(kDelete).second);
    // While the question is open, typing, rows and buttons do nothing.
    Type({Char('X')});
    EXPECT_EQ(menu_.GetSaveName(), "ONE");
    EXPECT_EQ(Frame(Button(kBack).first, Button(kBack).second, true), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageFiles);
    EXPECT_EQ(Answer(false), 1);
    EXPECT_TRUE(fs::exists("Data/Savegame/ONE.sav"));
    EXPECT_EQ(Click(Button(kBack).first, Button(kBack).second), 1);
    EXPECT_EQ(menu_.GetPage(), SaveLoadScreen::PageMain);
}

class SavedGamesGoldenTest : public SavedGamesTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        rgb555_ = GetParam();
        SavedGamesTest::SetUp();
    }
};

TEST_P(SavedGamesGoldenTest, SelectedRowAndCaret) {
    MakeSave("TEMPLE.sav", 3000);
    MakeSave("JARDIN.sav", 2000);
    MakeSave("COUR.sav", 1000);
    OpenFiles();
    Click(Row(1).first, Row(1).second);
    Type({Code(SaveLoadScreen::kKeyLeft), Code(SaveLoadScreen::kKeyLeft)});
    At(600);
    Frame(Button(kLoad).first, Button(kLoad).second);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), std::string(VELKGEN_GOLDEN_DIR) + "/menu_files_" +
                                                               (rgb555_ ? "555" : "565") + ".png"),
              "");
}

INSTANTIATE_TEST_SUITE_P(Formats, SavedGamesGoldenTest, testing::Bool());

} // namespace
