// Chapter loading and the passes: the view blocks' guards, the init section, set lines, "/go", timers.
#include "game1/scene/defname.h"
#include "platform/file.h"
#include "tests/game1/scene/interp_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using interp_testing::Crlf;
using interp_testing::InterpTest;

// A pass over blocks: which of the plain variables A to D its set lines set.
struct PassCase {
    const char* name;
    const char* chapter;
    std::vector<std::pair<const char*, int>> variables;
    int a, b, c, d;
};

class PassTest : public InterpTest, public testing::WithParamInterface<PassCase> {};

TEST_P(PassTest, RunsTheFirstSatisfiedGroup) {
    const PassCase& p = GetParam();
    ASSERT_TRUE(Load(1, p.chapter));
    for (const auto& [name, value] : p.variables)
        V(name) = value;
    CtrlScenarIN();
    EXPECT_EQ(V("A"), p.a) << p.name;
    EXPECT_EQ(V("B"), p.b) << p.name;
    EXPECT_EQ(V("C"), p.c) << p.name;
    EXPECT_EQ(V("D"), p.d) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    Interp, PassTest,
    testing::Values(
        PassCase{"guard false skips the whole block",
                 "/1\n/con (VUE=1)\n/con (CLICZONE=Porte)\n/set (A=1)\n/con (VUE=2)\n/set (B=1)\n"
                 "/2\n/con (VUE=2)\n/set (C=1)\n",
                 {{"VUE", 2}, {"CLICZONE", 1}},
                 0,
                 0,
                 1,
                 0},
        PassCase{"guard with set lines runs them until the next condition",
                 "/1\n/con (VUE=1)\n/set (A=1)\n# a comment\n/set (B=2)\n/con (VUE=1)\n/set (C=3)\n",
                 {{"VUE", 1}},
                 1,
                 2,
                 0,
                 0},
        PassCase{"only the first satisfied sub-condition runs",
                 "/1\n/con (VUE=1)\n/con (CLICZONE=Fenetre)\n/set (A=1)\n/con (CLICZONE=Porte)\n/set (B=1)\n"
                 "/con (VUE=1)\n/set (C=1)\n",
                 {{"VUE", 1}, {"CLICZONE", 0}},
                 0,
                 1,
                 0,
                 0},
        PassCase{"a later block runs when earlier guards fail",
                 "/1\n/con (VUE=1)\n/set (A=1)\n/7\n/con (VUE=7)\n/set (B=1)\n/set (C=2)\n/8\n/set (D=1)\n",
                 {{"VUE", 7}},
                 0,
                 1,
                 2,
                 0},
        PassCase{
            "/go continues with the set lines of another block",
            "/1\n/con (VUE=1)\n/set (A=1)\n/go 3\n/set (B=1)\n/2\n/set (C=9)\n/3\n/set (D=4)\n/con (A=1)\n"
            "/set (C=1)\n",
            {{"VUE", 1}},
            1,
            0,
            0,
            4},
        PassCase{"/go to a missing block is passed over",
                 "/1\n/con (VUE=1)\n/set (A=1)\n/go 9\n/set (B=1)\n/2\n/set (C=1)\n",
                 {{"VUE", 1}},
                 1,
                 1,
                 0,
                 0},
        PassCase{"the pass starts after /FININIT",
                 "/INIT\n/con (VUE=1)\n/set (A=1)\n/fininit\n/1\n/con (VUE=1)\n/set (B=1)\n",
                 {{"VUE", 1}},
                 0,
                 1,
                 0,
                 0},
        PassCase{"a set line stops at a timer line",
                 "/1\n/con (VUE=1)\n/set (A=1)\n/tim1 (A=0)\n/set (B=1)\n",
                 {{"VUE", 1}},
                 1,
                 0,
                 0,
                 0},
        PassCase{"no condition holds", "/1\n/con (VUE=1)\n/set (A=1)\n", {{"VUE", 3}}, 0, 0, 0, 0}));

TEST_F(InterpTest, PassesLogTheirConditions) {
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (A=1)\n"));
    NewLogLines();
    CtrlScenarIN();
    const std::vector<std::string> lines = NewLogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# CtrlScenarIN #");
    EXPECT_EQ(lines[1], "Condition verifiée:/con (VUE=0)");
    EXPECT_EQ(lines[2], "interp: SET (A=1)");
    const std::string stream = TakeStream();
    EXPECT_NE(stream.find("interp: CON verifiée /con (VUE=0)\n"), std::string::npos) << stream;
    EXPECT_NE(stream.find("interp: SET  (A=1)\n"), std::string::npos) << stream;

    CtrlScenarOUT();
    EXPECT_EQ(NewLogLines().front(), "# CtrlScenarOUT #");
    EXPECT_EQ(V("A"), 1);
}

TEST_F(InterpTest, GoInACircleEndsTheRunWithAWarning) {
    ASSERT_TRUE(Load(1, "/1\n/set (A++)\n/go 1\n/2\n/con (VUE=0)\n/set (B=1)\n/go 1\n"));
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 1);
    EXPECT_EQ(V("A"), 1000);
    const std::vector<std::string> reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back().find("trop de /go"), std::string::npos);
}

TEST_F(InterpTest, InitRunsItsGroupsAndDirectSetLines) {
    ASSERT_TRUE(
        Load(1, "# chapter one\n/INIT\n/set (A=1)\n/con (B=0)\n/set (B=2)\n# next\n/con (B=0)\n/set (C=3)\n"
                "\n/con (D=1)\n/con (D=1)\n/set (D=5)\n# last\n/con (D=0)\n/con (A=1)\n/set (D=4)\n"
                "/con (A=1)\n/set (D=7)\n/FININIT\n/set (A=9)\n/1\n/con (VUE=0)\n/set (A=8)\n"));
    EXPECT_TRUE(Interp_RunInit());
    EXPECT_EQ(V("A"), 1);
    EXPECT_EQ(V("B"), 2);
    EXPECT_EQ(V("C"), 0); // B was 2 when its guard was read
    EXPECT_EQ(V("D"), 4); // the first satisfied sub-condition only
}

TEST_F(InterpTest, InitRestartsInTheChapterACommandLoadsAndIgnoresReentry) {
    WriteChapter(2, Crlf("/INIT\n/set (C=2)\n/FININIT\n/1\n/con (VUE=0)\n/set (D=2)\n"));
    ASSERT_TRUE(Load(1, "/INIT\n/set (A=1)\n/set (CHAPTER=2)\n/set (B=1)\n/FININIT\n"));
    EXPECT_TRUE(Interp_RunInit());
    EXPECT_EQ(V("A"), 1);
    EXPECT_EQ(V("B"), 0);
    EXPECT_EQ(V("C"), 2);
    EXPECT_EQ(V("D"), 0); // the run ends at the new chapter's first view block
    EXPECT_EQ(V("CHAPTER"), 2);
    EXPECT_EQ(Interp_GetChapter(), 2);

    // A chapter that loads itself in its init restarts a bounded number of times.
    WriteChapter(3, Crlf("/INIT\n/set (A++)\n/set (CHAPTER=3)\n/FININIT\n"));
    V("A") = 0;
    RunOneCommand("(CHAPTER=3)");
    EXPECT_EQ(V("A"), 100);
    EXPECT_NE(Reports().back().find("trop de changements de chapitre"), std::string::npos);
}

TEST_F(InterpTest, InitWithoutItsSectionRunsNothing) {
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (A=1)\n/set (B=1)"));
    EXPECT_TRUE(Interp_RunInit());
    EXPECT_EQ(V("A"), 0);
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(InterpTest, ChapterSizes) {
    std::string full(kInterpChapterSize, '#');
    full.replace(0, 20, "/1\r\n/con (VUE=0)\r\n/s");
    const std::string tail = "\r\n/set (A=5)"; // the last line ends at the buffer's end, unterminated
    full.replace(full.size() - tail.size(), tail.size(), tail);
    WriteChapter(1, full);
    ASSERT_TRUE(LoadCurrentChap(1));
    EXPECT_EQ(Interp_GetChapterLength(), kInterpChapterSize);
    Interp_RunInit();
    CtrlScenarIN();
    EXPECT_EQ(V("A"), 0); // the first set line is a comment's tail: the group ends there
    V("TESTTIME1") = 1;
    Interp_RunTimers();
    EXPECT_EQ(Fatals(), 0);

    // A condition cut by the end of the text.
    std::string cut(kInterpChapterSize, ' ');
    const std::string last = "/1\r\n/con (CLICZONE=Porte";
    cut.replace(cut.size() - last.size(), last.size(), last);
    WriteChapter(2, cut);
    ASSERT_TRUE(LoadCurrentChap(2));
    V("CLICZONE") = 0;
    CtrlScenarIN();
    EXPECT_EQ(Fatals(), 0);

    WriteChapter(3, std::string(kInterpChapterSize + 1, '#'));
    EXPECT_FALSE(LoadCurrentChap(3));
    EXPECT_EQ(Fatals(), 1);
    EXPECT_NE(Reports().back().find(
                  "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi003.con"),
              std::string::npos);
    EXPECT_FALSE(LoadCurrentChap(4));
    EXPECT_EQ(Fatals(), 1);
}

// A chapter that reads short is fatal, and the text read before it is no longer run as the chapter.
TEST_F(InterpTest, AChapterReadShortIsFatalAndLeavesNoText) {
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (A=1)\n"));
    const std::string second = Crlf("/1\n/con (VUE=0)\n/set (B=1)\n");
    WriteChapter(2, second);
    platform::InjectFileFailure(platform::FileCall::Read, EIO, 1, 0, "chapi002");
    EXPECT_FALSE(LoadCurrentChap(2));
    platform::ClearFileFailures();
    EXPECT_EQ(Fatals(), 1);
    const std::vector<std::string> reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "ERREUR: LoadCurrentChap() :lecture incomplete (0 octets != " +
                                  std::to_string(second.size()) + ") : scenar\\chapi002.con");
    EXPECT_EQ(Interp_GetChapterLength(), 0);
    CtrlScenarIN();
    EXPECT_EQ(V("A"), 0);
    EXPECT_EQ(V("B"), 0);
    // Read whole, it loads.
    ASSERT_TRUE(LoadCurrentChap(2));
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 1);
}

// A name the chapter gives that the definitions lack is told when the chapter loads, with its file and
// line, whatever the section: the variables of commands and conditions, and the names their values give.
// When such a line runs, its report names the line too.
TEST_F(InterpTest, NamesTheDefinitionsLackAreToldAtLoadWithTheirLine) {
    ASSERT_TRUE(Load(1, "/INIT\n"
                        "/set (A=1)\n"
                        "/set (NOPE=1)\n"
                        "/set (FLAG12=1)\n"
                        "/FININIT\n"
                        "/1\n"
                        "/con (VUE=1)&(CLICZONE=Porte)|(CLICZONE=Cave)\n"
                        "/con (CLICPERSO=Ghost)&(SACADOS=NOT_Cle)&(SACADOS=Pelle)\n"
                        "/set (B++)\n"
                        "/set (DIAL=C)\n"
                        "/set (DIAL=Missing)\n"
                        "/set (EnableZoneClicNWNameZ=4,Grenier)\n"
                        "/tim1 (SUJET=Pont)&(OBJETENMAIN=Epee)&(SUJET=Quai)\n"
                        "/set (C=Porte)\n"
                        "# (NOPE=2)\n"));
    const std::string file = "scenar\\chapi001.con, ligne ";
    EXPECT_THAT(Reports(),
                testing::ElementsAre("erreur: LoadCurrentChap(): Nom de #VARIABLES# inconnu:NOPE (" + file +
                                         "3), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #ZONES_CLIC# inconnu:Cave (" + file +
                                         "7), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #PERSONNAGES# inconnu:Ghost (" +
                                         file + "8), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #OBJETS# inconnu:Pelle (" + file +
                                         "8), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #VARIABLES# inconnu:Missing (" +
                                         file + "11), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #ZONES_CLIC# inconnu:Grenier (" +
                                         file + "12), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #OBJETS# inconnu:Epee (" + file +
                                         "13), absent de scenar\\defnames.con",
                                     "erreur: LoadCurrentChap(): Nom de #SUJETS# inconnu:Quai (" + file +
                                         "13), absent de scenar\\defnames.con"));
    EXPECT_EQ(Fatals(), 0);

    // The line runs: the report of the definitions, and where the name was written.
    Interp_RunInit();
    EXPECT_EQ(Fatals(), 1);
    EXPECT_THAT(Reports(),
                testing::ElementsAre("ERREUR: DefName_GetIdName: Nom de #VARIABLES# inconnu:NOPE (" + file +
                                     "3), absent de scenar\\defnames.con"));
    EXPECT_EQ(V("A"), 1);
    RunOneCommand("(NOPE=2)");
    EXPECT_THAT(Reports(), testing::ElementsAre("ERREUR: DefName_GetIdName: Nom de #VARIABLES# inconnu:NOPE "
                                                "(RunOneCommand), absent de scenar\\defnames.con"));
    // Outside a script line, the report is the definitions' alone.
    DefName_GetIdName(kDefNameVariables, "NOPE");
    EXPECT_THAT(
        Reports(),
        testing::ElementsAre(
            "ERREUR: DefName_GetIdName: Nom de #VARIABLES# inconnu:NOPE, absent de scenar\\defnames.con"));
}

// A chapter cut in its last line runs what is left of that line, and says so.
TEST_F(InterpTest, ALastLineWithoutItsLineEndIsTold) {
    WriteChapter(2, "/INIT\r\n/set (A=1)\r\n/set (B=2)");
    ASSERT_TRUE(LoadCurrentChap(2));
    // A cut init section has lost its end too.
    EXPECT_THAT(Reports(), testing::ElementsAre("erreur: LoadCurrentChap(): derniere ligne sans fin de ligne "
                                                "(scenar\\chapi002.con, ligne 3)",
                                                "erreur: LoadCurrentChap(): /INIT sans /FININIT "
                                                "(scenar\\chapi002.con, ligne 1)"));
    Interp_RunInit();
    EXPECT_EQ(V("B"), 2);
    ASSERT_TRUE(Load(3, "/INIT\n/set (A=1)\n/FININIT\n"));
    EXPECT_THAT(Reports(), testing::IsEmpty());
}

// A control byte is told once, at the first (a line end with a changed bit, a NUL); a tab is text.
TEST_F(InterpTest, AControlByteIsTold) {
    const struct {
        std::string text;
        std::string report;
    } cases[] = {
        {"/INIT\r\n/set (A=1)\r\v/set (B=2)\r\n/FININIT\r\n",
         "0x0B (scenar\\chapi002.con, ligne 2, octet 18)"},
        {std::string("/INIT\n\0/set (A=1)\x7F\n/FININIT\n", 28),
         "0x00 (scenar\\chapi002.con, ligne 2, octet 6)"},
        {"/INIT\n/set\t(A=1)\n/FININIT\n", ""},
    };
    for (const auto& c : cases) {
        WriteChapter(2, c.text);
        ASSERT_TRUE(LoadCurrentChap(2));
        if (c.report.empty())
            EXPECT_THAT(Reports(), testing::IsEmpty());
        else
            EXPECT_THAT(Reports(),
                        testing::ElementsAre("erreur: LoadCurrentChap(): caractere de controle " + c.report));
    }
}

// What a cut at a line end or a changed byte leaves that no chapter holds is told at load, with its line.
TEST_F(InterpTest, ALayoutNoChapterHoldsIsTold) {
    const struct {
        std::string text;
        std::string report;
    } cases[] = {
        {"# a comment\n", "aucune ligne de script (scenar\\chapi002.con, ligne 2)"},
        {"/INIT\n/set (A=1)\n", "/INIT sans /FININIT (scenar\\chapi002.con, ligne 1)"},
        {"/INIT\n/FININIT\n/1\n/con (A=1)\n",
         "condition sans /set a la fin du chapitre (scenar\\chapi002.con, ligne 4)"},
        {"/INIT\n/FININIT\n/1\n/con (A=1)\n/2\n/con (A=2)\n/set (B=1)\n",
         "condition sans /set avant le bloc suivant (scenar\\chapi002.con, ligne 4)"},
        {"/INIT\n/sEt (A=1)\n/FININIT\n", "ligne inconnue (scenar\\chapi002.con, ligne 2)"},
        {"/INIT\n/set (A=1\n/FININIT\n", "parenthese manquante (scenar\\chapi002.con, ligne 2)"},
        // A guard's conditions each with their set lines, and a /go, are whole.
        {"/INIT\n/FININIT\n/1\n/con (A=1)\n/con (B=1)\n/set (C=1)\n/con (B=2)\n/go 2\n/2\n", ""},
    };
    for (const auto& c : cases) {
        WriteChapter(2, c.text);
        ASSERT_TRUE(LoadCurrentChap(2));
        if (c.report.empty())
            EXPECT_THAT(Reports(), testing::IsEmpty()) << c.text;
        else
            EXPECT_THAT(Reports(), testing::ElementsAre("erreur: LoadCurrentChap(): " + c.report)) << c.text;
    }
}

// A CHAPTER command whose file is missing is fatal: CHAPTER holds the number asked for, and the run ends
// there, leaving the rest of its set lines.
TEST_F(InterpTest, AChapterCommandWithoutItsFileIsFatal) {
    ASSERT_TRUE(Load(1, "/INIT\n/set (A=1)\n/set (CHAPTER=7)\n/set (B=1)\n/FININIT\n"));
    EXPECT_TRUE(Interp_RunInit());
    EXPECT_EQ(Fatals(), 1);
    const std::vector<std::string> reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "ERREUR: SetVariables(): chapitre introuvable scenar\\chapi007.con");
    EXPECT_EQ(V("A"), 1);
    EXPECT_EQ(V("B"), 0);
    EXPECT_EQ(V("CHAPTER"), 7);
    EXPECT_EQ(Interp_GetChapter(), 7);
    // As a single command too.
    V("CHAPTER") = 1;
    RunOneCommand("(CHAPTER=8)");
    EXPECT_EQ(Fatals(), 2);
    EXPECT_EQ(Reports().back(), "ERREUR: SetVariables(): chapitre introuvable scenar\\chapi008.con");
    EXPECT_EQ(V("CHAPTER"), 8);
}

TEST_F(InterpTest, TimersRunTheFirstSatisfiedLineOfEachKind) {
    ASSERT_TRUE(
        Load(1, "/1\n/con (VUE=0)\n/set (D=1)\n/tim1 (TIME1>5)\n/set (A=1)\n/Tim1 (TIME1>2)\n/set (A=2)\n"
                "/tim1 (TIME1>1)\n/set (A=3)\n/Tim2 (TIME2=0)\n/set (B=1)\n/set (B++)\n"));
    V("TIME1") = 3;
    Interp_RunTimers();
    EXPECT_EQ(V("A"), 0); // TESTTIME1 is 0
    V("TESTTIME1") = 1;
    Interp_RunTimers();
    EXPECT_EQ(V("A"), 2);
    EXPECT_EQ(V("B"), 0);
    V("TESTTIME2") = 1;
    Interp_RunTimers();
    EXPECT_EQ(V("B"), 2);
    EXPECT_EQ(V("D"), 0);
}

} // namespace
