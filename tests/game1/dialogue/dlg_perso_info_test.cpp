// The character file: its blocks and keywords, the edge cases of its lines, its reports, and the focal
// lookup.
#include "tests/game1/dialogue/dialogue_fixture.h"

#include "engine/base/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using dialogue_testing::DialogueTest;
using testing::ElementsAre;
using testing::IsEmpty;

// Writes small character files to disk, loads them through the dialogue and checks the global
// table g_PersoInfo along with the warnings and fatal reports collected on the way. A test writes
// its scripts first and then calls Load, which rebuilds the table from the file, so nothing from
// an earlier load may remain. The checks then read the table directly. The focal lookup is tested
// on a dlg_PersoInfo built by hand, without a file.
TEST_F(DialogueTest, CharacterFileEdgeCases) {
    const struct {
        const char* name;
        const char* file;
        // The check captures nothing and reads the global table, so it is meaningful only after
        // the case's own file has been loaded.
        std::function<void()> check;
    } cases[] = {
        {"a block without [Mesh] takes the first two characters of the name",
         "[Perso] H1\n[FinPerso]\n[Perso] Heros\n[FinPerso]\n[Perso] X\n[FinPerso]\n",
         [] {
             EXPECT_EQ(g_PersoInfo.at("H1").mesh, "H1");
             EXPECT_EQ(g_PersoInfo.at("Heros").mesh, "He");
             EXPECT_EQ(g_PersoInfo.at("X").mesh, "X");
         }},
        {"every field",
         "[Perso] Mara\r\n[Mesh] Mb\r\n[IdText] MARA\r\n[IdText] MARA_LOIN\r\n[Smooth] 0.3\r\n[Offset] "
         "-0.1\r\n"
         "[Focale3] 45\r\n[Matrice] 1 2 3 4 5 6 7\r\n0 0 0 0 0 0 1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"
         "9 9 9 9 9 9 9\r\n[FinPerso]\r\n",
         [] {
             const dlg_PersoInfo& m = g_PersoInfo.at("Mara");
             EXPECT_EQ(m.mesh, "Mb");
             // A repeated [IdText] appends to the list in file order, where a repeated block
             // starts afresh.
             EXPECT_THAT(m.idTexts, ElementsAre("MARA", "MARA_LOIN"));
             EXPECT_FLOAT_EQ(m.smooth, 0.3f);
             EXPECT_FLOAT_EQ(m.offset, -0.1f);
             // The keyword counts stands from 1 and the array from 0, so [Focale3] fills focal[2].
             EXPECT_THAT(m.focal[2], ElementsAre(45.0f));
             // Row 0 stands on the keyword's own line, and the nine lines after it are rows 1 to
             // 9.
             EXPECT_THAT(m.matrix[0], ElementsAre(1, 2, 3, 4, 5, 6, 7));
             EXPECT_THAT(m.matrix[1], ElementsAre(0, 0, 0, 0, 0, 0, 1));
             EXPECT_THAT(m.matrix[2], ElementsAre(2, 0, 0, 0, 0, 0, 0)); // missing numbers read as 0
             // The lone numbers 2 to 8 took one row apiece. Had the reader run on across line
             // ends, row 2 would hold 2 to 8 and the nines would land in row 3.
             EXPECT_THAT(m.matrix[9], ElementsAre(9, 9, 9, 9, 9, 9, 9));
         }},
        {"two blocks of one name: the second replaces every field",
         "[Perso] H1\n[Mesh] AA\n[IdText] ONE\n[Focale1] 70\n[Smooth] 0.1\n[FinPerso]\n"
         "[Perso] H1\n[IdText] TWO\n[FinPerso]\n",
         [] {
             const dlg_PersoInfo& h = g_PersoInfo.at("H1");
             EXPECT_EQ(h.mesh, "H1");
             EXPECT_THAT(h.idTexts, ElementsAre("TWO"));
             EXPECT_THAT(h.focal[0], IsEmpty());
             // The second block sets no [Smooth], so the value is the default 0.45 and not the 0.1
             // of the first block.
             EXPECT_FLOAT_EQ(h.smooth, 0.45f);
             EXPECT_EQ(g_PersoInfo.size(), 1u);
         }},
        {"[Focale2] 70 50 gives stand 2 two cameras", "[Perso] H1\n[Focale2] 70 50\n[FinPerso]\n",
         [] {
             const dlg_PersoInfo& h = g_PersoInfo.at("H1");
             EXPECT_THAT(h.focal[1], ElementsAre(70.0f, 50.0f));
             // GetFocal counts both stand and camera from 0. Camera 2 lies past the two values
             // read and stand 0 has no list, so both fall back to 76.
             EXPECT_EQ(h.GetFocal(1, 0), 70.0f);
             EXPECT_EQ(h.GetFocal(1, 1), 50.0f);
             EXPECT_EQ(h.GetFocal(1, 2), 76.0f);
             EXPECT_EQ(h.GetFocal(0, 0), 76.0f);
         }},
        {"two blanks before the end of a [Focale1] line give one more number, 0",
         "[Perso] H1\n[Focale1] 70 50  \n[FinPerso]\n",
         [] { EXPECT_THAT(g_PersoInfo.at("H1").focal[0], ElementsAre(70.0f, 50.0f, 0.0f)); }},
        {"comments and empty lines are skipped, in and out of blocks; the end of the file ends a block",
         "// characters\n\n/ note\nx/ note\n[Perso] H1\n// inside\n[Mesh] Zz",
         [] { EXPECT_EQ(g_PersoInfo.at("H1").mesh, "Zz"); }},
    };
    // The cases share one fixture and one global table. The size of 1 expected after the repeated
    // H1 block holds only because the load drops Mara, left by the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScripts("", "", c.file);
        Load();
        c.check();
        EXPECT_THAT(Warnings(), IsEmpty());
        EXPECT_THAT(Fatals(), IsEmpty());
    }
}

TEST_F(DialogueTest, CharacterFileReports) {
    WriteScripts("", "",
                 "Bonjour\n[Perso] H1\n[Oups] 3\n[Perso] B\n[FinPerso]\n[Perso]\n[Perso] Mara\n[FinPerso]\n");
    Load();
    // Each report names the file and its line, so that a damaged file can be found.
    EXPECT_THAT(Warnings(), ElementsAre("void dlg_Dialog::LoadScript() SCRIPT ERROR: Ligne incorrecte: "
                                        "\"Bonjour\" (scenar\\infoIR.txt, ligne 1)",
                                        "void dlg_Dialog::LoadScript() SCRIPT ERROR: Ligne incorrecte: "
                                        "\"[Oups] 3\" (scenar\\infoIR.txt, ligne 3)",
                                        "void dlg_Dialog::LoadScript() SCRIPT ERROR: Ligne incorrecte: "
                                        "\"[Perso] B\" (scenar\\infoIR.txt, ligne 4)"));
    EXPECT_THAT(Fatals(),
                ElementsAre("void dlg_Dialog::LoadScript() SCRIPT ERROR: Nom de personnage incorrect. "
                            "(scenar\\infoIR.txt, ligne 6)"));
    // The bad lines were skipped and the blocks went on.
    EXPECT_EQ(g_PersoInfo.size(), 2u);
    EXPECT_EQ(g_PersoInfo.count("H1"), 1u);
    EXPECT_EQ(g_PersoInfo.count("Mara"), 1u);
}

TEST_F(DialogueTest, AMissingOrEmptyCharacterFileLeavesTheTableEmptyAndIsNamed) {
    WriteScripts("", "", "[Perso] H1\n[FinPerso]\n");
    Load();
    // The table must hold something here, or finding it empty later would not show that a load
    // clears it.
    ASSERT_EQ(g_PersoInfo.size(), 1u);
    const std::string path = TolFile_GetPathScenar("infoIR.txt");
    testing_files::WriteFile(folder_.Path() / "scenar" / "infoIR.txt", "");
    Load();
    EXPECT_TRUE(g_PersoInfo.empty());
    std::filesystem::remove(folder_.Path() / "scenar" / "infoIR.txt");
    // The second load of the missing file must clear the table again but add no second message.
    Load();
    Load();
    EXPECT_TRUE(g_PersoInfo.empty());
    // Each reason once, however often the world loads.
    EXPECT_THAT(Warnings(), ElementsAre("dlg_Dialog::LoadScript(" + path + ") : empty",
                                        "dlg_Dialog::LoadScript(" + path + ") : missing"));
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(DialogueTest, MissingDialogueFilesAreFatal) {
    WriteScripts("", "", "");
    std::filesystem::remove(folder_.Path() / "loc" / "dialIR.txt");
    Load();
    std::filesystem::remove(folder_.Path() / "scenar" / "comIR.txt");
    // The dialogue file comes back empty, which is not fatal: this load reports the missing
    // comIR.txt alone, so the two loads give one message apiece.
    testing_files::WriteFile(folder_.Path() / "loc" / "dialIR.txt", "");
    Load();
    EXPECT_THAT(Fatals(),
                ElementsAre("Script de dialogue introuvable: " + TolFile_GetPathLoc("dialIR.txt"),
                            "Script de dialogue introuvable: " + TolFile_GetPathScenar("comIR.txt")));
}

TEST(DialogueFocal, ValuesThatAreNoFieldOfViewGiveTheDefault) {
    dlg_PersoInfo info;
    // A value counts as a field of view when it lies strictly between 0 and 180: 179.5 and 0.5
    // pass, while 0, -5, 180 and 200 give 76. An index outside the list, such as camera 7 of these
    // seven values or camera -1, gives 76 as well.
    info.focal[0] = {70, 0, -5, 180, 200, 179.5f, 0.5f};
    const struct {
        int stand, camera;
        float focal;
    } cases[] = {
        {0, 0, 70},   {0, 1, 76}, {0, 2, 76},  {0, 3, 76},  {0, 4, 76}, {0, 5, 179.5f},
        {0, 6, 0.5f}, {0, 7, 76}, {0, -1, 76}, {-1, 0, 76}, {4, 0, 76},
    };
    for (const auto& c : cases)
        EXPECT_EQ(info.GetFocal(c.stand, c.camera), c.focal) << c.stand << " " << c.camera;
}

} // namespace
