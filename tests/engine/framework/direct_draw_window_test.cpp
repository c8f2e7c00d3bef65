/*
 * Drives the DirectDraw window on the headless display: opening, flipping, clearing, closing,
 * activation and the window procedure. Tests feed input through HeadlessInput, run Pass() so that
 * the window handles it, then compare the window's own fields with what the headless display and
 * window recorded. Display errors are arranged beforehand with FailNext, which names the call, the
 * code and, where given, how many times to fail. A test that needs a second, fresh opening resets
 * the display, ends the driver, selects the display again and closes the window before opening it
 * anew.
 */
#include "engine/framework/key_tables.h"
#include "platform/headless/display_headless.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace window_testing {
namespace {

using platform::HeadlessDisplay;
using platform::HeadlessInput;
using platform::HeadlessWindow;
using namespace Velkgen;

// Matches queue entries against the address of the one dispatch event, so a result of 2 would mean
// that the same event had been queued twice.
int QueuedDispatchEvents() {
    const auto& queue = Scheduler().queue;
    return static_cast<int>(std::count(queue.begin(), queue.end(), &DispatchEvent()));
}

TEST_F(WindowTest, WindowedOpenGivesTheExactClientSize) {
    OpenWindowed();
    EXPECT_TRUE(Window().opened);
    EXPECT_TRUE(Window().active);
    EXPECT_TRUE(HeadlessWindow::Shown());
    EXPECT_FALSE(HeadlessWindow::Fullscreen());
    EXPECT_EQ(HeadlessWindow::ClientWidth(), 640);
    EXPECT_EQ(HeadlessWindow::ClientHeight(), 480);
    EXPECT_EQ(HeadlessWindow::Title(), "Test");
    // The differences are compared, not the corners, so the window may lie anywhere on the screen.
    EXPECT_EQ(Window().clientRect.right - Window().clientRect.left, 640);
    EXPECT_EQ(Window().clientRect.bottom - Window().clientRect.top, 480);
    // The 3D request is dropped: no device is selected.
    EXPECT_EQ(Window().flags, 0);
    EXPECT_EQ(CDirectDrawWindow::BackSurface().width, 640);
    EXPECT_EQ(CDirectDrawWindow::BackSurface().height, 480);
    EXPECT_EQ(KeyCodeSetMode(), kDirectInputCodes);
    // Opening the window is also what puts the dispatch event into the scheduler's queue.
    EXPECT_EQ(QueuedDispatchEvents(), 1);
    EXPECT_EQ(HeadlessDisplay::CooperativeFlags(), platform::kDdsclNormal);
    EXPECT_EQ(HeadlessDisplay::CooperativeWindow(), Window().window);

    // A second open only restyles: no new window, no second dispatch event.
    OpenFullscreen();
    EXPECT_EQ(HeadlessWindow::CreateCount(), 1);
    EXPECT_EQ(QueuedDispatchEvents(), 1);
    EXPECT_TRUE(HeadlessWindow::Fullscreen());
    // The flag must be down again once the opening has finished, also when the window already
    // existed.
    EXPECT_FALSE(Window().opening);
}

TEST_F(WindowTest, FlipPresentsTheBackSurfaceInEveryMode) {
    OpenWindowed();
    CDirectDrawWindow::BackSurface().Lock(0x20000000);
    // The mask clears bits 31, 29 and 28 and keeps the rest; bit 29 is the one passed to Lock
    // above.
    CDirectDrawWindow::BackSurface().flags &= 0x4fffffff;
    CDirectDrawWindow::BackSurface().Unlock();
    Window().Clear(0xFFFFFFFF, false);
    // Counted after the clear, so that the difference below belongs to the flip alone.
    const int before = HeadlessDisplay::PresentCount();
    Window().Flip();
    EXPECT_EQ(HeadlessDisplay::PresentCount(), before + 1);
    const auto frame = HeadlessDisplay::LastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 640u);
    EXPECT_EQ(frame->height, 480u);
    EXPECT_EQ(frame->Rgb(10, 10), 0xFFFFFFu);
}

// Full screen falls back from two back buffers to one, then to presenting by blit.
TEST_F(WindowTest, FullscreenBackBufferFallbacks) {
    struct Case {
        int failures;
        std::uint32_t lastBackBufferCount;
        bool byBlit;
    };
    // With one failure the request for two back buffers is refused and the next asks for one; with
    // two failures the third request asks for none, and the window has to present by blit.
    const Case cases[] = {{0, 2, false}, {1, 1, false}, {2, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        // Each case starts from a fresh display and driver with no window open, so neither
        // failures nor surfaces carry over from the case before.
        HeadlessDisplay::Reset();
        CDirectDraw::DriverEnd();
        SelectDisplay();
        Window().Close();
        if (c.failures > 0)
            HeadlessDisplay::FailNext(platform::DisplayCall::CreateSurface, platform::kDdErrOutOfVideoMemory,
                                      c.failures);
        OpenFullscreen();
        const auto created = HeadlessDisplay::CreatedSurfaces();
        ASSERT_GE(created.size(), static_cast<std::size_t>(c.failures + 1));
        // Refused requests are recorded too, so the index of the first accepted one equals the
        // number of failures: after two failures, entries 0 and 1 were refused and entry 2 is the
        // primary surface.
        const platform::DDSurfaceDesc& primary = created[static_cast<std::size_t>(c.failures)];
        EXPECT_NE(primary.caps.caps & platform::kDdsCapsPrimarySurface, 0u);
        EXPECT_EQ(primary.backBufferCount, c.lastBackBufferCount);
        EXPECT_EQ((Window().flags & kWindowPresentByBlit) != 0, c.byBlit);
        EXPECT_EQ(HeadlessDisplay::CooperativeFlags(),
                  platform::kDdsclFullscreen | platform::kDdsclAllowReboot | platform::kDdsclExclusive);
        const int before = HeadlessDisplay::PresentCount();
        Window().Flip();
        // One flip counts as one present on either path, page flip or blit.
        EXPECT_EQ(HeadlessDisplay::PresentCount(), before + 1);
    }
}

TEST_F(WindowTest, ADriverThatCannotRenderWindowedOpensFullscreen) {
    // The driver list is made once per run; the capability is taken away from the listed driver.
    DDDriverInfo* driver = CDirectDraw::CurrentDriver();
    const std::uint32_t caps2 = driver->hardwareCaps.caps2;
    driver->hardwareCaps.caps2 &= ~platform::kDdCaps2CanRenderWindowed;
    OpenWindowed();
    // Put back straight after the opening and before the checks, because the listed driver is
    // shared with the tests that follow.
    driver->hardwareCaps.caps2 = caps2;
    EXPECT_NE(Window().flags & kWindowFullscreen, 0);
    EXPECT_TRUE(HeadlessWindow::Fullscreen());
}

TEST_F(WindowTest, AMinimisedWindowDoesNotPresent) {
    OpenWindowed();
    HeadlessInput::Minimise(true);
    Pass();
    EXPECT_TRUE(Window().minimised);
    // Taken once the window knows it is minimised; the flip that follows must return without
    // presenting and without an exception.
    const int before = HeadlessDisplay::PresentCount();
    Window().Flip();
    EXPECT_EQ(HeadlessDisplay::PresentCount(), before);
    HeadlessInput::Minimise(false);
    Pass();
    EXPECT_FALSE(Window().minimised);
    Window().Flip();
    EXPECT_EQ(HeadlessDisplay::PresentCount(), before + 1);
}

TEST_F(WindowTest, TheScreenSizeChangeGoesOnWithoutQuitting) {
    OpenFullscreen();
    Window().Close();
    EXPECT_FALSE(Window().opened);
    OpenFullscreen(800, 600);
    EXPECT_TRUE(Window().opened);
    // Close gave up the first window, so this opening creates another, unlike a second open
    // without a close, which keeps the count at 1.
    EXPECT_EQ(HeadlessWindow::CreateCount(), 2);
    EXPECT_EQ(CDirectDrawWindow::BackSurface().width, 800);
    // The result is -1 when the pass does not end the program; a quit or a closed window gives 0.
    // Closing for a new screen size must therefore leave no quit behind.
    EXPECT_EQ(PassEndingTheProgram(), -1);
    // The dispatch event survives the close or is queued anew, but it must not be there twice.
    EXPECT_EQ(QueuedDispatchEvents(), 1);
    Window().Flip();
    EXPECT_EQ(HeadlessDisplay::LastFrame()->width, 800u);
}

TEST_F(WindowTest, SurfacesLostAgainAndAgainAreLeftUntilTheNextActivation) {
    OpenFullscreen();
    // Far more failures than a flip may retry: the call has to return by itself while the surface
    // is still reported lost.
    HeadlessDisplay::FailNext(platform::DisplayCall::Flip, platform::kDdErrSurfaceLost, 1000);
    Window().Flip(); // gives up instead of hanging
    HeadlessDisplay::Reset();
    CDirectDraw::DriverEnd();
    SelectDisplay();
    Window().Close();
    OpenFullscreen();
    // Here the surfaces are really lost but can be restored, so a single Flip call both restores
    // them and presents.
    HeadlessDisplay::LoseAllSurfaces();
    const int before = HeadlessDisplay::PresentCount();
    Window().Flip(); // restored and presented
    EXPECT_EQ(HeadlessDisplay::PresentCount(), before + 1);
    // An error other than a lost surface is not retried but thrown to the caller.
    HeadlessDisplay::FailNext(platform::DisplayCall::Flip, platform::kDdErrGeneric);
    EXPECT_THROW(Window().Flip(), CDirectDrawException);
    // Clear works through a blit, so a failing Blt must surface as an exception that names Clear
    // and carries the code.
    HeadlessDisplay::FailNext(platform::DisplayCall::Blt, platform::kDdErrGeneric);
    try {
        Window().Clear(0, false);
        FAIL() << "no exception";
    } catch (const CDirectDrawException& e) {
        EXPECT_NE(std::string(e.what()).find("CDirectDrawWindow::Clear"), std::string::npos) << e.what();
        EXPECT_EQ(e.result, platform::kDdErrGeneric);
    }
}

TEST_F(WindowTest, ActivationWaitsForTheDisplayABoundedTime) {
    static int activations = 0;
    // The lambda captures nothing and so needs a static counter; a static keeps its value when the
    // test is repeated in one process, hence the reset.
    activations = 0;
    ActivationCallback = [](CMSWindowBase*) { ++activations; };
    OpenWindowed();
    HeadlessInput::Focus(false);
    Pass();
    // The callback runs on losing the focus as well as on gaining it.
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(Window().IsActive());

    HeadlessDisplay::FailNext(platform::DisplayCall::TestCooperativeLevel,
                              platform::kDdErrExclusiveModeAlreadySet, 1000);
    HeadlessInput::Focus(true);
    Pass();
    EXPECT_TRUE(Window().active);
    EXPECT_EQ(activations, 1); // the display never came back

    HeadlessDisplay::Reset();
    CDirectDraw::DriverEnd();
    SelectDisplay();
    Window().Close();
    OpenWindowed();
    HeadlessInput::Focus(false);
    // Two refusals, then the display answers: the wait must outlast them within the one pass,
    // which handles both focus changes.
    HeadlessDisplay::FailNext(platform::DisplayCall::TestCooperativeLevel,
                              platform::kDdErrExclusiveModeAlreadySet, 2);
    HeadlessInput::Focus(true);
    Pass();
    // The counter was not reset for the second half: 1 from before, 1 for going away and 1 for
    // coming back.
    EXPECT_EQ(activations, 3); // away, and back once the display answered
    EXPECT_TRUE(Window().IsActive());
}

TEST_F(WindowTest, WindowProcedureMessages) {
    OpenWindowed();
    static int userMessages = 0;
    userMessages = 0;
    UserWindowProc = [](platform::WindowHandle, std::uint32_t, std::uintptr_t,
                        std::intptr_t) -> std::intptr_t {
        ++userMessages;
        return 7;
    };
    const auto handle = Window().window;
    EXPECT_EQ(DXWindowProc(handle, platform::kWmSysCommand, platform::kScScreenSave, 0), 0);
    // The low four bits of a system command belong to the system, so the command must be
    // recognised with the 2 mixed in.
    EXPECT_EQ(DXWindowProc(handle, platform::kWmSysCommand, platform::kScMonitorPower | 2, 0), 0);
    EXPECT_EQ(userMessages, 0);
    // Other system commands and unknown messages go to the user procedure, whose result of 7 is
    // handed back unchanged.
    EXPECT_EQ(DXWindowProc(handle, platform::kWmSysCommand, 0xF020, 0), 7);
    EXPECT_EQ(DXWindowProc(handle, 0x0401, 0, 0), 7);
    EXPECT_EQ(DXWindowProc(handle, platform::kWmEraseBkgnd, 0, 0), 1);
    EXPECT_EQ(DXWindowProc(handle, platform::kWmActivate, 1, 0), 0);
    // Just the two calls that returned 7 got through; erasing the background and activation are
    // answered without the user procedure.
    EXPECT_EQ(userMessages, 2);

    platform::MinMaxInfo info;
    DXWindowProc(handle, platform::kWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
    const platform::DisplayRect outer = platform::WindowRectOnScreen(handle);
    // The tracking limits equal the present outer size, borders included, which keeps the user
    // from resizing the window.
    EXPECT_EQ(info.minTrackX, outer.right - outer.left);
    EXPECT_EQ(info.maxTrackY, outer.bottom - outer.top);
    EXPECT_GT(info.maxSizeX, 640);

    Window().minimised = true;
    platform::MinMaxInfo untouched;
    DXWindowProc(handle, platform::kWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&untouched));
    // While minimised the window leaves the structure as it was, since its outer size then says
    // nothing about the normal one.
    EXPECT_EQ(untouched.maxTrackX, 0);
}

TEST_F(WindowTest, AWindowedWindowIsPresentedWhenExposed) {
    OpenWindowed();
    // Uses up the messages of the opening itself, so the present counted below comes from the
    // exposure.
    Pass();
    const int before = HeadlessDisplay::PresentCount();
    HeadlessInput::Expose();
    Pass();
    // No Flip is called here: handling the exposure presents the back surface by itself.
    EXPECT_EQ(HeadlessDisplay::PresentCount(), before + 1);
}

TEST_F(WindowTest, TheExclusiveMouseIsTheRelativeMouse) {
    OpenFullscreen();
    EXPECT_TRUE(HeadlessWindow::RelativeMouse());
    HeadlessInput::Focus(false);
    Pass();
    // Losing the focus must release the mouse, or it would stay captured while another window is
    // in front.
    EXPECT_FALSE(HeadlessWindow::RelativeMouse());
}

TEST_F(WindowTest, TheSharedMouseIsNotRelative) {
    Window().Open(640, 480, Format(136), 5, Format(161), "Second");
    EXPECT_FALSE(HeadlessWindow::RelativeMouse());
}

TEST_F(WindowTest, ADisplayChangeInAWindowCallsBackAndPresents) {
    static int changes = 0;
    changes = 0;
    DisplayChangeCallback = [](CMSWindowBase*) { ++changes; };
    OpenWindowed();
    Pass();
    // A change the display layer does not mind is passed over.
    HeadlessInput::DisplayChange();
    Pass();
    EXPECT_EQ(changes, 0);
    const int before = HeadlessDisplay::PresentCount();
    // A single failed test of the cooperative level makes the change count; the callback then runs
    // once and the window is presented once.
    HeadlessDisplay::FailNext(platform::DisplayCall::TestCooperativeLevel, platform::kDdErrWrongMode);
    HeadlessInput::DisplayChange();
    Pass();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(HeadlessDisplay::PresentCount(), before + 1);
}

} // namespace
} // namespace window_testing
