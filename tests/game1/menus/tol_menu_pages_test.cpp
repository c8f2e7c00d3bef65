// The page builders, each page's controls read back from the page (kind, bank, text, position, command,
// hit rectangle, hidden and disabled ones), with the pages that change with the processor, the saves and
// the disc; and the start functions' table: log line, loop type, state, cursor, Escape and the poll tick.
#include "engine/base/frame_clock.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_warp.h"
#include "platform/headless/message_box_headless.h"
#include "tests/game1/menus/menu_module_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using menu_module_testing::MenuModuleTest;
using Lines = std::vector<std::string>;

// The order of the casts matters. The label, toggle, hover and anim buttons are also sprite
// buttons, which is why Describe prints a command and rectangle for them, so they must be tried
// before CMnSpriteButton or they would all come back as "button". A new class derived from one in
// this chain needs its test above that of its base. A class the chain does not know gives
// "control".
std::string Kind(const CMnControl& c) {
    if (dynamic_cast<const CMnLabelToggle*>(&c))
        return "label";
    if (dynamic_cast<const CMnToggleButton*>(&c))
        return "toggle";
    if (dynamic_cast<const CMnHoverButton*>(&c))
        return "hover";
    if (dynamic_cast<const CMnAnimButton*>(&c))
        return "anim";
    if (dynamic_cast<const CMnSpriteButton*>(&c))
        return "button";
    if (dynamic_cast<const CMnHSlider*>(&c))
        return "hslider";
    if (dynamic_cast<const CMnVSlider*>(&c))
        return "vslider";
    if (dynamic_cast<const CMnListBox*>(&c))
        return "list";
    if (dynamic_cast<const CMnPicture*>(&c))
        return "picture";
    return "control";
}

// Builds one line per control by adding a piece for each class the control can be cast to, base
// parts first. The casts do not depend on Kind, so an anim button gets the sprite button's command
// and rectangle and then its own frame count, as in "anim a_wait.spr @600,420 #0 [580,400,620,440]
// frames 20 looping". The order of the pieces is the format that the expected strings below are
// written in.
std::string Describe(const CMnControl& c) {
    std::ostringstream out;
    out << Kind(c) << " " << c.name;
    // An empty text is left out, quotes included, so "picture c_player.spr @320,240" also states
    // that this picture has no text.
    if (!c.text.empty())
        out << " '" << c.text << "'";
    out << " @" << c.x << "," << c.y;
    if (const auto* b = dynamic_cast<const CMnSpriteButton*>(&c))
        out << " #" << b->command << " [" << b->left << "," << b->top << "," << b->right << "," << b->bottom
            << "]";
    if (const auto* a = dynamic_cast<const CMnAnimButton*>(&c))
        out << " frames " << a->frameCount << (a->loop ? " looping" : "");
    if (const auto* l = dynamic_cast<const CMnLabelToggle*>(&c))
        out << " on '" << l->onText << "' " << (l->state ? "set" : "clear");
    if (const auto* t = dynamic_cast<const CMnToggleButton*>(&c))
        out << (t->on ? " on" : " off");
    // A slider is named by the address of the float it drives, not by its present value, so two
    // volumes that happen to be equal are still told apart. A slider tied to none of the four,
    // such as the load page's scroll slider, prints its command alone.
    if (const auto* s = dynamic_cast<const CMnSlider*>(&c))
        out << " #" << s->command
            << (s->value == &TolMenu_Module().master     ? " master"
                : s->value == &TolMenu_Module().music    ? " music"
                : s->value == &TolMenu_Module().dialogue ? " dialogue"
                : s->value == &TolMenu_Module().effects  ? " effects"
                                                         : "");
    // Visible and enabled are the silent defaults. An expected line without "hidden" or "disabled"
    // therefore also checks that the control is shown and reacts.
    if (!c.visible)
        out << " hidden";
    if (!c.enabled)
        out << " disabled";
    return out.str();
}

// The hit rectangle of a 40 x 40 sprite at (x, y).
std::string Fit(int x, int y) {
    // For example, Fit(600, 440) gives "[580,420,620,460]", in the order left, top, right, bottom
    // that Describe uses.
    return "[" + std::to_string(x - 20) + "," + std::to_string(y - 20) + "," + std::to_string(x + 20) + "," +
           std::to_string(y + 20) + "]";
}

// Needs a page to be open, since the pointer is followed unchecked. The name takes index 0, so the
// nth control stands at index n, and comparing the whole list checks the number and order of the
// controls as well as their contents.
Lines Page() {
    Lines lines;
    const CMnMenu& page = *TolMenu_Module().page;
    lines.push_back("name '" + page.name + "'");
    for (const auto& c : page.controls)
        lines.push_back(Describe(*c));
    return lines;
}

// The yes/no question as the player and main pages hold it from the start: built with the page, at
// the end of its controls, and hidden until something is asked. The load page has its own box with
// the texts L3 and L4, so it does not use this list.
const Lines kQuestionBox = {"picture c_yn.spr 'M7' @320,240 hidden",
                            "button b_oui.spr 'M7' @290,230 #25 " + Fit(290, 230) + " hidden",
                            "button b_non.spr 'M8' @340,240 #24 " + Fit(340, 240) + " hidden"};

// The first list is taken by value, so the caller's list stays as it was and the copy is extended
// and returned.
Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using MenuPagesTest = MenuModuleTest;

// Builds the pages directly, without the start functions, and compares each with its full list of
// controls. The settings are fixed first because the options page shows them as the state of its
// labels.
TEST_F(MenuPagesTest, EachPageHasItsControls) {
    TolDial_ShowText = 1;
    TolWarp_Crosshair = 0;
    // A value other than 0 and 1 shows that any non-zero setting reads as on: the label with the
    // text O6 is expected "set".
    TolMouse_InvertY = 7;
    const struct {
        const char* page;
        void (*build)();
        Lines controls;
    } pages[] = {
        {"player", TolMenu_BuildPlayerPage,
         Join({"name 'P0'", "picture c_player.spr @320,240",
               "anim a_exit.spr 'P1' @600,440 #23 " + Fit(600, 440) + " frames 20",
               "hover b_gala.spr 'P2' @277,146 #5 " + Fit(277, 146),
               "hover b_lune.spr 'P3' @335,133 #6 " + Fit(335, 133),
               "hover b_sol.spr 'P4' @395,129 #7 " + Fit(395, 129),
               "hover b_star.spr 'P5' @453,138 #8 " + Fit(453, 138),
               "hover b_ter.spr 'P6' @504,171 #9 " + Fit(504, 171)},
              kQuestionBox)},
        {"main", TolMenu_BuildMainPage,
         Join({"name 'M0'", "anim a_load.spr 'M5' @120,270 #4 " + Fit(120, 270) + " frames 20 hidden",
               "anim a_save.spr 'M6' @120,370 #21 " + Fit(120, 370) + " frames 20 hidden",
               "picture c_opt.spr @320,240", "picture c_son.spr @320,240", "picture c_load.spr @320,240",
               "anim a_exit.spr 'M1' @600,440 #23 " + Fit(600, 440) + " frames 20",
               "anim a_toolbx.spr 'M2' @550,80 #2 " + Fit(550, 80) + " frames 20",
               "anim a_baffle.spr 'M3' @390,250 #3 " + Fit(390, 250) + " frames 20",
               "anim a_disc.spr 'M4' @130,270 #4 [70,250,135,310] frames 20"},
              kQuestionBox)},
        {"options",
         TolMenu_BuildOptionsPage,
         {"name 'O0'", "button b_back.spr 'O1' @600,440 #1 " + Fit(600, 440),
          "label s_sub.spr 'O2' @230,200 #12 " + Fit(230, 200) + " on 'O3' set",
          "label s_cross.spr 'O4' @300,300 #10 " + Fit(300, 300) + " on 'O5' clear",
          "label s_xyinv.spr 'O6' @430,300 #11 " + Fit(430, 300) + " on 'O7' set",
          "button b_rezo.spr 'O9' @430,205 #14 " + Fit(430, 205)}},
        {"sound",
         TolMenu_BuildSoundPage,
         {"name 'S0'", "button b_back.spr 'S1' @600,440 #1 " + Fit(600, 440),
          "hslider MasterVolume 'S2' @425,140 #15 master",
          "anim a_baffle.spr 'S2' @300,140 #0 [250,90,500,150] frames 20",
          "hslider MusicVolume 'S3' @300,215 #16 music",
          "anim a_harpe.spr 'S3' @425,215 #0 [210,175,450,235] frames 20",
          "hslider DialogVolume 'S4' @450,290 #18 dialogue",
          "anim a_hp.spr 'S4' @325,290 #0 [300,260,525,300] frames 20",
          "hslider FxVolume 'S5' @350,365 #17 effects",
          "anim a_cloche.spr 'S5' @475,365 #0 [260,335,490,385] frames 20"}},
        {"load without saves",
         TolMenu_BuildLoadPage,
         {"name 'L0'", "button b_back.spr 'L1' @600,440 #1 " + Fit(600, 440),
          "list save.spr 'Listbox' @108,129", "vslider Glisse 'Listbox' @528,279 #0",
          "picture c_yn.spr 'L3' @320,240 hidden",
          "button b_oui.spr 'L3' @290,230 #25 " + Fit(290, 230) + " hidden",
          "button b_non.spr 'L4' @340,240 #24 " + Fit(340, 240) + " hidden"}},
        {"wait",
         TolMenu_BuildWaitPage,
         {"name ''", "anim a_wait.spr @600,420 #0 " + Fit(600, 420) + " frames 20 looping"}},
        {"disk full",
         TolMenu_BuildDiskFullPage,
         {"name ''", "toggle b_dfull.spr 'G2' @320,240 #22 " + Fit(320, 240) + " off"}},
        {"disk error",
         TolMenu_BuildDiskErrorPage,
         {"name ''", "toggle b_derr.spr 'G3' @320,240 #22 " + Fit(320, 240) + " off"}},
    };
    // The builders run one after another with no stop between them, so each must replace the page
    // of the one before and leave none of its controls behind.
    for (const auto& p : pages) {
        p.build();
        EXPECT_EQ(Page(), p.controls) << p.page;
    }
    // Checked once after the loop, so it covers every builder in the table: none of them may
    // report an error.
    EXPECT_EQ(Reports(), Lines{});
}

// The same page is built twice, first with no processor features and then with MMX, and the button
// must be missing the first time and present the second.
TEST_F(MenuPagesTest, TheResolutionButtonNeedsMmxAndNamesTheOtherSize) {
    Velkgen::CpuFeatureWord = 0;
    TolMenu_BuildOptionsPage();
    EXPECT_EQ(Control("b_rezo.spr"), nullptr);
    // The back button and the three labels remain, so the missing feature takes away the
    // resolution button and nothing else.
    EXPECT_EQ(TolMenu_Module().page->controls.size(), 4u);
    Velkgen::CpuFeatureWord = static_cast<std::int32_t>(Velkgen::kFeatureMmx | Velkgen::kFeatureSse);
    TolMenu_BuildOptionsPage();
    ASSERT_NE(Control("b_rezo.spr"), nullptr);
    // At a width of 640 the text is O9. The state tests switch to 800 and find O8 there.
    EXPECT_EQ(Control("b_rezo.spr")->text, "O9");
}

// Complements the "load without saves" row of the table above: with saves on the disk the same
// builder adds the erase toggle and fills the list.
TEST_F(MenuPagesTest, TheLoadPageOfAPlayerWithSavesListsThemAndCanErase) {
    WriteSlot(3, save_tool::Pack(save_tool::BuildPayload(KnownForTheScene())));
    WriteSlot(7, save_tool::Pack(save_tool::BuildPayload(KnownForTheScene())));
    TolMenu_Module().player = 2;
    // Set beforehand so that the check further down can show that building the page turns erase
    // mode off.
    TolMenu_Module().eraseMode = true;
    TolMenu_BuildLoadPage();
    const Lines page = Page();
    // Stops the test before page[4] is read from a list that is too short.
    ASSERT_GE(page.size(), 5u);
    // Index 4 is the fourth control, after the back button, the list and its slider. Without saves
    // the question's picture stands at this place.
    EXPECT_EQ(page[4], "toggle b_erase.spr 'L2' @590,65 #13 " + Fit(590, 65) + " off");
    const auto* list = dynamic_cast<const CMnListBox*>(Control("save.spr"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 2u);
    // The entry's sprite number equals the slot number. Both files are built from the same values,
    // and slot 7 is expected ahead of slot 3.
    EXPECT_EQ(list->entries[0].sprite, 7);
    EXPECT_FALSE(TolMenu_Module().eraseMode);
    // The save code must be on the same player as the menu once the page is built, as later loads
    // and erasures work on that player.
    EXPECT_EQ(TolSaveGame_GetPlayer(), 2);
}

// The button's sprite carries the disc number while its text counts from zero, so disc 3 shows
// b_cd3.spr with the text C2. A number without a button still opens the page, but it stays empty
// and an error names the number.
TEST_F(MenuPagesTest, TheDiscPageShowsTheButtonOfTheDiscAsked) {
    // The drive layer opens the disc screen for a disc no drive holds.
    TolCD_RequireDisc(3, 0);
    EXPECT_TRUE(TolMenu_IsWaitingCD());
    EXPECT_EQ(Page(), (Lines{"name ''", "button b_cd3.spr 'C2' @320,240 #0 " + Fit(320, 240)}));
    EXPECT_EQ(Reports(), Lines{});
    TolMenu_stop();
    // These values lie just below, just above and well below the range of one to four that the
    // four disc texts cover.
    for (int disc : {0, 5, -1}) {
        TolCD_RequireDisc(disc, 0);
        EXPECT_EQ(Page(), Lines{"name ''"}) << disc;
        // Every turn expects exactly one line, which holds because Reports hands over only what
        // has come in since it was last read.
        EXPECT_EQ(Reports(),
                  Lines{"erreur: TolMenu_BuildCDPage(): pas de bouton pour le CD " + std::to_string(disc)});
        TolMenu_stop();
    }
}

// Checks the mode, the number of backgrounds and the two ends of the row. The names count from 01
// to 16 with two digits.
TEST_F(MenuPagesTest, TheCreditsPageRunsTheSixteenBackgrounds) {
    TolMenu_BuildCreditsPage();
    const CMnMenu& page = *TolMenu_Module().page;
    EXPECT_TRUE(page.creditsMode);
    ASSERT_EQ(page.backgrounds.size(), 16u);
    EXPECT_EQ(page.backgrounds.front(), "f_cred01.tga");
    EXPECT_EQ(page.backgrounds.back(), "f_cred16.tga");
}

// Each row starts one screen from the warp loop, checks the module's fields and stops it again, so
// the rows do not depend on their order.
TEST_F(MenuPagesTest, TheStartFunctionsOpenTheirScreens) {
    const struct {
        const char* log;
        void (*start)();
        std::int32_t loopType;
        // State 9 is the one in which TolMenu_IsWaitingCD answers true, and 11 is the one the
        // credits open in. The other screens start in state 0.
        std::int32_t state;
        bool menuCursor;
        bool cursorShown;
        // True for the main menu alone. The other screens must be left through their own controls
        // or by the program.
        bool escapeCloses;
    } rows[] = {
        {"TolMenu_start()", TolMenu_start, kTolLoopMenu, 0, true, true, true},
        {"TolMenu_start_Player()", TolMenu_start_Player, kTolLoopMenu, 0, true, true, false},
        {"TolMenu_start_CD()", TolMenu_start_CD, kTolLoopMenu, 9, true, true, false},
        {"TolMenu_start_PleaseWait()", TolMenu_start_PleaseWait, kTolLoopWarp, 0, false, false, false},
        {"TolMenu_start_DiskFull()", TolMenu_start_DiskFull, kTolLoopMenu, 0, false, true, false},
        {"TolMenu_start_DiskError()", TolMenu_start_DiskError, kTolLoopMenu, 0, false, true, false},
        {"TolMenu_start_Credits()", TolMenu_start_Credits, kTolLoopMenu, 11, false, false, false},
    };
    for (const auto& row : rows) {
        // Takes away the cursor of the row before, so that a menu cursor found below was set by
        // the start function under test.
        Velkgen::TolSpr_clear_curseur();
        // Moves the clock on, so that the poll tick checked below has to be taken from the present
        // tick of this row.
        Ticks(3);
        row.start();
        EXPECT_EQ(LogWith("TolMenu_"), Lines{row.log});
        EXPECT_EQ(TolMain_GetLoopType(), row.loopType) << row.log;
        EXPECT_EQ(TolMenu_Module().state, row.state) << row.log;
        EXPECT_EQ(Velkgen::TolSpr_get_curseur_bank() == TolMenu_Module().cursorBank && row.menuCursor,
                  row.menuCursor)
            << row.log;
        EXPECT_EQ(TolMenu_Module().cursorShown, row.cursorShown) << row.log;
        EXPECT_EQ(TolMenu_Module().escapeCloses, row.escapeCloses) << row.log;
        // This is the loop type that TolMenu_stop goes back to. The wait screen stays in the warp
        // loop, yet it records the same value.
        EXPECT_EQ(TolMenu_Module().previousLoopType, kTolLoopWarp) << row.log;
        EXPECT_EQ(TolMenu_IsWaitingCD(), row.state == 9) << row.log;
        if (row.state == 9) {
            // The wait for the first probe is counted from the opening of the screen, so the drive
            // is not probed at once.
            EXPECT_EQ(TolMenu_Module().discPollTick, TolClock_GetTickCount());
        }
        ASSERT_NE(TolMenu_Module().page, nullptr);
        // Stopping drops the page and restores the warp loop, which gives the next row the same
        // starting point.
        TolMenu_stop();
        EXPECT_EQ(LogWith("TolMenu_"), Lines{"TolMenu_stop()"});
        EXPECT_EQ(TolMenu_Module().page, nullptr);
        EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
    }
}

// TolMenu_start turns the stored volumes into the sliders' fractions. The master is the global
// volume over 256, and the others are multiplied by 0.007874016, about 1/127. The music is also
// divided by the master, since its stored level already includes it: 51 with a global volume of
// 128 gives 0.4016 / 0.5, about 0.803. With a global volume of 0 the music shows 0 and no division
// by zero may take place.
TEST_F(MenuPagesTest, TheSlidersShowTheVolumesAsFractions) {
    const struct {
        std::int32_t global, music, effects, voice;
        float master, musicShare, fx, dialogue;
    } cases[] = {
        {256, 127, 127, 127, 1.0f, 1.0f, 1.0f, 1.0f},
        {128, 51, 0, 127, 0.5f, 51 * 0.007874016f / 0.5f, 0.0f, 1.0f},
        {0, 100, 64, 32, 0.0f, 0.0f, 64 * 0.007874016f, 32 * 0.007874016f},
    };
    for (const auto& c : cases) {
        TolSound_GlobalVolume = c.global;
        TolMuzik_SetMaxVol(c.music);
        TolSound_EffectVolume = c.effects;
        TolDial_VoiceVolume = c.voice;
        TolMenu_start();
        EXPECT_FLOAT_EQ(TolMenu_Module().master, c.master);
        EXPECT_FLOAT_EQ(TolMenu_Module().music, c.musicShare);
        EXPECT_FLOAT_EQ(TolMenu_Module().effects, c.fx);
        EXPECT_FLOAT_EQ(TolMenu_Module().dialogue, c.dialogue);
        TolMenu_stop();
    }
    // These are globals that outlive the test, so they go back to full volume for the tests that
    // follow.
    TolSound_GlobalVolume = 256;
    TolSound_EffectVolume = 127;
    TolDial_VoiceVolume = 127;
}

// The box over the game's window: Messages 1 is its text, Messages 0 its caption, one OK button.
TEST_F(MenuPagesTest, TheLaunchBoxShowsTheNoDiscMessage) {
    platform::HeadlessMessageBox::Reset();
    // Only the address counts: it serves as a handle that can be recognised again when the box
    // reports its owner.
    static const int window = 0;
    const platform::WindowHandle previous = TolMain_WindowHandle;
    TolMain_WindowHandle = &window;
    TolMenu_start_LaunchBox();
    // Restored before the first check, because a failing ASSERT leaves the test at once and would
    // otherwise leave the global pointing at this test's window.
    TolMain_WindowHandle = previous;
    EXPECT_EQ(LogWith("TolMenu_"), Lines{"TolMenu_start_LaunchBox()"});
    const std::vector<platform::ShownMessageBox> shown = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "G1");
    EXPECT_EQ(shown[0].caption, "G0");
    EXPECT_EQ(shown[0].type, platform::kMbOk);
    EXPECT_EQ(shown[0].owner, &window);
    platform::HeadlessMessageBox::Reset();
}

// Menu.txt is Windows-1252: its accents reach the box as UTF-8.
TEST_F(MenuPagesTest, TheLaunchBoxShowsMenuTextsAccentsAsUtf8) {
    std::string text = menu_module_testing::NumberedMenuText();
    // The search includes the line end so that only a whole text matches, but just the two
    // characters of "G0" are replaced and the line end stays. The literal is split after \xE9
    // because the "c" that follows is a hexadecimal digit and would be read as part of the escape.
    text.replace(text.find("G0\r\n"), 2,
                 "Erreur \xE0 l'\xE9"
                 "cran");
    text.replace(text.find("G1\r\n"), 2, "Ins\xE9rez le disque \x93Un\x94");
    TolMenu_ReadTexts(text);
    platform::HeadlessMessageBox::Reset();
    TolMenu_start_LaunchBox();
    const std::vector<platform::ShownMessageBox> shown = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The curly quotes show that the source is read as Windows-1252 and not as Latin-1: byte 93
    // becomes U+201C, which is E2 80 9C in UTF-8, and byte 94 becomes U+201D.
    EXPECT_EQ(shown[0].text, "Ins\xC3\xA9rez le disque \xE2\x80\x9CUn\xE2\x80\x9D");
    EXPECT_EQ(shown[0].caption, "Erreur \xC3\xA0 l'\xC3\xA9"
                                "cran");
    platform::HeadlessMessageBox::Reset();
}

} // namespace
