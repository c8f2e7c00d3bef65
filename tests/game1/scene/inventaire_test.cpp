// The inventory: its table, the display names of "messages.txt", the bar at the bottom of the screen
// and the pick of the object to hold.
#include "engine/base/frame_clock.h"
#include "engine/framework/scheduler.h"
#include "platform/clock.h"
#include "tests/game1/scene/gameplay_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gameplay_testing::GameplayTest;

// Fixture for the inventory and its bar. Tests feed the bar through the global mouse position and
// flags and read back the recorded draw calls. Time moves on the virtual clock alone, so limits in
// seconds are tested without waiting.
class InventaireTest : public GameplayTest {
protected:
    // Takes the objects O1.. On (ids 16..) in the current world.
    void TakeObjects(int n) {
        for (int i = 1; i <= n; ++i)
            PrendObj(("O" + std::to_string(i)).c_str());
    }
    // One frame of the bar with the mouse at (x, y) on the locked draw surface, and what it drew.
    std::vector<std::string> Bar(int x, int y) {
        // Only the position is set here. A test that wants a click sets TolMouse_ClicFlag itself
        // before the call.
        TolMouse_X = x;
        TolMouse_Y = y;
        // Drops what was recorded earlier, so that the returned list holds this frame alone.
        drawn_.Take();
        TolDisplay_LockSurface(); // as the view holds it
        Inventaire_Gestion();
        TolDisplay_UnlockSurface();
        return drawn_.Take();
    }
    // The clock moves before the update, so the update already sees the new time.
    void Later(double seconds) {
        platform::VirtualClock::Advance(seconds);
        Velkgen::UpdateEvents();
    }
};

TEST_F(InventaireTest, TakingTwiceKeepsOneSlotWithAWarning) {
    PrendObj("Cle");
    // The lower case name finds the same object: names are matched without regard to case.
    PrendObj("cle");
    EXPECT_EQ(Inventaire_GetNbObj(), 1);
    EXPECT_THAT(Reports(), testing::ElementsAre("erreur: PrendObj(cle) : deja pris!!"));
    // Id 0 is Cle, so the take by id meets the duplicate check too, and its warning gives the id
    // instead of a name. Reports() hands over only what came since its last call.
    Inventaire_PrendObj_id_nspr(0, 4);
    EXPECT_THAT(Reports(), testing::ElementsAre("erreur: Inventaire_PrendObj_id_nspr(0) : deja pris!"));
    EXPECT_EQ(sacados[0].sprite, 4);
    EXPECT_EQ(sacados[0].world, 1);
}

TEST_F(InventaireTest, RemovingShiftsTheLaterSlotsDown) {
    PrendObj("Cle");
    PrendObj("Lampe");
    PrendObj("O1");
    EXPECT_EQ(Inventaire_RemoveObj("Cle"), 0);
    EXPECT_EQ(Inventaire_GetNbObj(), 2);
    EXPECT_EQ(sacados[0].id, 1);
    EXPECT_EQ(sacados[1].id, 16);
    // The slot past the new count is reset to the empty pattern and keeps no copy of O1, which
    // moved from slot 2 to slot 1.
    EXPECT_EQ(sacados[2].sprite, kObjSacEmpty);
    EXPECT_EQ(sacados[2].id, 0x63636363);
    // A slot index kept across a removal is stale: O1 was in slot 2 before Cle left.
    EXPECT_EQ(Inventaire_FindObj_id(16), 1);
    EXPECT_EQ(Inventaire_RemoveObj("Cle"), 2); // not held: the count
    EXPECT_FALSE(Inventaire_HasObj("Cle"));
    EXPECT_TRUE(Inventaire_HasObj("Lampe"));
}

// World 6 is turned into 2 when a world is stored and also when one is asked about, so a slot
// never shows 6 here.
TEST_F(InventaireTest, WorldSixIsWorldTwo) {
    V("MONDE") = 6;
    PrendObj("Cle");
    EXPECT_EQ(sacados[0].world, 2);
    V("MONDE") = 2;
    EXPECT_TRUE(Inventaire_IsObjetInCurrentMonde(0));
    PrendObj("Lampe");
    EXPECT_TRUE(Inventaire_IsObjetInMonde(1, 6));
    Inventaire_SetMondeObjet(1, 6);
    EXPECT_EQ(sacados[1].world, 2);
    EXPECT_FALSE(Inventaire_IsObjetInMonde(1, 1));
    // This variant takes an object id where the one above takes a slot. Lampe happens to have 1
    // for both.
    Inventaire_SetMondeObjet_id(1, 1);
    EXPECT_TRUE(Inventaire_IsObjetInMonde(1, 1));
    std::string line;
    ASSERT_TRUE(Inventaire_GetDebugLine(&line, 0));
    // MONDE is 2 here: the line of the object in world 2 has the star, the line of the one in
    // world 1 has none.
    EXPECT_EQ(line, "*CLE (monde 2, spr 4)");
    ASSERT_TRUE(Inventaire_GetDebugLine(&line, 1));
    EXPECT_EQ(line, "LAMPE (monde 1, spr 7)");
    EXPECT_FALSE(Inventaire_GetDebugLine(&line, 2));
}

// Reports that begin with ERREUR are the fatal ones, those with erreur are warnings. The calls
// return after either, so the test can go on and check that nothing changed.
TEST_F(InventaireTest, SlotLimitsAreFatal) {
    Inventaire_SetMondeObjet(90, 1);
    EXPECT_FALSE(Inventaire_IsObjetInMonde(90, 1));
    EXPECT_THAT(Reports(),
                testing::ElementsAre("ERREUR: Inventaire_SetMondeObjet(indice_sacados>MAX_OBJ_SAC_TOTAL)",
                                     "ERREUR: Inventaire_IsObjetInMonde(indice_sacados>MAX_OBJ_SAC_TOTAL)"));
    // Distinct ids, 100 to 188, keep the duplicate check out of the way while all 89 places fill.
    // The next take is refused and the count stays 89.
    for (int i = 0; i < 89; ++i)
        Inventaire_PrendObj_id_nspr(100 + i, 1);
    EXPECT_THAT(Reports(), testing::IsEmpty());
    Inventaire_PrendObj_id_nspr(300, 1);
    EXPECT_EQ(Inventaire_GetNbObj(), 89);
    EXPECT_THAT(Reports(),
                testing::ElementsAre("ERREUR: Débordement dans l'inventaire..ATTENTION nbobjtotal=89"));
}

TEST_F(InventaireTest, ASpriteAboveAByteIsWarnedAboutNamingTheObject) {
    PrendObj("Corde"); // parameter 300
    EXPECT_THAT(Reports(),
                testing::ElementsAre("erreur: Inventaire_PrendObj_id_nspr(CORDE) : sprite 300 hors limites"));
    // The warning does not refuse the object: 300 is above 255, yet the take counts.
    EXPECT_EQ(Inventaire_GetNbObj(), 1);
}

TEST_F(InventaireTest, InHandAndOutOfIt) {
    PrendObjEnMain("Lampe");
    EXPECT_EQ(V("OBJETENMAIN"), 1);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_num(), 7);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), Inventaire_GetObjectBank());
    Inventaire_SetObjEnMain("Cle");
    // 0 is the id of Cle, so in this variable it does not mean an empty hand.
    EXPECT_EQ(V("OBJETENMAIN"), 0);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_num(), 4);
    // Putting an object in hand by this call does not add it to the inventory.
    EXPECT_FALSE(Inventaire_HasObj("Cle"));
    // The id given is Lampe's while Cle is in hand, and the hand is emptied all the same.
    EXPECT_EQ(Inventaire_RemoveObjEnMain_id(1), 0);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), nullptr);
    EXPECT_EQ(Inventaire_GetNbObj(), 0);
}

TEST_F(InventaireTest, DisplayNamesAndTheirErrors) {
    EXPECT_EQ(Inventaire_GetDisplayName(0), "Une petite cle");
    EXPECT_EQ(Inventaire_GetDisplayName(1), "La lampe a huile");
    // An id without a display name gives an empty string and no report, as the exact list checked
    // below shows.
    EXPECT_EQ(Inventaire_GetDisplayName(2), "");

    WriteMessages("[ObjectNameList]\nEpee Une epee\n[EndObjectNameList]\n");
    // The names are read by the init, so it has to run again after the file changes.
    Inventaire_MainInit();
    EXPECT_THAT(Reports(),
                testing::ElementsAre("ERREUR: void Inventaire_MainInit(void) ERROR: l'objet EPEE présent "
                                     "dans message.txt n'existe pas!! (loc\\messages.txt), absent de "
                                     "scenar\\defnames.con"));
    std::filesystem::remove(std::filesystem::path(folder_.Path()) / "loc/messages.txt");
    Inventaire_MainInit();
    EXPECT_THAT(Reports(),
                testing::ElementsAre("ERREUR: void TolInventaire_MainInit(void) ERREUR: le fichier "
                                     "\"messages.txt\" est introuvalbe"));
}

// One frame of the bar: the screen width, how many objects are taken, the mouse, and the exact
// draw calls in their order.
struct BarCase {
    int width;
    int objects;
    int mouseX, mouseY;
    std::vector<std::string> drawn;
};

// Entries are 80 pixels apart from x 40, so the second is drawn at 120. Heights follow the
// screen's bottom: at 480 lines the bar is at 441 and the objects at 440, at 600 lines at 561 and
// 560. The wider screen needs a second bar sprite.
TEST_F(InventaireTest, TheBarAtBothWidths) {
    const BarCase cases[] = {
        {640,
         2,
         300,
         100,
         {"sprite interface 0 320 441 0", "sprite objeire.spr 1 40 440 0", "sprite objeire.spr 2 120 440 0"}},
        {800,
         1,
         300,
         100,
         {"sprite interface 0 320 561 0", "sprite interface 0 480 561 0", "sprite objeire.spr 1 40 560 0"}},
        // Hovering the first object: its name, clamped to the left edge, in black then white.
        {640,
         1,
         20,
         430,
         {"sprite interface 0 320 441 0", "sprite objeire.spr 1 40 440 0", "begin TolFT_POPUP 00000000",
          "text 1 411 "
          "Un objet dont le nom est vraiment long a lire",
          "colour 00FFFFFF", "text 0 410 Un objet dont le nom est vraiment long a lire", "end"}},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.width);
        // Removing slot 0 shifts the others down, so the loop empties the table without an index.
        while (Inventaire_GetNbObj() > 0)
            Inventaire_RemoveObj_id(sacados[0].id);
        TolDisplay_SetStartScreen(c.width, c.width * 3 / 4, false);
        TakeObjects(c.objects);
        const std::vector<std::string> drawn = Bar(c.mouseX, c.mouseY);
        EXPECT_EQ(drawn, c.drawn);
    }
    // The screen size outlives the test, so the usual one is put back.
    TolDisplay_SetStartScreen(640, 480, false);
}

TEST_F(InventaireTest, AHoverTextNearTheRightEdgeEndsAtTheScreenEdge) {
    std::filesystem::remove(std::filesystem::path(folder_.Path()) / "loc/messages.txt");
    WriteMessages("[ObjectNameList]\nO8 Huit huit huit huit huit\n[EndObjectNameList]\n");
    Inventaire_MainInit();
    // The recorder is given the bank's name again after the init, for the bank that the init
    // leaves.
    drawn_.NameBank(Inventaire_GetObjectBank(), "objeire.spr");
    TakeObjects(8);
    // The eighth entry is at 40 + 7 * 80 = 600, under the mouse.
    const std::vector<std::string> drawn = Bar(600, 430);
    // 24 characters of 8 pixels: 192 wide, placed at 640 - 192.
    EXPECT_THAT(drawn, testing::Contains("text 448 410 Huit huit huit huit huit"));
}

// Eight entries fit, so with 12 objects the first visible one ranges from 0 to 12 - 8 = 4. The
// scroll made by a take does not use up the tenth of a second: the first frame at the edge scrolls
// at once.
TEST_F(InventaireTest, TwelveObjectsScrollAtMostOncePerTenthOfASecond) {
    TakeObjects(12);
    EXPECT_EQ(Inventaire_GetWorldCount(), 12);
    EXPECT_EQ(Inventaire_GetFirstVisible(), 4); // a take scrolls to the end
    Bar(2, 470);                                // left edge
    EXPECT_EQ(Inventaire_GetFirstVisible(), 3);
    // No time has passed since the last scroll, so this frame does not move the bar.
    Bar(2, 470);
    EXPECT_EQ(Inventaire_GetFirstVisible(), 3);
    Later(0.1);
    Bar(2, 470);
    EXPECT_EQ(Inventaire_GetFirstVisible(), 2);
    // More steps than are left, from 2 down to 0, to show that the scroll stops at the start.
    for (int i = 0; i < 5; ++i) {
        Later(0.1);
        Bar(2, 470);
    }
    EXPECT_EQ(Inventaire_GetFirstVisible(), 0);
    for (int i = 0; i < 6; ++i) {
        Later(0.1);
        Bar(635, 470); // right edge
    }
    EXPECT_EQ(Inventaire_GetFirstVisible(), 4); // the last object is the eighth shown
    int slots[kInventaireMaxDisplayed];
    ASSERT_EQ(Inventaire_GetDisplayed(slots, kInventaireMaxDisplayed), 8);
    EXPECT_EQ(slots[0], 4);
    EXPECT_EQ(slots[7], 11);
    // Enough time passes for a scroll, so only the mouse's height can hold it back.
    Later(0.1);
    Bar(635, 300); // above the bar: no scroll
    Bar(2, 300);
    EXPECT_EQ(Inventaire_GetFirstVisible(), 4);

    // Objects of another world are not shown.
    Inventaire_SetMondeObjet_id(Inventaire_FindObj_id(16) >= 0 ? 16 : 0, 3);
    Bar(300, 100);
    EXPECT_EQ(Inventaire_GetWorldCount(), 11);
    // With 11 objects left in this world the furthest scroll is 11 - 8 = 3, so the position is
    // pulled back from 4.
    EXPECT_EQ(Inventaire_GetFirstVisible(), 3);
}

TEST_F(InventaireTest, APickPutsTheObjectInHand) {
    TakeObjects(3);
    TolMouse_ClicFlag = 1;
    TolMouse_RightFlag = 1;
    TolWarp_FreeCursor = 1;
    Bar(170, 450); // the third entry
    // 170 / 80 is 2, the third entry, which is O3 with id 16 + 2 = 18.
    EXPECT_EQ(V("OBJETENMAIN"), 18);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_num(), 3);
    EXPECT_EQ(Velkgen::TolSpr_get_curseur_num(), 3);
    // A pick uses up the click, so that nothing after the bar acts on it too. A click that picks
    // nothing is left set, as below.
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    EXPECT_EQ(TolMouse_RightFlag, 0);
    EXPECT_EQ(TolWarp_FreeCursor, 0);
    // A click beyond the displayed entries picks nothing.
    TolMouse_ClicFlag = 1;
    Bar(500, 450);
    EXPECT_EQ(TolMouse_ClicFlag, 1);
    EXPECT_EQ(V("OBJETENMAIN"), 18);
}

// The rod is not held like other objects: a click on it sets SOURCIER and leaves the hand empty.
// The raised state lasts until the next frame of the bar, so BigObj_Gestion has to run between the
// two for the hook to be called.
TEST_F(InventaireTest, TheDowsingRodIsRaisedAndPutDown) {
    PrendObj("BATON_SOURCE");
    TolMouse_ClicFlag = 1;
    Bar(40, 450);
    EXPECT_TRUE(Inventaire_IsBatonUp());
    EXPECT_EQ(V("SOURCIER"), 1);
    EXPECT_EQ(V("OBJETENMAIN"), 0);
    // The null bank is what proves the hand empty, since 0 in OBJETENMAIN is also the id of Cle.
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), nullptr);
    int raised = 0;
    TolPuzzleHooks puzzle;
    static int* counter = &raised;
    puzzle.batonUp = [] { ++*counter; };
    TolPuzzle_SetHooks(puzzle);
    BigObj_Gestion();
    EXPECT_EQ(raised, 1);
    Bar(300, 100); // the next frame of the bar puts it down
    EXPECT_FALSE(Inventaire_IsBatonUp());
    EXPECT_EQ(V("SOURCIER"), 0);
    BigObj_Gestion();
    EXPECT_EQ(raised, 1);
    // The hook counts into a local of this test, so it must not stay installed after it.
    TolPuzzle_SetHooks(TolPuzzleHooks());
}

// The parchment opens only in view 10 with flag 30 set. Otherwise a click puts it in hand like any
// object, with its id 14.
TEST_F(InventaireTest, TheParchmentOpensInItsViewOnly) {
    LoadScene("ir.wam", "lieu IRLANDE 1\nvue IR0010 10 0 0 0\nvue IR0011 11 0 0 0\nend\n");
    PrendObj("PARCHEMIN");
    const struct {
        int view;
        int flag;
        bool shown;
    } cases[] = {{11, 1, false}, {10, 0, false}, {10, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        TolWam_SetCurrentVue(wam_cherche_vue_id(TolWam_GetCurrentLieu(), c.view));
        Interp_Flags[30] = c.flag;
        // Each case starts with no close-up open, so that BigObj_IsShown tells of its own click.
        CloseUpObject_Free();
        TolMouse_ClicFlag = 1;
        Bar(40, 450);
        EXPECT_EQ(BigObj_IsShown(), c.shown);
        EXPECT_EQ(V("OBJETENMAIN"), c.shown ? 0 : 14);
    }
    // The bar's next frame closes it.
    Bar(300, 100);
    EXPECT_FALSE(BigObj_IsShown());
}

} // namespace
