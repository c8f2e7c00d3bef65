// The walk through the sample world's workshop, end to end in one process, in a game started from the
// main menu and entered by the village's door, the workshop's views walked by their ways: the colours picked
// up from their pots, dropped on the shields' paint pots, the shields left and its kept block carried through
// a save, a hint asked of the priest, the shield finished by clicks; then the tribute shared by clicks; each
// result's variable and a frame of the solved puzzle checked; the door that both results open, and the
// way back to the village.
#include "game2/core/legend_file.h"
#include "game2/puzzles/puzl_bclr.h"
#include "game2/puzzles/puzl_trib.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/screens/inventory.h"
#include "game2/screens/save_game.h"
#include "game2/screens/screen_hooks.h"
#include "tests/game2/walk/walk_fixture.h"

#include <cstdio>

namespace {

using namespace game2_walk;

constexpr std::int32_t kPotX = 515;
constexpr std::int32_t kPotY[5] = {270, 300, 340, 375, 410};

class PuzzlesAWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        FillPlayHooks();
    }
    // Walks to the view and clicks its zone.
    void ClickAhead(std::int32_t view, const char* zone) {
        WalkTo(view);
        Face(zone);
        Click();
    }
    void PressAt(std::int32_t x, std::int32_t y) {
        PointTo(x, y);
        Click();
    }
    bool InPuzzle(std::int32_t slot) const {
        return game_.GetMode(0) == ModePuzzle && game_.currentPuzzle == slot;
    }
    void OpenPuzzle(std::int32_t view, const char* zone, std::int32_t slot) {
        ClickAhead(view, zone);
        ASSERT_TRUE(RunUntil([&] { return InPuzzle(slot) && game_.IsModeStarted(0); }));
        Frame();
    }
    // Frames of a quarter second until the puzzle has closed itself.
    bool WaitForTheClose() {
        for (int i = 0; i < 40 && game_.currentPuzzle >= 0; ++i)
            Frame(250);
        return game_.currentPuzzle < 0;
    }
    PuzlBclr& Shields() { return *dynamic_cast<PuzlBclr*>(Puzzles_Get(1)); }
    PuzlTrib& Tribute() { return *dynamic_cast<PuzlTrib*>(Puzzles_Get(0)); }
};

TEST_F(PuzzlesAWalkTest, ColoursAHintTheShieldTheTributeAndTheDoor) {
    // A new game from the main menu, through the village's door into the workshop.
    NewGameFromTheMainMenu();
    Take("ToWorkshop");
    ASSERT_EQ(ViewId(), 80);
    ASSERT_EQ(UserVar("BouclierOk"), 0);

    // Four pigments from their pots; a second click on one gives no second object.
    const std::vector<std::pair<std::int32_t, const char*>> pigments = {
        {82, "DarkBlue"}, {83, "LightBlue"}, {84, "Yellow"}, {85, "Red"}};
    for (const auto& [view, zone] : pigments)
        ClickAhead(view, zone);
    ClickAhead(85, "Red");
    for (const char* name : {"COLO_BLEU_FONCE", "COLO_BLEU_CLAIR", "COLO_JAUNE", "COLO_ROUGE"})
        EXPECT_GE(GameInventory().FindSlot(name), 0) << name;

    // The shield: each pigment in hand dropped on the pots.
    OpenPuzzle(80, "Shield", 1);
    for (const char* name : {"COLO_BLEU_FONCE", "COLO_BLEU_CLAIR", "COLO_JAUNE", "COLO_ROUGE"}) {
        GameInventory().Select(GameInventory().FindSlot(name));
        PointTo(500, 300);
        EXPECT_EQ(game_.cursor.GetKind(), 1);
        Click();
        EXPECT_EQ(GameInventory().FindSlot(name), -1) << name;
    }
    EXPECT_EQ(GameInventory().CountObjects(), 0);
    EXPECT_EQ(UserVar("PutTheYellowOnYou"), 1);
    EXPECT_EQ(UserVar("PutTheBlackOnYou"), 0);
    // A piece taken from the pile, and the shield left with it held: the block kept holds it.
    PressAt(428, 33);
    PressAt(10, 300);
    ASSERT_TRUE(RunUntil([&] { return game_.currentPuzzle < 0; }));
    ASSERT_TRUE(game_.puzzleStates[1].has_value());
    const std::vector<std::uint8_t> kept = *game_.puzzleStates[1];
    ASSERT_EQ(kept.size(), 156U);
    EXPECT_EQ(kept[128], 0);  // a small piece held
    EXPECT_EQ(kept[132], 5);  // plain
    EXPECT_EQ(kept[148], 26); // the pile less one
    // Through a save and back.
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(game_.SaveGameSlot(2));
    game_.puzzleStates[1].reset();
    ASSERT_TRUE(game_.LoadGameSlot(2));
    ASSERT_TRUE(game_.puzzleStates[1].has_value());
    EXPECT_EQ(*game_.puzzleStates[1], kept);
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
    ASSERT_TRUE(Settle());
    // A save whose shields block holds a piece that would choose no sprite bank: box 6, no block kept.
    std::vector<SaveChunk> chunks = SaveGame_Collect(game_);
    int puzzles = 0;
    for (SaveChunk& chunk : chunks)
        if (chunk.tag == SaveTag::Puzzle && puzzles++ == 1) {
            ASSERT_EQ(chunk.data, kept);
            chunk.data[8] = 9;
        }
    ASSERT_TRUE(SaveGame_WriteChunks("Data\\Savegame\\refused.SAV", chunks));
    platform::HeadlessMessageBox::Answer({platform::kIdYes});
    SaveGame_Read("Data\\Savegame\\refused.SAV", game_);
    const auto shown = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_NE(shown[0].text.find("Missing data to load puzzle: 1"), std::string::npos) << shown[0].text;
    EXPECT_FALSE(game_.puzzleStates[1].has_value());
    platform::HeadlessMessageBox::Reset();
    ASSERT_TRUE(game_.LoadGameSlot(2));
    EXPECT_EQ(*game_.puzzleStates[1], kept);
    ASSERT_TRUE(Settle());

    // The priest asks for the first hint, which the shield gives on its next frame.
    ClickAhead(88, "Hint");
    EXPECT_EQ(UserVar("AideBouclier"), 5);
    OpenPuzzle(80, "Shield", 1);
    EXPECT_EQ(UserVar("AideBouclier"), 6);
    const PuzlBclr::State& s = Shields().GetState();
    EXPECT_EQ(s.hintStep, 1);
    EXPECT_EQ(s.big[0], 2);
    EXPECT_EQ(s.pile, 12);
    // The held plain piece goes back to the pile, and every empty place gets its piece.
    PressAt(428, 33);
    for (std::size_t n = 0; n < 27; ++n) {
        if (s.shield[n] >= 0)
            continue;
        const PuzlBclr::Place& place = PuzlBclr::kPlaces[n];
        PressAt(428, 33);
        PressAt(kPotX, kPotY[place.wanted]);
        PressAt(place.x, place.y);
        ASSERT_EQ(s.shield[n], place.wanted) << n;
    }
    // The special piece into big place 1, the second side place's piece in red into big place 2.
    PressAt(28, 33);
    PressAt(200, 320);
    PressAt(565, 150);
    PressAt(kPotX, kPotY[4]);
    PressAt(225, 320);
    Frame();
    EXPECT_TRUE(Shields().IsSolved());
    EXPECT_EQ(UserVar("BouclierOk"), 1);
    CheckFrame("workshop_shield.png");
    ASSERT_TRUE(WaitForTheClose());
    EXPECT_EQ(game_.GetMode(0), ModeView);

    // The tribute: 3, 7, 2 / 2, 1, 1 / 2, 1, 1.
    OpenPuzzle(86, "Tribute", 0);
    const std::int32_t hundredsAt[7][2] = {{240, 40},  {300, 40},  {350, 40}, {240, 100},
                                           {300, 100}, {350, 100}, {420, 40}};
    const std::int32_t twentiesY[3] = {30, 62, 104}, unitsY[3] = {30, 68, 116};
    const std::int32_t heapAt[3][2] = {{300, 200}, {250, 400}, {400, 400}};
    const std::int32_t shares[3][3] = {{3, 7, 2}, {2, 1, 1}, {2, 1, 1}};
    std::int32_t hundreds = 0, twenties = 0, units = 0;
    for (std::int32_t heap = 0; heap < 3; ++heap) {
        for (std::int32_t i = 0; i < shares[heap][0]; ++i, ++hundreds) {
            PressAt(hundredsAt[hundreds][0], hundredsAt[hundreds][1]);
            PressAt(heapAt[heap][0], heapAt[heap][1]);
        }
        for (std::int32_t i = 0; i < shares[heap][1]; ++i, ++twenties) {
            PressAt(30 + 62 * (twenties % 3), twentiesY[twenties / 3]);
            PressAt(heapAt[heap][0], heapAt[heap][1]);
        }
        for (std::int32_t i = 0; i < shares[heap][2]; ++i, ++units) {
            PressAt(480 + 50 * (2 * units % 3), unitsY[2 * units / 3]);
            PressAt(heapAt[heap][0], heapAt[heap][1]);
        }
    }
    Frame();
    EXPECT_EQ(Tribute().HeapValue(0), 442);
    EXPECT_EQ(Tribute().HeapValue(1), 221);
    EXPECT_EQ(Tribute().HeapValue(2), 221);
    EXPECT_TRUE(Tribute().IsSolved());
    EXPECT_EQ(UserVar("TributOk"), 1);
    CheckFrame("workshop_tribute.png");
    ASSERT_TRUE(WaitForTheClose());
    // The tribute's kept block through a save and back.
    ASSERT_TRUE(game_.puzzleStates[0].has_value());
    const std::vector<std::uint8_t> tribute = *game_.puzzleStates[0];
    ASSERT_EQ(tribute.size(), 220U);
    EXPECT_EQ(tribute[0], 3);
    EXPECT_EQ(tribute[16], 7);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(game_.SaveGameSlot(3));
    game_.puzzleStates[0].reset();
    ASSERT_TRUE(game_.LoadGameSlot(3));
    ASSERT_TRUE(game_.puzzleStates[0].has_value());
    EXPECT_EQ(*game_.puzzleStates[0], tribute);
    ASSERT_TRUE(Settle());

    // The door opens to the treasure. It has a legend of its own, the treasure's, that opens no page,
    // so the click reaches the workshop's script.
    WalkTo(87);
    Face("Vault");
    ASSERT_NE(TheGameView().legendZone, nullptr);
    EXPECT_STREQ(TheGameView().legendZone->name, "Vault");
    MbString page;
    std::int32_t message = -1;
    EXPECT_TRUE(GameLegendFile.GetText(page, "Vault", LegendFile::ZoneGroup));
    EXPECT_STREQ(page.GetText(), "***");
    EXPECT_TRUE(GameLegendFile.GetFirstNumber(message, "Vault", LegendFile::ZoneGroup));
    EXPECT_EQ(message, 922);
    Click();
    EXPECT_NE(game_.GetMode(0), ModeEncyclopedia);
    EXPECT_EQ(UserVar("PorteOuverte"), 1);
    ASSERT_TRUE(RunUntil([&] { return ViewId() == 89; }));
    ASSERT_TRUE(Settle());
    // Out of the treasure room, round to the shield and back to the village.
    Take("Out");
    WalkTo(80);
    Take("Village");
    EXPECT_EQ(ViewId(), 1);
    EXPECT_EQ(UserVar("PorteOuverte"), 1);
    // Saved at the village's stone: the courtyard's walk goes on from here.
    SaveAtTheStone("workshop");
    EXPECT_TRUE(Errors().empty());
}

// `pointer X Y` lines of an input file put the cursor at that point of the picture on the main menu, in a
// view and in a puzzle (the shield's), as a desktop pointer does.
class PointerWalkTest : public PuzzlesAWalkTest {
protected:
    // Each point given by an input file's line due now, and a frame: the cursor is there.
    void PointerLinesLand(const char* page, std::initializer_list<std::pair<int, int>> points) {
        for (const auto& [x, y] : points) {
            char line[64];
            std::snprintf(line, sizeof line, "%.3f pointer %d %d\n", platform::VirtualClock::Seconds(), x, y);
            ASSERT_EQ(platform::HeadlessInput::AddScriptText(line, "walk-pointer.txt"), "");
            Frame();
            EXPECT_EQ(game_.cursorX, x) << page;
            EXPECT_EQ(game_.cursorY, y) << page;
        }
    }
};

TEST_F(PointerWalkTest, TheCursorIsWhereThePointerIsOnTheMainMenu) {
    Menus_FillHooks(GetGameHooks());
    ASSERT_TRUE(Start(""));
    Frame();
    ASSERT_EQ(game_.GetMode(0), ModeMainMenu);
    PointerLinesLand("the main menu", {{400, 100}, {600, 440}, {0, 0}, {639, 479}});
}

TEST_F(PointerWalkTest, TheCursorIsWhereThePointerIsInAViewAndAPuzzle) {
    NewGameFromTheMainMenu();
    Take("ToWorkshop");
    ASSERT_EQ(ViewId(), 80);
    PointerLinesLand("the workshop's view", {{300, 200}, {340, 260}});
    OpenPuzzle(80, "Shield", 1);
    PointerLinesLand("the shield", {{500, 300}, {120, 400}, {277, 146}});
}

} // namespace
