// The game loop in the test's process: the loop-type switch and RenderWarp800, the tick of each loop type
// and of an inactive window, the intro chain without videos, the autoplay window hook and the exception
// hook.
#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/directx_layer.h"
#include "engine/framework/ms_window.h"
#include "engine/framework/scheduler.h"
#include "engine/tol3d/tol3d.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/tol_warp.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A function-local static gives the hooks and the test bodies one shared log. Tests compare it as
// a whole vector, so the order of entries and any surplus call count as much as their presence.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The reply mode the dialogue's stand-in gives.
int g_replyMode = 0;

class TolMainTest : public base_testing::BaseTest {
protected:
    // Brings the display, input, loop and hook state back to a known start, then installs hooks
    // that only record a name. A test that needs drawing or warp hooks sets them itself, and
    // TearDown replaces those with empty ones.
    void SetUp() override {
        BaseTest::SetUp();
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        TolMain_Reset();
        TolGameSeams_Reset();
        Calls().clear();
        TolMenuHooks menu;
        menu.continue_ = [] { Calls().push_back("menu"); };
        TolMenu_SetHooks(menu);
        TolPuzzleHooks puzzle;
        puzzle.pirogueLoop = [] { Calls().push_back("canoe"); };
        TolPuzzle_SetHooks(puzzle);
        TolDialHooks dial;
        g_replyMode = 0;
        // The global is read at each call, so a test changes the reply mode by assigning
        // g_replyMode and need not install the hook again.
        dial.replyMode = [] { return g_replyMode; };
        dial.display = [] { Calls().push_back("dialogue"); };
        TolDial_SetHooks(dial);
    }
    // The order matters: hooks and surfaces go while the window still exists, then the window
    // closes, and only after that does the driver end. BaseTest::TearDown comes last because it
    // belongs to the base that was set up first.
    void TearDown() override {
        TolMessage_Free();
        TolDraw_SetHooks(TolDrawHooks());
        TolWarp_SetHooks(TolWarpHooks());
        TolWarp_End();
        TolDisplay_FreeOffscreenSurface();
        TolMain_Window().ReleaseSurfaces();
        TolMain_Window().Close();
        Velkgen::DispatchEvent().Stop();
        Velkgen::CDirectDraw::DriverEnd();
        Velkgen::ResetInputState();
        platform::HeadlessInput::Reset();
        platform::HeadlessDisplay::Reset();
        TolGameSeams_Reset();
        TolMain_Reset();
        // OpenWindow and the loop-type test change the start screen, and switching loop types
        // turns RenderWarp800 on and off. Both are put back here so that no test depends on the
        // one before it.
        TolDisplay_SetStartScreen(640, 480, true);
        TolDisplay_EnableRenderWarp800(true, "%s", "test end");
        BaseTest::TearDown();
    }

    // The driver list is made once a process: it is made again at the next use.
    static void ListDriversAgain() {
        Velkgen::CDirectDraw::DriverEnd();
        Velkgen::DirectXLayer& dx = Velkgen::TheDirectXLayer();
        // The pointer, the flag and the list are reset together; with the flag left true, the
        // emptied list would pass for a finished listing.
        dx.currentDriver = nullptr;
        dx.driversListed = false;
        dx.drivers.clear();
    }

    // The game's window, open and active.
    void OpenWindow() {
        // Relecture opens the window with the start screen set just before, and the event rounds
        // that follow let the window become active. The assertion matters to callers because a
        // tick on an inactive window runs no handler.
        TolDisplay_SetStartScreen(640, 480, false);
        Relecture();
        for (int i = 0; i < 3; ++i)
            Velkgen::UpdateEvents();
        ASSERT_TRUE(TolMain_Window().IsActive());
    }
};

TEST_F(TolMainTest, SetLoopTypeGivesThePreviousTypeAndRendersAt800ForTheViewAndMessagesOnly) {
    TolDisplay_SetStartScreen(800, 600, true);
    std::int32_t previous = TolMain_GetLoopType();
    for (std::int32_t type = 0; type <= 12; ++type) {
        SCOPED_TRACE(type);
        // Drops the lines logged so far, so the check below can only match a line written by this
        // switch.
        NewLogLines();
        EXPECT_EQ(TolMain_SetLoopType(type), previous);
        EXPECT_EQ(TolMain_GetLoopType(), type);
        // For type 10 the expected line is "TolDisplay_EnableRenderWarp800(1,
        // TolMain_SetLoopType(10))"; for type 5 it has 0 and 5 instead.
        const bool on = type == 0 || type == 10;
        EXPECT_EQ(TolDisplay_IsRenderWarp800(), on);
        EXPECT_THAT(NewLogLines(),
                    testing::Contains("TolDisplay_EnableRenderWarp800(" + std::to_string(on ? 1 : 0) +
                                      ", TolMain_SetLoopType(" + std::to_string(type) + "))"));
        previous = type;
    }
}

// Every loop type's tick: its handler and the frames it shows. The dialogue draws the view under its
// reply in reply mode 2 and shows no frame of its own in mode -1; the message screen and the big-sprite
// view draw the view, then their text or sprite, and show the frame. The view's drawing is seen by its
// last step, the spider's drawing in puzzle mode 1.
TEST_F(TolMainTest, EachLoopTypeRunsItsHandlerAndTheOthersOnlyClearTheFlag) {
    OpenWindow();
    TolWarp_MainInit();
    TolWarpHooks warp;
    warp.puzzleMode = [] { return 1; };
    warp.spiderDraw = [] { Calls().push_back("view"); };
    TolWarp_SetHooks(warp);
    TolDrawHooks draw;
    draw.sprite = [](const Velkgen::SprBankData*, int sprite, int x, int y, int) {
        Calls().push_back("sprite " + std::to_string(sprite) + " " + std::to_string(x) + " " +
                          std::to_string(y));
    };
    draw.printAt = [](int, int, const char* text) { Calls().push_back(std::string("print ") + text); };
    draw.printBegin = [](const char*, std::uint32_t) {};
    draw.printEnd = [] {};
    // Fixed character sizes keep the layout independent of real fonts: a length of 7 gives 56 by
    // 16.
    draw.textSize = [](const char*, int length, int* width, int* height) {
        *width = 8 * length;
        *height = 16;
    };
    TolDraw_SetHooks(draw);
    const std::string messages = "HELLO=Bonjour\r\n";
    TolMessage_SetText(messages.data(), messages.size());
    // The type is set to the view first, so the assertion after TolMessage_Show proves that
    // showing a message switches the loop by itself. The message stays loaded for the type 10 row,
    // which expects its text, "Bonjour".
    TolLoopType = kTolLoopWarp;
    TolMessage_Show("HELLO", 1);
    ASSERT_EQ(TolLoopType, kTolLoopMessage);

    const struct {
        std::int32_t type;
        int replyMode;
        std::vector<std::string> calls;
        int presents; // frames shown by the tick
    } cases[] = {
        {2, 0, {"dialogue"}, 1},
        {2, 2, {"view", "dialogue"}, 1},
        {2, -1, {"dialogue"}, 0},
        {3, 0, {}, 0},
        {4, 0, {}, 0},
        {5, 0, {"menu"}, 1},
        {6, 0, {}, 0},
        {7, 0, {}, 0},
        {8, 0, {}, 0},
        {9, 0, {"canoe"}, 0},
        {10, 0, {"view", "print Bonjour"}, 1},
        {11, 0, {"view", "sprite 0 320 240"}, 1},
        {12, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ", reply mode " + std::to_string(c.replyMode));
        // Assigned directly rather than through TolMain_SetLoopType, which would also switch
        // RenderWarp800.
        TolLoopType = c.type;
        g_replyMode = c.replyMode;
        Calls().clear();
        // Raised before each tick, so that finding 0 afterwards proves the tick cleared it.
        TolClock_TickFlag = 1;
        // The count keeps growing from row to row, so each row is judged by the difference.
        const int presents = platform::HeadlessDisplay::PresentCount();
        TolMain_Tick(&TolMain_GameEvent);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(platform::HeadlessDisplay::PresentCount() - presents, c.presents);
        EXPECT_EQ(TolClock_TickFlag, 0);
        EXPECT_EQ(TolLoopType, c.type); // no click: every mode stays
    }
}

TEST_F(TolMainTest, AnInactiveWindowOnlyClearsTheFlag) {
    OpenWindow();
    // These are the types whose rows in the table above record calls, so an empty log here shows
    // that the handler was skipped.
    for (const std::int32_t type : {2, 5, 9, 10, 11}) {
        SCOPED_TRACE(type);
        TolLoopType = type;
        Calls().clear();
        TolClock_TickFlag = 1;
        const int presents = platform::HeadlessDisplay::PresentCount();
        // The failure is for the next call only, so it is queued again in each pass, right before
        // the tick.
        platform::HeadlessDisplay::FailNext(platform::DisplayCall::TestCooperativeLevel,
                                            platform::kDdErrNoExclusiveMode);
        TolMain_Tick(&TolMain_GameEvent);
        EXPECT_THAT(Calls(), testing::IsEmpty());
        EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presents);
        EXPECT_EQ(TolClock_TickFlag, 0);
    }
}

TEST_F(TolMainTest, WithoutIntroVideoTheChainEndsAtOnceAndStartsAgainAtOne) {
    // A type other than the default start is chosen so that the last check shows the chain leaves
    // it alone.
    TolLoopType = kTolLoopMenu;
    EXPECT_TRUE(TolMain_PlayNextIntro());
    EXPECT_FALSE(TolMain_IntroFlag);
    EXPECT_EQ(TolMain_IntroCounter, 1);
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopMenu);
}

TEST_F(TolMainTest, TheAutoPlayHookAnswersItsMessageAndIsNotInstalledOnTheNtFamily) {
    const std::uint32_t message = platform::RegisterWindowMessage("QueryCancelAutoPlay");
    // Registered messages have numbers from 0xC000 up, and their names ignore case, so both
    // spellings give one number. 0x0400 lies below that range, and the hook answers it with 0.
    EXPECT_GE(message, 0xC000u);
    EXPECT_EQ(platform::RegisterWindowMessage("querycancelautoplay"), message);
    EXPECT_EQ(TolMain_WindowHook(nullptr, message, 0, 0), 1);
    EXPECT_EQ(TolMain_WindowHook(nullptr, 0x0400, 0, 0), 0);

    OpenWindow();
    EXPECT_FALSE(IsWindows98orLater);
    EXPECT_EQ(Velkgen::UserWindowProc, nullptr);
}

TEST_F(TolMainTest, NoDisplayDriverEndsTheProgramWithABoxAndExitCode0) {
    // An empty holder, put back after the run so that the recording end hook does not outlive this
    // test.
    const Velkgen::ApplicationHolder previous = Velkgen::ApplicationHolder();
    Velkgen::CApplication::SetEndHook(
        Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(
            [](Velkgen::CApplication*) { Calls().push_back("end"); })));
    platform::HeadlessMessageBox::Reset();
    // The drivers are listed again, and the listing fails.
    ListDriversAgain();
    // Queued after the list is emptied and before Relecture, whose listing is then the call that
    // fails.
    platform::HeadlessDisplay::FailNext(platform::DisplayCall::EnumerateDrivers, platform::kDdErrGeneric);
    // Starts at a value other than the expected 0, so a run that never exits cannot pass.
    int code = -1;
    {
        // While this object lives, a process exit arrives as a ProcessExit exception that the test
        // can catch; the block keeps that to the Relecture call.
        platform::ExitInterception interception;
        try {
            Relecture();
        } catch (const platform::ProcessExit& exit) {
            code = exit.code;
        }
    }
    Velkgen::CApplication::SetEndHook(previous);
    // Discards the result of the failed listing, so the next use lists the drivers afresh.
    ListDriversAgain();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"end"});
    EXPECT_THAT(NewLogLines(), testing::Contains("No Direct3D Device found"));
    const auto boxes = platform::HeadlessMessageBox::Shown();
    // Fatal on purpose: the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Direct3D Device found");
    EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(TolMainTest, RelectureTakesTheWindowsFormatForTheScreenAndThe3DLayer) {
    const struct {
        platform::DDPixelFormat mode;
        std::int32_t format;
        const char* line;
    } cases[] = {
        {platform::Rgb555Format(), Velkgen::kFormatR5G5B5, "Relecture: window.Surface().PixelFormat()=555"},
        {platform::Rgb565Format(), Velkgen::kFormatR5G6B5, "Relecture: window.Surface().PixelFormat()=565"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The one mode offered is 640 by 480 in the format under test, so the window has no other
        // to take. It must be set before OpenWindow, which runs Relecture.
        platform::HeadlessDisplay::SetModes({{640, 480, c.mode, 60}});
        NewLogLines();
        OpenWindow();
        EXPECT_EQ(TolMain_ScreenFormat, c.format);
        EXPECT_EQ(TolDisplay_IsRGB565(), c.format == Velkgen::kFormatR5G6B5);
        EXPECT_EQ(Velkgen::Tol3D_TextureFormat,
                  Velkgen::CPixelFormat().SetNamed(static_cast<std::uint32_t>(c.format)));
        EXPECT_THAT(NewLogLines(), testing::Contains(c.line));
    }
}

TEST_F(TolMainTest, TheExceptionHookWritesTheMessage) {
    // Empties the stream first, so the second TakeStream returns only what the hook wrote.
    TakeStream();
    std::runtime_error error("disque plein");
    TolMain_OnException(error);
    EXPECT_EQ(TakeStream(), "Exception : disque plein\n");
}

} // namespace
