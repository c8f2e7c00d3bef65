// A fixture for the game-play services: the panoramic view's fixture with the objects, variables and
// banks they use, "loc\messages.txt", and the recording stand-in in place of the sprite and font layers.
#pragma once

#include "engine/media/tol_spr.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_closeup.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/view_big_spr.h"
#include "tests/game1/scene/warp_view_fixture.h"
#include "tests/support/draw_recorder.h"
#include "tools/spr/spr_writer.h"

#include <string>
#include <vector>

namespace gameplay_testing {

// The objects after those of the interpreter's tests (Cle 0, Lampe 1, CHEVAL 2).
inline const char* kGameplayObjects =
    "FORMULAIRE_VIDE, 10\n"                   // 3
    "FORMULAIRE_1, 11\n"                      // 4
    "FORMULAIRE_2, 12\n"                      // 5
    "FORMULAIRE_3, 13\n"                      // 6
    "EVENTAIL, 14\n"                          // 7
    "ANNEAU_GRAVE, 15\n"                      // 8
    "BOULE_SHAMAN_CH, 16, boule.spr, Autel\n" // 9
    "BOULE_SHAMAN_IR, 17, boule.spr, Porte\n" // 10
    "BOULE_SHAMAN_YU, 18, boule.spr, Autel\n" // 11
    "BOULE_SHAMAN, 19, boule.spr, Autel\n"    // 12
    "BATON_SOURCE, 20\n"                      // 13
    "PARCHEMIN, 21\n"                         // 14
    "Corde, 300\n"                            // 15
    "O1, 1\nO2, 2\nO3, 3\nO4, 4\nO5, 5\nO6, 6\nO7, 7\nO8, 8\nO9, 9\nO10, 10\nO11, 11\n"
    "O12, 12\n"; // 16 to 27

// One name to a line, each ended by a newline, the last included, so that GameplayNames can splice
// the whole text ahead of another name without joining two of them.
inline const char* kGameplayVariables = "ChangeObjectWorld\nMESSAGE_CLIC\nViewBigSpr\nTrajSound\nLOADMUSIK\n"
                                        "DELMUSIK\nHIDEPERSO\nSHOWPERSO\nHIDEOBJET\nSHOWOBJET\n"
                                        "ChangeAnimGotoPerso\nPLAYANIMP\nPLAYANIMO\nCONTINUEANIM\nSTOPANIM\n"
                                        "GOTOFRAMEPERSO\nGOTOFRAMEOBJET\nANIM_THE_FRAME\nADDFRAMEPERSO\n"
                                        "ADDFRAMEOBJET\nENABLESUJ\nDISABLESUJ\nKILLSUJ\nCLEARSUJ\nSOURCIER\n"
                                        "soluce_laby\nessai_laby1\nessai_laby2\nessai_laby3\nSpaceTravel\n";

// Splices the fixture's names into those of the view tests by looking for markers in that text, so
// the markers must stay spelled as they are there. The objects go just before "#SUJETS#", after
// the objects already listed, which is what gives them the numbers from 3 noted beside them.
inline std::string GameplayNames() {
    std::string names = warp_view_testing::ViewNames();
    names.insert(names.find("#SUJETS#"), kGameplayObjects);
    // The new variables come before A to D, so those four take later places in the list.
    names.insert(names.find("A\nB\nC\nD\n"), kGameplayVariables);
    // 13 is the length of "#ZONES_CLIC#" and its newline (12 + 1), so "Autel" becomes the first
    // name of the section and the names already there move down one place.
    names.insert(names.find("#ZONES_CLIC#\n") + 13, "Autel\n");
    return names;
}

// The entries cover the awkward forms: a value that itself holds '=', an object in another case
// than its declared name (lampe for Lampe), a comment and a blank line inside the object list, and
// a long text. In the list a space, not '=', parts name and text.
inline const char* kMessages = "; messages of the tests\n"
                               "HELLO=Bonjour\n"
                               "EQ=a=b\n"
                               "[ObjectNameList]\n"
                               "Cle Une petite cle\n"
                               "lampe La lampe a huile\n"
                               "; a comment\n"
                               "\n"
                               "O1 Un objet dont le nom est vraiment long a lire\n"
                               "[EndObjectNameList]\n";

// The interface bank the menus' hook gives.
inline Velkgen::SprBankData* g_interfaceBank = nullptr;

class GameplayTest : public warp_view_testing::WarpViewTest {
protected:
    // The order matters: the names, banks and messages are on disk before the modules that read
    // them start, and the hooks are in place before the inventory and messages are initialised.
    void SetUp() override {
        WarpViewTest::SetUp();
        testing_files::WriteFile(folder_ / "scenar/defnames.con", interp_testing::Crlf(GameplayNames()));
        // The interpreter is restarted after defnames.con is rewritten, so that it works from the
        // extended names.
        Interp_Shutdown();
        Interp_Init();
        // MONDE is set after this fill, which would otherwise clear it.
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
        V("MONDE") = 1;
        WriteBank("objeire.spr", 30);
        WriteBank("objyuc.spr", 30);
        WriteBank("form.spr", 8);
        WriteBank("anneau.spr", 1);
        WriteBank("boule.spr", 3);
        WriteBank("baton.spr", 1);
        WriteBank("parchem.spr", 1);
        WriteBank("grand.spr", 1);
        WriteMessages(kMessages);
        TolDrawHooks draw;
        draw.sprite = [](const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) {
            draw_testing::DrawRecorder::Sprite(bank, sprite, x, y, mode);
        };
        draw.spriteCentre = [](const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) {
            draw_testing::DrawRecorder::SpriteCentre(bank, sprite, x, y, mode);
        };
        draw.mouseCursor = draw_testing::DrawRecorder::MouseCursor;
        draw.printBegin = draw_testing::DrawRecorder::PrintBegin;
        draw.setColour = draw_testing::DrawRecorder::SetColour;
        draw.printAt = draw_testing::DrawRecorder::PrintAt;
        draw.textSize = draw_testing::DrawRecorder::TextSize;
        draw.printEnd = draw_testing::DrawRecorder::PrintEnd;
        // The hooks found in place are kept for TearDown to put back.
        previousDraw_ = TolDraw_SetHooks(draw);
        WriteBank("interface.spr", 41);
        Velkgen::TolSpr_LoadBank("interface.spr", &g_interfaceBank, false);
        drawn_.NameBank(g_interfaceBank, "interface");
        TolMenuHooks menu;
        menu.interfaceBank = [] { return g_interfaceBank; };
        TolMenu_SetHooks(menu);
        // The cursor needs the bank loaded above, and TearDown must drop it before that bank is
        // freed.
        Velkgen::TolSpr_set_curseur(g_interfaceBank, 1);
        TolMessage_MainInit();
        Inventaire_MainInit();
        drawn_.NameBank(Inventaire_GetObjectBank(), "objeire.spr");
        // Drops what the set-up itself reported, so a test sees its own reports alone.
        TakeReports();
    }
    void TearDown() override {
        Velkgen::TolSpr_clear_curseur();
        TolCloseUp_Reset();
        ViewBigSpr_Reset();
        Inventaire_Reset();
        TolMessage_Free();
        TolDraw_SetHooks(previousDraw_);
        TolMenu_SetHooks(TolMenuHooks());
        // Cleared a second time after the resets and the hooks' return, so that the cursor and the
        // object in hand are both dropped before the bank they may use is freed.
        Velkgen::TolSpr_clear_curseur();
        Velkgen::TolSpr_set_objetenmain(0, nullptr);
        Velkgen::TolSpr_LibereBank(&g_interfaceBank);
        WarpViewTest::TearDown();
    }

    // A bank of that many 4 x 4 sprites in "spr\".
    void WriteBank(const std::string& name, int count) {
        std::vector<Velkgen::SprTool::BankSprite> sprites(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            sprites[i].picture = Velkgen::SprTool::RgbaPicture(4, 4);
            // Every fourth byte is the opaque alpha; the others give a grey that differs from
            // sprite to sprite. Sprite 0 has 40 and sprite 2 has 60; from sprite 22 the sum passes
            // 255 and wraps, 260 becoming 4.
            for (std::size_t b = 0; b < sprites[i].picture.rgba.size(); ++b)
                sprites[i].picture.rgba[b] = static_cast<std::uint8_t>(b % 4 == 3 ? 255 : 40 + 10 * i);
        }
        std::filesystem::create_directories(std::filesystem::path(folder_.Path()) / "spr");
        Velkgen::SprTool::WriteBank((std::filesystem::path(folder_.Path()) / "spr" / name).string(), sprites,
                                    Velkgen::SprTool::BankOptions{});
    }
    void WriteMessages(const std::string& text) {
        testing_files::WriteFile(folder_ / "loc/messages.txt", interp_testing::Crlf(text));
    }

    draw_testing::DrawRecorder drawn_;
    TolDrawHooks previousDraw_;
};

} // namespace gameplay_testing
