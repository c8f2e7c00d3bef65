// The game's dialogue glue: the warp camera turned, pitched and zoomed for each speaker, the speaker's
// panorama animation hidden while its head talks, and every way of stopping a dialogue (its last reply,
// Escape, a new DIAL) undoing what the dialogue did to the camera and restoring the loop type, the script
// variables and the paused script.
#include "engine/media/tol_spw.h"
#include "engine/pipeline/configurer.h"
#include "game1/dialogue/tol_dial.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/warp_state.h"
#include "tests/game1/dialogue/head_fixture.h"
#include "tests/game1/scene/interp_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using head_testing::HeadTest;

// The tests run small dialogues through TolDial_start, TolDial_continue and TolDial_stop, and
// watch what they do to the warp camera, the loop type, the script variables and one panorama
// animation. All of these are global, so SetUp gives them known values and TearDown puts them
// back. Start only prepares a dialogue: the first continue brings up its first reply, and each
// later reply needs a click. ExpectRestored then holds the state after a stop against the one
// SetUp left.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kYaw = 0.3f;
constexpr int kLoopBefore = kTolLoopMenu;
constexpr int kAnimation = 5;

// The difference of two angles, brought into -pi..pi.
float AngleDifference(float a, float b) {
    // fmod leaves a value strictly between -2 pi and 2 pi, so one correction is enough. For a = 3
    // and b = -3 it gives 6, which becomes about -0.28.
    float d = std::fmod(a - b, 2 * kPi);
    if (d > kPi)
        d -= 2 * kPi;
    if (d < -kPi)
        d += 2 * kPi;
    return d;
}

float Degrees(float radians) {
    return radians * 180.0f / kPi;
}

class GlueTest : public HeadTest {
protected:
    void SetUp() override {
        HeadTest::SetUp();
        testing_files::WriteFile(folder_ / "scenar/defnames.con",
                                 interp_testing::Crlf(interp_testing::kInterpTestNames));
        Interp_Init();
        Interp_SetStopped(false);
        // The first three digits are the dialogue and the next three the reply. Dialogue 1 has the
        // hero H1 between two replies of Mara, 2 and 5 bring in DS, 4 is all voice-over, and 5 has
        // a voixoff0 reply in the middle. H1 has no Focale1, so the field of view stays at the
        // camera's own 76 degrees for him.
        WriteScripts("001001 Mara a\n001002 H1 b\n001003 Mara c\n"
                     "002001 DS a\n002002 Mara b\n"
                     "003001 Mara a\n003002 H1 b\n"
                     "004001 H1 a\n004002 Mara b\n"
                     "005001 H1 a\n005002 Mara b\n005003 DS c\n",
                     "001001 Mara\n001002 H1\n001003 Mara\n"
                     "002001 DS\n002002 Mara\n"
                     "003001 Mara\n003002 H1\n"
                     "004001 H1 voixoff\n004002 Mara voixoff\n"
                     "005001 H1\n005002 Mara voixoff0\n005003 DS\n",
                     "[Perso] H1\n[FinPerso]\n"
                     "[Perso] Mara\n[IdText] Brume\n[Focale1] 50\n[FinPerso]\n"
                     "[Perso] DS\n[Focale1] 40\n[FinPerso]\n");
        TolDial_LoadMondeFiles("dialIR.txt", "comIR.txt", "infoIR.txt", 1);
        TolWarp_Camera.SetCenter({320.0f, 240.0f});
        TolWarp_Camera.SetViewport(Velkgen::ClipRect(0, 0, 639, 479));
        TolWarp_Camera.SetProjection(76.0f * kPi / 180.0f, 640, 480, 640, 480);
        TolWarp_SetYaw(kYaw);
        // The yaw is read back from the camera instead of taken from kYaw, so later comparisons
        // use the camera's own measure of it.
        startYaw_ = Yaw();
        ASSERT_NEAR(Pitch(), 0.0f, 1e-5f);
        TolMain_SetLoopType(kLoopBefore);
        // Mara's IdText is Brume, and this entry carries Brume's id. That link is how the dialogue
        // finds the animation to hide: state 1 is shown, 0 hidden.
        Velkgen::TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(kAnimation);
        entry.id = 1; // Brume, Mara's name in the character section
        entry.state = 1;
        TolMouse_ClicFlag = 0;
        // Drops whatever the loading above has told, so a test reads only its own warnings.
        Warnings();
    }
    void TearDown() override {
        // A failed assertion can leave a dialogue running. It is stopped while the interpreter and
        // the scripts still exist, because a stop writes script variables.
        if (TolDial_IsDialogueRunning())
            TolDial_stop();
        Velkgen::TolSpw_GetEntry(kAnimation) = Velkgen::TolSpw_Entry();
        TolMain_SetLoopType(kTolLoopWarp);
        Interp_Shutdown();
        TolDial_GetDialog().RemoveResidents();
        TolDial_GetDialog().FreeScripts();
        HeadTest::TearDown();
    }

    static float Yaw() {
        float yaw = 0, pitch = 0;
        TolWarp_GetViewAngles(&yaw, &pitch);
        return yaw;
    }
    static float Pitch() {
        float yaw = 0, pitch = 0;
        TolWarp_GetViewAngles(&yaw, &pitch);
        return pitch;
    }
    // A click, then the clock's step.
    static bool ClickAndContinue() {
        // The flag stands for the mouse click: without it TolDial_continue stays on the same
        // reply.
        TolMouse_ClicFlag = 1;
        return TolDial_continue();
    }

    float startYaw_ = 0.0f;

    // Everything a stop restores.
    void ExpectRestored(float pitch = 0.0f) {
        // The yaw may come back a whole turn away from where it started, which is the same
        // direction, so the wrapped difference is compared.
        EXPECT_NEAR(AngleDifference(Yaw(), startYaw_), 0.0f, 1e-4f);
        EXPECT_NEAR(Pitch(), pitch, 1e-4f);
        EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 76.0f, 1e-3f);
        EXPECT_EQ(TolMain_GetLoopType(), kLoopBefore);
        EXPECT_FALSE(TolDial_IsDialogueRunning());
        // These two go to fixed values, 0 and -2, and not to what they held before the dialogue.
        EXPECT_EQ(Interp_ReadVar("CLICPERSO"), 0);
        EXPECT_EQ(Interp_ReadVar("SUJET"), -2);
        EXPECT_EQ(Velkgen::TolSpw_GetEntry(kAnimation).state, 1);
        EXPECT_EQ(TolDial_GetHiddenAnimation(), -1);
        // The camera being right is not enough: the record of what was changed must be empty too,
        // or it would describe changes that are already undone.
        EXPECT_FALSE(TolDial_GetCameraChanges().turned);
        EXPECT_FALSE(TolDial_GetCameraChanges().pitchedDS);
        EXPECT_FALSE(TolDial_GetCameraChanges().levelled);
        EXPECT_FALSE(TolDial_GetCameraChanges().fieldOfView);
        EXPECT_FALSE(Interp_IsStopped());
        EXPECT_FALSE(TolDial_GetDialog().IsActive());
    }
};

TEST_F(GlueTest, TheHeroAsSecondSpeakerTurnsTheCameraTwice) {
    ASSERT_TRUE(TolDial_start(1));
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopDial);
    EXPECT_TRUE(TolDial_IsDialogueRunning());
    ASSERT_TRUE(TolDial_continue());
    EXPECT_EQ(TolDial_GetDialog().GetCurrentSpeaker(), "Mara");
    // 50 is Mara's Focale1 in the information file.
    EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 50.0f, 1e-3f);
    EXPECT_EQ(TolDial_GetHiddenAnimation(), kAnimation);
    EXPECT_EQ(Velkgen::TolSpw_GetEntry(kAnimation).state, 0);
    // Without a click the reply goes on.
    ASSERT_TRUE(TolDial_continue());
    EXPECT_EQ(TolDial_GetDialog().GetCurrent(), 0);
    ASSERT_TRUE(ClickAndContinue());
    EXPECT_EQ(TolDial_GetDialog().GetCurrentSpeaker(), "H1");
    // The hero is seen by turning half round, away from Mara, so her animation is shown again and
    // the field of view returns to 76.
    EXPECT_NEAR(AngleDifference(Yaw(), startYaw_ - kPi), 0.0f, 1e-4f);
    EXPECT_TRUE(TolDial_GetCameraChanges().turned);
    EXPECT_EQ(Velkgen::TolSpw_GetEntry(kAnimation).state, 1);
    EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 76.0f, 1e-3f);
    ASSERT_TRUE(ClickAndContinue());
    // The second turn cancels the first: the yaw is back at its start and the flag is cleared,
    // where adding up turns would leave it set.
    EXPECT_NEAR(AngleDifference(Yaw(), startYaw_), 0.0f, 1e-4f);
    EXPECT_FALSE(TolDial_GetCameraChanges().turned);
    EXPECT_EQ(Velkgen::TolSpw_GetEntry(kAnimation).state, 0);
}

TEST_F(GlueTest, DSIsSeenPitchedUp) {
    ASSERT_TRUE(TolDial_start(2));
    ASSERT_TRUE(TolDial_continue());
    // DS alone changes the pitch, and the next reply, Mara's, must find the camera level again.
    EXPECT_NEAR(Pitch(), -kTolDialPitchDS, 1e-4f);
    EXPECT_TRUE(TolDial_GetCameraChanges().pitchedDS);
    EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 40.0f, 1e-3f);
    ASSERT_TRUE(ClickAndContinue());
    EXPECT_NEAR(Pitch(), 0.0f, 1e-4f);
    EXPECT_FALSE(TolDial_GetCameraChanges().pitchedDS);
}

// Every dialogue stopped after every number of clicks, by its own end or by Escape.
TEST_F(GlueTest, EveryStopUndoesWhatTheDialogueDid) {
    // The reply counts must follow the scripts written in SetUp, since they decide when a dialogue
    // is expected to end.
    const struct {
        int dialogue;
        int replies;
    } dialogues[] = {{1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 3}};
    for (const auto& d : dialogues) {
        for (int clicks = 0; clicks <= d.replies; ++clicks) {
            SCOPED_TRACE(testing::Message() << "dialogue " << d.dialogue << ", clicks " << clicks);
            ASSERT_TRUE(TolDial_start(d.dialogue));
            // Both variables get values that a stop does not leave, so ExpectRestored can tell
            // that they were reset.
            Interp_SetVariable("CLICPERSO", 3);
            Interp_SetVariable("SUJET", 12);
            // This call shows the first reply without a click, so it takes as many clicks as
            // replies to reach the end. Dialogue 1 goes on after 0, 1 and 2 clicks and ends at the
            // third.
            bool goesOn = TolDial_continue();
            for (int c = 0; c < clicks && goesOn; ++c)
                goesOn = ClickAndContinue();
            EXPECT_EQ(goesOn, clicks < d.replies);
            TolDial_stop(); // the clock's stop after the end, or Escape
            ExpectRestored();
        }
    }
}

// A camera looking up or down is levelled for the faces, once, and given its pitch back at the stop.
TEST_F(GlueTest, APitchedCameraIsLevelledForTheFacesAndGivenBack) {
    constexpr float kLookingUp = 0.2f;
    for (const int dialogue : {1, 2, 5}) {
        SCOPED_TRACE(dialogue);
        // TolWarp_RotatePitch and Pitch() have opposite signs: turning by -0.2 reads back as 0.2.
        TolWarp_RotatePitch(-kLookingUp);
        ASSERT_NEAR(Pitch(), kLookingUp, 1e-4f);
        ASSERT_TRUE(TolDial_start(dialogue));
        bool goesOn = TolDial_continue();
        // DS is pitched from the level, not from where the camera looked: the 0.2 does not show in
        // the result.
        const float first = dialogue == 2 ? -kTolDialPitchDS : 0.0f; // DS is seen from below
        EXPECT_NEAR(Pitch(), first, 1e-4f);
        EXPECT_TRUE(TolDial_GetCameraChanges().levelled);
        while (goesOn) {
            goesOn = ClickAndContinue();
            // Only Mara's on-screen replies are checked for a level camera, as DS has a pitch of
            // its own. The speaker is asked for only while the dialogue goes on.
            if (goesOn && TolDial_GetDialog().GetCurrentSpeaker() == "Mara" &&
                TolDial_GetDialog().GetCurrentReplyMode() == kDlgKindOnScreen) {
                EXPECT_NEAR(Pitch(), 0.0f, 1e-4f);
            }
        }
        TolDial_stop();
        ExpectRestored(kLookingUp);
        // Takes the camera back to level, or the next pass would add its 0.2 to this one.
        TolWarp_RotatePitch(kLookingUp);
    }
}

TEST_F(GlueTest, EscapeDuringAHeroVoiceOverTurnsNothing) {
    ASSERT_TRUE(TolDial_start(4));
    ASSERT_TRUE(TolDial_continue());
    EXPECT_EQ(TolDial_GetDialog().GetCurrentSpeaker(), "H1");
    EXPECT_EQ(TolDial_GetDialog().GetCurrentReplyMode(), kDlgKindVoiceOver);
    // No turn was made for the voice-over, so the stop must not turn back either: that would leave
    // the yaw half a turn off.
    TolDial_stop();
    ExpectRestored();
}

TEST_F(GlueTest, ANewDialStopsTheRunningDialogueFirst) {
    // Setting empty hooks is a way to get the current ones. They are copied so that only the three
    // dialogue hooks change, and put back at the end.
    InterpHooks hooks = Interp_SetHooks(InterpHooks());
    InterpHooks ours = hooks;
    ours.isDialogueRunning = TolDial_IsDialogueRunning;
    ours.startDialogue = [](std::int32_t n) { TolDial_start(n); };
    ours.stopDialogue = TolDial_stop;
    Interp_SetHooks(ours);
    RunOneCommand("(DIAL=5)");
    ASSERT_TRUE(TolDial_continue()); // the hero: turned
    ASSERT_TRUE(ClickAndContinue()); // a close-up voice-over: turned back
    ASSERT_TRUE(ClickAndContinue()); // DS: pitched
    EXPECT_TRUE(TolDial_GetCameraChanges().pitchedDS);
    Interp_SetStopped(false);
    RunOneCommand("(DIAL=3)");
    EXPECT_THAT(Warnings(), testing::Contains(testing::HasSubstr("TolDial_start() sans stop prealable")));
    // The new dialogue starts from the camera as it was before the first.
    EXPECT_TRUE(TolDial_IsDialogueRunning());
    // The new dialogue has shown no reply yet, so any turn, pitch or zoom seen here would be left
    // over from the first one.
    EXPECT_NEAR(AngleDifference(Yaw(), startYaw_), 0.0f, 1e-4f);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-4f);
    EXPECT_NEAR(Degrees(TolWarp_Camera.FieldOfView()), 76.0f, 1e-3f);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopDial);
    Interp_SetStopped(false);
    TolDial_stop();
    // The loop type must be the one from before both dialogues: had the second start saved the
    // type in force during the first, this would find kTolLoopDial.
    ExpectRestored();
    Interp_SetHooks(hooks);
}

TEST_F(GlueTest, AStopResumesThePausedScript) {
    ASSERT_TRUE(TolDial_start(3));
    // The pause is set by hand, after the start, so only the stop can have lifted it.
    Interp_SetStopped(true);
    TolDial_stop();
    EXPECT_FALSE(Interp_IsStopped());
}

TEST_F(GlueTest, AChosenSubjectRunsTheTrueConditionsOfTheViews) {
    testing_files::WriteFile(folder_ / "scenar/chapi001.con",
                             interp_testing::Crlf("/INIT\n/FININIT\n/1\n/con (SUJET=11)\n/set (B=2)\n/2\n"
                                                  "/con (SUJET=11)\n/set (C=3)\n/con (B=2)\n/set (D=4)\n"
                                                  "/3\n/con (SUJET=12)\n/set (A=1)\n"));
    ASSERT_TRUE(LoadCurrentChap(1));
    Interp_SetVariable("SUJET", 11);
    Interp_RunConditions();
    // B's run ends at the view line of /2, so the next true condition runs too; C's run ends at a
    // condition line, which ends the pass.
    EXPECT_EQ(Interp_ReadVar("A"), 0);
    EXPECT_EQ(Interp_ReadVar("B"), 2);
    EXPECT_EQ(Interp_ReadVar("C"), 3);
    // B is already 2 when D's condition is reached, so D staying 0 shows that the pass ended there
    // and not that the condition failed.
    EXPECT_EQ(Interp_ReadVar("D"), 0);
}

TEST_F(GlueTest, AStartClearsTheMaterialOptionWord) {
    // Set to 1 first, so that the 0 below is the start's doing.
    Velkgen::Tol3D_ForceOpacity = 1;
    ASSERT_TRUE(TolDial_start(3));
    EXPECT_EQ(Velkgen::Tol3D_ForceOpacity, 0);
    TolDial_stop();
}

TEST_F(GlueTest, DialoguesShownAt800) {
    for (const int n : {44, 82, 83, 84, 85, 86, 87, 88, 187, 188, 189})
        EXPECT_TRUE(TolDial_IsDialDisplayable800(n)) << n;
    // These are mostly the neighbours of the accepted numbers: 43 below 44, 81 and 89 around 82 to
    // 88, 186 and 190 around 187 to 189.
    for (const int n : {0, 43, 81, 89, 90, 186, 190})
        EXPECT_FALSE(TolDial_IsDialDisplayable800(n)) << n;
}

} // namespace
