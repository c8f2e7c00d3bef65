// The per-frame task, the timer task, the view mode, entering views and scenes, and the input bindings.
#include "game2/script/script_vars.h"
#include "tests/game2/core/game_window_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using game_fakes::Answer;
using game_fakes::Stack;
using game_fakes::TakeCalls;
using Calls = std::vector<std::string>;

namespace {

constexpr double kStep = static_cast<double>(3.1415927f) * 0.005;

// DirectInput codes of the keys the frame task reads.
constexpr std::uint32_t kDikEscape = 0x01, kDikSpace = 0x39, kDikUp = 0xC8, kDikLeft = 0xCB, kDikRight = 0xCD,
                        kDikDown = 0xD0;

std::int32_t IntVar(const char* name) {
    return SystemIntVars().GetValue(SystemIntVars().Find(name));
}

class GameFrameTest : public game_testing::GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // A started view on the stack.
        game_.PushMode(ModeView);
        game_.SetModeStarted(0, true);
        game_.previousFrameTime = static_cast<std::int32_t>(AppClock.GetElapsedTime());
        TakeCalls();
    }
    // A frame after ms of AppClock: its frame factor is ms x 0.015 x the speed factor.
    void Frame(std::int32_t ms) {
        platform::VirtualClock::AdvanceNanoseconds(static_cast<std::int64_t>(ms) * 1'000'000);
        game_.FrameTask();
    }
};

TEST_F(GameFrameTest, BorderZonesTurnTheView) {
    struct Case {
        int x, y;
        std::int32_t zone;
        int h, v;
    };
    const Case cases[] = {
        {100, 10, 0, 0, 50},   {630, 5, 1, 70, 55},    {600, 240, 2, 40, 0}, {639, 479, 3, 79, -59},
        {320, 470, 4, 0, -50}, {10, 470, 5, -70, -50}, {0, 200, 6, -80, 0},  {20, 30, 7, -60, 30},
        {320, 240, -1, 0, 0},  {80, 60, -1, 0, 0},     {560, 420, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        PointerTo(c.x, c.y);
        Frame(200);
        const double f = 200 * 0.015;
        EXPECT_EQ(game_.borderZone, c.zone);
        EXPECT_EQ(game_.cursorX, c.x);
        EXPECT_EQ(game_.cursorY, c.y);
        EXPECT_DOUBLE_EQ(game_.deltaAlpha, (c.h * kStep * 0.0125) * f);
        EXPECT_DOUBLE_EQ(game_.deltaBeta, (c.v * kStep * (1.0 / 60.0)) * f);
        EXPECT_EQ(game_.cursor.GetIndex(), c.zone + 1);
    }
    // Right after a screen closes the bottom border does not turn for one second; the top one does.
    game_.StartScreenDelay(1);
    PointerTo(320, 470);
    Frame(200);
    EXPECT_EQ(game_.borderZone, -1);
    EXPECT_EQ(game_.deltaBeta, 0);
    PointerTo(320, 10);
    Frame(200);
    EXPECT_EQ(game_.borderZone, 0);
    EXPECT_GT(game_.deltaBeta, 0);
    PointerTo(320, 470);
    Frame(700);
    EXPECT_EQ(game_.borderZone, 4);
}

TEST_F(GameFrameTest, ArrowKeysAndTheFrameFactor) {
    struct Case {
        std::vector<std::uint32_t> keys;
        int alpha, beta;
    };
    const Case cases[] = {
        {{kDikLeft}, -1, 0},
        {{kDikRight}, 1, 0},
        {{kDikLeft, kDikRight}, 1, 0},
        {{kDikUp}, 0, 1},
        {{kDikDown}, 0, -1},
        {{kDikUp, kDikDown}, 0, -1},
        {{kDikLeft, kDikUp, kDikDown, kDikRight}, 1, -1},
    };
    PointerTo(320, 240);
    game_.SetTurnSpeed(4);
    for (const Case& c : cases) {
        for (std::uint32_t key : c.keys)
            platform::HeadlessInput::KeyDown(key);
        Pass();
        Frame(100);
        const double f = 100 * 0.015 * 2.0;
        EXPECT_DOUBLE_EQ(game_.deltaAlpha, c.alpha * kStep * f);
        EXPECT_DOUBLE_EQ(game_.deltaBeta, c.beta * kStep * f);
        for (std::uint32_t key : c.keys)
            platform::HeadlessInput::KeyUp(key);
        Pass();
    }
}

// A key pressed and let go between two frames turns the view in the next frame, and only in it.
TEST_F(GameFrameTest, AKeyTapBetweenTwoFramesTurnsInOne) {
    const struct {
        std::uint32_t key;
        int alpha, beta;
    } cases[] = {{kDikLeft, -1, 0}, {kDikRight, 1, 0}, {kDikUp, 0, 1}, {kDikDown, 0, -1}};
    PointerTo(320, 240);
    Velkgen::KeyDownCallback = Velkgen::KeyCallbackHolder(
        Velkgen::FunctionCallback<Velkgen::KeyEvent>(+[](Velkgen::KeyEvent) { KeyInput_KeyDown(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        platform::HeadlessInput::KeyPress(c.key);
        Pass();
        Frame(100);
        EXPECT_DOUBLE_EQ(game_.deltaAlpha, c.alpha * kStep * 1.5);
        EXPECT_DOUBLE_EQ(game_.deltaBeta, c.beta * kStep * 1.5);
        Frame(100);
        EXPECT_EQ(game_.deltaAlpha, 0);
        EXPECT_EQ(game_.deltaBeta, 0);
    }
}

// The pointer outside the window is held at the picture's edge, but turns nothing.
TEST_F(GameFrameTest, APointerOutsideTheWindowIsAtNoBorder) {
    PointerTo(0, 240);
    platform::HeadlessInput::PointerInside(false);
    Frame(100);
    EXPECT_EQ(game_.borderZone, -1);
    EXPECT_EQ(game_.deltaAlpha, 0);
    platform::HeadlessInput::PointerInside(true);
    Frame(100);
    EXPECT_EQ(game_.borderZone, 6);
    EXPECT_LT(game_.deltaAlpha, 0);
}

// Gone off the window by any edge, the pointer is over nothing the modes draw (no button, zone or bar keeps
// it), whatever place in the picture it was last seen at; a held button keeps a drag at that place.
TEST_F(GameFrameTest, APointerOffTheWindowIsOverNothing) {
    const struct { int x, y; } lastSeen[] = {{639, 479}, {0, 479}, {639, 0}, {0, 0}, {320, 479}, {320, 240}};
    for (const auto& at : lastSeen) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        PointerTo(at.x, at.y);
        Frame(50);
        EXPECT_EQ(game_.cursorX, at.x);
        EXPECT_EQ(game_.cursorY, at.y);
        platform::HeadlessInput::PointerInside(false);
        Frame(50);
        EXPECT_EQ(game_.cursorX, Game::kPointerAway);
        EXPECT_EQ(game_.cursorY, Game::kPointerAway);
        MouseInput_ButtonDown(1);
        Frame(50);
        EXPECT_EQ(game_.cursorX, at.x);
        EXPECT_EQ(game_.cursorY, at.y);
        MouseInput_ButtonUp(0);
        platform::HeadlessInput::PointerInside(true);
        Frame(50);
        EXPECT_EQ(game_.cursorX, at.x);
        EXPECT_EQ(game_.cursorY, at.y);
    }
}

TEST_F(GameFrameTest, MouseLookKeepsThePointerAtTheCentre) {
    game_.SetMouseMode(2);
    PointerTo(420, 140);
    Frame(100);
    EXPECT_EQ(game_.borderZone, 1);
    EXPECT_DOUBLE_EQ(game_.deltaAlpha, (100 * kStep * 0.0125) * 1.5);
    EXPECT_DOUBLE_EQ(game_.deltaBeta, (100 * kStep / 60.0) * 1.5);
    EXPECT_EQ(game_.cursorX, 320);
    EXPECT_EQ(game_.cursorY, 240);
    ASSERT_FALSE(platform::HeadlessWindow::PointerPlacements().empty());
    EXPECT_EQ(platform::HeadlessWindow::PointerPlacements().back(), (platform::PointerPoint{320, 240}));
    // Mode 2 leaves the cursor shape as the view set it.
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
    // Other modes turn nothing by the mouse and keep the zone.
    game_.SetMouseMode(5);
    PointerTo(5, 5);
    Frame(100);
    EXPECT_EQ(game_.borderZone, 1);
    EXPECT_EQ(game_.deltaAlpha, 0);
}

TEST_F(GameFrameTest, ALockedViewAndAnInactiveDisplayDoNotTurn) {
    PointerTo(5, 240);
    game_.LockView();
    Frame(100);
    Calls calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "turnAlpha"), 0);
    game_.UnlockView();
    Frame(100);
    calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "turnAlpha"), 1);
    // Inactive, both tasks do nothing.
    game_.display->active = false;
    const int presents = platform::HeadlessDisplay::PresentCount();
    Frame(100);
    game_.TimerTask();
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presents);
    EXPECT_FALSE(game_.timerTick);
}

TEST_F(GameFrameTest, ADrawnFramePresentsAndAnEmptyStackWaits) {
    int presents = platform::HeadlessDisplay::PresentCount();
    Frame(10);
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presents + 1);
    game_.ClearModes();
    presents = platform::HeadlessDisplay::PresentCount();
    Frame(10);
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presents);
}

// A display lost while the modes change the state finds it not to be written; between frames it may be.
TEST_F(GameFrameTest, TheStateIsWritableOnlyBetweenFrames) {
    static Game* game = nullptr;
    static std::vector<bool> seen;
    game = &game_;
    seen.clear();
    GetGameHooks().view.updateCursor = [] { seen.push_back(game->stateWritable); };
    game_.stateWritable = true;
    Frame(10);
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_TRUE(game_.stateWritable);
    EXPECT_TRUE(game_.SaveOnLostDisplay());
}

TEST_F(GameFrameTest, ClickAndHoverRunTheLoopPartOnce) {
    PointerTo(320, 240);
    Answer().mouseOverChanged = true;
    MouseInput_ButtonDown(1);
    MouseInput_ButtonUp(0);
    Frame(10);
    EXPECT_EQ(TakeCalls(), (Calls{"turnAlpha", "turnBeta", "turnGamma", "onMouseOver", "onMouseClick",
                                  "gotoSection TEMPLE01 1", "run", "processWarpTo", "updateCursor",
                                  "playRandomMusic TEMPLE", "iconBarOnMouse 0", "drawView", "drawDialog+"}));
    // Without input the loop part runs once a second, on the timer's tick.
    Answer().mouseOverChanged = false;
    for (int i = 0; i < 10; ++i) {
        Frame(100);
        if (i == 4)
            game_.TimerTask();
        const Calls calls = TakeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "run"), i == 5 ? 1 : 0) << i;
    }
}

TEST_F(GameFrameTest, AScriptPausedInItsInitPartHoldsTheInput) {
    game_.SetModeStarted(0, false);
    Answer().scriptRun = false;
    Frame(10);
    EXPECT_EQ(TakeCalls(), (Calls{"reloadView", "playAmbient TEMPLE", "gotoSection TEMPLE01 0", "run"}));
    EXPECT_TRUE(game_.viewInitPending);
    // Clicks are not read while it is paused; only the run resumes.
    MouseInput_ButtonDown(1);
    MouseInput_ButtonUp(0);
    Frame(10);
    EXPECT_EQ(TakeCalls(), (Calls{"continue"}));
    // A save asked for meanwhile is written before the run goes on; the autosave comes at the end.
    game_.saveRequested = true;
    game_.requestedSlot = 3;
    Answer().scriptRun = true;
    Frame(10);
    EXPECT_EQ(TakeCalls(), (Calls{"saveGameSlot 3", "continue", "autoSave", "playRandomMusic TEMPLE",
                                  "iconBarOnMouse 0", "drawView", "drawDialog+"}));
    EXPECT_FALSE(game_.saveRequested);
    EXPECT_FALSE(game_.viewInitPending);
    // A paused loop part resumes with the warp.
    Answer().mouseOverChanged = true;
    Answer().scriptRun = false;
    Frame(10);
    EXPECT_TRUE(game_.viewLoopPending);
    TakeCalls();
    Answer().scriptRun = true;
    Frame(10);
    EXPECT_EQ(TakeCalls(), (Calls{"continue", "processWarpTo", "playRandomMusic TEMPLE", "iconBarOnMouse 0",
                                  "drawView", "drawDialog+"}));
}

TEST_F(GameFrameTest, ALegendUnderTheCursorOpensTheEncyclopaedia) {
    Answer().legendPage = "TEMPLE";
    MouseInput_ButtonDown(1);
    MouseInput_ButtonUp(0);
    Frame(10);
    EXPECT_EQ(game_.cursor.GetIndex(), 13);
    EXPECT_EQ(Stack(game_), "0:1 14:0");
    EXPECT_EQ(game_.encyclopediaPage, "TEMPLE");
    game_.ClearModes();
    game_.PushMode(ModeView);
    game_.SetModeStarted(0, true);
    Answer().legendPage = "***";
    Frame(10);
    EXPECT_EQ(game_.top, 0);
}

TEST_F(GameFrameTest, GotoViewAndGotoScene) {
    SystemStrVars().SetValue(SystemStrVars().Find("MOUSE_CLICK"), "Door");
    SystemIntVars().SetValue(SystemIntVars().Find("WARP_TO"), 4);
    EXPECT_TRUE(game_.GotoView(3, Game::kKeepAngle, 0.5f));
    EXPECT_EQ(Stack(game_), "0:0");
    EXPECT_EQ(TakeCalls(), (Calls{"setNextView 3 1.250000 0.500000"}));
    EXPECT_STREQ(SystemStrVars().GetValue(SystemStrVars().Find("MOUSE_CLICK")), "");
    EXPECT_EQ(IntVar("WARP_TO"), 0);
    EXPECT_TRUE(game_.GotoView(4, 0.25f, Game::kKeepAngle));
    EXPECT_EQ(TakeCalls(), (Calls{"setNextView 4 0.250000 -0.500000"}));
    // A view the place does not have changes nothing.
    Answer().hasView = false;
    game_.SetModeStarted(0, true);
    EXPECT_FALSE(game_.GotoView(9, 0, 0));
    EXPECT_EQ(Stack(game_), "0:1");
    EXPECT_EQ(TakeCalls(), Calls{});
    // Scenes: a bare name is taken from the game folder; a failed open changes nothing.
    Answer().hasView = true;
    game_.ClearModes();
    SystemIntVars().SetValue(SystemIntVars().Find("WARP_FROM"), 7);
    EXPECT_TRUE(game_.GotoScene("Temple.wam", 2, 0, 0));
    EXPECT_EQ(TakeCalls(), (Calls{"sceneOpen Data\\Game\\Temple.wam", "setNextView 2 0.000000 0.000000"}));
    EXPECT_EQ(IntVar("WARP_FROM"), 0);
    EXPECT_EQ(Stack(game_), "0:0");
    EXPECT_TRUE(game_.GotoScene("Other\\Court.wam", 1, 0, 0));
    EXPECT_EQ(TakeCalls().front(), "sceneOpen Other\\Court.wam");
    Answer().sceneOpens = false;
    SystemIntVars().SetValue(SystemIntVars().Find("WARP_FROM"), 7);
    EXPECT_FALSE(game_.GotoScene("Gone.wam", 1, 0, 0));
    EXPECT_EQ(IntVar("WARP_FROM"), 7);
}

TEST_F(GameFrameTest, TimerTaskCountsWholeGameSeconds) {
    SystemIntVars().SetValue(SystemIntVars().Find("TIME2"), 10);
    game_.TimerTask(); // the first run adds nothing
    EXPECT_EQ(IntVar("TIME1"), 0);
    EXPECT_TRUE(game_.timerTick);
    platform::VirtualClock::Advance(1.9);
    game_.TimerTask();
    EXPECT_EQ(IntVar("TIME1"), 1);
    EXPECT_EQ(IntVar("TIME2"), 11);
    EXPECT_EQ(IntVar("TIME3"), 1);
    EXPECT_EQ(IntVar("TIME4"), 1);
    // Game time paused behind a screen does not count.
    GameClock.Pause();
    platform::VirtualClock::Advance(30);
    game_.TimerTask();
    EXPECT_EQ(IntVar("TIME1"), 1);
    GameClock.Resume();
    platform::VirtualClock::Advance(3.2);
    game_.TimerTask();
    EXPECT_EQ(IntVar("TIME1"), 4);
}

TEST_F(GameFrameTest, KeyQueueAndClicksOnRelease) {
    for (std::int32_t i = 1; i <= 17; ++i)
        KeyQueue_Push(i, 'a' + i);
    EXPECT_EQ(GameInput().lastKey, 17);
    for (std::int32_t i = 2; i <= 17; ++i)
        EXPECT_EQ(KeyQueue_Pop(), (i << 16) | ('a' + i));
    EXPECT_EQ(KeyQueue_Pop(), 0);
    KeyQueue_Push(5, 0x1234567);
    EXPECT_EQ(KeyQueue_Pop(), (5 << 16) | 0x4567);
    KeyQueue_Push(1, 1);
    KeyQueue_Clear();
    EXPECT_EQ(KeyQueue_Pop(), 0);

    // The framework's bits: 0 left, 1 right, 2 middle. A click is raised when a held button is let go.
    MouseInput_ButtonDown(1 | 2 | 4);
    EXPECT_EQ(GameInput().held, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(game_.HeldButtons(), 7);
    MouseInput_ButtonUp(1 | 4); // the right one goes up
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{0, 0, 1}));
    EXPECT_EQ(game_.HeldButtons(), 3);
    MouseInput_ButtonUp(0);
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{1, 1, 1}));
    // The frame takes the clicks and clears them.
    Frame(10);
    EXPECT_EQ(game_.click, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{}));
    MouseInput_ButtonUp(0); // nothing held: no click
    EXPECT_EQ(GameInput().clicked, (std::array<std::uint8_t, 3>{}));
}

// The screens and puzzles read the buttons held at each frame: a click quicker than a frame still shows
// as held in the next frame, and only in it.
TEST_F(GameFrameTest, AClickBetweenTwoFramesShowsAsHeldInOne) {
    MouseInput_ButtonDown(1);
    MouseInput_ButtonUp(0);
    MouseInput_ButtonDown(2);
    MouseInput_ButtonUp(0);
    Frame(10);
    EXPECT_EQ(game_.HeldButtons(), 1 | 4);
    EXPECT_EQ(game_.click, (std::array<std::uint8_t, 3>{1, 0, 1}));
    Frame(10);
    EXPECT_EQ(game_.HeldButtons(), 0);
    // Held across frames, it shows while held.
    MouseInput_ButtonDown(1);
    Frame(10);
    Frame(10);
    EXPECT_EQ(game_.HeldButtons(), 1);
    MouseInput_ButtonUp(0);
    EXPECT_EQ(game_.HeldButtons(), 0);
}

TEST_F(GameFrameTest, ActivationPausesBothClocks) {
    const std::uint32_t app = AppClock.GetElapsedTime(), gameTime = GameClock.GetElapsedTime();
    platform::HeadlessInput::Focus(false);
    Pass();
    EXPECT_EQ(AppClock.GetPauseDepth(), 1);
    EXPECT_EQ(GameClock.GetPauseDepth(), 1);
    platform::VirtualClock::Advance(8);
    platform::HeadlessInput::Focus(true);
    Pass();
    EXPECT_EQ(AppClock.GetPauseDepth(), 0);
    EXPECT_EQ(GameClock.GetPauseDepth(), 0);
    EXPECT_EQ(AppClock.GetElapsedTime(), app);
    EXPECT_EQ(GameClock.GetElapsedTime(), gameTime);
}

} // namespace
