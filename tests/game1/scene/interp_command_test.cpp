// Commands: the executor's forms and keywords as one table, then the keywords that need a scene, the
// pause and its resumption, and the single-command texts.
#include "engine/scene/wam.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/warp_state.h"
#include "tests/game1/scene/interp_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using interp_testing::Crlf;
using interp_testing::InterpTest;

// One row of the table. A variable or flag that a row leaves out is not checked, but the calls,
// warnings and fatals are compared whole: an empty list or an omitted count means that none may
// occur.
struct CommandCase {
    const char* command;
    std::vector<std::pair<const char*, int>> before;
    std::vector<std::pair<const char*, int>> after;
    std::vector<std::pair<int, int>> flags; // flag values afterwards
    std::vector<std::string> calls;
    int warnings = 0;
    int fatals = 0;
};

// Joins the interpreter's fixture to the row, so the test body has both V() and GetParam().
class CommandTest : public InterpTest, public testing::WithParamInterface<CommandCase> {};

// Sets the row's variables, runs its command alone, then compares the state and the records. The
// row's text is added to each message, since it is what tells one failing row from another.
TEST_P(CommandTest, Runs) {
    const CommandCase& c = GetParam();
    for (const auto& [name, value] : c.before)
        V(name) = value;
    // Flag 3 starts at 5 so that the "(FLAG3++)" row shows its effect: "++" does not add one to a
    // flag, and the row expects 0 rather than 6.
    Interp_Flags[3] = 5;
    RunOneCommand(c.command);
    for (const auto& [name, value] : c.after)
        EXPECT_EQ(V(name), value) << c.command << " " << name;
    for (const auto& [flag, value] : c.flags)
        EXPECT_EQ(Interp_Flags[flag], value) << c.command << " flag " << flag;
    EXPECT_EQ(Calls(), c.calls) << c.command;
    int warnings = 0;
    // Reports hold more than warnings, so the warning lines are counted one by one; fatals have a
    // count of their own.
    for (const std::string& report : Reports())
        warnings += base_testing::IsWarningLine(report);
    EXPECT_EQ(warnings, c.warnings) << c.command;
    EXPECT_EQ(Fatals(), c.fatals) << c.command;
    EXPECT_FALSE(Interp_IsStopped()) << c.command; // single commands never pause
}

// The first rows fix the reading of values. The character after the name need not be '=': "(a<12)"
// stores 12 as "(A=12)" does, and case is ignored. A name gives its number, so "(A=Porte)" takes A
// from 3 to 0. Numbers too large for an int are held at its limits; the lowest is written
// -2147483647 - 1 because 2147483648 does not fit an int. Many action keywords are expected to
// leave 0 in their own variable, while STARTMUSIK, ANGLEWARPX and SUJET keep the value they had.
INSTANTIATE_TEST_SUITE_P(
    Interp, CommandTest,
    testing::Values(
        // Plain variables, "++" and "--" on any name, flags.
        CommandCase{"(TIME1++)", {{"TIME1", 4}}, {{"TIME1", 5}}, {}, {}},
        CommandCase{"(VUE++)", {{"VUE", 3}}, {{"VUE", 4}}, {}, {}},
        CommandCase{"(EXIT--)", {{"EXIT", 0}}, {{"EXIT", -1}}, {}, {}},
        CommandCase{"(A=12) and the rest of the line", {}, {{"A", 12}}, {}, {}},
        CommandCase{"(a<12)", {}, {{"A", 12}}, {}, {}},
        CommandCase{"(A=Porte)", {{"A", 3}}, {{"A", 0}}, {}, {}},
        CommandCase{"(A= -7)", {}, {{"A", -7}}, {}, {}},
        CommandCase{"(A=99999999999)", {}, {{"A", 2147483647}}, {}, {}},
        CommandCase{"(A=-99999999999)", {}, {{"A", -2147483647 - 1}}, {}, {}},
        CommandCase{"A=1 without parentheses", {}, {{"A", 0}}, {}, {}},
        CommandCase{"(A=5", {}, {{"A", 5}}, {}, {}, 1},
        CommandCase{"(FLAG7=3)", {{"FLAG", 9}}, {{"FLAG", 9}}, {{7, 3}}, {}},
        CommandCase{"(flag7=-4)", {}, {}, {{7, -4}}, {}}, CommandCase{"(FLAG3++)", {}, {}, {{3, 0}}, {}},
        CommandCase{"(FLAG1023=1)", {}, {}, {{1023, 1}}, {}},
        CommandCase{"(FLAG1024=1)", {}, {}, {{1023, 0}}, {}, 1},
        CommandCase{"(FLAG99999999999=1)", {}, {}, {}, {}, 1},
        CommandCase{"(UNKNOWN=1)", {}, {}, {}, {}, 0, 1},
        // Limits, angles and zooms.
        CommandCase{"(LIMITEANGLEWARPX=999)", {}, {{"LIMITEANGLEWARPX", -1}}, {}, {}},
        CommandCase{"(LIMITEANGLEWARPY=45)", {}, {{"LIMITEANGLEWARPY", 45}}, {}, {}},
        CommandCase{
            "(LIMITEANGLEWARPY=high)", {{"LIMITEANGLEWARPY", 3}}, {{"LIMITEANGLEWARPY", 0}}, {}, {}, 1},
        CommandCase{"(ANGLEWARPX=90)", {{"ANGLEWARPX", 7}}, {{"ANGLEWARPX", 7}}, {}, {}},
        CommandCase{"(AngleWarpXNow=180)", {}, {{"AngleWarpXNow", 0}}, {}, {"setYaw 3.1416"}},
        CommandCase{"(ANGLEWARPYNOW=-90)", {}, {}, {}, {"setPitch -1.5708"}},
        CommandCase{"(ZoomStart=2.5)", {}, {{"ZoomStart", 0}}, {}, {"zoomStart 2.50 35.00"}},
        CommandCase{"(ZoomPsychoStart=3,60.5)", {}, {}, {}, {"zoomPsychoStart 3.00 60.50"}},
        CommandCase{"(ZoomPsychoStart=3)", {}, {}, {}, {"zoomPsychoStart 3.00 0.00"}, 1},
        // A comma after the command's ')' is not the command's.
        CommandCase{"(ZoomPsychoStart=3) # slow, 60", {}, {}, {}, {"zoomPsychoStart 3.00 0.00"}, 1},
        // Views and the game loop.
        CommandCase{"(NEXTVUE=7)", {}, {{"NEXTVUE", 7}}, {}, {"setPendingVue -1"}},
        CommandCase{"(EXIT=1)", {}, {{"EXIT", 1}}, {}, {"requestQuit"}},
        CommandCase{"(DisableZoneClicNWNZ=2,5)", {}, {{"DisableZoneClicNWNZ", 2}}, {}, {}},
        CommandCase{"(EnableZoneClicNWNameZ=4,Fenetre)", {}, {{"EnableZoneClicNWNameZ", 4}}, {}, {}},
        CommandCase{"(EnableZoneClicNWNameZ=4,Nowhere)", {}, {}, {}, {}, 0, 1},
        CommandCase{"(EnableZoneClicNWNZ=4)", {}, {{"EnableZoneClicNWNZ", 4}}, {}, {}, 1},
        // Music, videos, dialogues, credits, discs.
        CommandCase{"(STARTMUSIK=3)",
                    {{"STARTMUSIK", 2}},
                    {{"STARTMUSIK", 2}},
                    {},
                    {"playMusic 3 -1 0", "setClickFlag 0"}},
        CommandCase{"(STOPMUSIK=1)", {}, {{"STOPMUSIK", 0}}, {}, {"stopMusic"}},
        CommandCase{"(CINEMA=?)", {{"CINEMA", 5}}, {{"CINEMA", 0}}, {}, {}},
        CommandCase{"(CINEMA=5)",
                    {},
                    {{"CINEMA", 0}},
                    {},
                    {"fadeMusicToVolume 20", "loadVoice2 cine005.apc", "startVideo cine005.hnm",
                     "clearMouseFlags 15"}},
        CommandCase{"(CINEMA=5) # intro, end",
                    {},
                    {{"CINEMA", 0}},
                    {},
                    {"fadeMusicToVolume 20", "loadVoice2 cine005.apc", "startVideo cine005.hnm",
                     "clearMouseFlags 15"}},
        CommandCase{"(CINEMA=12,3)",
                    {},
                    {},
                    {},
                    {"fadeMusicToVolume 20", "loadVoice2 cine012.apc", "startDialogueVideo cine012.hnm 3",
                     "clearMouseFlags 15"}},
        CommandCase{"(DIAL=4)", {}, {{"DIAL", 0}}, {}, {"startDialogue 4", "fadeMusicToVolume 16"}},
        CommandCase{"(DIAL=B)", {{"B", 6}}, {}, {}, {"startDialogue 6", "fadeMusicToVolume 16"}},
        CommandCase{"(CREDITS=1)", {}, {{"CREDITS", 0}}, {}, {"startCredits"}},
        CommandCase{"(CHANGECD=6)", {}, {{"CHANGECD", 0}}, {}, {}, 1},
        CommandCase{"(CHANGECD=1)", {}, {}, {}, {}, 1},
        // Keywords of no effect, and the two left to do.
        CommandCase{"(DISABLE=5)", {{"DISABLE", 1}}, {{"DISABLE", 1}}, {}, {}},
        CommandCase{"(LOADANIM=5)", {}, {{"LOADANIM", 0}}, {}, {}},
        CommandCase{"(HIDEGUEST=5)", {}, {{"HIDEGUEST", 0}}, {}, {}},
        CommandCase{"(SHOWGUEST=5)", {}, {{"SHOWGUEST", 0}}, {}, {}},
        CommandCase{"(ADDGUEST=5)", {}, {{"ADDGUEST", 0}}, {}, {}},
        CommandCase{"(SUBGUEST=5)", {}, {{"SUBGUEST", 0}}, {}, {}},
        CommandCase{"(INCPERSO=5)", {}, {{"INCPERSO", 0}}, {}, {}},
        CommandCase{"(SUJET=5)", {{"SUJET", -2}}, {{"SUJET", -2}}, {}, {}},
        CommandCase{"(STOPSOUND=1)", {}, {{"STOPSOUND", 0}}, {}, {}, 1},
        CommandCase{"(DEPOSEOBJ=2)", {}, {{"DEPOSEOBJ", 2}}, {}, {}, 1}));

// Each command sets one angle and must leave the other alone, which is why both are checked each
// time. The factor is pi / 180, so 90 degrees is stored as about 1.5708 radians.
TEST_F(InterpTest, AngleWarpCommandsSetTheNextViewsDirection) {
    TolWarp_NextYaw = 0.0f;
    // A pitch other than zero shows that the yaw command does not reset it.
    TolWarp_NextPitch = 0.25f;
    RunOneCommand("(ANGLEWARPX=90)");
    EXPECT_FLOAT_EQ(TolWarp_NextYaw, 90 * 0.017453292f);
    EXPECT_FLOAT_EQ(TolWarp_NextPitch, 0.25f);
    RunOneCommand("(ANGLEWARPY=-30)");
    EXPECT_FLOAT_EQ(TolWarp_NextPitch, -30 * 0.017453292f); // degrees, as for the yaw
    EXPECT_FLOAT_EQ(TolWarp_NextYaw, 90 * 0.017453292f);
}

// The table's STARTMUSIK row starts with the click flag down and sees it set back to 0; here it is
// up beforehand and must still be up afterwards, so the command restores the earlier state rather
// than a fixed one.
TEST_F(InterpTest, StartMusikKeepsTheClickFlag) {
    Answers().clickFlag = true;
    RunOneCommand("(STARTMUSIK=4 9)");
    EXPECT_TRUE(Answers().clickFlag);
    // The script text is kept from the '=' on, closing parenthesis included.
    EXPECT_STREQ(Interp_MusikScript, "=4 9)");
}

// With a dialogue already running, the stop must come before the new start, and the case is
// reported as well. The table's DIAL rows show the same command without the stop.
TEST_F(InterpTest, DialWhileADialogueRunsStopsItFirst) {
    Answers().dialogueRunning = true;
    RunOneCommand("(DIAL=2)");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stopDialogue", "startDialogue 2", "fadeMusicToVolume 16"}));
    EXPECT_NE(Reports().at(0).find("TolDial_start() sans stop prealable!!"), std::string::npos);
}

// Goes from view 1 to view 2 and checks both the order of the calls and the variables the change
// resets.
TEST_F(InterpTest, VueChangesTheViewInItsOrder) {
    LoadScene("ville.wam", interp_testing::kTwoViewScene);
    TolWam_SetCurrentVue(wam_cherche_vue_id(TolWam_GetCurrentLieu(), 1));
    // Run with view 1 current, so the later LASTVUE of 1 has a view to come from.
    Interp_ResetViewVars();
    // Reading the calls also empties the record, so the setting-up calls do not count in the
    // comparison below.
    Calls();
    // These start away from zero so that their clearing by the change can be seen.
    V("NextWarpInvalide") = 1;
    V("CLICPERSO") = 3;
    V("OBJETENMAIN") = 2;
    Answers().clickFlag = true;
    RunOneCommand("(VUE=2)");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"changeVue 2", "clearMouseFlags 7", "clearMouseFlags 5"}));
    EXPECT_EQ(V("NextWarpInvalide"), 0);
    EXPECT_EQ(V("ARRIVEEVUE"), 1); // the view of the last reset: the arrival pass runs next frame
    EXPECT_EQ(V("LASTVUE"), 1);
    EXPECT_EQ(V("VUE"), 2);
    EXPECT_EQ(V("CLICPERSO"), 0);
    EXPECT_EQ(V("OBJETENMAIN"), 0);
    EXPECT_EQ(V("LIMITEANGLEWARPY"), 70);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 2);

    // With a scene loaded the number asked for is passed on; the table's NEXTVUE row, whose test
    // loads none, gets -1.
    RunOneCommand("(NEXTVUE=40)");
    EXPECT_EQ(Calls(), std::vector<std::string>{"setPendingVue 40"});

    RunOneCommand("(VUE=9)"); // a view the place lacks
    EXPECT_EQ(Fatals(), 1);
}

// The first argument is the view's number; the second is a zone's name in the NameZ keywords and
// its number in the NZ ones. Names match in any case, as PORTE finds Porte.
TEST_F(InterpTest, ZoneCommandsEnableAndDisableZones) {
    LoadScene("ville.wam", interp_testing::kTwoViewScene);
    // The zones are looked up once, since their state is asked by pointer and the scene stays
    // loaded throughout.
    const zclic* door = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 1)->zones.first;
    const zclic* second = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2)->zones.first;
    RunOneCommand("(DisableZoneClicNWNameZ=1,Porte)");
    EXPECT_FALSE(TolWam_IsZoneEnabled(door));
    RunOneCommand("(EnableZoneClicNWNameZ=1,PORTE)");
    EXPECT_TRUE(TolWam_IsZoneEnabled(door));
    RunOneCommand("(DisableZoneClicNWNZ=2,5)");
    EXPECT_FALSE(TolWam_IsZoneEnabled(second));
    // The keyword's variable keeps the view's number, not the zone's.
    EXPECT_EQ(V("DisableZoneClicNWNZ"), 2);
    RunOneCommand("(EnableZoneClicNWNZ=2,5)");
    EXPECT_TRUE(TolWam_IsZoneEnabled(second));
}

// The command alone must load the scene, choose its first place, trim the spaces round the file
// name and set its own variable back to 0.
TEST_F(InterpTest, ChangeWamLoadsTheSceneAndItsFirstPlace) {
    const scene_tool::DescriptionResult scene =
        scene_tool::BuildFromDescription(interp_testing::kTwoViewScene);
    // The scene is only written to disk here; loading it is left to the command.
    WriteScene("ville.wam", scene.bytes);
    RunOneCommand("(CHANGEWAM= ville.wam )");
    ASSERT_NE(TolWam_GetCurrentLieu(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentLieu()->id, 1);
    EXPECT_STREQ(TolWam_GetCurrentName(), "ville.wam");
    EXPECT_EQ(V("CHANGEWAM"), 0);
    // A name that climbs out of the folder is a fatal report, not a load.
    RunOneCommand("(CHANGEWAM=..\\x.wam)");
    EXPECT_EQ(Fatals(), 1);
}

// The chapter pauses twice. The first run does A=1 and stops at the video, so B is still 0.
// Resuming does B=1 and stops at the dialogue, so C is still 0. The last run does C=1 and ends at
// the next /con: D stays 0 although that condition holds too, because a continuation covers only
// the rest of its own block.
TEST_F(InterpTest, APauseResumesAtTheNextLine) {
    ASSERT_TRUE(Load(1,
                     "/1\n/con (VUE=0)\n/set (A=1)\n/set (CINEMA=3)\n/set (B=1)\n/set (DIAL=2)\n/set (C=1)\n"
                     "/con (VUE=0)\n/set (D=1)\n"));
    CtrlScenarIN();
    EXPECT_EQ(V("A"), 1);
    EXPECT_EQ(V("B"), 0);
    EXPECT_TRUE(Interp_IsStopped());
    Calls();
    // The video's end: the owner clears the flag and runs the continuation.
    EXPECT_TRUE(Interp_Resume());
    // The resumed lines pause again at DIAL, so the flag must be cleared before they run, not
    // after, or the second pause would be lost.
    EXPECT_EQ(V("B"), 1);
    EXPECT_EQ(V("C"), 0);
    EXPECT_TRUE(Interp_IsStopped());
    // The same two steps by hand, in the same order.
    Interp_SetStopped(false);
    Interp_RunSetLines(Interp_GetContinuation());
    EXPECT_EQ(V("C"), 1);
    EXPECT_EQ(V("D"), 0);
    // Nothing is paused any more, so there is nothing to resume and the answer is false.
    EXPECT_FALSE(Interp_Resume());
}

// A continuation is a place in one chapter's text. Once another chapter is loaded it must not be
// followed, or lines of the new chapter would run from the old position.
TEST_F(InterpTest, APauseOfAnEarlierChapterOrOfACommandResumesNothing) {
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (CREDITS=1)\n/set (A=1)\n"));
    CtrlScenarIN();
    ASSERT_TRUE(Interp_IsStopped());
    ASSERT_TRUE(Load(2, "/1\n/con (VUE=0)\n/set (B=1)\n/set (C=1)\n"));
    // Drops the load's reports, so that the first one read below comes from the resumption.
    Reports();
    // True although no line runs: the pause itself is ended, only its continuation is ignored.
    EXPECT_TRUE(Interp_Resume());
    EXPECT_EQ(V("A"), 0);
    EXPECT_EQ(V("B") + V("C"), 0);
    EXPECT_NE(Reports().at(0).find("reprise d'un autre chapitre ignoree"), std::string::npos);

    // A single command's pause starts its dialogue without pausing, and names no place to resume.
    RunOneCommand("(DIAL=1)");
    EXPECT_FALSE(Interp_IsStopped());
    // This mark tells a lone command from a chapter's line, and makes the run below refuse it.
    EXPECT_TRUE(Interp_GetContinuation().inCommand);
    Interp_RunSetLines(Interp_GetContinuation());
    EXPECT_NE(Reports().at(0).find("reprise d'une commande isolee ignoree"), std::string::npos);
}

// CHANGECD=3 leaves disc 2 as the current one, one below the script's number, and the lines after
// it wait.
TEST_F(InterpTest, ChangeCdPausesUntilTheDiscIsThere) {
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (CHANGECD=3)\n/set (A=1)\n"));
    CtrlScenarIN();
    EXPECT_TRUE(TolCD_IsDiscRequested());
    EXPECT_EQ(TolCD_GetCurrentDisc(), 2);
    EXPECT_TRUE(Interp_IsStopped());
    EXPECT_EQ(V("A"), 0);
    // The disc-change screen resumes the script once the disc is in.
    Interp_SetStopped(false);
    Interp_RunSetLines(Interp_GetContinuation());
    EXPECT_EQ(V("A"), 1);
}

TEST_F(InterpTest, CommandTextsAreCutAndWarnedAbout) {
    // 5 + 248 + 1 = 254 characters, one over the 253 that are kept. The command itself lies in the
    // first five, so it still runs after the cut.
    const std::string long254 = "(A=7)" + std::string(248, ' ') + "X";
    ASSERT_EQ(long254.size(), 254u);
    RunOneCommand(long254.c_str());
    EXPECT_EQ(V("A"), 7);
    std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(") : commande overflow"), std::string::npos);

    // A command of more than 253 characters once formatted is cut the same way.
    RunOneCommand_Format("(B=%d)%300s", 5, "");
    EXPECT_EQ(V("B"), 5);
    EXPECT_NE(Reports().at(0).find("RunOneCommand((B=5)"), std::string::npos);

    // Missing parenthesis: told at load with its line, and when it runs with the text and the offset; the
    // command still runs.
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (C=4\n/set (D=x)\n"));
    EXPECT_THAT(Reports(), testing::ElementsAre("erreur: LoadCurrentChap(): parenthese manquante "
                                                "(scenar\\chapi001.con, ligne 3)"));
    CtrlScenarIN();
    EXPECT_EQ(V("C"), 4);
    reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // The offset counts the "\r\n" line ends: 4 bytes for the first line and 14 for the second put
    // "/set" at 18, and its parenthesis at 23.
    EXPECT_NE(reports[0].find("')' manquante : /set (C=4 (chapi001.con, octet 23)"), std::string::npos)
        << reports[0];
}

// There is one waiting command, not a queue. "++" counts the runs: A stays at 0 because its
// command was replaced, and B is 1 after two frames because a command is dropped once run.
TEST_F(InterpTest, AfterDisplayRunsOnceAtTheNextFrame) {
    RunOneCommand_AfterDisplay("(A++)");
    RunOneCommand_AfterDisplay("(B++)"); // replaces the first
    EXPECT_EQ(V("B"), 0);
    Interp_GereFrame();
    Interp_GereFrame();
    EXPECT_EQ(V("A"), 0);
    EXPECT_EQ(V("B"), 1);
    // The text is a temporary that is gone before the next frame, so the command has to be kept as
    // a copy, and that copy is cut to its size.
    RunOneCommand_AfterDisplay(("(C=2)" + std::string(300, ' ')).c_str());
    EXPECT_NE(Reports().at(0).find("RunOneCommand_AfterDisplay((C=2)"), std::string::npos);
    Interp_GereFrame();
    EXPECT_EQ(V("C"), 2);
}

// The size given includes the terminating zero, so a buffer of 6 holds the five characters "/set "
// and the rest is reported as an overflow.
TEST_F(InterpTest, CopyScriptLineCutsLongLines) {
    const std::string text = "/set (A=1)\r\nnext";
    char copy[6];
    Interp_CopyScriptLine(copy, text.data(), text.data() + text.size(), sizeof copy);
    EXPECT_STREQ(copy, "/set ");
    EXPECT_NE(Reports().at(0).find("Interp_CopyScriptLine(6) Overflow [/set ]"), std::string::npos);
    char whole[16];
    // Here the end pointer, not a line end, stops the copy after four characters; all of them fit,
    // so nothing is reported.
    Interp_CopyScriptLine(whole, text.data(), text.data() + 4, sizeof whole);
    EXPECT_STREQ(whole, "/set");
    EXPECT_TRUE(Reports().empty());

    // A chapter's line longer than a command is logged cut, told with its chapter and line.
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (A=1)" + std::string(260, ' ') + "\n"));
    Reports();
    CtrlScenarIN();
    EXPECT_EQ(V("A"), 1);
    // The line is logged from just after "/set", hence the space before the parenthesis. Only one
    // report has to match, as the same long line may give others.
    EXPECT_THAT(Reports(), testing::Contains(testing::AllOf(
                               testing::HasSubstr("Interp_CopyScriptLine(254) Overflow [ (A=1)"),
                               testing::EndsWith("] (scenar\\chapi001.con, ligne 3)"))));
}

// Access by name ignores case, and the add returns the new value, 4 + 3 = 7. The write, read and
// add together leave two log lines. An unknown name is counted as a fatal report, and the call
// still returns.
TEST_F(InterpTest, VariablesByName) {
    Interp_WriteVar("A", 4);
    EXPECT_EQ(Interp_ReadVar("a"), 4);
    EXPECT_EQ(Interp_AddVar("A", 3), 7);
    EXPECT_EQ(LogWith("Interp_").size(), 2u);
    Interp_ReadVar("NOPE");
    EXPECT_EQ(Fatals(), 1);
}

} // namespace
