// Per-frame script events: their order, the camera angles, the arrival and the cancelled departure,
// the special events, the per-view reset and the clock variables.
#include "engine/scene/wam.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/warp_state.h"
#include "tests/game1/scene/interp_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interp_testing::InterpTest;

// The views carry the numbers the special events look for: the tests below use 25 for event 1, 12
// for event 2 and 123 for events 7 and 8. View 40 is the one that belongs to none of them, so a
// test enters it to see what an event does elsewhere.
constexpr const char* kDemonScene =
    "lieu TEMPLE 1\n"
    "vue v12 12 0 0 0\nvue v19 19 0 0 0\nvue v25 25 0 0 0\nvue v33 33 0 0 0\n"
    "vue v40 40 0 0 0\nvue v51 51 0 0 0\nvue v57 57 0 0 0\nvue v123 123 0 0 0\n"
    "end\n";
// Characters are numbered from 0 in the order of the #PERSONNAGES# list: Ash is 0, Brume 1,
// DEMON_RAT 2 and CHAC 8. A name put in before them in that list shifts both constants.
constexpr std::int32_t kDemonRat = 2;
constexpr std::int32_t kChac = 8;

// Runs whole frames over a real loaded scene, while the recorder answers for the camera, the
// animations and the voices and notes the calls made to them.
class FrameTest : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        LoadScene("temple.wam", kDemonScene);
    }
    // The view must be current before the reset, which copies its number into VUE. The reset also
    // zeroes OBJETENMAIN and the click variables, so a test sets those after entering. Taking the
    // calls at the end leaves the next check with what came later.
    void Enter(std::int32_t view) {
        TolWam_SetCurrentVue(wam_cherche_vue_id(TolWam_GetCurrentLieu(), view));
        Interp_ResetViewVars();
        Calls();
    }
};

TEST_F(FrameTest, StepsRunInTheirOrder) {
    ASSERT_TRUE(Load(1, "/1\n/con (A=0)\n/set (ZoomStart=1)\n/tim1 (A=0)\n/set (NEXTVUE=3)\n"));
    Enter(40);
    // Given after Enter, which empties the recorded calls, so its stopMusic heads the list
    // expected below.
    RunOneCommand_AfterDisplay("(STOPMUSIK=1)");
    V("TestSpecialEvent") = 2; // its view is 12: it completes at once
    V("OBJETENMAIN") = 2;
    V("EXIT") = 1;
    V("ARRIVEEVUE") = 40;
    V("ABORTDEPART") = 1;
    V("DEPARTVUE") = 6;
    V("CLICZONE") = 1;
    V("TESTTIME1") = 1;
    TolWarp_GoFlag = 1;
    Answers().hasCamera = true;
    Answers().cameraYaw = -0.5f;
    Answers().cameraPitch = 0.5f;
    NewLogLines();

    Interp_GereFrame();
    // The list is compared as a whole, so moving a step within the frame fails here even when
    // every variable still ends up right.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"stopMusic", "zoomStart 1.00 35.00", "requestQuit",
                                                 "clearMouseFlags 7", "setObjectInHand 2",
                                                 "zoomStart 1.00 35.00", "setPendingVue -1"}));
    EXPECT_EQ(V("SpecialEventDone"), 1);
    EXPECT_EQ(V("TestSpecialEvent"), 0);
    // Completing event 2 outside its view sets this variable, and by the end of the same frame it
    // is back to 0, with setObjectInHand 2 among the calls.
    EXPECT_EQ(V("Objetenmain_NextWarp"), 0);
    EXPECT_EQ(V("ARRIVEEVUE"), 0);
    EXPECT_EQ(V("ABORTDEPART"), 0); // the arrival's reset cleared it first
    EXPECT_EQ(V("DEPARTVUE"), 6);
    EXPECT_EQ(V("CLICZONE"), 0);
    EXPECT_EQ(V("ANGLEWARPX"), 332);
    EXPECT_EQ(V("ANGLEWARPY"), 28);
    EXPECT_EQ(LogWith("# CtrlScenarIN (arrivéevue in interp_gereframe) #").size(), 1u);

    V("EXIT") = 0;
    V("TESTTIME1") = 0;
    // With ARRIVEEVUE now 0 there is no arrival to clear the request first, so this time it
    // reaches its own step. That step also drops the DEPARTVUE of 6 left by the first frame.
    V("ABORTDEPART") = 1;
    Interp_GereFrame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"clearMouseFlags 1", "cancelDeparture"}));
    EXPECT_EQ(V("ABORTDEPART"), 0);
    EXPECT_EQ(V("DEPARTVUE"), 0);
    EXPECT_EQ(TolWarp_GoFlag, 0);
}

TEST_F(FrameTest, AnglesInWholeDegrees) {
    // The degrees are cut toward zero before a negative angle gets its 360: -0.5 radian is -28.65
    // degrees, cut to -28, which gives 332 and not 331. A positive angle is not wrapped, so 6.3
    // radians stay 360.
    struct {
        float radians;
        std::int32_t degrees;
    } cases[] = {{-0.5f, 332}, {0.5f, 28}, {0.0f, 0}, {3.1415927f, 180}, {-3.1415927f, 180}, {6.3f, 360}};
    Answers().hasCamera = true;
    for (const auto& c : cases) {
        Answers().cameraYaw = c.radians;
        Interp_GereFrame();
        EXPECT_EQ(V("ANGLEWARPX"), c.degrees) << c.radians;
    }
    // Without a camera the frame leaves the angle alone, so the 5 must survive.
    V("ANGLEWARPX") = 5;
    Answers().hasCamera = false;
    Interp_GereFrame();
    EXPECT_EQ(V("ANGLEWARPX"), 5);
}

TEST_F(FrameTest, DemonEventWaitsForItsFrameInItsView) {
    Enter(25);
    V("TestSpecialEvent") = 1;
    V("OBJETENMAIN") = 1;
    Interp_GereFrame(); // the demon's animation is not loaded: nothing yet
    EXPECT_EQ(V("TestSpecialEvent"), 1);

    // The sound needs a frame past 50 and a free second voice. Frame 50 gives nothing, frame 51
    // with the voice busy gives nothing, and frame 51 with it free plays the sound once.
    Answers().frames[{kDemonRat, 1}] = 50;
    Interp_GereFrame();
    Answers().frames[{kDemonRat, 1}] = 51;
    Answers().voice2Busy = true;
    Interp_GereFrame();
    EXPECT_EQ(V("NewSound"), 0);
    Answers().voice2Busy = false;
    Interp_GereFrame();
    EXPECT_EQ(V("TestSpecialEvent"), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"playVoice2 sound203.apc"}); // NEWSOUND plays, stores nothing

    // Frame 60 ends the event: the animation is rewound and the variables are settled in the same
    // call.
    Answers().frames[{kDemonRat, 1}] = 60;
    Interp_GereFrame();
    EXPECT_EQ(Calls(), std::vector<std::string>{"rewindAnimation 2 1"});
    EXPECT_EQ((Answers().frames[{kDemonRat, 1}]), 0);
    EXPECT_EQ(V("SpecialEventDone"), 1);
    EXPECT_EQ(V("TestSpecialEvent"), 0);
    EXPECT_EQ(V("Objetenmain_NextWarp"), 0); // only set when it completes elsewhere
}

TEST_F(FrameTest, DemonEventsCompleteAtOnceInAnotherView) {
    for (int n = 1; n <= 6; ++n) {
        Enter(40);
        V("TestSpecialEvent") = n;
        V("SpecialEventDone") = 0;
        V("OBJETENMAIN") = 1;
        // Called directly and not through a frame, so that Objetenmain_NextWarp can be read before
        // a frame's later steps use it.
        Interp_SpecialEvent(n);
        EXPECT_EQ(V("SpecialEventDone"), 1) << n;
        EXPECT_EQ(V("TestSpecialEvent"), 0) << n;
        EXPECT_EQ(V("Objetenmain_NextWarp"), 1) << n;
    }
}

TEST_F(FrameTest, ChacEventsWaitForItsSecondAnimation) {
    for (int n = 7; n <= 8; ++n) {
        Enter(40);
        V("TestSpecialEvent") = n;
        Interp_GereFrame();
        // In the second round the animation still stands at 60 from the first, so this also shows
        // that the view is tested and not just the frame.
        EXPECT_EQ(V("TestSpecialEvent"), n); // in another view it waits
        Enter(123);
        Answers().numberedFrames[{kChac, 2}] = 59;
        Interp_GereFrame();
        EXPECT_EQ(V("TestSpecialEvent"), n);
        Answers().numberedFrames[{kChac, 2}] = 60;
        Interp_GereFrame();
        // These two events store their own number, 7 or 8, where the demon events store 1.
        EXPECT_EQ(V("SpecialEventDone"), n);
        EXPECT_EQ(V("TestSpecialEvent"), 0);
    }
    // Numbers outside 1 to 8 are passed over without a fatal report.
    Interp_SpecialEvent(9);
    Interp_SpecialEvent(-1);
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(FrameTest, ResetViewVarsAndClockVariables) {
    V("CHAPTER") = 4;
    for (const char* name :
         {"CLICPERSO", "CLICZONE", "CLICOBJET", "ABORTDEPART", "SACADOS", "FLAG", "OBJETENMAIN"})
        V(name) = 3;
    Enter(51);
    for (const char* name :
         {"CLICPERSO", "CLICZONE", "CLICOBJET", "ABORTDEPART", "SACADOS", "FLAG", "OBJETENMAIN"})
        EXPECT_EQ(V(name), 0) << name;
    EXPECT_EQ(V("VUE"), 51);
    EXPECT_EQ(V("LIMITEANGLEWARPX"), -1);
    EXPECT_EQ(V("LIMITEANGLEWARPY"), 70);
    EXPECT_EQ(Interp_GetChapter(), 4);

    // The counter wraps: the first second takes it from 2147483647 to -2147483648, and two more
    // bring it to -2147483646. TIME2 starts from the fixture's 0 and so reaches 3.
    V("TIME1") = 2147483647;
    for (int second = 0; second < 3; ++second)
        Interp_UpdateTimeVars();
    EXPECT_EQ(V("TIME1"), -2147483647 + 1);
    EXPECT_EQ(V("TIME2"), 3);
    EXPECT_GE(V("RANDOM"), 0);
    EXPECT_LE(V("RANDOM"), 255);
}

TEST_F(FrameTest, HiddenCharactersByTheStateList) {
    // The state list is keyed by number and kind, with kind 1 for characters and 2 for objects.
    // Lampe is object 1 and Brume is character 1, so Brume is not touched by this record.
    Answers().states[{1, 2}] = 0; // Lampe hidden
    Answers().states[{0, 1}] = 1; // Ash shown
    EXPECT_TRUE(Interp_is_perso_hidden("Lampe"));
    EXPECT_FALSE(Interp_is_perso_hidden("Ash"));
    EXPECT_FALSE(Interp_is_perso_hidden("Brume")); // no record
    EXPECT_TRUE(Reports().empty());
    // Hiding Ash, character 0, is what makes the unknown name below come out as hidden, since it
    // falls back to that character.
    Answers().states[{0, 1}] = 0;
    EXPECT_TRUE(Interp_is_perso_hidden("Nobody")); // neither: the first character, with a warning
    EXPECT_NE(Reports().at(0).find("Interp_is_perso_hidden(): PB avec SPF Nobody"), std::string::npos);
    // A name a scene file gives is told with the file.
    EXPECT_TRUE(Interp_is_perso_hidden("Nobody", "wam\\Yard.wam"));
    EXPECT_THAT(Reports(), testing::ElementsAre(testing::EndsWith("PB avec SPF Nobody (wam\\Yard.wam)")));
}

} // namespace
