// The script keywords that reach the game-play services: the inventory, the messages, the big sprite,
// the worlds, the sounds and musics, the view animations and the subjects.
#include "engine/base/disc.h"
#include "game1/scene/tol_main.h"
#include "tests/game1/scene/gameplay_fixture.h"
#include "tools/script1/script_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gameplay_testing::GameplayTest;
using Velkgen::TolSpw_GetEntry;

// The hooks are lambdas that capture nothing, so they reach their record through this global. It
// outlives a single test, which is why SetUp empties it.
std::vector<std::string> g_dial;

// Runs script commands against the game-play services with the dialogue hooks replaced by
// recording ones. Animations are written as real files and loaded, and their state is then read
// back from the entry table.
class KeywordTest : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        g_dial.clear();
        TolDialHooks dial;
        dial.enableSuj = [](const char* text) { g_dial.push_back(std::string("enableSuj ") + text); };
        dial.disableSuj = [](const char* text) { g_dial.push_back(std::string("disableSuj ") + text); };
        dial.killSuj = [](const char* text) { g_dial.push_back(std::string("killSuj ") + text); };
        dial.clearSuj = [](std::int32_t id) { g_dial.push_back("clearSuj " + std::to_string(id)); };
        dial.loadMonde = [](const char* subjects, const char* dialogues, const char* comments,
                            const char* infos) {
            g_dial.push_back(std::string("loadMonde ") + subjects + " " + dialogues + " " + comments + " " +
                             infos);
        };
        TolDial_SetHooks(dial);
    }
    void TearDown() override {
        // The hooks and the loop type are global state. Without this the recording hooks would
        // stay installed for later tests, and the loop would stay on the message or big sprite
        // that a command opened.
        TolDial_SetHooks(TolDialHooks());
        TolMain_SetLoopType(kTolLoopWarp);
        GameplayTest::TearDown();
    }
    // An animation of that many frames for (id, kind) with that number, end value and state.
    void LoadAnimation(std::int32_t id, std::int32_t kind, int frames, std::int32_t number,
                       std::int32_t endValue = 0, std::int32_t state = 1) {
        // Each frame gets the same 2 by 2 picture in face 0. The tests look at frame numbers and
        // states, so the picture just has to make a file that loads.
        std::vector<Velkgen::SpwTool::SpwFrame> list(static_cast<std::size_t>(frames));
        Velkgen::SpwTool::RgbaPicture square(2, 2);
        for (std::size_t i = 0; i < square.rgba.size(); ++i)
            square.rgba[i] = 200;
        for (Velkgen::SpwTool::SpwFrame& frame : list)
            frame.faces[0] = {true, square, 4, 8};
        // The name is made of id, kind and number, so (1, 2) with number 1 gives k1_2_1.spw. The
        // reports expected in FramesOutOfRangeChangeNothing quote these names, so the pattern
        // cannot change alone.
        const std::string name =
            "k" + std::to_string(id) + "_" + std::to_string(kind) + "_" + std::to_string(number) + ".spw";
        Velkgen::SpwTool::WriteSpw(folder_ / name, list, Velkgen::SpwTool::SpwOptions{});
        Velkgen::TolSpwAnimationRecord anim;
        anim.initialState = state;
        anim.animatedFlag = 1;
        anim.number = number;
        anim.endValue = endValue;
        // Loaded animations take the entries in load order, the first one being entry 0, and the
        // tests address them by that index. A failed assertion here leaves this helper but does
        // not by itself stop the test that called it.
        ASSERT_EQ(Velkgen::TolSpw_load(name.c_str(), Velkgen::TolSpwObjectRecord{id, kind, 0}, anim), 1);
    }
    // Entry i: current frame, end frame, state, visible flag, follow-up and link.
    static std::string Entry(int i) {
        // Puts the fields in one string so that a single comparison checks them together: "f4
        // end10 s1 v1 next1 linked" is frame 4, end frame 10, running, visible, followed by entry
        // 1. A follow-up of -1 means none.
        const Velkgen::TolSpw_Entry& e = TolSpw_GetEntry(i);
        return "f" + std::to_string(e.currentFrame) + " end" + std::to_string(e.endFrame) + " s" +
               std::to_string(e.state) + " v" + std::to_string(e.visible) + " next" +
               std::to_string(e.followUp) + (e.HasLink() ? " linked" : "");
    }
};

TEST_F(KeywordTest, InventoryMessagesAndPictures) {
    RunOneCommand("(SACADOS=Cle)");
    RunOneCommand("(SACADOS=O1)");
    EXPECT_EQ(Inventaire_GetNbObj(), 2);
    // The NOT_ prefix turns the same keyword into a removal. With Cle gone, O1 is the one object
    // left, and sacados[0] is read as its record further down.
    RunOneCommand("(SACADOS=NOT_Cle)");
    EXPECT_FALSE(Inventaire_HasObj("Cle"));
    EXPECT_EQ(Inventaire_GetNbObj(), 1);
    RunOneCommand("(OBJETENMAIN=Lampe)");
    // The variable takes the object's number in the list, 1, while the sprite in hand takes its
    // picture number, 7.
    EXPECT_EQ(V("OBJETENMAIN"), 1);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_num(), 7);
    RunOneCommand("(OBJETENMAIN=0)");
    EXPECT_EQ(V("OBJETENMAIN"), 0);
    EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), nullptr);
    RunOneCommand("(ChangeObjectWorld=O1,3)");
    EXPECT_EQ(sacados[0].world, 3);
    // World 6 is stored as 2, in line with WorldChanges, where both worlds load the same dialogue
    // files.
    RunOneCommand("(ChangeObjectWorld=O1,6)");
    EXPECT_EQ(sacados[0].world, 2);
    RunOneCommand("(MESSAGE_CLIC=HELLO)");
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMessage);
    // Back to the warp loop, so that the next check sees a change made by ViewBigSpr and not what
    // the message left.
    TolMain_SetLoopType(kTolLoopWarp);
    RunOneCommand("(ViewBigSpr=grand.spr)");
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopBigSpr);
    EXPECT_NE(ViewBigSpr_GetBank(), nullptr);
    EXPECT_THAT(Reports(), testing::IsEmpty());
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(KeywordTest, SoundsMusicsAndSubjects) {
    script_tool::CallRecorder recorder;
    // Each case states both records: the service calls the recorder took and the lines the
    // dialogue hooks wrote. An empty list means that side must stay silent.
    const struct {
        const char* command;
        std::vector<std::string> calls;
        std::vector<std::string> dial;
    } cases[] = {
        {"(TrajSound=pas01)", {"setTrajSound pas01.apc"}, {}},
        {"(NEWSOUND=7)", {"playVoice2 sound007.apc"}, {}},
        {"(LOADMUSIK=m01,m02)", {"copyMusic m01,m02"}, {}},
        {"(DELMUSIK=m01)", {"deleteMusic m01"}, {}},
        {"(ENABLESUJ=Brume,Pont,Tour)", {}, {"enableSuj Brume,Pont,Tour"}},
        {"(DISABLESUJ=Brume,Pont)", {}, {"disableSuj Brume,Pont"}},
        {"(KILLSUJ=Ash,Tour)", {}, {"killSuj Ash,Tour"}},
        {"(CLEARSUJ=Brume)", {}, {"clearSuj 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        g_dial.clear();
        RunOneCommand(c.command);
        std::vector<std::string> calls;
        // Keeps the calls that begin with set, play, copy or delete and drops the rest, so a case
        // need not list other calls a command makes on the way.
        for (const std::string& call : recorder.TakeCalls())
            if (call.rfind("set", 0) == 0 || call.rfind("play", 0) == 0 || call.rfind("copy", 0) == 0 ||
                call.rfind("delete", 0) == 0)
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(g_dial, c.dial);
    }
    EXPECT_THAT(Reports(), testing::IsEmpty());
    // Ash is character 0, and that number is reported as a problem with the name. The hook is
    // still called with 0 after all, which the last check holds to.
    RunOneCommand("(CLEARSUJ=Ash)");
    EXPECT_THAT(Reports(), testing::ElementsAre("erreur: SetVariables(): Problème avec un 'clearsuj'Ash :"));
    EXPECT_EQ(g_dial.back(), "clearSuj 0");
}

TEST_F(KeywordTest, WorldChanges) {
    // Worlds 2 and 6 share their files and ask for a disc; worlds 1 and 5 load their own without
    // one. A null dial means no loadMonde call at all, as for world 7.
    const struct {
        int world;
        const char* dial;
        bool discRequested;
    } cases[] = {
        {1, "loadMonde sujeire.spr dialIR.txt comIR.txt infoIR.txt", false},
        {5, "loadMonde sujtibet.spr dialTI.txt comTI.txt infoTI.txt", false},
        {7, nullptr, false},
        {2, "loadMonde sujyuc.spr dialYU.txt comYU.txt infoYU.txt", true},
        {6, "loadMonde sujyuc.spr dialYU.txt comYU.txt infoYU.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        TolCD_SelectAnyDisc();
        // World 2 leaves the interpreter stopped, and that would carry over into the case of world
        // 6.
        Interp_SetStopped(false);
        g_dial.clear();
        // Something has to be in hand first, or the null bank checked below would prove nothing
        // about the world change.
        Velkgen::TolSpr_set_objetenmain(3, Inventaire_GetObjectBank());
        // The second line is the probe: A becomes 1 if the run goes on after the world change and
        // stays 0 if the run paused for a disc.
        ASSERT_TRUE(Load(1, "/set (MONDE=" + std::to_string(c.world) + ")\n/set (A=1)\n"));
        Interp_RunSetLines(Interp_GetChapterText());
        EXPECT_EQ(V("MONDE"), c.world);
        EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), nullptr);
        EXPECT_EQ(g_dial, c.dial != nullptr ? std::vector<std::string>{c.dial} : std::vector<std::string>{});
        EXPECT_EQ(TolCD_IsDiscRequested(), c.discRequested);
        // A disc to change pauses the run after the line; the others go on.
        EXPECT_EQ(Interp_IsStopped(), c.discRequested);
        EXPECT_EQ(V("A"), c.discRequested ? 0 : 1);
        // Worlds 1, 5 and 7 leave A at 1, which would make the check for 0 fail in world 2.
        V("A") = 0;
    }
    // The object bank of the world: world 2's.
    RunOneCommand("(MONDE=2)");
    ASSERT_NE(Inventaire_GetObjectBank(), nullptr);
    TolCD_SelectAnyDisc();
}

TEST_F(KeywordTest, ShowingAndHidingAnimations) {
    LoadAnimation(1, 1, 5, 1); // Brume
    LoadAnimation(1, 2, 5, 1); // Lampe
    // Moves the entry off frame 0, so that the rewind done by hiding can be seen.
    TolSpw_GetEntry(0).currentFrame = 3;
    RunOneCommand("(HIDEPERSO=Brume)");
    // Hiding rewinds the entry and sets its state to 0 but leaves the visible flag at 1. That flag
    // is a separate switch, the one ANIM_THE_FRAME works on.
    EXPECT_EQ(Entry(0), "f0 end5 s0 v1 next-1");
    EXPECT_EQ(Velkgen::TolSpw_GetState(1, 1), 0);
    RunOneCommand("(SHOWPERSO=Brume)");
    EXPECT_EQ(Entry(0), "f0 end5 s1 v1 next-1");
    TolSpw_GetEntry(1).currentFrame = 2;
    RunOneCommand("(HIDEOBJET=Lampe,x)"); // kept: only the state list
    // The entry keeps its frame and state while the state list already says hidden, so the two can
    // differ until a plain hide or show brings them together.
    EXPECT_EQ(Entry(1), "f2 end5 s1 v1 next-1");
    EXPECT_EQ(Velkgen::TolSpw_GetState(1, 2), 0);
    RunOneCommand("(HIDEOBJET=Lampe)");
    EXPECT_EQ(Entry(1), "f0 end5 s0 v1 next-1");
    RunOneCommand("(SHOWOBJET=Lampe)");
    EXPECT_EQ(Entry(1), "f0 end5 s1 v1 next-1");
    EXPECT_EQ(Velkgen::TolSpw_GetState(1, 2), 1);
}

TEST_F(KeywordTest, PlayingChainingAndStopping) {
    LoadAnimation(1, 1, 10, 1);   // Brume 1, running
    LoadAnimation(1, 1, 8, 2, 4); // Brume 2, ends at its value 4
    LoadAnimation(1, 1, 6, 3, 0, 0);
    // Sets up a running animation due to end early, at frame 5 of 10, and a stopped one left in
    // the middle, so that every field the command touches has to change.
    TolSpw_GetEntry(0).currentFrame = 4;
    TolSpw_GetEntry(0).endFrame = 5;
    TolSpw_GetEntry(1).state = 0;
    TolSpw_GetEntry(1).currentFrame = 6;
    RunOneCommand("(PLAYANIMP=Brume,2)");
    // Playing animation 2 does not cut off animation 1: it keeps frame 4, its end goes out to the
    // full 10 and it is linked to entry 1, which waits rewound in state 0.
    EXPECT_EQ(Entry(0), "f4 end10 s1 v1 next1 linked");
    // An end value of 4 comes out as end frame 3, whereas an end value of 0 gives the frame count,
    // as the 10 of the first animation shows.
    EXPECT_EQ(Entry(1), "f0 end3 s0 v1 next-1");
    // The command speaks of animation numbers, which start at 1 here, but the follow-up holds an
    // entry index: animation 3 is entry 2.
    RunOneCommand("(ChangeAnimGotoPerso=Brume,2,3)");
    EXPECT_EQ(TolSpw_GetEntry(1).followUp, 2);
    RunOneCommand("(PLAYANIMP=Brume,9)"); // no such animation: the running one only plays to its end
    EXPECT_EQ(Entry(0), "f4 end10 s1 v1 next1 linked");
    // Shortened by hand again, because the commands above already put the end at 10 and
    // CONTINUEANIM would otherwise show no effect.
    TolSpw_GetEntry(0).endFrame = 5;
    RunOneCommand("(CONTINUEANIM=Brume)");
    EXPECT_EQ(TolSpw_GetEntry(0).endFrame, 10);
    RunOneCommand("(STOPANIM=Brume,1)");
    // Stopping rewinds and halts the entry but keeps its follow-up and link.
    EXPECT_EQ(Entry(0), "f0 end10 s0 v1 next1 linked");
    // Checked before the next three commands, which are meant to give "ERREUR" reports.
    EXPECT_EQ(Fatals(), 0);
    // Pont is a subject, so it is found neither among the objects nor among the characters.
    RunOneCommand("(CONTINUEANIM=Pont)");
    RunOneCommand("(ANIM_THE_FRAME=Pont,1)");
    RunOneCommand("(ANIM_THE_FRAME=Brume,2)");
    EXPECT_THAT(Reports(), testing::ElementsAre("ERREUR: SetVariables(): CONTINUEANIM : ni obj ni perso",
                                                "ERREUR: SetVariables(): ANIM_THE_FRAME : ni obj ni perso",
                                                "ERREUR: SetVariables(): ANIM_THE_FRAME != 0 ou 1"));
    RunOneCommand("(ANIM_THE_FRAME=Brume,0)");
    EXPECT_EQ(TolSpw_GetEntry(0).visible, 0);
    // Run from a chapter, the same reports name its file and line.
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (ANIM_THE_FRAME=Brume,2)\n/set (ANIM_THE_FRAME=Pont,1)\n"));
    // Drops reports given so far, so that the list below holds what the run itself says.
    Reports();
    CtrlScenarIN();
    EXPECT_THAT(Reports(), testing::ElementsAre("ERREUR: SetVariables(): ANIM_THE_FRAME != 0 ou 1 "
                                                "(scenar\\chapi001.con, ligne 3)"));
}

TEST_F(KeywordTest, PlayingAnObjectAnimation) {
    LoadAnimation(1, 2, 10, 1, 0, 0);     // Lampe 1
    LoadAnimation(1, 2, 7, 2, 0, 0);      // Lampe 2
    RunOneCommand("(PLAYANIMO=Lampe,2)"); // nothing runs: only the entry restarts
    // Both animations were loaded in state 0, so there is none to chain from: no link is made and
    // the second entry stays stopped as well.
    EXPECT_EQ(Entry(0), "f0 end10 s0 v1 next-1");
    EXPECT_EQ(Entry(1), "f0 end7 s0 v1 next-1");
    // Lampe is a known object, so having nothing to continue is no error, unlike Pont in the test
    // above.
    RunOneCommand("(CONTINUEANIM=Lampe)");
    EXPECT_THAT(Reports(), testing::IsEmpty());
}

TEST_F(KeywordTest, FramesOutOfRangeChangeNothing) {
    LoadAnimation(1, 1, 10, 1); // Brume
    LoadAnimation(1, 2, 10, 1); // Lampe
    LoadAnimation(2, 2, 10, 1); // CHEVAL
    // The cases run in order on the same entries, so each frame builds on the one before: Brume
    // stays at 9 through two refused jumps, then goes to 5, 0 and 10. A jump accepts 0 to 9, while
    // an addition is held between 0 and the end frame 10. An object jump beyond 10 gives "ERREUR"
    // where 10 itself gives "erreur".
    const struct {
        const char* command;
        int entry;
        int frame;
        const char* report;
    } cases[] = {
        {"(GOTOFRAMEPERSO=Brume,9)", 0, 9, nullptr},
        {"(GOTOFRAMEPERSO=Brume,10)", 0, 9,
         "erreur: SetVariables(): GOTOFRAMEPERSO 10 hors des images 0 a 9 (k1_1_1.spw)"},
        {"(GOTOFRAMEPERSO=Brume,-1)", 0, 9,
         "erreur: SetVariables(): GOTOFRAMEPERSO -1 hors des images 0 a 9 (k1_1_1.spw)"},
        {"(GOTOFRAMEOBJET=Lampe,0)", 1, 0, nullptr},
        {"(GOTOFRAMEOBJET=Lampe,10)", 1, 0,
         "erreur: SetVariables(): GOTOFRAMEOBJET 10 hors des images 0 a 9 (k1_2_1.spw)"},
        {"(GOTOFRAMEOBJET=Lampe,-3)", 1, 0,
         "erreur: SetVariables(): GOTOFRAMEOBJET -3 hors des images 0 a 9 (k1_2_1.spw)"},
        {"(GOTOFRAMEOBJET=Lampe,11)", 1, 0, "ERREUR: SetVariables(): GOTOFRAMEOBJET! 11>10 (k1_2_1.spw)"},
        {"(ADDFRAMEPERSO=Brume,-4)", 0, 5, nullptr},
        {"(ADDFRAMEPERSO=Brume,-40)", 0, 0, nullptr}, // stops at 0
        {"(ADDFRAMEPERSO=Brume,40)", 0, 10, nullptr}, // at most the end frame
        {"(ADDFRAMEOBJET=Lampe,3)", 1, 3, nullptr},
        {"(ADDFRAMEOBJET=Lampe,-9)", 1, 0, nullptr},
        {"(GOTOFRAMEPERSO=Ash,2)", -1, 0, nullptr}, // not loaded: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        RunOneCommand(c.command);
        // An entry of -1 marks a case whose character has no animation loaded, so there is no
        // frame to compare.
        if (c.entry >= 0) {
            EXPECT_EQ(TolSpw_GetEntry(c.entry).currentFrame, c.frame);
        }
        // Taken once per case, because reading the reports also empties them. This way a report is
        // charged to the command that caused it.
        const std::vector<std::string> reports = Reports();
        if (c.report != nullptr)
            EXPECT_THAT(reports, testing::ElementsAre(c.report));
        else
            EXPECT_THAT(reports, testing::IsEmpty());
    }
    // CHEVAL at its end frame plays on to its last frame.
    TolSpw_GetEntry(2).currentFrame = 4;
    TolSpw_GetEntry(2).endFrame = 6;
    // 4 + 3 is 7, past the end frame 6. Brume was held at its end frame in such a case, but here
    // the end moves out to 10 and the 7 stands.
    RunOneCommand("(ADDFRAMEOBJET=CHEVAL,3)");
    EXPECT_EQ(TolSpw_GetEntry(2).endFrame, 10);
    EXPECT_EQ(TolSpw_GetEntry(2).record.endValue, 0);
    EXPECT_EQ(TolSpw_GetEntry(2).record.startFrame, 0);
    EXPECT_EQ(TolSpw_GetEntry(2).currentFrame, 7);
}

} // namespace
