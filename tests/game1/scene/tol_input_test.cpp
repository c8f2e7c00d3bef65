// The input callbacks and the mouse camera on the headless back end: input scripted on the virtual
// clock, read by the framework's dispatch into the callbacks, and the camera update of the view.
#include "engine/base/display.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/tol_input.h"
#include "platform/clock.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "tests/game1/scene/interp_fixture.h"
#include "tests/game1/scene/warp_camera_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace interp_testing {
namespace {

using platform::HeadlessInput;
using platform::HeadlessWindow;
using warp_testing::Degrees;

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr std::uint32_t kDikReturn = 0x1C;
constexpr std::uint32_t kDikEscape = 0x01;
constexpr std::uint32_t kDikLeftAlt = 0x38;

// What the stand-ins of the other modules saw.
struct Seen {
    std::int32_t loopType = 0;
    bool subjectShown = false;
    bool closeUpObject = false;
    bool closeUpOpen = false;
    bool dialogue = false;
    bool menuMayClose = false;
    platform::WindowHandle window = nullptr;
    std::vector<std::string> calls;
};
Seen g_seen;

TolInputHooks RecordingHooks() {
    TolInputHooks hooks;
    hooks.getLoopType = [] { return g_seen.loopType; };
    hooks.window = [] { return g_seen.window; };
    hooks.toggleFullScreen = [] { g_seen.calls.push_back("full screen"); };
    hooks.isCloseUpObjectShown = [] { return g_seen.closeUpObject; };
    hooks.isCloseUpOpen = [] { return g_seen.closeUpOpen; };
    hooks.isDialogueRunning = [] { return g_seen.dialogue; };
    hooks.stopDialogue = [] { g_seen.calls.push_back("stop dialogue"); };
    hooks.startMenu = [] { g_seen.calls.push_back("start menu"); };
    hooks.stopMenu = [] { g_seen.calls.push_back("stop menu"); };
    hooks.menuMayClose = [] { return g_seen.menuMayClose; };
    return hooks;
}

class Input : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        platform::HeadlessDisplay::Reset();
        HeadlessInput::Reset();
        Velkgen::ResetInputState();
        for (auto it = Velkgen::CDirectDraw::DriverListBegin(); it != Velkgen::CDirectDraw::DriverListEnd();
             ++it)
            if (it->name == "display")
                Velkgen::CDirectDraw::Driver(*it);
        window_ = std::make_unique<Velkgen::CDirectDrawWindow>();
        Velkgen::CPixelFormat screen, depth;
        screen.SetNamed(138);
        depth.SetNamed(161);
        window_->Open(640, 480, screen, 2, depth, "Test");
        g_seen = Seen();
        g_seen.window = window_->window;
        TolInput_Reset();
        TolInput_SetHooks(RecordingHooks());
        TolInput_InstallCallbacks();
        warp_testing::SetUpWarpCamera();
        TolWarp_ZoneList = nullptr;
        TolWarp_ZoneUnderCursor = nullptr;
        TolWarp_TurningFlag = 0;
        TolWarp_GoFlag = 0;
        TolWarp_PersoClicked = false;
        V("LIMITEANGLEWARPY") = 70;
        V("LIMITEANGLEWARPX") = -1;
        Pass(); // the opening's own messages
        // Far from the zero the last press time starts at.
        platform::VirtualClock::Advance(1.0);
    }
    void TearDown() override {
        window_.reset();
        Velkgen::ResetInputState();
        TolInput_Reset();
        warp_testing::SetUpWarpCamera();
        Velkgen::CDirectDraw::SetWindowSurfaceRelease(nullptr);
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        HeadlessInput::Reset();
        InterpTest::TearDown();
    }

    static double Now() { return platform::VirtualClock::Seconds(); }
    // One scheduler pass of the framework's dispatch.
    static void Pass() { Velkgen::DXDispatch(&Velkgen::DispatchEvent()); }
    // A press and a release, each read by its own pass.
    static void Click(int button) {
        HeadlessInput::ButtonDown(button, Now());
        Pass();
        HeadlessInput::ButtonUp(button, Now());
        Pass();
    }
    static void Move(int dx, int dy) {
        HeadlessInput::MouseMove(dx, dy, Now());
        Pass();
    }
    static void Angles(double* yaw, double* pitch) { warp_testing::ViewAngles(yaw, pitch); }

private:
    Velkgen::CDirectDrawInit init_;
    std::unique_ptr<Velkgen::CDirectDrawWindow> window_;
};

struct InputCase {
    const char* name;
    std::function<void()> run;
};

TEST_F(Input, EdgeCases) {
    const InputCase cases[] = {
        {"the pitch stops at 70 degrees; the yaw turns a full circle",
         [] {
             for (int i = 0; i < 40; ++i) {
                 Move(0, -300); // forward: the view goes up
                 TolWarp_UpdateCamera();
                 double yaw = 0, pitch = 0;
                 Angles(&yaw, &pitch);
                 ASSERT_LE(std::fabs(Degrees(pitch)), 70.0 + 1e-3);
             }
             double yaw = 0, pitch = 0;
             Angles(&yaw, &pitch);
             EXPECT_NEAR(std::fabs(Degrees(pitch)), 70.0, 1e-3);
             // Pulled back on the frame it passed, and the pitch inertia stopped.
             EXPECT_EQ(TolWarp_MousePitch, 0.0f);
             double turned = 0, last = yaw;
             for (int i = 0; i < 200; ++i) {
                 Move(400, 0);
                 TolWarp_UpdateCamera();
                 Angles(&yaw, &pitch);
                 turned += warp_testing::AngleDifference(yaw, last);
                 last = yaw;
             }
             EXPECT_GT(std::fabs(Degrees(turned)), 360.0);
         }},
        {"a yaw limit holds the view within it",
         [] {
             Interp_Variables[Interp_VariableId("LIMITEANGLEWARPX")] = 30;
             warp_testing::LookAt(0, 0);
             for (int i = 0; i < 30; ++i) {
                 Move(-500, 0); // left: the yaw rises
                 TolWarp_UpdateCamera();
                 double yaw = 0, pitch = 0;
                 Angles(&yaw, &pitch);
                 ASSERT_LE(Degrees(yaw), 30.0 + 1e-3);
             }
             double yaw = 0, pitch = 0;
             Angles(&yaw, &pitch);
             EXPECT_NEAR(Degrees(yaw), 30.0, 1e-3);
         }},
        {"two presses 0.15 s apart make a double press; 0.25 s apart do not",
         [] {
             Click(kLeft);
             EXPECT_EQ(TolMouse_ClicFlag, 1);
             EXPECT_EQ(TolMouse_DoubleFlag, 0);
             platform::VirtualClock::Advance(0.15);
             Click(kLeft);
             EXPECT_EQ(TolMouse_DoubleFlag, 1);
             platform::VirtualClock::Advance(0.25);
             Click(kLeft);
             EXPECT_EQ(TolMouse_DoubleFlag, 0);
         }},
        {"forward raises the view, or lowers it when inverted",
         [] {
             Move(0, -100);
             EXPECT_GT(TolWarp_MousePitch, 0.0f); // a positive turn lowers the pitch: toward the up face
             TolWarp_ResetMouseDeltas();
             TolMouse_InvertY = 1;
             Move(0, -100);
             EXPECT_LT(TolWarp_MousePitch, 0.0f);
         }},
        {"a right press in the menu only sets the right-click flag",
         [] {
             g_seen.loopType = 5;
             Click(kRight);
             EXPECT_EQ(TolMouse_RightFlag, 1);
             EXPECT_EQ(TolWarp_FreeCursor, 0);
         }},
        {"a right press while the subjects are shown does not toggle the free cursor",
         [] {
             TolWarp_PersoClicked = true;
             TolWarp_MouseYaw = 0.5f;
             Click(kRight);
             EXPECT_EQ(TolWarp_FreeCursor, 0);
             EXPECT_EQ(TolMouse_RightFlag, 0);
             EXPECT_EQ(TolWarp_MouseYaw, 0.0f);
             EXPECT_EQ(HeadlessWindow::Pointer(), (platform::PointerPoint{320, 240}));
         }},
        {"a right press during a dialogue resets the cursor",
         [] {
             g_seen.dialogue = true;
             Velkgen::TolSpr_set_curseur_num(7);
             Click(kRight);
             EXPECT_EQ(TolWarp_FreeCursor, 0);
             EXPECT_EQ(TolMouse_RightFlag, 0);
             EXPECT_NE(Velkgen::TolSpr_get_curseur_num(), 7);
         }},
        {"the right button toggles the free cursor, sprite 40 of the interface bank; turning it off drops "
         "the object in hand",
         [] {
             static int interfaceBank;
             TolMenuHooks menu = TolMenu_SetHooks(TolMenuHooks());
             TolMenuHooks withBank = menu;
             withBank.interfaceBank = [] { return reinterpret_cast<Velkgen::SprBankData*>(&interfaceBank); };
             TolMenu_SetHooks(withBank);
             Interp_Variables[Interp_VariableId("OBJETENMAIN")] = 4;
             TolWarp_MousePitch = 0.2f;
             Click(kRight);
             TolMenu_SetHooks(menu);
             EXPECT_EQ(TolWarp_FreeCursor, 1);
             EXPECT_EQ(TolMouse_RightFlag, 1);
             EXPECT_EQ(TolMouse_X, 320);
             EXPECT_EQ(TolMouse_Y, 240);
             EXPECT_EQ(TolWarp_MousePitch, 0.0f);
             EXPECT_EQ(Velkgen::TolSpr_get_curseur_bank(),
                       reinterpret_cast<Velkgen::SprBankData*>(&interfaceBank));
             EXPECT_EQ(Velkgen::TolSpr_get_curseur_num(), kTolMouseFreeCursorSprite);
             Velkgen::TolSpr_clear_curseur();
             EXPECT_EQ(Interp_Variables[Interp_VariableId("OBJETENMAIN")], 4);
             TolMouse_RightFlag = 0;
             Click(kRight);
             EXPECT_EQ(TolWarp_FreeCursor, 0);
             EXPECT_EQ(TolMouse_RightFlag, 1);
             EXPECT_EQ(Interp_Variables[Interp_VariableId("OBJETENMAIN")], 0);
         }},
        {"the free cursor stays on the screen",
         [] {
             Move(5000, 7000);
             EXPECT_EQ(TolMouse_X, 639);
             EXPECT_EQ(TolMouse_Y, 479);
             Move(-9000, -9000);
             EXPECT_EQ(TolMouse_X, 0);
             EXPECT_EQ(TolMouse_Y, 0);
             // Each move puts the system cursor back at the centre.
             EXPECT_EQ(HeadlessWindow::PointerPlacements().back(), (platform::PointerPoint{320, 240}));
         }},
        {"Alt and Return toggle the full screen; Return alone does not",
         [] {
             HeadlessInput::KeyPress(kDikReturn, Now());
             Pass();
             EXPECT_TRUE(g_seen.calls.empty());
             EXPECT_EQ(TolKey_Last, 0); // released
             HeadlessInput::KeyDown(kDikLeftAlt, Now());
             HeadlessInput::KeyDown(kDikReturn, Now());
             Pass();
             EXPECT_EQ(g_seen.calls, std::vector<std::string>{"full screen"});
             EXPECT_EQ(TolKey_Last, 28);
             HeadlessInput::KeyUp(kDikReturn, Now());
             HeadlessInput::KeyUp(kDikLeftAlt, Now());
             Pass();
         }},
        {"the button-held flag falls only when the left button alone was down",
         [] {
             HeadlessInput::ButtonDown(kLeft, Now());
             Pass();
             EXPECT_EQ(TolMouse_HeldFlag, 1);
             HeadlessInput::ButtonUp(kLeft, Now());
             Pass();
             EXPECT_EQ(TolMouse_HeldFlag, 0);
             g_seen.loopType = 5;
             HeadlessInput::ButtonDown(kLeft, Now());
             HeadlessInput::ButtonDown(kRight, Now());
             Pass();
             HeadlessInput::ButtonUp(kLeft, Now());
             Pass();
             EXPECT_EQ(TolMouse_HeldFlag, 1);
             HeadlessInput::ButtonUp(kRight, Now());
             Pass();
         }},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        TolInput_Reset();
        TolInput_SetHooks(RecordingHooks());
        const platform::WindowHandle window = g_seen.window;
        g_seen = Seen();
        g_seen.window = window;
        warp_testing::SetUpWarpCamera();
        TolWarp_PersoClicked = false;
        V("LIMITEANGLEWARPY") = 70;
        V("LIMITEANGLEWARPX") = -1;
        platform::VirtualClock::Advance(1.0);
        c.run();
    }
}

TEST_F(Input, EscapeByLoopType) {
    const struct {
        std::int32_t loopType;
        bool mayClose;
        std::vector<std::string> calls;
    } cases[] = {
        {0, false, {"start menu"}},    {1, false, {}},
        {2, false, {"stop dialogue"}}, {5, false, {}},
        {5, true, {"stop menu"}},      {9, false, {}},
        {10, false, {"start menu"}},   {11, false, {"start menu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loopType);
        g_seen.calls.clear();
        g_seen.loopType = c.loopType;
        g_seen.menuMayClose = c.mayClose;
        HeadlessInput::KeyDown(kDikEscape, Now());
        Pass();
        EXPECT_EQ(TolKey_Last, 1);
        HeadlessInput::KeyUp(kDikEscape, Now());
        Pass();
        EXPECT_EQ(TolKey_Last, 0);
        EXPECT_EQ(g_seen.calls, c.calls);
    }
}

// A press and a release at the same moment (a tap quicker than one pass): the click still counts, and the
// canoe puzzle still reads the key, once.
TEST_F(Input, APressAndReleaseWithinOnePassStillCount) {
    HeadlessInput::ButtonDown(kLeft, Now());
    HeadlessInput::ButtonUp(kLeft, Now());
    Pass();
    EXPECT_EQ(TolMouse_ClicFlag, 1);
    EXPECT_EQ(TolMouse_HeldFlag, 1);
    Pass();
    EXPECT_EQ(TolMouse_HeldFlag, 0);

    g_seen.loopType = 9;
    HeadlessInput::KeyPress(kDikEscape, Now());
    Pass();
    EXPECT_EQ(TolKey_Last, 0);
    EXPECT_EQ(TolKey_ReadLast(), 1);
    EXPECT_EQ(TolKey_ReadLast(), 0);
    // Held, it reads as long as it is down; cleared, it is gone.
    HeadlessInput::KeyDown(kDikEscape, Now());
    Pass();
    EXPECT_EQ(TolKey_ReadLast(), 1);
    EXPECT_EQ(TolKey_ReadLast(), 1);
    TolKey_ClearLast();
    EXPECT_EQ(TolKey_ReadLast(), 0);
    HeadlessInput::KeyUp(kDikEscape, Now());
    HeadlessInput::KeyPress(kDikReturn, Now());
    Pass();
    TolKey_ClearLast();
    EXPECT_EQ(TolKey_ReadLast(), 0);
    EXPECT_TRUE(g_seen.calls.empty());
}

// Only the view and the dialogue take the mouse's moves for the camera; under a menu page, a video or a
// puzzle the cursor moves but nothing is owed to the camera.
TEST_F(Input, MovesTurnTheCameraOnlyWhereTheViewTakesThem) {
    const struct {
        std::int32_t loopType;
        bool turns;
    } cases[] = {{0, true}, {1, false}, {2, true}, {5, false}, {9, false}, {10, false}, {11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loopType);
        g_seen.loopType = c.loopType;
        TolWarp_ResetMouseDeltas();
        TolMouse_X = 100;
        Move(40, 30);
        EXPECT_EQ(TolMouse_X, 140);
        EXPECT_EQ(TolWarp_MouseYaw != 0.0f, c.turns);
        EXPECT_EQ(TolWarp_MousePitch != 0.0f, c.turns);
    }
}

// The view turns with the mouse (and a window then holds the pointer) only in the view or a dialogue with
// the cursor at the centre; the free cursor, the subjects, the menus, the videos, the canoe, the messages
// and the close-ups draw an arrow at the pointer.
TEST_F(Input, TheViewTurnsOnlyWithTheCursorAtTheCentre) {
    const struct {
        std::int32_t loopType;
        bool freeCursor;
        bool subjects;
        bool turns;
    } cases[] = {{0, false, false, true},  {2, false, false, true},   {0, true, false, false},
                 {0, false, true, false},  {1, false, false, false},  {5, false, false, false},
                 {9, false, false, false}, {10, false, false, false}, {11, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loopType << " " << c.freeCursor << " " << c.subjects);
        g_seen.loopType = c.loopType;
        TolWarp_FreeCursor = c.freeCursor ? 1 : 0;
        TolWarp_PersoClicked = c.subjects;
        EXPECT_EQ(TolMouse_ViewTurns(), c.turns);
        TolMouse_HoldPointer();
    }
    TolWarp_FreeCursor = 0;
    TolWarp_PersoClicked = false;
    g_seen.loopType = 0;
    g_seen.closeUpObject = true;
    EXPECT_FALSE(TolMouse_ViewTurns()) << "the close-up object";
    g_seen.closeUpObject = false;
}

// A free pointer gone off the window is over nothing the game draws, from the next tick on, whatever place
// it was last seen at; held buttons and the canoe's stone in hand keep the arrow where it was (the canoe
// told the pointer is away, to light nothing).
TEST_F(Input, AFreePointerOffTheWindowIsOverNothing) {
    const struct {
        std::int32_t loopType;
        bool buttonHeld;
        bool away;
    } cases[] = {{5, false, true},  {7, false, true}, {8, false, true}, {2, false, true},
                 {11, false, true}, {5, true, false}, {9, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loopType << " " << c.buttonHeld);
        g_seen.loopType = c.loopType;
        TolWarp_PersoClicked = c.loopType == 2;
        HeadlessInput::PointerPlaced(639, 479, Now());
        Pass();
        ASSERT_EQ(TolMouse_X, 639);
        if (c.buttonHeld) {
            HeadlessInput::ButtonDown(0, Now());
            Pass();
        }
        HeadlessInput::PointerInside(false, Now());
        TolMouse_HoldPointer();
        EXPECT_EQ(TolMouse_X, c.away ? kTolMouseAway : 639);
        EXPECT_EQ(TolMouse_Y, c.away ? kTolMouseAway : 479);
        // The canoe keeps its arrow where it was, and is told the pointer is away.
        EXPECT_EQ(TolMouse_PointerAway(), !c.buttonHeld);
        if (c.buttonHeld) {
            HeadlessInput::ButtonUp(0, Now());
            Pass();
        }
        // Back at the very place it left from, with no motion to tell (the motion out and the motion in
        // add up to nothing): the arrow is there again.
        HeadlessInput::PointerInside(true, Now());
        Pass();
        TolMouse_HoldPointer();
        EXPECT_EQ(TolMouse_X, 639);
        EXPECT_EQ(TolMouse_Y, 479);
        EXPECT_FALSE(TolMouse_PointerAway());
        HeadlessInput::PointerPlaced(300, 200, Now());
        Pass();
        TolMouse_HoldPointer();
        EXPECT_EQ(TolMouse_X, 300);
        EXPECT_FALSE(TolMouse_PointerAway());
        EXPECT_EQ(TolMouse_Y, 200);
        TolMouse_ClicFlag = 0;
        TolMouse_HeldFlag = 0;
    }
    TolWarp_PersoClicked = false;
    g_seen.loopType = 0;
}

// A pointer that reports positions (a tablet, a remote desktop) carries the arrow with it: the arrow is where
// it is, the camera turns by the distance between two positions, and the pointer is never taken back to the
// centre. The hand's relative motion plays as before.
TEST_F(Input, APointerThatReportsPositionsCarriesTheArrow) {
    const std::size_t placed = HeadlessWindow::PointerPlacements().size();
    HeadlessInput::PointerPlaced(200, 150, Now());
    Pass();
    EXPECT_EQ(TolMouse_X, 200);
    EXPECT_EQ(TolMouse_Y, 150);
    TolWarp_ResetMouseDeltas();
    HeadlessInput::PointerPlaced(260, 130, Now());
    Pass();
    EXPECT_EQ(TolMouse_X, 260);
    EXPECT_EQ(TolMouse_Y, 130);
    EXPECT_FLOAT_EQ(TolWarp_MouseYaw, 60.0f / 2000.0f);
    EXPECT_FLOAT_EQ(TolWarp_MousePitch, 20.0f / 2000.0f);
    TolMouse_CentreCursor();
    EXPECT_EQ(HeadlessWindow::PointerPlacements().size(), placed);

    // The free cursor starts under the pointer, and a press acts there.
    Click(kRight);
    ASSERT_EQ(TolWarp_FreeCursor, 1);
    EXPECT_EQ(TolMouse_X, 260);
    EXPECT_EQ(TolMouse_Y, 130);
    TolMouse_X = 0;
    Click(kLeft);
    EXPECT_EQ(TolMouse_X, 260);

    // The hand's motion again: the arrow moves by it and the pointer goes back to the centre.
    Move(10, 5);
    EXPECT_EQ(TolMouse_X, 270);
    EXPECT_EQ(TolMouse_Y, 135);
    ASSERT_EQ(HeadlessWindow::PointerPlacements().size(), placed + 1);
    EXPECT_EQ(HeadlessWindow::PointerPlacements().back(), (platform::PointerPoint{320, 240}));
}

// On an 800 x 600 screen the menus and videos are drawn at 640 x 480 and enlarged: a pointer's place on the
// screen's picture is taken into the pixels the arrow is drawn in, and the hand's motion keeps the arrow
// inside them. The view, drawn at 800 x 600, takes the place as it is.
TEST_F(Input, AtEightHundredTheArrowLiesInThePixelsTheGameDraws) {
    TolDisplay_SetStartScreen(800, 600, false);
    TolDisplay_EnableRenderWarp800(false, "test");
    g_seen.loopType = 5;
    HeadlessInput::PointerPlaced(400, 300, Now());
    Pass();
    EXPECT_EQ(TolMouse_X, 320);
    EXPECT_EQ(TolMouse_Y, 240);
    HeadlessInput::PointerPlaced(600, 450, Now());
    Pass();
    EXPECT_EQ(TolMouse_X, 480);
    EXPECT_EQ(TolMouse_Y, 360);
    Move(500, 500);
    EXPECT_EQ(TolMouse_X, 639);
    EXPECT_EQ(TolMouse_Y, 479);

    TolDisplay_EnableRenderWarp800(true, "test");
    g_seen.loopType = 0;
    HeadlessInput::PointerPlaced(600, 450, Now());
    Pass();
    EXPECT_EQ(TolMouse_X, 600);
    EXPECT_EQ(TolMouse_Y, 450);

    TolDisplay_SetStartScreen(640, 480, false);
    TolDisplay_EnableRenderWarp800(false, "test");
}

// A movement counts dx / sensitivity, of which 0.8, 0.64, ... are applied on the following frames.
TEST_F(Input, OneMoveTurnsByFourTimesItsShare) {
    for (const std::int32_t sensitivity : {2000, 500}) {
        SCOPED_TRACE(sensitivity);
        TolMouse_Sensitivity = sensitivity;
        warp_testing::LookAt(0, 0);
        Move(100, 0);
        for (int frame = 0; frame < 60; ++frame)
            TolWarp_UpdateCamera();
        double yaw = 0, pitch = 0;
        Angles(&yaw, &pitch);
        EXPECT_NEAR(yaw, -4.0 * 100 / sensitivity, 1e-4);
        EXPECT_NEAR(pitch, 0.0, 1e-6);
    }
}

// While the automatic turn runs the mouse does not turn the camera; its end raises the go flag.
TEST_F(Input, TheAutomaticTurnTakesOverTheCamera) {
    warp_testing::LookAt(0, 0);
    TolWarp_TurningFlag = TolWarp_StartTurn(warp_testing::Radians(30), 0.0f);
    ASSERT_EQ(TolWarp_TurningFlag, 1);
    Move(-2000, 0);
    int frames = 0;
    while (TolWarp_TurningFlag != 0 && frames < 100) {
        TolWarp_UpdateCamera();
        ++frames;
    }
    EXPECT_EQ(TolWarp_GoFlag, 1);
    double yaw = 0, pitch = 0;
    Angles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 30.0, 0.1);
    EXPECT_NE(TolWarp_MouseYaw, 0.0f); // still owed, for after the move
}

// The seams the other modules reach the mouse and the camera through.
TEST_F(Input, SeamsReachTheMouseStateAndTheCamera) {
    // The modules' own hooks come back after the test.
    const TolWamHooks wam = TolWam_SetHooks(TolWamHooks());
    TolWam_SetHooks(wam);
    const TolHnmHooks hnm = TolHnm_SetHooks(TolHnmHooks());
    TolHnm_SetHooks(hnm);
    const Velkgen::TolSprHooks sprite = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    Velkgen::TolSpr_SetHooks(sprite);
    const TolDisplayHooks screen = TolDisplay_SetHooks(TolDisplayHooks());
    TolDisplay_SetHooks(screen);
    struct Restore {
        TolWamHooks wam;
        TolHnmHooks hnm;
        Velkgen::TolSprHooks sprite;
        TolDisplayHooks screen;
        ~Restore() {
            TolWam_SetHooks(wam);
            TolHnm_SetHooks(hnm);
            Velkgen::TolSpr_SetHooks(sprite);
            TolDisplay_SetHooks(screen);
        }
    } restore{wam, hnm, sprite, screen};

    TolInput_InstallSeams();
    TolMouse_ClicFlag = 1;
    TolMouse_DoubleFlag = 1;
    TolMouse_RightFlag = 1;
    TolWarp_FreeCursor = 1;
    // The script's CINEMA clears the four flags.
    RunOneCommand("(CINEMA=5)");
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    EXPECT_EQ(TolMouse_DoubleFlag, 0);
    EXPECT_EQ(TolMouse_RightFlag, 0);
    EXPECT_EQ(TolWarp_FreeCursor, 0);

    RunOneCommand("(AngleWarpXNow=0)");
    double yaw = 0, pitch = 0;
    Angles(&yaw, &pitch);
    EXPECT_NEAR(Degrees(yaw), 90.0, 1e-3); // the rest direction

    TolMouse_X = 12;
    TolMouse_Y = 34;
    Velkgen::TolSprHooks spr = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    Velkgen::TolSpr_SetHooks(spr);
    ASSERT_NE(spr.mousePosition, nullptr);
    int x = 0, y = 0;
    spr.mousePosition(&x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);

    TolDisplayHooks display = TolDisplay_SetHooks(TolDisplayHooks());
    TolDisplay_SetHooks(display);
    ASSERT_NE(display.viewCamera, nullptr);
    EXPECT_EQ(display.viewCamera(), &TolWarp_Camera);

    // The video player's click flags.
    const TolHnmHooks video = TolHnm_SetHooks(TolHnmHooks());
    TolHnm_SetHooks(video);
    TolMouse_ClicFlag = 1;
    TolMouse_DoubleFlag = 1;
    EXPECT_TRUE(video.isClicked());
    EXPECT_TRUE(video.isDoubleClicked());
    video.clearClick();
    EXPECT_EQ(TolMouse_ClicFlag, 0);

    // The scene's turn and the zone's direction.
    const TolWamHooks scene = TolWam_SetHooks(TolWamHooks());
    TolWam_SetHooks(scene);
    ASSERT_NE(scene.startTurn, nullptr);
    ASSERT_NE(scene.zoneAngles, nullptr);
    ASSERT_NE(scene.centreCursor, nullptr);
    warp_testing::LookAt(0, 0);
    EXPECT_EQ(scene.startTurn(0.5f, 0.0f), 1);
}

} // namespace
} // namespace interp_testing
