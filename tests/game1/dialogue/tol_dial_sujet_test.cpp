// The subjects of the characters: the script's commands, the ids outside the table, the 17th subject, the
// grid drawn through the recording sprite layer and its hit test.
#include "game1/dialogue/tol_dial_sujet.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/game1/scene/interp_names.h"
#include "tests/support/draw_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using draw_testing::DrawRecorder;
using testing::ElementsAre;

// Ash is character 0, Brume 1; the subjects Pont 11, Tour 12, Mur 13 and Porte 14.
std::string Names() {
    std::string names = interp_testing::kInterpTestNames;
    names.replace(names.find("Tour, 12\n"), 9, "Tour, 12\nMur, 13\nPorte, 14\n");
    return interp_testing::Crlf(names);
}

class SujetTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        testing_files::WriteFile(folder_ / "scenar/defnames.con", Names());
        Interp_Init();
        TolDial_ResetSujets();
        TolDrawHooks draw;
        draw.spriteCentre = [](const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) {
            DrawRecorder::SpriteCentre(bank, sprite, x, y, mode);
        };
        previousDraw_ = TolDraw_SetHooks(draw);
        TolMouse_ClicFlag = 0;
        TakeStream();
    }
    void TearDown() override {
        TolDraw_SetHooks(previousDraw_);
        TolDial_ResetSujets();
        TolMouse_ClicFlag = 0;
        Interp_Shutdown();
        BaseTest::TearDown();
    }

    // "number enabled" of each subject of the character.
    static std::vector<std::string> List(int character) {
        std::vector<std::string> out;
        for (int i = 0; i < SujetList[character].count; ++i)
            out.push_back(std::to_string(SujetList[character].subjects[i].number) + " " +
                          std::to_string(SujetList[character].subjects[i].enabled));
        return out;
    }
    static void Fill(int character, int n) {
        SujetList[character].count = n;
        for (int i = 0; i < n; ++i)
            SujetList[character].subjects[i] = {40 + i, i, 1};
    }
    int Hit(int x, int y) {
        TolMouse_X = x;
        TolMouse_Y = y;
        TolMouse_ClicFlag = 1;
        return TolDial_HitSujetGrid();
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> found;
        for (const std::string& line : base_testing::Lines(TakeStream()))
            if (base_testing::IsWarningLine(line))
                found.push_back(line.substr(line.find(' ') + 1));
        return found;
    }

    DrawRecorder recorder_;
    TolDrawHooks previousDraw_;
};

TEST_F(SujetTest, EnableDisableAndKill) {
    TolDial_EnableSujText("Brume,Pont,Tour, Mur");
    EXPECT_THAT(List(1), ElementsAre("11 1", "12 1", "13 1"));
    EXPECT_EQ(SujetList[1].subjects[1].id, 1); // Tour is the second subject
    TolDial_DisableSujText("Brume,Tour)");
    EXPECT_THAT(List(1), ElementsAre("11 1", "12 0", "13 1"));
    // Enabling a subject already there only re-enables it; the order stays.
    TolDial_EnableSujText("Brume,Tour");
    EXPECT_THAT(List(1), ElementsAre("11 1", "12 1", "13 1"));
    // Killing the second of three keeps the first and the third in order.
    TolDial_KillSujText("Brume,Tour");
    EXPECT_THAT(List(1), ElementsAre("11 1", "13 1"));
    EXPECT_EQ(SujetList[1].count, 2);
    // Subjects not in the list change nothing.
    TolDial_KillSujText("Brume,Porte");
    TolDial_DisableSujText("Brume,Porte");
    EXPECT_THAT(List(1), ElementsAre("11 1", "13 1"));
    EXPECT_EQ(TolDial_SujetCount(1), 2);
    TolDial_ClearSujList(1);
    EXPECT_EQ(TolDial_SujetCount(1), 0);
    EXPECT_THAT(List(0), ElementsAre());
}

TEST_F(SujetTest, ASeventeenthSubjectIsWarnedAboutAndNotWritten) {
    Fill(0, 16);
    SujetList[1].count = 5; // the next record stays as it is
    TolDial_EnableSujText("Ash,Pont");
    EXPECT_EQ(SujetList[0].count, 16);
    EXPECT_EQ(SujetList[1].count, 5);
    EXPECT_THAT(Warnings(), ElementsAre(testing::HasSubstr("plus de place pour le sujet Pont")));
}

TEST_F(SujetTest, IdsOutsideTheTableChangeDrawAndHitNothing) {
    for (const int id : {-1, 256, 100000}) {
        SCOPED_TRACE(id);
        TolDial_ClearSujList(id);
        EXPECT_EQ(TolDial_SujetCount(id), 0);
        Interp_SetVariable("CLICPERSO", id);
        TolDial_DrawSujetGrid();
        EXPECT_THAT(recorder_.Take(), ElementsAre());
        EXPECT_EQ(Hit(460, 200), -2);
        EXPECT_EQ(Warnings().size(), 4u);
    }
}

TEST_F(SujetTest, GridPositions) {
    const struct {
        int n;
        int top;
    } cases[] = {{1, 304}, {3, 180}, {4, 118}, {5, 180}, {9, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Fill(1, c.n);
        SujetList[1].subjects[0].enabled = 0;
        Interp_SetVariable("CLICPERSO", 1);
        TolDial_DrawSujetGrid();
        const std::vector<std::string> lines = recorder_.Take();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * c.n));
        auto cell = [](int sprite, int x, int y, int mode) {
            return "centre null " + std::to_string(sprite) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " " + std::to_string(mode);
        };
        EXPECT_EQ(lines[0], cell(40, 475, c.top + 25, 1));
        EXPECT_EQ(lines[1], cell(0, 481, c.top + 31, 0));
        if (c.n >= 5) { // the fifth icon starts a second column at x = 512
            EXPECT_EQ(lines[8], cell(44, 537, 205, 0));
        }
        if (c.n == 9) {
            EXPECT_EQ(lines[16], cell(48, 599, 205, 0));
        }
    }
}

TEST_F(SujetTest, ColumnOfFiveCells) {
    TolDial_DrawSujetColumnCells();
    const std::vector<std::string> lines = recorder_.Take();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "centre null 26 475 205 0");
    EXPECT_EQ(lines[9], "centre null 0 481 459 0");
    // The song icons' hit cells are the drawn ones: each frame centred on its 62-pixel cell.
    int x = 0, y = 0;
    TolDial_SujetColumnOrigin(&x, &y);
    EXPECT_EQ(lines[1], "centre null 0 " + std::to_string(x + 31) + " " + std::to_string(y + 31) + " 0");
}

TEST_F(SujetTest, HitTest) {
    Interp_SetVariable("CLICPERSO", 1);
    TolMouse_ClicFlag = 0;
    EXPECT_EQ(TolDial_HitSujetGrid(), -1);
    // Six subjects: two columns of four rows from (434, 164); cells 6 and 7 are empty.
    Fill(1, 6);
    TolDial_DrawSujetGrid();
    EXPECT_EQ(Hit(434, 164), 40);
    EXPECT_EQ(Hit(434 + 61, 164 + 62 * 3 + 61), 43);
    EXPECT_EQ(Hit(434 + 62, 164 + 62), 45);
    EXPECT_EQ(Hit(434 + 62, 164 + 62 * 2), -2);
    EXPECT_EQ(Hit(434 + 62, 164 + 62 * 3), -2);
    EXPECT_EQ(Hit(433, 164), -2);
    EXPECT_EQ(Hit(434 + 124, 164), -2);
    // Nine: three columns, the ninth alone in the third.
    Fill(1, 9);
    TolDial_DrawSujetGrid();
    EXPECT_EQ(Hit(434 + 124, 164), 48);
    EXPECT_EQ(Hit(434 + 124, 164 + 62), -2);
    // Two: one column from y = 366 - 124.
    Fill(1, 2);
    TolDial_DrawSujetGrid();
    EXPECT_EQ(Hit(434, 242 - 16), 40);
    EXPECT_EQ(Hit(434, 242 - 16 + 124), -2);
    recorder_.Take();
}

} // namespace
