// The SDL2 window's pointer and cursor under a virtual X server: the pointer is placed and read in the
// picture's pixels whatever the window's size, and placing it is no motion of the hand. The window's loss
// when another client destroys it; the window system's refusals of other requests.
#include "platform/debug_sink.h"
#include "platform/display.h"
#include "platform/display_output.h"
#include "platform/input.h"
#include "platform/sdl/window_sdl.h"
#include "platform/sdl/window_system.h"
#include "platform/window_backend.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/virtual_screen.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace platform;
using testing_files::SdlVirtualScreen;

void Settle(WindowBackend& backend) {
    for (int i = 0; i < 10; ++i) {
        backend.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// What the command writes, less its last line end.
std::string CommandOutput(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A 320 x 240 window of the title, shown and settled: the window system's id of it, empty when none shows.
std::string ShownWindow(WindowBackend& backend, const std::string& title) {
    if (!backend.Create(title, 320, 240))
        return {};
    backend.Show();
    Settle(backend);
    return CommandOutput("xdotool search --name '^" + title + "$'");
}

// A window shown as ShownWindow shows it, once the connection is quiet: what its showing brings is read.
// Empty when it does not show or the connection stays busy.
std::string QuietWindow(WindowBackend& backend, const std::string& title) {
    const std::string window = ShownWindow(backend, title);
    for (int i = 0; i < 100 && !window.empty() && sdl_window::WaitForEvents(0); ++i)
        Settle(backend);
    return sdl_window::WaitForEvents(0) ? std::string() : window;
}

// An event another client sends to the window, at once.
void SendToWindow(Display* other, const std::string& window) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = std::stoul(window);
    message.xclient.format = 32;
    XSendEvent(other, message.xclient.window, False, NoEventMask, &message);
    XSync(other, False);
}

// A window of the given size showing a 640 x 480 picture, and the system mouse acquired for it.
void OpenPictureWindow(WindowBackend& backend, const char* title, int width, int height,
                       std::shared_ptr<DisplayOutput>* output, std::unique_ptr<InputDevice>* mouse) {
    ASSERT_TRUE(backend.Create(title, width, height));
    backend.Show();
    ASSERT_EQ(sdl_display::OpenOutput(output), kDdOk);
    std::vector<std::uint8_t> pixels(640 * 480 * 2, 0x55);
    const DisplayFrame frame{640, 480, Rgb565Format(), 640 * 2, pixels.data()};
    (*output)->Present(frame, false);
    Settle(backend);

    std::vector<InputDeviceInstance> devices;
    EnumInputDevices(kDiEdflAttachedOnly, &devices);
    ASSERT_EQ(InputDevice::Create(devices.front(), mouse), kDiOk);
    ASSERT_EQ((*mouse)->DevType(), kDiDevTypeMouse);
    (*mouse)->SetCooperativeLevel(nullptr, kDisclNonExclusive | kDisclForeground);
    ASSERT_EQ((*mouse)->Acquire(), kDiOk);
}

TEST(SdlWindow, ThePointerCountsInThePicturesPixels) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    std::shared_ptr<DisplayOutput> output;
    std::unique_ptr<InputDevice> mouse;
    // A 640 x 480 picture in a window half as large again.
    ASSERT_NO_FATAL_FAILURE(OpenPictureWindow(backend, "Pointer", 960, 720, &output, &mouse));

    backend.WarpPointer({100, 50});
    Settle(backend);
    EXPECT_EQ(backend.PointerPosition(), (PointerPoint{100, 50}));
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 75);
    MouseState state;
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
    // A point beyond the picture is taken to its edge.
    backend.WarpPointer({5000, -20});
    Settle(backend);
    EXPECT_EQ(backend.PointerPosition(), (PointerPoint{639, 0}));

    // The hand moves it: the device reads motion, the position follows in picture pixels.
    int left = 0, top = 0;
    SDL_GetWindowPosition(sdl_window::MainWindow(), &left, &top);
    mouse->GetMouseState(&state);
    ASSERT_TRUE(
        RunCommand("xdotool mousemove " + std::to_string(left + 300) + " " + std::to_string(top + 600)));
    Settle(backend);
    EXPECT_EQ(backend.PointerPosition(), (PointerPoint{200, 400}));
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_NE(state.x, 0);

    backend.ShowSystemCursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    backend.ShowSystemCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    {
        const std::shared_ptr<DisplayDevice> device = MakeDisplayDevice(output);
        EXPECT_EQ(device->WaitForVerticalBlank(kDdWaitVbBlockBegin, nullptr), kDdOk);
        EXPECT_EQ(device->WaitForVerticalBlank(kDdWaitVbBlockEnd, nullptr), kDdOk);
    }
    mouse.reset();
    output.reset();
    backend.Destroy();
}

// Full screen covers the monitor the window lies on, and SDL (which knows only the output, the whole screen
// here) takes the window for as large as that monitor: what the picture is scaled into. The screen split
// into monitors under a full-screen window, it covers the one its middle lies on; the monitors taken away,
// the whole screen again.
TEST(SdlWindowScreen, FullScreenOverAMonitorIsAsLargeAsThatMonitor) {
    const SdlVirtualScreen screen;
    if (!screen.Up(false) || !std::filesystem::exists("/usr/bin/xrandr"))
        GTEST_SKIP() << "Xvfb or xrandr is not there";
    WindowBackend& backend = SdlWindowBackend();
    ASSERT_TRUE(backend.Create("Monitors", 640, 480));
    backend.SetMode(false, 640, 480);
    backend.Show();
    backend.SetMode(true, 640, 480);
    const auto coversAs = [&](ScreenRect area) {
        int w = 0, h = 0;
        ScreenRect onScreen;
        for (int i = 0; i < 150; ++i) {
            Settle(backend);
            SDL_GetWindowSize(sdl_window::MainWindow(), &w, &h);
            onScreen = sdl_window::WindowOnScreen(sdl_window::MainWindow());
            if (w == area.width && h == area.height && onScreen == area)
                return true;
        }
        ADD_FAILURE() << "the window is " << onScreen.width << "x" << onScreen.height << " at " << onScreen.x
                      << "," << onScreen.y << ", SDL takes it for " << w << "x" << h << ", not " << area.width
                      << "x" << area.height << " at " << area.x << "," << area.y;
        return false;
    };
    EXPECT_TRUE(coversAs({0, 0, 1024, 768}));
    // The screen split in two monitors side by side (the game looks about once a second): the middle lies
    // on the right one's first column.
    ASSERT_TRUE(RunCommand("xrandr --setmonitor right 512/135x768/203+512+0 none >/dev/null && "
                           "xrandr --setmonitor left 512/135x768/203+0+0 screen >/dev/null"));
    EXPECT_TRUE(coversAs({512, 0, 512, 768}));
    // Its monitor removed: the left one.
    ASSERT_TRUE(RunCommand("xrandr --delmonitor right >/dev/null"));
    EXPECT_TRUE(coversAs({0, 0, 512, 768}));
    ASSERT_TRUE(RunCommand("xrandr --delmonitor left >/dev/null"));
    EXPECT_TRUE(coversAs({0, 0, 1024, 768}));
    backend.Destroy();
}

// The pointer moved, and the focus went before the game read the motion: the mouse let go of it with its
// input. With the focus back, the game hears of the pointer's place again as a move, before any motion of
// the hand: its arrow is at the pointer, not where it was before that motion.
TEST(SdlWindowFocus, MotionLostWithTheFocusIsToldWhenItComesBack) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    std::shared_ptr<DisplayOutput> output;
    std::unique_ptr<InputDevice> mouse;
    ASSERT_NO_FATAL_FAILURE(OpenPictureWindow(backend, "Focus", 640, 480, &output, &mouse));

    int left = 0, top = 0;
    SDL_GetWindowPosition(sdl_window::MainWindow(), &left, &top);
    const auto moveTo = [&](int x, int y) {
        return RunCommand("xdotool mousemove " + std::to_string(left + x) + " " + std::to_string(top + y));
    };
    ASSERT_TRUE(moveTo(100, 100));
    Settle(backend);
    ASSERT_EQ(backend.PointerPosition(), (PointerPoint{100, 100}));
    MouseState state;
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);

    // The motion to (300, 200) and the loss of the focus in one batch of events, as when the hand moves
    // just before another window takes the focus.
    const Uint32 id = SDL_GetWindowID(sdl_window::MainWindow());
    SDL_Event motion{};
    motion.motion = {SDL_MOUSEMOTION, 0, id, 0, 0, 300, 200, 200, 100};
    SDL_Event focus{};
    focus.window = {SDL_WINDOWEVENT, 0, id, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, 0, 0, 0};
    ASSERT_TRUE(moveTo(300, 200));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    backend.Pump();
    EXPECT_FALSE(HasFocus());
    EXPECT_EQ(mouse->GetMouseState(&state), kDiErrInputLost);

    // The focus told the window, as the window system tells it; what the mouse gives once it settles.
    const auto tellFocus = [&](Uint8 which) {
        focus.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&focus), 1);
        backend.Pump();
    };
    const auto expectMotion = [&](int x, int y) {
        Settle(backend);
        ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
        EXPECT_EQ(state.x, x);
        EXPECT_EQ(state.y, y);
    };

    // The focus back, the game takes its mouse again: the next reads move its arrow to the pointer, once:
    // nothing more comes while the pointer stays.
    tellFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    expectMotion(200, 100);
    expectMotion(0, 0);

    // A motion the game takes by reading the pointer's place, not the mouse's: once the focus goes and
    // comes back without a move, the mouse taken again tells no motion, the arrow being at the pointer.
    ASSERT_TRUE(moveTo(400, 300));
    Settle(backend);
    ASSERT_EQ(backend.PointerPosition(), (PointerPoint{400, 300}));
    tellFocus(SDL_WINDOWEVENT_FOCUS_LOST);
    tellFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    expectMotion(0, 0);

    mouse.reset();
    output.reset();
    backend.Destroy();
}

// Another client destroys the game's window just as SDL replaces it by a window fit for another renderer
// (the window is made for OpenGL, so an OpenGL ES one): SDL's own destruction of it fails, and that error
// tells of the loss, though SDL has a new window by then.
TEST(SdlWindowLoss, AWindowDestroyedAsSdlReplacesItIsLost) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    const std::string first = ShownWindow(backend, "Replaced");
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(sdl_window::WindowStillThere());

    ASSERT_TRUE(RunCommand("xdotool windowclose " + first));
    int opengles = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo driverInfo;
        if (SDL_GetRenderDriverInfo(i, &driverInfo) == 0 && std::string(driverInfo.name) == "opengles2")
            opengles = i;
    }
    if (opengles < 0)
        GTEST_SKIP() << "SDL has no OpenGL ES renderer";
    if (SDL_CreateRenderer(sdl_window::MainWindow(), opengles, 0) != nullptr)
        sdl_window::RendererMade();
    const std::string second = CommandOutput("xdotool search --name '^Replaced$'");
    EXPECT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_FALSE(sdl_window::WindowStillThere());
    Settle(backend);
    EXPECT_TRUE(sdl_window::WindowSystemLost());
    backend.Destroy();
}

// SDL wakes a wait for events with an event sent to the window on a connection of its own. Sent after
// another client destroyed the window, it meets an error there: that tells of the loss, and never ends
// the program.
// (A suite of its own: each test of a display runs in a process of its own, SDL's video being set up once.)
TEST(SdlWindowWakeUp, AnEventSentToTheWindowAfterItWentTellsOfTheLoss) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    const std::string window = ShownWindow(backend, "Woken");
    ASSERT_FALSE(window.empty());
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);

    ASSERT_TRUE(RunCommand("xdotool windowclose " + window));
    SendToWindow(other, window);
    EXPECT_TRUE(sdl_window::WindowSystemLost());
    XCloseDisplay(other);
    backend.Destroy();
}

// The window system refuses requests of the game's connection: one about a window another client has
// just destroyed (as when SDL looks up the manager's frame to place the window while the manager ends or
// is replaced), and one of another kind, twice. Neither ends the game nor loses its window: the first is
// only noted, the second told once as a warning.
TEST(SdlWindowErrors, ARefusedRequestEndsNothing) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    ASSERT_FALSE(ShownWindow(backend, "Refused").empty());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(sdl_window::MainWindow(), &info), SDL_TRUE);
    Display* game = info.info.x11.display;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const ::Window frame = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    XDestroyWindow(other, frame);
    XSync(other, False);

    std::vector<std::pair<std::string, DebugKind>> lines;
    const DebugSink before = SetDebugSink(
        [&lines](std::string_view text, DebugKind kind) { lines.emplace_back(std::string(text), kind); });
    int x = 0, y = 0;
    ::Window child = 0;
    EXPECT_EQ(XTranslateCoordinates(game, frame, DefaultRootWindow(game), 0, 0, &x, &y, &child), 0);
    const Atom unknown = 0x7ffffff0;
    EXPECT_EQ(XGetAtomName(game, unknown), nullptr);
    EXPECT_EQ(XGetAtomName(game, unknown), nullptr);
    XSync(game, False);
    SetDebugSink(before);

    EXPECT_FALSE(sdl_window::WindowSystemLost());
    EXPECT_TRUE(sdl_window::WindowStillThere());
    Settle(backend);
    EXPECT_FALSE(sdl_window::WindowSystemLost());
    std::vector<std::string> warnings, notes;
    for (const auto& [text, kind] : lines)
        (kind == DebugKind::Warning ? warnings : notes).push_back(text);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("warning: the window system refused request 17.0 on 0x7ffffff0: BadAtom", 0),
              0u)
        << warnings[0];
    EXPECT_NE(warnings[0].find("; the game goes on\n"), std::string::npos) << warnings[0];
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].rfind("the window system refused request 40.0 on ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find("BadWindow"), std::string::npos) << notes[0];
    XCloseDisplay(other);
    backend.Destroy();
}

// A still game waits for the window system without reading: the wait ends as soon as the server sends
// anything, and the next pump reads it, after which the connection is quiet again. So too after a wait
// that saw nothing come, whose reading the next pump may take for its own.
TEST(SdlWindowWait, AWaitEndsWhenTheServerSendsAndThePumpReadsWhatCame) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    const std::string window = QuietWindow(backend, "Waiting");
    ASSERT_FALSE(window.empty());

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    for (const bool afterQuietWait : {false, true}) {
        if (afterQuietWait) {
            ASSERT_FALSE(sdl_window::WaitForEvents(10));
            sdl_window::NothingCame();
        }
        SendToWindow(other, window);
        // Waited for as long as it takes (the test's time limit stands for "never"), and still there until
        // read.
        EXPECT_TRUE(sdl_window::WaitForEvents(60000)) << afterQuietWait;
        EXPECT_TRUE(sdl_window::WaitForEvents(0)) << afterQuietWait;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        backend.Pump();
        EXPECT_FALSE(sdl_window::WaitForEvents(0)) << afterQuietWait;
    }
    XCloseDisplay(other);
    backend.Destroy();
}

// The wait sends what the program asked and has not sent yet (the answer then ends it), and sees what came
// in while the program waited for a reply (read from the connection then, though nothing is left to read).
// (A suite of its own, as each test of a display is.)
TEST(SdlWindowWaitSends, AWaitSendsWhatWasAskedAndSeesWhatCameWithAReply) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    const std::string window = QuietWindow(backend, "Asking");
    ASSERT_FALSE(window.empty());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(sdl_window::MainWindow(), &info), SDL_TRUE);
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;

    // A property of the window written and not sent: the server tells the window of it once it is.
    const long value = 1;
    XChangeProperty(display, xwindow, XInternAtom(display, "VELKGEN_ASKED", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    EXPECT_TRUE(sdl_window::WaitForEvents(60000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    backend.Pump();
    EXPECT_FALSE(sdl_window::WaitForEvents(0));

    // An event that came before the reply to a question the program asked.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    SendToWindow(other, window);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, xwindow, &attributes), 0);
    EXPECT_TRUE(sdl_window::WaitForEvents(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    backend.Pump();
    EXPECT_FALSE(sdl_window::WaitForEvents(0));
    XCloseDisplay(other);
    backend.Destroy();
}

// A manager that writes the desktop's work area (on the root window, heard on a connection of the watch's
// own): the wait ends, and the change is taken once; the same area written again is no change. Without a
// wait the watch still looks now and then.
TEST(SdlWorkAreaWatch, AWaitEndsWhenAManagerWritesTheWorkAreaAndTheWatchTakesIt) {
    const SdlVirtualScreen screen;
    if (!screen.Up(true))
        GTEST_SKIP() << "Xvfb or xdotool is not there";

    WindowBackend& backend = SdlWindowBackend();
    const std::string window = QuietWindow(backend, "Watching");
    ASSERT_FALSE(window.empty());
    ASSERT_FALSE(sdl_window::TakeWorkAreaChange());

    Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr);
    const auto writeArea = [manager](long top) {
        const long area[4] = {0, top, testing_files::kScreenWidth, testing_files::kScreenHeight - top};
        XChangeProperty(manager, DefaultRootWindow(manager), XInternAtom(manager, "_NET_WORKAREA", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
        XSync(manager, False);
    };
    struct Case {
        long top;
        bool waited;
        bool change;
    };
    for (const Case& c : {Case{24, true, true}, Case{24, true, false}, Case{40, true, true},
                          Case{40, false, false}, Case{0, false, true}}) {
        writeArea(c.top);
        bool changed = false;
        if (c.waited) {
            EXPECT_TRUE(sdl_window::WaitForEvents(60000)) << c.top;
            changed = sdl_window::TakeWorkAreaChange();
        } else {
            // Looked at within a second however often asked, with no wait in between.
            for (int i = 0; i < 100 && !changed; ++i) {
                changed = sdl_window::TakeWorkAreaChange();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        EXPECT_EQ(changed, c.change) << c.top;
        EXPECT_FALSE(sdl_window::TakeWorkAreaChange()) << c.top;
        EXPECT_FALSE(sdl_window::WaitForEvents(0)) << c.top;
    }
    XCloseDisplay(manager);
    backend.Destroy();
}

// What a fault in the graphics driver asks of the display's connection: closed by the server's side,
// whether or not it left bytes unread, and not while the server is there.
TEST(SdlWindowLoss, AConnectionIsClosedOnlyOnceItsPeerHasGone) {
    for (const bool unread : {false, true}) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        EXPECT_FALSE(sdl_window::ConnectionClosed(ends[0]));
        if (unread) {
            ASSERT_EQ(write(ends[1], "reply", 5), 5);
        }
        EXPECT_FALSE(sdl_window::ConnectionClosed(ends[0]));
        close(ends[1]);
        EXPECT_TRUE(sdl_window::ConnectionClosed(ends[0])) << (unread ? "with bytes unread" : "");
        close(ends[0]);
    }
}

} // namespace
