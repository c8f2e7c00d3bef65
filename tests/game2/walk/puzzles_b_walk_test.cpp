// The walk through the sample world's courtyard, in the one game continued from the workshop walk's save
// at the village's stone and entered by the village's door, its views walked by their ways: patolli played to
// its end with the time of day pinned, so the beans fall the same on every run; the skull rack sorted and its
// poem taken, which makes the rack's view give the second half of the poem; the first half taken from the
// niche, the poem opened from the icon bar with it taken in hand from the bar, the other half taken from the
// bar, the halves joined and the joined poem carried out; its text, collected, read in the list menu; the way
// back.
#include "game2/core/bitmap_font.h"
#include "game2/core/text_table.h"
#include "game2/puzzles/puzl_pato.h"
#include "game2/puzzles/puzl_poem.h"
#include "game2/puzzles/puzl_tzmp.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/screens/list_menu_screen.h"
#include "game2/screens/menu_hooks.h"
#include "game2/screens/save_game.h"
#include "game2/screens/screen_hooks.h"
#include "platform/system_info.h"
#include "tests/game2/walk/walk_fixture.h"

#include <utility>
#include <vector>

namespace {

using namespace game2_walk;

class PuzzlesBWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        FillPlayHooks();
        previousSource_ = platform::SetDateTimeSource([] {
            std::tm pinned{};
            pinned.tm_year = 126;
            pinned.tm_mon = 4;
            pinned.tm_mday = 9;
            pinned.tm_hour = 10;
            return pinned;
        });
    }
    void TearDown() override {
        platform::SetDateTimeSource(previousSource_);
        // The walks after this one start with an empty inventory and no collected text.
        GameInventory().Clear();
        MinTable.ClearMarks();
        WalkTest::TearDown();
    }
    void ClickAt(std::int32_t x, std::int32_t y) {
        PointTo(x, y);
        Click();
    }
    bool PuzzleRuns(std::int32_t slot) {
        return game_.GetMode(0) == ModePuzzle && game_.IsModeStarted(0) && game_.currentPuzzle == slot;
    }
    // Walks to a view of the courtyard by its ways and clicks its zone.
    void ClickZone(std::int32_t view, const char* zone) {
        WalkTo(view);
        Face(zone);
        Click();
    }
    // The icon bar opened by a right click and slid in.
    void OpenIconBar() {
        Click(1);
        ASSERT_TRUE(RunUntil([] { return GameIconBar().IsOpen() && GameIconBar().GetOffset() == 0; }, 60));
    }
    void CloseIconBar() {
        Click(1);
        ASSERT_TRUE(RunUntil([] { return !GameIconBar().IsOpen(); }, 60));
    }
    // The object taken in hand from its cell of the open icon bar (a click on the cell of the object in
    // hand would put it back).
    void TakeInHand(const char* name) {
        Inventory& inventory = GameInventory();
        const std::int32_t slot = inventory.FindSlot(name);
        ASSERT_GE(slot, 0) << name;
        if (inventory.GetSelected() != slot) {
            ASSERT_EQ(inventory.GetSelected(), -1) << name;
            ClickAt(67 + 47 * (slot % IconBar::kColumns) + 17,
                    IconBar::kTop + 19 + 45 * (slot / IconBar::kColumns) + 17);
        }
        ASSERT_EQ(inventory.GetSelected(), slot) << name;
    }

    platform::DateTimeSource previousSource_;
};

TEST_F(PuzzlesBWalkTest, PatolliTheSkullRackAndThePoem) {
    // The one game goes on from the save made at the village's stone after the workshop, through the
    // village's door into the courtyard.
    ContinueFrom("workshop");
    EXPECT_EQ(UserVar("PorteOuverte"), 1);
    WalkTo(1);
    Take("ToCourtyard");
    ASSERT_EQ(ViewId(), 91);
    EXPECT_EQ(UserVar("Patolli_Played"), 0);

    // Patolli to its end. The player throws into the area and moves its first movable pawn.
    ClickZone(91, "Patolli");
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(2); }));
    EXPECT_EQ(UserVar("PatolliPlayingMode"), 1);
    auto* patolli = dynamic_cast<PuzlPato*>(Puzzles_Get(2));
    ASSERT_NE(patolli, nullptr);
    int frames = 0;
    for (; frames < 2000 && game_.currentPuzzle == 2; ++frames) {
        const PuzlPato::State& s = patolli->GetState();
        if (patolli->GetResult() == -1 && s.phase == PuzlPato::PlayerThrows &&
            s.throwState == PuzlPato::kNoThrow) {
            ClickAt(520, 210);
        } else if (patolli->GetResult() == -1 && s.phase == PuzlPato::PlayerMoves &&
                   patolli->GetMovableCount() > 0) {
            std::array<bool, 4> movable{};
            PuzlPato::FindMovable(s, 1, PuzlPato::CountBeans(s.beans), movable);
            for (std::int32_t pawn = 0; pawn < 4; ++pawn)
                if (movable[static_cast<std::size_t>(pawn)]) {
                    std::int32_t x = 0, y = 0;
                    PuzlPato::PawnPosition(1, s.positions[1][static_cast<std::size_t>(pawn)], pawn, x, y);
                    ClickAt(x, y);
                    break;
                }
        } else {
            Frame(700);
        }
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(game_.currentPuzzle, -1);
    EXPECT_EQ(UserVar("Patolli_Played"), 1);
    // The pinned time of day seeds a game that the computer wins.
    EXPECT_EQ(UserVar("Patolli_Winner"), 0);
    EXPECT_LT(frames, 2000);

    // The skull rack, sorted with the moves its test found, and its poem taken.
    ClickZone(92, "Rack");
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(3); }));
    auto* rack = dynamic_cast<PuzlTzmp*>(Puzzles_Get(3));
    ASSERT_NE(rack, nullptr);
    const std::vector<std::pair<std::int32_t, std::int32_t>> moves = {
        {0, 5}, {0, 1}, {0, 5}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {3, 5}, {3, 1}, {2, 3}, {4, 3},
        {2, 3}, {2, 4}, {5, 2}, {5, 2}, {4, 2}, {4, 2}, {4, 5}, {4, 5}, {1, 4}, {5, 1}, {5, 4},
        {1, 5}, {1, 5}, {1, 4}, {1, 4}, {5, 1}, {4, 1}, {5, 4}, {5, 1}, {5, 1}};
    for (const auto& [from, to] : moves) {
        const PuzlTzmp::State& s = rack->GetState();
        std::int32_t level = 3;
        while (s.poles[static_cast<std::size_t>(from)][static_cast<std::size_t>(level)] == -1)
            --level;
        std::int32_t h = 0;
        for (std::int32_t l = 0; l <= level; ++l)
            h += PuzlTzmp::kHeights[static_cast<std::size_t>(
                s.poles[static_cast<std::size_t>(from)][static_cast<std::size_t>(l)])];
        const std::int32_t x = 196 + 74 * from + 37;
        ClickAt(x, 480 - h + 10);
        ASSERT_EQ(rack->GetCarry(), PuzlTzmp::Lifted) << from << " -> " << to;
        PointTo(x, 200);
        ClickAt(196 + 74 * to + 37, 220);
        ASSERT_EQ(rack->GetCarry(), PuzlTzmp::Falling) << from << " -> " << to;
        Frame(2000);
        ASSERT_EQ(rack->GetState().held, -1);
    }
    EXPECT_EQ(PuzlTzmp::CheckRack(rack->GetState()), 2);
    ClickAt(600, 450);
    EXPECT_EQ(UserVar("Pris_poeme2"), 1);
    ASSERT_TRUE(RunUntil([this] { return game_.currentPuzzle == -1; }, 200));
    ASSERT_TRUE(Settle());

    // Back at the rack's view, its script gives the second half of the poem.
    PointTo(10, 10);
    PointTo(320, 240);
    ASSERT_TRUE(Settle());
    Inventory& inventory = GameInventory();
    ASSERT_GE(inventory.FindSlot("POEME2"), 0);
    EXPECT_EQ(UserVar("Poeme2_donne"), 1);

    // The niche gives the first half, which comes into the hand.
    ClickZone(93, "Niche");
    ASSERT_TRUE(Settle());
    ASSERT_GE(inventory.FindSlot("POEME1"), 0);

    // The poem opened from the icon bar with the first half in hand.
    OpenIconBar();
    TakeInHand("POEME1");
    ClickAt(30, IconBar::kTop + 30);
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(7); }, 60));
    auto* poem = dynamic_cast<PuzlPoem*>(Puzzles_Get(7));
    ASSERT_NE(poem, nullptr);
    EXPECT_EQ(poem->GetState().present, (std::array<bool, 2>{true, false}));
    EXPECT_LT(inventory.FindSlot("POEME1"), 0);

    // The bar that opened the puzzle has gone, and a right click brings it back over the puzzle.
    EXPECT_FALSE(GameIconBar().IsOpen());
    EXPECT_LT(game_.FindMode(ModeIconBar), 0);
    OpenIconBar();
    EXPECT_EQ(game_.GetMode(0), ModeIconBar);
    EXPECT_EQ(game_.GetMode(1), ModePuzzle);

    // The other half taken in hand from the bar, the bar closed, then a press over the puzzle.
    TakeInHand("POEME2");
    CloseIconBar();
    ASSERT_TRUE(PuzzleRuns(7));
    ClickAt(450, 100);
    EXPECT_EQ(poem->GetState().present, (std::array<bool, 2>{true, true}));
    EXPECT_LT(inventory.FindSlot("POEME2"), 0);

    // Joined: half 1 picked up and dropped onto half 0.
    ClickAt(400, 240);
    ASSERT_EQ(poem->GetDragged(), 1);
    ClickAt(350, 240);
    EXPECT_EQ(poem->GetState().join, 2);
    EXPECT_TRUE(MinTable.IsMarked(27));

    // Carried out as the joined poem.
    ClickAt(10, 10);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(game_.currentPuzzle, -1);
    EXPECT_GE(inventory.FindSlot("POEME3_2"), 0);
    EXPECT_LT(inventory.FindSlot("POEME1"), 0);
    EXPECT_LT(inventory.FindSlot("POEME2"), 0);
    // The bar serves again over the view: its list button opens the list menu, whose newest entry, at
    // the end where it opens, is the collected poem, read on the screen.
    OpenIconBar();
    EXPECT_EQ(game_.GetMode(0), ModeIconBar);
    ClickAt(610, IconBar::kTop + 35);
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeListMenu; }, 5));
    Frame();
    MbString text;
    ASSERT_TRUE(MinTable.GetText(27, text));
    ASSERT_EQ(GameListMenu().GetMarked().rbegin()[1], 27);
    const ListMenuScreen::DrawnLine* poemLine = nullptr;
    for (const ListMenuScreen::DrawnLine& line : GameListMenu().LastDrawn())
        if (line.entry == 27 && line.bullet)
            poemLine = &line;
    ASSERT_NE(poemLine, nullptr);
    std::vector<std::int32_t> starts;
    ASSERT_TRUE(GameFonts[0].Layout(text.GetText()));
    ASSERT_GE(GameFonts[0].BreakLines(text.GetText(), 480, starts), 1);
    const std::string first(text.GetText() + starts[0], text.GetText() + starts[1]);
    EXPECT_EQ(first.rfind("Seules les fleurs", 0), 0U) << first;
    CheckLegible(first, 1, 80, poemLine->top + GameListMenu().GetLineHeight(),
                 static_cast<std::uint32_t>(poemLine->red << 16 | poemLine->green << 8 | poemLine->blue));
    ClickAt(590, 425);
    // Back to the bar it came from, closed by a right click over the view.
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeIconBar; }, 5));
    PointTo(320, 200);
    CloseIconBar();
    ASSERT_TRUE(Settle());
    // Back to the village by the courtyard's door.
    WalkTo(91);
    Take("Village");
    EXPECT_EQ(ViewId(), 1);
    // Saved at the village's stone: the walk to the end goes on from here.
    SaveAtTheStone("courtyard");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    for (const auto& shown : platform::HeadlessMessageBox::Shown())
        ADD_FAILURE() << shown.text;
}

TEST_F(PuzzlesBWalkTest, ASaveDuringAVisitBringsItBackAndTheNextVisitStartsAfresh) {
    ASSERT_TRUE(Start("Cour", 91));
    ASSERT_TRUE(Settle());

    // Patolli: saved after the computer's first throw, left unfinished, loaded back.
    ClickZone(91, "Patolli");
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(2); }));
    auto* patolli = dynamic_cast<PuzlPato*>(Puzzles_Get(2));
    ASSERT_NE(patolli, nullptr);
    ASSERT_TRUE(RunUntil([patolli] { return patolli->GetState().phase == PuzlPato::PlayerThrows; }, 400));
    std::vector<std::uint8_t> during(PuzlPato::kStateSize);
    patolli->SaveState(during.data());
    ASSERT_TRUE(game_.SaveGameSlot(2));
    ClickAt(10, 10);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(game_.puzzleStates[2]);
    ASSERT_TRUE(game_.LoadGameSlot(2));
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(2); }));
    std::vector<std::uint8_t> restored(PuzlPato::kStateSize);
    patolli->SaveState(restored.data());
    EXPECT_EQ(restored, during);
    EXPECT_EQ(patolli->GetResult(), -1);
    // Left again, the next visit is a new game.
    ClickAt(10, 10);
    ASSERT_TRUE(Settle());
    ClickZone(91, "Patolli");
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(2); }));
    EXPECT_EQ(patolli->GetState().positions[1], (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(patolli->GetState().phase, PuzlPato::ComputerThrows);
    ClickAt(10, 10);
    ASSERT_TRUE(Settle());

    // The poem, opened with nothing in hand: half 1 dragged aside, saved, left, loaded back.
    GameInventory().Select(-1);
    ASSERT_GE(game_.StartPuzzle(7), 0);
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(7); }));
    auto* poem = dynamic_cast<PuzlPoem*>(Puzzles_Get(7));
    ASSERT_NE(poem, nullptr);
    ClickAt(400, 240);
    ClickAt(450, 300);
    EXPECT_EQ(poem->GetState().x[1], 370);
    ASSERT_TRUE(game_.SaveGameSlot(3));
    ClickAt(10, 10);
    ASSERT_TRUE(Settle());
    EXPECT_GE(GameInventory().FindSlot("POEME1"), 0);
    EXPECT_GE(GameInventory().FindSlot("POEME2"), 0);
    ASSERT_TRUE(game_.LoadGameSlot(3));
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(7); }));
    EXPECT_EQ(poem->GetState().x[1], 370);
    EXPECT_EQ(poem->GetState().y[1], 300);
    EXPECT_LT(GameInventory().FindSlot("POEME1"), 0);
    ClickAt(10, 10);
    ASSERT_TRUE(Settle());
    // The next visit starts from the object in hand, none: both halves at their places.
    GameInventory().Select(-1);
    ASSERT_GE(game_.StartPuzzle(7), 0);
    ASSERT_TRUE(RunUntil([this] { return PuzzleRuns(7); }));
    EXPECT_EQ(poem->GetState().x[1], 320);
    EXPECT_EQ(poem->GetState().y[1], 240);
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
}

} // namespace
