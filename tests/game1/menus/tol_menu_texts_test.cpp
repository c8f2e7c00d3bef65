// "Menu.txt": its sections and lines, the warnings of the lists that fall short and the texts that make
// them up, a section the text ends in, the missing file's fatal report, and the cursor bank loaded.
#include "engine/media/tol_spr.h"
#include "tests/game1/menus/menu_module_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using menu_module_testing::MenuModuleTest;
using menu_module_testing::NumberedMenuText;
using Texts = std::vector<std::string>;

// The common beginning of the seven warnings. The tests compare whole lines, so a change of
// wording in the program has to be made here too.
const std::string kWarning =
    "erreur: void TolMenu_MainInit(void) ATTENTION: script \"Menu.txt\": il manque des "
    "lignes de texte pour ";
// In the order in which the lists are checked, which the test with the empty file relies on.
const Texts kAllWarnings = {kWarning + "le menu principal!",
                            kWarning + "le menu player!",
                            kWarning + "le menu options!",
                            kWarning + "le menu son!",
                            kWarning + "le menu load!",
                            kWarning + "le menu CD!",
                            kWarning + "dans la catégorie [Messages] !"};

using MenuTextsTest = MenuModuleTest;

// NumberedMenuText gives each text its section's letter and its index, so reading the highest
// index of each list shows that nothing was lost or shifted on the way.
TEST_F(MenuTextsTest, ANumberedFileFillsEveryListWithoutAWarning) {
    TolMenu_ReadTexts(NumberedMenuText());
    EXPECT_EQ(Reports(), Texts{});
    const TolMenuTexts& t = TolMenu_GetTexts();
    EXPECT_EQ(t.mainMenu.size(), 11u);
    EXPECT_EQ(t.mainMenu[10], "M10");
    EXPECT_EQ(t.playerMenu[6], "P6");
    EXPECT_EQ(t.optionsMenu[9], "O9");
    EXPECT_EQ(t.soundMenu[5], "S5");
    EXPECT_EQ(t.loadMenu[4], "L4");
    EXPECT_EQ(t.cdMenu[3], "C3");
    EXPECT_EQ(t.messages[3], "G3");
}

TEST_F(MenuTextsTest, AnEmptyFileGivesTheSevenWarningsInOrderAndEmptyTexts) {
    TolMenu_ReadTexts("");
    EXPECT_EQ(Reports(), kAllWarnings);
    const TolMenuTexts& t = TolMenu_GetTexts();
    // Texts(11) is a list of eleven empty strings. Short lists are filled up to the length their
    // pages use, so that the pages can read any of their texts by index even when the file is
    // empty.
    EXPECT_EQ(t.mainMenu, Texts(11));
    EXPECT_EQ(t.playerMenu, Texts(7));
    EXPECT_EQ(t.optionsMenu, Texts(10));
    EXPECT_EQ(t.soundMenu, Texts(6));
    EXPECT_EQ(t.loadMenu, Texts(5));
    EXPECT_EQ(t.cdMenu, Texts(4));
    EXPECT_EQ(t.messages, Texts(4));
}

// One text to parse and what it must give for the sound menu, which needs six texts. The other
// lists are not looked at.
struct LineCase {
    const char* name;
    const char* text;
    Texts sound; // the SoundMenu list read
    bool warned; // the sound menu's warning given
};

TEST_F(MenuTextsTest, LinesOfASection) {
    // Short lists are filled up to six, but longer ones are not cut: the keyword given twice
    // yields seven texts, all kept and without a warning.
    const LineCase cases[] = {
        {"blanks and a comma before a text are skipped",
         "[SoundMenu]\r\n  ,Volume\r\n\tA, b\r\n[EndMenu]\r\n",
         {"Volume", "A, b", "", "", "", ""},
         true},
        {"an empty line inside is no text",
         "[SoundMenu]\r\nA\r\n\r\n\r\nB\r\n[EndMenu]\r\n",
         {"A", "B", "", "", "", ""},
         true},
        {"four texts give two empty ones",
         "[SoundMenu]\r\nA\r\nB\r\nC\r\nD\r\n[EndMenu]\r\n",
         {"A", "B", "C", "D", "", ""},
         true},
        {"lines before the first keyword and unknown keywords are ignored",
         "Titre\r\n[Other]\r\nX\r\n; "
         "[SoundMenu]\r\n[SoundMenu]\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n[EndMenu]\r\n"
         "Y\r\n",
         {"1", "2", "3", "4", "5", "6"},
         false},
        {"a keyword twice appends",
         "[SoundMenu]\r\n1\r\n2\r\n3\r\n[EndMenu]\r\n[SoundMenu]\r\n4\r\n5\r\n6\r\n7\r\n"
         "[EndMenu]\r\n",
         {"1", "2", "3", "4", "5", "6", "7"},
         false},
        {"the keyword is the first token of its line",
         "[SoundMenu] , comment\r\nA\r\n[EndMenu]\r\n",
         {"A", "", "", "", "", ""},
         true},
        {"a section the text ends in keeps what it read",
         "[SoundMenu]\r\nA\r\nB\r\n",
         {"A", "B", "", "", "", ""},
         true},
        {"and so does one ending in blank lines",
         "[SoundMenu]\r\nA\r\n\r\n  \r\n",
         {"A", "", "", "", "", ""},
         true},
    };
    for (const LineCase& c : cases) {
        // Each call must start with empty lists, or the texts of the case before would still stand
        // in front of the new ones.
        TolMenu_ReadTexts(c.text);
        EXPECT_EQ(TolMenu_GetTexts().soundMenu, c.sound) << c.name;
        const Texts reports = Reports();
        // The cases hold no other known section, so the other lists warn every time. The one line
        // is therefore searched for instead of comparing all the reports.
        const bool warned =
            std::find(reports.begin(), reports.end(), kWarning + "le menu son!") != reports.end();
        EXPECT_EQ(warned, c.warned) << c.name;
    }
}

TEST_F(MenuTextsTest, TheOptionsAndLoadListsAreFilledToTheTextsTheirPagesUse) {
    std::string text = NumberedMenuText();
    // Eight characters are the two texts with their line ends, so the lines vanish whole and leave
    // no blank line behind.
    text.replace(text.find("O8\r\nO9\r\n"), 8, "");
    text.replace(text.find("L3\r\nL4\r\n"), 8, "");
    TolMenu_ReadTexts(text);
    // One missing pair in each list brings one warning for the list, not one for each text.
    EXPECT_EQ(Reports(), (Texts{kWarning + "le menu options!", kWarning + "le menu load!"}));
    EXPECT_EQ(TolMenu_GetTexts().optionsMenu,
              (Texts{"O0", "O1", "O2", "O3", "O4", "O5", "O6", "O7", "", ""}));
    EXPECT_EQ(TolMenu_GetTexts().loadMenu, (Texts{"L0", "L1", "L2", "", ""}));
}

// Reading keeps the bytes as they are, with no conversion to UTF-8, and a byte above 7F at the
// start of a line must not be taken for a blank and skipped.
TEST_F(MenuTextsTest, TheTextsAreBytesOfTheFile) {
    TolMenu_ReadTexts("[CDMenu]\r\nIns\xE9rez le CD 1\r\n\x80 2\r\n[EndMenu]\r\n");
    EXPECT_EQ(TolMenu_GetTexts().cdMenu, (Texts{"Ins\xE9rez le CD 1", "\x80 2", "", ""}));
}

TEST_F(MenuTextsTest, TheFileIsReadFromTheLanguageFolderWithTheCursorBank) {
    // Clears the module first, so that what is found afterwards comes from this call of
    // TolMenu_MainInit.
    TolMenu_Reset();
    WriteMenuText("[MainMenu]\r\nMenu g\xE9n\xE9ral\r\n[EndMenu]\r\n");
    TolMenu_MainInit();
    EXPECT_EQ(TolMenu_GetTexts().mainMenu[0], "Menu g\xE9n\xE9ral");
    // The main menu has one of its eleven texts and the other lists have none, so all seven fall
    // short.
    EXPECT_EQ(Reports().size(), 7u);
    ASSERT_NE(TolMenu_Module().cursorBank, nullptr);
    EXPECT_EQ(Velkgen::TolSpr_GetNbSprBank(TolMenu_Module().cursorBank), 2);
    TolMenu_Free();
    // The pointer is cleared along with the bank, so that nothing can go on using a bank that has
    // been freed.
    EXPECT_EQ(TolMenu_Module().cursorBank, nullptr);
}

TEST_F(MenuTextsTest, AMissingFileIsAFatalReport) {
    TolMenu_Reset();
    std::filesystem::remove(folder_.Path() / "loc" / "Menu.txt");
    // The fatal reports are counted as a difference, so earlier ones do not disturb the check.
    const int before = Fatals();
    TolMenu_MainInit();
    EXPECT_EQ(Fatals(), before + 1);
    // The fatal report stands alone: with no file to read, the seven warnings about short lists
    // must not follow it.
    EXPECT_EQ(Reports(), Texts{"ERREUR: void TolMenu_MainInit(void) ERREUR: le fichier \"Menu.txt\" est "
                               "introuvalbe"});
}

} // namespace
