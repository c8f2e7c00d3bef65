// The main menu's saved-games page on the sample world: the list from both folders, typing the name,
// the double click, the load, save and delete buttons with their questions, the arrows and the knob.
#include "game2/core/game.h"
#include "game2/core/text_table.h"
#include "platform/debug_sink.h"
#include "tests/game2/screens/menu_fixture.h"
#include "tests/game2/walk/text_oracle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // A point on the middle of row i's word, drawn on the baseline 235 + 20i.
    static std::pair<std::int32_t, std::int32_t> Row(std::int32_t i) { return {300, 227 + 20 * i}; }
    // Keys typed: (code << 16) | character each, one a frame.
    void Type(std::initializer_list<std::int32_t> keys) {
        for (const std::int32_t key : keys) {
            KeyQueue_Push(key >> 16, key & 0xFFFF);
            Frame(0, 0);
        }
    }
    static std::int32_t Char(char c) { return c; }
    static std::int32_t Code(std::int32_t code) { return code << 16; }
    // The row chosen at the time and deleted, the question answered yes.
    void DeleteRow(std::int32_t row, std::int32_t time) {
        At(time);
        Click(Row(row).first, Row(row).second);
        EXPECT_TRUE(menu_.IsButtonEnabled(kDelete));
        const auto [dx, dy] = Button(kDelete);
        EXPECT_EQ(Click(dx, dy), 1);
        EXPECT_EQ(menu_.GetQuestion(), SaveLoadScreen::DeleteQuestion);
        EXPECT_EQ(Answer(true), 1);
        Frame(0, 0);
        platform::ClearResolvedPaths();
    }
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

// A pipe or a folder in a save's place is no save: it is left out of the list, and named once as the
// player's, left as it is.
TEST_F(SavedGamesTest, WhatIsNoFileIsNamedAndLeftOut) {
    MakeSave("KEPT.sav", 2000, true);
    fs::create_directories("Data/Savegame/Auto");
    ASSERT_EQ(mkfifo("Data/Savegame/Auto/PIPE.SAV", 0644), 0);
    fs::create_directories("Data/Savegame/FOLDER.sav");
    platform::ClearResolvedPaths();
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    OpenFiles();
    OpenFiles();
    platform::SetDebugSink(previous);
    EXPECT_EQ(SavedNames(), "KEPT");
    for (const std::string what :
         {"Data/Savegame/Auto/PIPE.SAV is a pipe", "Data/Savegame/FOLDER.sav is a folder"}) {
        const std::string name = what + ", not a file: " + kSlotKept + "\n";
        const std::size_t at = told.find(name);
        EXPECT_NE(at, std::string::npos) << name << "\n" << told;
        EXPECT_EQ(told.find(name, at + 1), std::string::npos) << name << "\n" << told;
    }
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
    // A blank typed last is dropped: the file is written, listed and compared under the name shown.
    const struct {
        const char* typed;
        bool enabled;
        std::int32_t clicked;
        const char* file;
    } blanks[] = {
        {"old ", true, 5, "OLD.sav"}, {"temple ", true, 1, "TEMPLE.sav"}, {"garde ", false, 1, "GARDE.sav"}};
    for (const auto& blank : blanks) {
        menu_.Leave();
        OpenFiles();
        for (const char* c = blank.typed; *c != '\0'; ++c)
            Type({Char(*c)});
        EXPECT_EQ(menu_.IsButtonEnabled(kSave), blank.enabled) << blank.typed;
        EXPECT_EQ(Click(sx, sy), blank.clicked) << blank.typed;
        EXPECT_EQ(menu_.GetSaveFileName(), blank.file);
    }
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
        DeleteRow(row, 10000 * (row + 1));
    }
    EXPECT_FALSE(fs::exists("Data/Savegame/ONE.sav"));
    EXPECT_FALSE(fs::exists("Data/Savegame/Auto/THREE.sav"));
    EXPECT_EQ(SavedNames(), "TWO");
    EXPECT_EQ(menu_.GetSelected(), -1);
}

// A save named in UTF-8, as the game now writes them, and one an earlier build named in the code page's
// bytes: both listed under their names in the code page, and each deleted where it lies.
TEST_F(SavedGamesTest, SavesOfEitherNamingAreListedAndDeleted) {
    MakeSave("\xC3\x89T\xC3\x89.sav", 3000);
    MakeSave("PR\xCATRE.sav", 2000, true);
    OpenFiles();
    ASSERT_EQ(SavedNames(), "\xC9T\xC9,PR\xCATRE");
    for (std::int32_t row : {1, 0}) {
        SCOPED_TRACE(row);
        DeleteRow(row, 10000 * (row + 1));
    }
    EXPECT_FALSE(fs::exists("Data/Savegame/\xC3\x89T\xC3\x89.sav"));
    EXPECT_FALSE(fs::exists("Data/Savegame/Auto/PR\xCATRE.sav"));
    EXPECT_EQ(SavedNames(), "");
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

// A save's name as the list shows it: UTF-8 in the game's code page, a control character or one the code
// page lacks as the placeholder, a name wider than the list cut with "...".
TEST_F(SavedGamesTest, ShownNames) {
    const struct {
        const char* name;
        const char* bytes;
        const char* shown;
    } rows[] = {
        {"plain", "TEMPLE 2", "TEMPLE 2"},
        {"tab", "A\tB", "A?B"},
        {"escape", "ESC\x1b", "ESC?"},
        {"UTF-8 in the code page", "\xC3\x89T\xC3\x89 \xE2\x82\xAC", "\xC9T\xC9 \x80"},
        {"UTF-8 the code page lacks", "\xE6\x97\xA5 \xF0\x9F\x98\x80", "? ?"},
        {"a C1 control in UTF-8", "\xC2\x81", "?"},
        {"Windows-1252 bytes", "caf\xE9", "caf\xE9"},
        {"a byte Windows-1252 lacks", "\x81X", "?X"},
        {"overlong UTF-8", "\xC0\xAF", "\xC0\xAF"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::string(SaveLoadScreen::ShownName(MbString(row.bytes), 1000).GetText()), row.shown)
            << row.name;
    BitmapFont& font = GameFonts[0];
    const MbString cut = SaveLoadScreen::ShownName(MbString(std::string(240, 'N').c_str()), 290);
    const std::string text = cut.GetText();
    EXPECT_TRUE(text.ends_with("...")) << text;
    EXPECT_LE(font.GetTextWidth(text.c_str()), 290);
    EXPECT_GT(font.GetTextWidth((std::string("N") + text).c_str()), 290);
}

// Saves copied in from elsewhere: a name with a Tab or an escape is listed on one row but neither loaded
// nor deleted; a UTF-8 name loads; a 240-character name stays inside the list.
TEST_F(SavedGamesTest, NamesCopiedIn) {
    const std::string longName(240, 'N');
    MakeSave("A\tB.sav", 5000);
    MakeSave("ESC\x1b.sav", 4000);
    MakeSave(longName + ".sav", 3000);
    MakeSave("\xC3\x89T\xC3\x89.sav", 2000);
    OpenFiles(false);
    ASSERT_EQ(menu_.GetSaves().size(), 4U);
    const struct {
        std::int32_t row;
        bool loads;
    } rows[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    std::int32_t time = 1000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const auto [x, y] = Row(row.row);
        At(time);
        EXPECT_EQ(Click(x, y), 1);
        EXPECT_EQ(menu_.GetSelected(), row.row);
        EXPECT_EQ(menu_.IsButtonEnabled(kLoad), row.loads);
        EXPECT_EQ(menu_.IsButtonEnabled(kDelete), row.loads);
        // A second click within 300 ms loads what may be loaded.
        At(time + 100);
        EXPECT_EQ(Click(x, y), row.loads ? 4 : 1);
        if (row.loads) {
            EXPECT_EQ(
                menu_.GetSaveFileName(),
                (std::string(menu_.GetSaves()[static_cast<std::size_t>(row.row)].name.GetText()) + ".sav")
                    .c_str());
        }
        time += 1000;
    }
    // Every row's ink stays inside the list (x 265 to 555) and on its own row.
    menu_.Leave();
    OpenFiles(false);
    Frame(0, 0);
    const testing_golden::RgbPicture picture = Picture();
    const game2_walk::InkBox beside =
        game2_walk::BoxOf(game2_walk::InkOfColour(picture, {556, 216, 639, 420}, 0x000000));
    EXPECT_TRUE(beside.Empty()) << beside.left << "," << beside.top;
    const std::int32_t d = GameFonts[0].GetDescent();
    for (std::int32_t i = 0; i < 4; ++i) {
        const game2_walk::InkBox ink = game2_walk::BoxOf(
            game2_walk::InkOfColour(picture, {262, 235 + 20 * i - 18, 558, 235 + 20 * i + d}, 0x000000));
        EXPECT_GE(ink.left, 265) << i;
        EXPECT_LE(ink.right, 555) << i;
    }
}

// A row answers on its word's ink down to the descenders; the first also up to the list's top.
TEST_F(SavedGamesTest, RowsAnswerOnTheirInk) {
    MakeSave("PQ.sav", 3000);
    MakeSave("GJ.sav", 2000);
    MakeSave("YP.sav", 1000);
    OpenFiles(false);
    const std::int32_t d = GameFonts[0].GetDescent();
    ASSERT_GT(d, 0);
    for (const auto& [y, row] : {std::pair{216, 0}, std::pair{235 + d, 0}, std::pair{236 + d, 1},
                                 std::pair{255 + d, 1}, std::pair{275 + d, 2}}) {
        At(10000 + 1000 * y);
        Click(300, y);
        EXPECT_EQ(menu_.GetSelected(), row) << y;
    }
}

// Without a game in progress the empty name field says that a name is saved only during a game.
TEST_F(SavedGamesTest, TheFieldSaysWhenNothingCanBeSaved) {
    for (const bool game : {false, true}) {
        SCOPED_TRACE(game);
        OpenFiles(game);
        Frame(0, 0);
        const game2_walk::InkBox note =
            game2_walk::BoxOf(game2_walk::InkOfColour(Picture(), {255, 140, 565, 166}, 0x1E501E));
        EXPECT_EQ(note.Empty(), game);
        if (!game) {
            EXPECT_GE(note.left, 265);
            EXPECT_LE(note.right, 565);
        }
        menu_.Leave();
    }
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
