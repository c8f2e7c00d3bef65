// The menu state machine with scripted clicks on the virtual clock: the panels' slides, the settings, the
// save and its question (the free slot, the full player, the failed write), the load page with its erase
// question, the chosen player's game, the disc change with its poll, and the ways out through the credits.
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/framework/key_tables.h"
#include "engine/media/tol_muzik.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_warp.h"
#include "tests/game1/menus/menu_module_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using menu_module_testing::g_exitCode;
using menu_module_testing::MenuModuleTest;
using Lines = std::vector<std::string>;
using savegame_testing::Bytes;
namespace fs = std::filesystem;

// Where the clicks go: a point inside each control's hit rectangle.
constexpr int kToolbox[] = {550, 80};
constexpr int kBaffle[] = {390, 250};
// Inside the disc button's own rectangle of 70 to 135 by 250 to 310, which is not centred on its
// sprite at 130,270.
constexpr int kDisc[] = {100, 280};
// This point also lies in the disc button's rectangle while the panel is shut, so it means "load"
// only after the panel has slid open.
constexpr int kLoad[] = {120, 270};
constexpr int kSave[] = {120, 370};
// The same point as kBack: the exit button of the main page and the back button of the pages
// behind it share one place, so the page that is open decides what the click does.
constexpr int kExit[] = {600, 440};
constexpr int kYes[] = {285, 225};
constexpr int kNo[] = {350, 255};
constexpr int kBack[] = {600, 440};
// Outside every button of the main page, which makes it a click beside the panel.
constexpr int kBackground[] = {5, 5};
// The list box stands at 108,129, so this is 30 pixels right of and below its corner, on the first
// entry.
constexpr int kFirstSave[] = {138, 159};
constexpr int kErase[] = {590, 65};

// Adds the steps these tests share to the fixture. X, Hidden and Disabled follow the pointer from
// Control unchecked, so the name must belong to the page that is open at that moment.
class MenuStatesTest : public MenuModuleTest {
protected:
    // Taking a reference to an array of exactly two makes the compiler refuse anything that is not
    // an x and a y.
    static void ClickOn(const int (&at)[2]) { ClickAt(at[0], at[1]); }
    static int X(const char* name) { return Control(name)->x; }
    static bool Hidden(const char* name) { return !Control(name)->visible; }
    static bool Disabled(const char* name) { return !Control(name)->enabled; }

    // A valid save of player 2 in the slot, its variable A the given value, saved at that hour.
    void Save(int slot, int a, int hour) {
        save_tool::SaveValues v = KnownForTheScene();
        // The variable is a marker: after a load, the value of A tells which save was read.
        v.variables[static_cast<std::size_t>(Interp_VariableId("A"))] = a;
        // Only the hour differs between saves made here, so it alone decides which of them is the
        // newest.
        v.saveTime = {2026, 12, 0, 13, static_cast<std::uint16_t>(hour), 0, 0, 0};
        WriteSlot(slot, save_tool::Pack(save_tool::BuildPayload(v)));
    }

    // The main menu with the load/save panel slid open.
    void OpenPanel() {
        TolMenu_start();
        M().player = 2;
        ClickOn(kDisc);
        // Thirty steps move the panel and the thirty-first changes the state to open. A failing
        // ASSERT below leaves only this helper, not the test that called it.
        for (int i = 0; i < 31; ++i)
            Step();
        ASSERT_EQ(M().state, kTolMenuPanelOpen);
    }
};

// The panel speeds up by one pixel per tick, so after n ticks it has moved 1 + 2 + ... + n pixels.
// The page changes on the step after the last move.
TEST_F(MenuStatesTest, TheOptionsPanelSlidesForThirtyTicksBeforeItsPage) {
    TolMenu_start();
    ClickOn(kToolbox);
    EXPECT_EQ(M().state, kTolMenuOptionsOpening);
    int moved = 0;
    for (int tick = 1; tick <= 30; ++tick) {
        ClickOn(kExit); // nothing reacts while the panel moves
        // A click passes one tick just as Step does, so the offset grows even though the click
        // itself is ignored. At tick 3 it is 1 + 2 + 3 = 6.
        moved += tick;
        ASSERT_EQ(X("c_opt.spr"), 320 + moved) << tick;
        ASSERT_EQ(X("a_toolbx.spr"), 550 + moved) << tick;
        ASSERT_EQ(M().state, kTolMenuOptionsOpening);
    }
    EXPECT_EQ(moved, 465);
    // The thirty-first step moves nothing more; it opens the options page and returns the state to
    // idle.
    Step();
    EXPECT_EQ(M().page->name, "O0");
    EXPECT_EQ(M().state, kTolMenuIdle);
    ClickOn(kBack);
    EXPECT_EQ(M().page->name, "M0");
}

TEST_F(MenuStatesTest, TheSoundPanelSlidesForFortyTicks) {
    TolMenu_start();
    ClickOn(kBaffle);
    for (int tick = 1; tick <= 40; ++tick)
        Step();
    // The sum of 1 to 40 is 820, which carries the picture beyond the right edge of a screen 640
    // wide. The main page is still open at this point and gives way one step later.
    EXPECT_EQ(X("c_son.spr"), 320 + 820);
    EXPECT_EQ(M().page->name, "M0");
    Step();
    EXPECT_EQ(M().page->name, "S0");
}

// Follows the panel both ways. Its two buttons become visible as soon as it starts to open but
// react only once it is fully open, and they are hidden again only after it has come back.
TEST_F(MenuStatesTest, TheLoadSavePanelOpensAndAClickBesideItShutsIt) {
    TolMenu_start();
    ClickOn(kDisc);
    EXPECT_FALSE(Hidden("a_load.spr"));
    EXPECT_TRUE(Disabled("a_load.spr"));
    for (int tick = 0; tick < 30; ++tick)
        Step();
    // This panel slides to the left, by the sum of 1 to 30, and ends at -145.
    EXPECT_EQ(X("c_load.spr"), 320 - 465);
    EXPECT_EQ(M().state, kTolMenuPanelOpening);
    Step();
    EXPECT_EQ(M().state, kTolMenuPanelOpen);
    EXPECT_FALSE(Disabled("a_load.spr"));
    EXPECT_FALSE(Disabled("a_save.spr"));
    ClickOn(kBackground);
    EXPECT_EQ(M().state, kTolMenuPanelClosing);
    for (int tick = 0; tick < 30; ++tick)
        Step();
    // The way back takes the same thirty ticks and must end exactly where it began, or the panel
    // would drift each time it is used.
    EXPECT_EQ(X("c_load.spr"), 320);
    EXPECT_EQ(X("a_disc.spr"), 130);
    EXPECT_FALSE(Hidden("a_load.spr"));
    Step();
    EXPECT_EQ(M().state, kTolMenuIdle);
    EXPECT_TRUE(Hidden("a_load.spr"));
    EXPECT_TRUE(Hidden("a_save.spr"));
    EXPECT_FALSE(Disabled("a_exit.spr"));
}

TEST_F(MenuStatesTest, TheOptionSwitchesAndTheResolution) {
    TolWarp_Crosshair = 0;
    // Starts from a value that is neither 0 nor 1. The first click must give 0 and the second 1,
    // so the switch works on "zero or not" and does not subtract or flip bits.
    TolMouse_InvertY = 5;
    TolDial_ShowText = 1;
    TolMenu_BuildOptionsPage();
    // The page is built without a start function, so the state is set by hand to the one in which
    // clicks are handled.
    M().state = kTolMenuIdle;
    ClickAt(300, 300);
    ClickAt(430, 300);
    ClickAt(230, 200);
    EXPECT_EQ(TolWarp_Crosshair, 1);
    EXPECT_EQ(TolMouse_InvertY, 0);
    EXPECT_EQ(TolDial_ShowText, 0);
    ClickAt(430, 300);
    EXPECT_EQ(TolMouse_InvertY, 1);
    TolWarp_Crosshair = 0;
    TolDial_ShowText = 1;

    // The checks below expect 800 and then 640 again, which holds only if the screen starts at
    // 640.
    ASSERT_EQ(TolDisplay_GetScreenWidth(), 640);
    ClickAt(430, 205);
    EXPECT_EQ(TolDisplay_GetScreenWidth(), 800);
    EXPECT_EQ(Control("b_rezo.spr")->text, "O8");
    ClickAt(430, 205);
    EXPECT_EQ(TolDisplay_GetScreenWidth(), 640);
    EXPECT_EQ(Control("b_rezo.spr")->text, "O9");
}

TEST_F(MenuStatesTest, TheMasterSliderRescalesTheMusic) {
    TolMenu_start();
    // Built after TolMenu_start because the start reads the volumes into the floats that the
    // sliders then work on.
    TolMenu_BuildSoundPage();
    auto* master = dynamic_cast<CMnHSlider*>(Control("MasterVolume"));
    ASSERT_NE(master, nullptr);
    master->trackW = 100; // so that a whole pixel is one half
    // The music's own share stays at 0.8 while the master moves, so the level sent to the music
    // must follow the master.
    M().music = 0.8f;
    ClickAt(master->trackX + 50, master->trackY);
    Step(); // the button up ends the drag
    EXPECT_FLOAT_EQ(M().master, 0.5f);
    EXPECT_EQ(TolSound_GlobalVolume, 128);
    // 0.8 of a master of 0.5 on a scale of 127 is 50.8, and 51 is expected. The global volume is
    // half of 256.
    EXPECT_EQ(TolMuzik_GetMaxVol(), 51);
    auto* effects = dynamic_cast<CMnHSlider*>(Control("FxVolume"));
    effects->trackW = 100;
    ClickAt(effects->trackX + 25, effects->trackY);
    Step();
    // A quarter of 127 is 31.75 and 31 is expected, so here the fraction is dropped, unlike the
    // music's.
    EXPECT_EQ(TolSound_EffectVolume, 31);
    auto* dialogue = dynamic_cast<CMnHSlider*>(Control("DialogVolume"));
    dialogue->trackW = 100;
    // The far end of the track still counts as a hit and gives the full value, 127.
    ClickAt(dialogue->trackX + 100, dialogue->trackY);
    EXPECT_EQ(TolDial_VoiceVolume, 127);
    TolSound_GlobalVolume = 256;
    TolSound_EffectVolume = 127;
}

// Three saves in a row, each with another obstacle among the slots. The files left by one part are
// the starting point of the next, so the order of the parts matters.
TEST_F(MenuStatesTest, SavingTakesTheFirstSlotWithoutAValidSave) {
    for (int slot = 0; slot < 5; ++slot)
        Save(slot, slot, 10);
    OpenPanel();
    ClickOn(kSave);
    EXPECT_EQ(M().state, kTolMenuSaveQuestion);
    EXPECT_EQ(Control("b_oui.spr")->text, "M7");
    EXPECT_EQ(Control("b_non.spr")->text, "M8");
    // The box asks its question whenever it is open.
    EXPECT_FALSE(Hidden("c_yn.spr"));
    EXPECT_EQ(Control("c_yn.spr")->text, "M7");
    // While the question is open the page's other buttons are shut off, so that only yes or no can
    // answer it.
    EXPECT_TRUE(Disabled("a_exit.spr"));
    ClickOn(kYes);
    // A save that succeeds closes the whole menu and gives control back to the game.
    EXPECT_EQ(M().page, nullptr);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
    EXPECT_TRUE(fs::exists(SlotFile(5)));

    // A slot holding a file of the wrong size is taken.
    Bytes shortFile = save_tool::BuildPayload(KnownForTheScene());
    shortFile.pop_back();
    WriteSlot(2, shortFile);
    OpenPanel();
    ClickOn(kSave);
    ClickOn(kYes);
    EXPECT_TRUE(scan_savegame_file(2));
    // Slot 2 was taken although slot 6 was also free, so the search starts from the lowest slot
    // and does not continue after the last save.
    EXPECT_FALSE(fs::exists(SlotFile(6)));

    // A slot that cannot be opened (a link that leads to itself) is no free slot: it is named, and kept.
    fs::remove(SlotFile(3));
    fs::create_symlink(SlotFile(3).filename(), SlotFile(3));
    OpenPanel();
    ClickOn(kSave);
    ClickOn(kYes);
    EXPECT_TRUE(fs::is_symlink(SlotFile(3)));
    // With slots 0 to 5 either valid or unreadable, the save must reach slot 6.
    EXPECT_TRUE(scan_savegame_file(6));
    // The words in brackets are the system's own message for a loop of links, so this check
    // depends on the platform's wording.
    EXPECT_THAT(Warnings(),
                testing::Contains(testing::HasSubstr(
                    "TOL02_03.SAV cannot be read (Too many levels of symbolic links): its slot is left "
                    "as it is, and a save goes to another")));
}

// Declining writes no file. The panel goes back to sliding shut and the exit button reacts again
// at once, without waiting for the slide to end.
TEST_F(MenuStatesTest, NoToTheSaveQuestionSlidesThePanelShut) {
    OpenPanel();
    ClickOn(kSave);
    ClickOn(kNo);
    EXPECT_EQ(M().state, kTolMenuPanelClosing);
    EXPECT_TRUE(Hidden("c_yn.spr"));
    EXPECT_FALSE(Disabled("a_exit.spr"));
    EXPECT_FALSE(fs::exists(SlotFile(0)));
}

TEST_F(MenuStatesTest, APlayerWithEverySlotTakenIsWarnedAndTheMenuStaysOpen) {
    save_tool::SaveValues v = KnownForTheScene();
    const Bytes file = save_tool::Pack(save_tool::BuildPayload(v));
    // Slots 0 to 98 are all there are for a player. The same packed bytes go into each, since only
    // their being valid matters.
    for (int slot = 0; slot < 99; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "TOL02_%02d.SAV", slot);
        ASSERT_TRUE(save_tool::WriteFile(folder_.Path() / "save" / name, file));
    }
    OpenPanel();
    ClickOn(kSave);
    // Empties the reports gathered so far, so that the comparison below sees only what the click
    // on yes brings.
    TakeReports();
    ClickOn(kYes);
    EXPECT_EQ(Reports(), Lines{"erreur: TolMenu_continue(): plus de place pour sauver le joueur 2 (99 "
                               "sauvegardes)"});
    ASSERT_NE(M().page, nullptr);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMenu);
    EXPECT_EQ(M().state, kTolMenuPanelClosing);
    EXPECT_TRUE(Hidden("b_oui.spr"));
    // Thirty steps of sliding and one to reach idle, as after any other way of closing the panel.
    for (int tick = 0; tick < 31; ++tick)
        Step();
    EXPECT_EQ(M().state, kTolMenuIdle);
}

TEST_F(MenuStatesTest, ASaveThatFailsOpensTheDiskErrorPage) {
    // A plain file takes the place of the save folder, so no save file can be created below it and
    // the write must fail.
    fs::remove_all(folder_.Path() / "save");
    testing_files::WriteFile(folder_.Path() / "save", "not a folder");
    OpenPanel();
    ClickOn(kSave);
    ClickOn(kYes);
    ASSERT_NE(M().page, nullptr);
    EXPECT_NE(Control("b_derr.spr"), nullptr);
    EXPECT_EQ(Control("b_derr.spr")->text, "G3");
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMenu);
    // The error page opens from within the menu but must keep the loop from before the menu.
    // Otherwise the click that closes it would return to the menu loop with no page open.
    EXPECT_EQ(M().previousLoopType, kTolLoopWarp);
    ClickAt(320, 240);
    EXPECT_EQ(M().page, nullptr);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
}

TEST_F(MenuStatesTest, TheLoadPageLoadsTheClickedSave) {
    Save(4, 44, 9);
    OpenPanel();
    ClickOn(kLoad);
    EXPECT_EQ(M().page->name, "L0");
    EXPECT_EQ(M().state, kTolMenuIdle);
    // Cleared so that the 44 found at the end can only come from the save.
    V("A") = 0;
    ClickOn(kFirstSave);
    EXPECT_EQ(M().page, nullptr);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
    EXPECT_EQ(V("A"), 44);
}

TEST_F(MenuStatesTest, EraseModeAsksAndKeepsOrDeletes) {
    Save(4, 44, 9);
    M().player = 2;
    TolMenu_start();
    TolMenu_BuildLoadPage();
    ClickOn(kErase);
    EXPECT_TRUE(M().eraseMode);
    // In erase mode a click on an entry asks about it instead of loading it.
    ClickOn(kFirstSave);
    EXPECT_EQ(M().state, kTolMenuEraseQuestion);
    EXPECT_FALSE(Hidden("b_oui.spr"));
    EXPECT_EQ(Control("b_oui.spr")->text, "L3");
    EXPECT_EQ(Control("c_yn.spr")->text, "L3");
    ClickOn(kNo);
    EXPECT_EQ(M().state, kTolMenuIdle);
    // Answering no also ends erase mode, which is why the second half has to press the erase
    // button again.
    EXPECT_FALSE(M().eraseMode);
    EXPECT_TRUE(Hidden("b_oui.spr"));
    EXPECT_TRUE(fs::exists(SlotFile(4)));

    ClickOn(kErase);
    ClickOn(kFirstSave);
    ClickOn(kYes);
    EXPECT_FALSE(fs::exists(SlotFile(4)));
    EXPECT_EQ(M().state, kTolMenuIdle);
    // That was the player's only save, and the page now looks as it does without saves, with no
    // erase button.
    EXPECT_EQ(Control("b_erase.spr"), nullptr);
}

TEST_F(MenuStatesTest, AChosenPlayerContinuesTheNewestSave) {
    // Each slot stores its own number in A, so "loaded" names the slot expected. The later hour
    // wins, and with equal hours the lower slot, 3, is kept.
    const struct { int hour3, hour7, loaded; } cases[] = {{10, 11, 7}, {11, 10, 3}, {10, 10, 3}};
    for (const auto& c : cases) {
        Save(3, 3, c.hour3);
        Save(7, 7, c.hour7);
        TolMenu_start_Player();
        ClickAt(395, 129); // the third player's button: player 2
        EXPECT_EQ(M().state, kTolMenuPlayerChosen);
        // The click only records the choice and the load follows on the next step, so clearing the
        // variable between the two shows that the value comes from the load.
        V("A") = 0;
        Step();
        EXPECT_EQ(M().page, nullptr);
        EXPECT_EQ(V("A"), c.loaded) << c.hour3 << " " << c.hour7;
        EXPECT_EQ(TolSaveGame_GetPlayer(), 2);
    }
}

TEST_F(MenuStatesTest, APlayerWithoutSavesStartsANewGame) {
    TolMenu_start_Player();
    V("B") = 0;
    ClickAt(504, 171); // the fifth player
    Step();
    // Players are counted from zero, so the fifth button gives 4.
    EXPECT_EQ(TolSaveGame_GetPlayer(), 4);
    // B was cleared above, so the 1 can only have been set by starting the new game.
    EXPECT_EQ(V("B"), 1);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
    EXPECT_EQ(Reports(), Lines{});
}

TEST_F(MenuStatesTest, TheDiscScreenPollsEvery101TicksAndResumesTheScript) {
    // The script must stop at CHANGECD and run the line after it only when the disc is found, so B
    // tells whether it has resumed. The value 3 in the script leads to the button and log line of
    // disc 2.
    WriteChapter(2, interp_testing::Crlf("/INIT\n/set (CHANGECD=3)\n/set (B=7)\n/FININIT\n"));
    ASSERT_TRUE(LoadCurrentChap(2));
    V("B") = 0;
    Interp_RunInit();
    ASSERT_TRUE(TolMenu_IsWaitingCD());
    ASSERT_TRUE(Interp_IsStopped());
    ASSERT_NE(Control("b_cd2.spr"), nullptr);
    EXPECT_EQ(Control("b_cd2.spr")->text, "C1");

    Ticks(101);
    Step(); // probed: not there
    EXPECT_TRUE(TolMenu_IsWaitingCD());
    // The disc goes into the drive.
    fs::remove(disc_ / "Datas_T2/SPF" / kTolDiscMarkers[0]);
    testing_files::WriteFile(disc_ / "Datas_T2/SPF" / kTolDiscMarkers[1], "marker");
    // The wait starts again after each probe. With the new disc already in, 100 ticks are not
    // enough, and one tick more makes the next step probe and find it.
    Ticks(100);
    Step();
    EXPECT_TRUE(TolMenu_IsWaitingCD());
    EXPECT_EQ(V("B"), 0);
    // Drops the log lines so far, leaving those of the successful probe for the check below.
    NewLogLines();
    Ticks(1);
    Step();
    EXPECT_FALSE(TolMenu_IsWaitingCD());
    EXPECT_EQ(M().page, nullptr);
    EXPECT_EQ(LogWith("Changement de CD"), Lines{"Changement de CD => insertion CD N°2"});
    EXPECT_FALSE(Interp_IsStopped());
    EXPECT_EQ(V("B"), 7);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
}

TEST_F(MenuStatesTest, TheQuitQuestionLeadsToCreditsThatEndTheProgramOnAClick) {
    TolMenu_start();
    ClickOn(kExit);
    EXPECT_EQ(M().state, kTolMenuQuitQuestion);
    // The question box is shared with saving, so quitting has to replace its texts: M9 and M10
    // here, M7 and M8 there.
    EXPECT_EQ(Control("b_oui.spr")->text, "M9");
    EXPECT_EQ(Control("b_non.spr")->text, "M10");
    EXPECT_EQ(Control("c_yn.spr")->text, "M9");
    ClickOn(kNo);
    EXPECT_EQ(M().state, kTolMenuIdle);
    EXPECT_TRUE(Hidden("c_yn.spr"));
    ClickOn(kExit);
    ClickOn(kYes);
    EXPECT_EQ(M().state, kTolMenuCredits);
    EXPECT_TRUE(M().page->creditsMode);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMenu);
    // The credits replace the main menu without a stop between them, and the loop to return to
    // must survive that.
    EXPECT_EQ(M().previousLoopType, kTolLoopWarp);
    Step();
    // The value -1 means that no exit has been asked for: the credits are running and the program
    // goes on until the click.
    EXPECT_EQ(g_exitCode, -1);
    ClickAt(10, 10);
    EXPECT_EQ(g_exitCode, 0);
}

TEST_F(MenuStatesTest, CreditsThatEndWithoutAScriptEndTheProgram) {
    TolMenu_start_Credits();
    // Set by hand in place of letting all the backgrounds run through. With no script waiting, the
    // end of the credits is the end of the program.
    M().page->creditsDone = true;
    Step();
    EXPECT_EQ(g_exitCode, 0);
}

TEST_F(MenuStatesTest, TheScriptsCreditsResumeItWhenTheyEnd) {
    WriteChapter(3, interp_testing::Crlf("/INIT\n/set (CREDITS=1)\n/set (B=9)\n/FININIT\n"));
    ASSERT_TRUE(LoadCurrentChap(3));
    V("B") = 0;
    Interp_RunInit();
    ASSERT_EQ(M().state, kTolMenuCredits);
    ASSERT_TRUE(Interp_IsStopped());
    Step();
    // The script stays stopped as long as the credits are not done, however many steps pass.
    EXPECT_EQ(V("B"), 0);
    M().page->creditsDone = true;
    Step();
    EXPECT_EQ(g_exitCode, -1);
    EXPECT_EQ(M().page, nullptr);
    EXPECT_EQ(V("B"), 9);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);

    // A click during them ends the program even so.
    Interp_RunInit();
    ClickAt(10, 10);
    EXPECT_EQ(g_exitCode, 0);
}

// Checks the flag that the start functions set; the player screen must not be closed by Escape,
// since no player has been chosen yet.
TEST_F(MenuStatesTest, EscapeClosesOnlyTheMainMenu) {
    TolMenu_start();
    EXPECT_TRUE(M().escapeCloses);
    TolMenu_stop();
    TolMenu_start_Player();
    EXPECT_FALSE(M().escapeCloses);
}

} // namespace
