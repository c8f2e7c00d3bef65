#include "platform/headless/input_headless.h"
#include "platform/input.h"
#include "platform/sdl/window_sdl.h"
#include "platform/window.h"
#include "platform/window_backend.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <vector>

namespace platform {
namespace {

std::vector<std::uint32_t> g_messages;

std::intptr_t Record(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) {
    g_messages.push_back(message);
    return DefWindowProc(window, message, wParam, lParam);
}

class WindowInput : public testing::Test {
protected:
    void SetUp() override {
        HeadlessInput::Reset();
        g_messages.clear();
    }
    void TearDown() override { HeadlessInput::Reset(); }

    static std::unique_ptr<InputDevice> Device(std::uint32_t type) {
        std::vector<InputDeviceInstance> devices;
        EXPECT_EQ(EnumInputDevices(kDiEdflAttachedOnly, &devices), kDiOk);
        for (const auto& instance : devices) {
            if ((instance.devType & 0xFF) == type) {
                std::unique_ptr<InputDevice> device;
                EXPECT_EQ(InputDevice::Create(instance, &device), kDiOk);
                return device;
            }
        }
        return nullptr;
    }

    // Takes every pending message; false once the quit message came.
    static bool Drain() {
        while (PeekMessage()) {
            WindowMessage message;
            if (!GetMessage(&message))
                return false;
            DispatchMessage(message);
        }
        return true;
    }
};

TEST_F(WindowInput, BackEndEventsBecomeMessages) {
    WindowHandle window = CreateMainWindow("Pump", 640, 480, &Record);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CreateMainWindow("Second", 10, 10, &Record), nullptr); // one window at a time
    ShowMainWindow(window);
    EXPECT_EQ(g_messages, std::vector<std::uint32_t>{kWmActivateApp});
    g_messages.clear();

    HeadlessInput::Minimise(true);
    HeadlessInput::Expose();
    HeadlessInput::DisplayChange();
    HeadlessInput::Focus(false);
    EXPECT_TRUE(Drain());
    EXPECT_EQ(g_messages, (std::vector<std::uint32_t>{kWmSize, kWmPaint, kWmDisplayChange, kWmActivateApp}));
    EXPECT_FALSE(PeekMessage());

    // The close button: the default procedure destroys the window, and the quit message follows.
    g_messages.clear();
    HeadlessInput::Close();
    EXPECT_TRUE(PeekMessage());
    WindowMessage message;
    EXPECT_TRUE(GetMessage(&message));
    DispatchMessage(message);
    EXPECT_EQ(g_messages, (std::vector<std::uint32_t>{kWmClose, kWmDestroy}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(HeadlessWindow::Exists());

    PostQuitMessage(3);
    EXPECT_TRUE(PeekMessage());
    EXPECT_FALSE(GetMessage(&message));
    EXPECT_EQ(message.message, kWmQuit);
    EXPECT_EQ(message.wParam, 3u);
}

// The end of a desktop session terminates or hangs up its programs: the window is asked to close, as by
// its close button, at the next look at the queue; the process goes on to end by itself.
TEST_F(WindowInput, ASessionsEndClosesTheWindow) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        WindowHandle window = CreateMainWindow("Session", 640, 480, &Record);
        ASSERT_NE(window, nullptr);
        g_messages.clear();
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(Drain());
        EXPECT_EQ(g_messages, (std::vector<std::uint32_t>{kWmClose, kWmDestroy}));
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(PeekMessage());
    }
}

TEST_F(WindowInput, WindowModes) {
    WindowHandle window = CreateMainWindow("Modes", 640, 480, &Record);
    SetWindowMode(window, false, 800, 600);
    DisplayRect client = ClientRectOnScreen(window);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    const DisplayRect outer = WindowRectOnScreen(window);
    EXPECT_LT(outer.left, client.left);
    EXPECT_LT(outer.top, client.top);
    SetWindowMode(window, true, 640, 480);
    EXPECT_TRUE(HeadlessWindow::Fullscreen());
    client = ClientRectOnScreen(window);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.right, HeadlessWindow::kScreenWidth);
    DestroyMainWindow(window);
    EXPECT_EQ(ClientRectOnScreen(window).right, 0);
}

TEST_F(WindowInput, KeyboardBuffersWhileAcquired) {
    auto keyboard = Device(kDiDevTypeKeyboard);
    ASSERT_NE(keyboard, nullptr);
    keyboard->SetBufferSize(4);
    std::array<KeyboardEvent, 8> events;
    std::uint32_t count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(events.data(), &count), kDiErrNotAcquired);
    HeadlessInput::KeyDown(0x10); // not acquired: not buffered
    EXPECT_EQ(keyboard->Acquire(), kDiOk);
    EXPECT_EQ(keyboard->Acquire(), kSFalse);
    HeadlessInput::KeyPress(0x1E);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(events.data(), &count), kDiOk);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(events[0].offset, 0x1Eu);
    EXPECT_EQ(events[0].data, 0x80u);
    EXPECT_EQ(events[1].data, 0u);

    for (int i = 0; i < 3; ++i)
        HeadlessInput::KeyPress(0x20);
    count = 2;
    EXPECT_EQ(keyboard->GetDeviceData(events.data(), &count), kDiBufferOverflow);
    EXPECT_EQ(count, 2u);
    std::array<std::uint8_t, 256> state{};
    EXPECT_EQ(keyboard->GetKeyboardState(&state), kDiOk);
    EXPECT_EQ(state[0x10], 0x80); // still held since before the acquisition
    EXPECT_EQ(state[0x20], 0);

    // Losing the focus loses the input; the device cannot be had back until the focus returns.
    HeadlessInput::Focus(false);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(events.data(), &count), kDiErrInputLost);
    EXPECT_EQ(keyboard->Acquire(), kDiErrOtherAppHasPrio);
    HeadlessInput::Focus(true);
    EXPECT_EQ(keyboard->Acquire(), kDiOk);
    HeadlessInput::FailNextAcquire(kDiErrGeneric);
    keyboard->Unacquire();
    EXPECT_EQ(keyboard->Acquire(), kDiErrGeneric);
    EXPECT_EQ(keyboard->Acquire(), kDiOk);
}

// Each key event carries what its press typed: a scripted key as on a US keyboard with the Shift keys
// held, a player's key what the player's layout gave (kept from 0x20 to 0x7F); a release carries its
// press's character.
TEST_F(WindowInput, KeyEventsCarryTheCharacterTyped) {
    auto keyboard = Device(kDiDevTypeKeyboard);
    ASSERT_NE(keyboard, nullptr);
    keyboard->SetBufferSize(16);
    ASSERT_EQ(keyboard->Acquire(), kDiOk);
    struct Case {
        std::uint32_t dik;
        int shift; // DirectInput code of a Shift key held, -1 for none; -2: typed by the player's layout
        char typed;
        char expected;
    };
    const Case cases[] = {
        {0x1E, -1, 0, 'a'},         {0x1E, 0x2A, 0, 'A'}, {0x02, 0x36, 0, '!'},  {0x0B, -1, 0, '0'},
        {0x39, -1, 0, ' '},         {0x28, 0x2A, 0, '"'}, {0x1C, -1, 0, 0},      {0x01, -1, 0, 0},
        {0x54, -1, 0, 0},           {0x3B, -1, 0, 0},     {0xB5, -1, 0, '/'},    {0x10, -2, 'a', 'a'},
        {0x2C, -2, 'W', 'W'},       {0x0B, -2, '@', '@'}, {0x1F, -2, '\x13', 0}, {0x03, -2, '\xE9', 0},
        {0x53, -2, '\x7F', '\x7F'},
    };
    for (const Case& c : cases) {
        if (c.shift >= 0)
            FeedKey(static_cast<std::uint32_t>(c.shift), true);
        if (c.shift == -2) {
            FeedKey(c.dik, true, c.typed);
            FeedKey(c.dik, false, 0);
        } else {
            FeedKey(c.dik, true);
            FeedKey(c.dik, false);
        }
        if (c.shift >= 0)
            FeedKey(static_cast<std::uint32_t>(c.shift), false);
        std::array<KeyboardEvent, 16> events;
        std::uint32_t count = 16;
        ASSERT_EQ(keyboard->GetDeviceData(events.data(), &count), kDiOk);
        const std::uint32_t first = c.shift >= 0 ? 1 : 0;
        ASSERT_EQ(count, first + 2 + first) << "key " << c.dik;
        EXPECT_EQ(events[first].character, c.expected) << "key " << c.dik;
        EXPECT_EQ(events[first + 1].character, c.expected) << "key " << c.dik << " released";
    }
}

TEST_F(WindowInput, MouseReportsMotionWheelAndButtons) {
    auto mouse = Device(kDiDevTypeMouse);
    ASSERT_NE(mouse, nullptr);
    mouse->SetCooperativeLevel(nullptr, kDisclExclusive | kDisclForeground);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    EXPECT_TRUE(HeadlessWindow::RelativeMouse());
    HeadlessInput::MouseMove(5, -2);
    HeadlessInput::MouseMove(1, 1);
    HeadlessInput::Wheel(-1);
    HeadlessInput::ButtonDown(2);
    HeadlessInput::ButtonDown(3);
    HeadlessInput::ButtonDown(7); // no such button
    MouseState state;
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.x, 6);
    EXPECT_EQ(state.y, -1);
    EXPECT_EQ(state.z, -kWheelDelta);
    EXPECT_EQ(state.buttons, (std::array<std::uint8_t, 4>{0, 0, 0x80, 0x80}));
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.x, 0); // motion is relative to the last read
    EXPECT_EQ(state.buttons[2], 0x80);
    mouse->Unacquire();
    EXPECT_FALSE(HeadlessWindow::RelativeMouse());
    EXPECT_EQ(mouse->GetMouseState(&state), kDiErrNotAcquired);
}

// A click quicker than the reads (a touchpad tap): pressed and released at the same moment, it reads as
// down once and up at the next read. A press before the acquisition is not the game's.
TEST_F(WindowInput, AClickBetweenTwoReadsReadsAsDownOnce) {
    auto mouse = Device(kDiDevTypeMouse);
    ASSERT_NE(mouse, nullptr);
    mouse->SetCooperativeLevel(nullptr, kDisclNonExclusive | kDisclForeground);
    HeadlessInput::ButtonDown(1);
    HeadlessInput::ButtonUp(1);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    MouseState state;
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons[1], 0);

    HeadlessInput::ButtonDown(0);
    HeadlessInput::ButtonUp(0);
    HeadlessInput::ButtonDown(2);
    HeadlessInput::ButtonUp(2);
    HeadlessInput::ButtonDown(2);
    HeadlessInput::ButtonUp(2);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons, (std::array<std::uint8_t, 4>{0x80, 0, 0x80, 0}));
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons, (std::array<std::uint8_t, 4>{}));

    // Held over two reads, it reads as down at both and up once released.
    HeadlessInput::ButtonDown(0);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons[0], 0x80);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons[0], 0x80);
    HeadlessInput::ButtonUp(0);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons[0], 0);

    // A click that the focus takes away is gone with it.
    HeadlessInput::ButtonDown(0);
    HeadlessInput::ButtonUp(0);
    HeadlessInput::Focus(false);
    HeadlessInput::Focus(true);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ(state.buttons[0], 0);
}

TEST_F(WindowInput, TheClickThatGivesTheFocusBackActs) {
    auto mouse = Device(kDiDevTypeMouse);
    ASSERT_NE(mouse, nullptr);
    mouse->SetCooperativeLevel(nullptr, kDisclNonExclusive | kDisclForeground);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    HeadlessInput::Focus(false);
    MouseState state;
    EXPECT_EQ(mouse->GetMouseState(&state), kDiErrInputLost);
    // The window comes back with the focus, or the press comes just before it does: either way the game,
    // which takes the mouse again only then, reads the click once.
    for (const bool focusFirst : {true, false}) {
        SCOPED_TRACE(focusFirst ? "focus first" : "press first");
        if (focusFirst)
            HeadlessInput::Focus(true);
        HeadlessInput::ButtonDown(0);
        HeadlessInput::ButtonUp(0);
        if (!focusFirst)
            HeadlessInput::Focus(true);
        EXPECT_EQ(mouse->GetMouseState(&state), kDiErrInputLost);
        ASSERT_EQ(mouse->Acquire(), kDiOk);
        ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
        EXPECT_EQ(state.buttons[0], 0x80);
        ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
        EXPECT_EQ(state.buttons[0], 0);
        HeadlessInput::Focus(false);
    }
}

TEST_F(WindowInput, ThePointerFollowsTheHandWithinThePictureAndIsPlacedWithoutMotion) {
    PointerPoint point{-1, -1};
    EXPECT_FALSE(GetPointerPosition(nullptr, &point));
    EXPECT_FALSE(SetPointerPosition(nullptr, {1, 1}));
    WindowHandle window = CreateMainWindow("Pointer", 640, 480, &Record);
    ASSERT_NE(window, nullptr);
    ShowMainWindow(window);
    auto mouse = Device(kDiDevTypeMouse);
    ASSERT_NE(mouse, nullptr);
    mouse->SetCooperativeLevel(window, kDisclNonExclusive | kDisclForeground);
    ASSERT_EQ(mouse->Acquire(), kDiOk);

    const auto motion = [&] {
        MouseState state;
        EXPECT_EQ(mouse->GetMouseState(&state), kDiOk);
        return PointerPoint{state.x, state.y};
    };
    const auto pointer = [&] {
        PointerPoint p;
        EXPECT_TRUE(GetPointerPosition(window, &p));
        return p;
    };
    EXPECT_EQ(pointer(), (PointerPoint{0, 0}));
    HeadlessInput::MouseMove(100, 50);
    EXPECT_EQ(pointer(), (PointerPoint{100, 50}));
    // The device reads the hand's whole motion; the pointer stops at the edges.
    HeadlessInput::MouseMove(-500, 1000);
    EXPECT_EQ(pointer(), (PointerPoint{0, 479}));
    EXPECT_EQ(motion(), (PointerPoint{-400, 1050}));
    HeadlessInput::PointerTo(320, 240);
    HeadlessInput::PointerTo(900, -3); // taken to the corner
    EXPECT_EQ(pointer(), (PointerPoint{639, 0}));
    EXPECT_EQ(motion(), (PointerPoint{639, -479}));

    // Placing: no motion for the device; recorded as taken into the picture.
    EXPECT_TRUE(SetPointerPosition(window, {320, 240}));
    EXPECT_TRUE(SetPointerPosition(window, {-5, 900}));
    EXPECT_EQ(pointer(), (PointerPoint{0, 479}));
    EXPECT_EQ(motion(), (PointerPoint{0, 0}));
    EXPECT_EQ(HeadlessWindow::PointerPlacements(), (std::vector<PointerPoint>{{320, 240}, {0, 479}}));

    // In full screen the picture keeps its size, whatever the screen's.
    SetWindowMode(window, true, 640, 480);
    SetPointerPosition(window, {700, 500});
    EXPECT_EQ(pointer(), (PointerPoint{639, 479}));
    SetWindowMode(window, false, 320, 200);
    EXPECT_EQ(pointer(), (PointerPoint{319, 199}));
    DestroyMainWindow(window);
    EXPECT_FALSE(GetPointerPosition(window, &point));
}

// A held (exclusive) mouse gives the hand's relative motion; positions come from a pointer that reports
// them, and the device then reads the distance between two of them. A mouse that is not held gives
// positions.
TEST_F(WindowInput, APointerReportsPositionsWhenTheyComeOrTheMouseIsNotHeld) {
    WindowHandle window = CreateMainWindow("Pointer", 640, 480, &Record);
    ASSERT_NE(window, nullptr);
    ShowMainWindow(window);
    auto mouse = Device(kDiDevTypeMouse);
    ASSERT_NE(mouse, nullptr);
    mouse->SetCooperativeLevel(window, kDisclExclusive | kDisclForeground);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    MouseState state;

    EXPECT_FALSE(PointerReportsPositions());
    HeadlessInput::PointerPlaced(100, 40);
    HeadlessInput::PointerPlaced(130, 30);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_EQ((PointerPoint{state.x, state.y}), (PointerPoint{130, 30}));
    EXPECT_TRUE(PointerReportsPositions());
    PointerPoint at;
    EXPECT_TRUE(GetPointerPosition(window, &at));
    EXPECT_EQ(at, (PointerPoint{130, 30}));
    HeadlessInput::MouseMove(5, 5);
    ASSERT_EQ(mouse->GetMouseState(&state), kDiOk);
    EXPECT_FALSE(PointerReportsPositions());

    mouse->Unacquire();
    mouse->SetCooperativeLevel(window, kDisclNonExclusive | kDisclForeground);
    ASSERT_EQ(mouse->Acquire(), kDiOk);
    EXPECT_TRUE(PointerReportsPositions());

    // Whether the pointer is over the window.
    EXPECT_FALSE(PointerOverWindow(nullptr));
    EXPECT_TRUE(PointerOverWindow(window));
    HeadlessInput::PointerInside(false);
    EXPECT_FALSE(PointerOverWindow(window));
    HeadlessInput::PointerInside(true);
    EXPECT_TRUE(PointerOverWindow(window));
    DestroyMainWindow(window);
}

TEST_F(WindowInput, TheSystemCursorShowsWhileItsCounterIsNotNegative) {
    const struct {
        bool show;
        int counter;
        bool shown;
    } steps[] = {
        {false, -1, false}, {false, -2, false}, {true, -1, false},  {true, 0, true},
        {true, 1, true},    {false, 0, true},   {false, -1, false},
    };
    EXPECT_TRUE(HeadlessWindow::CursorShown());
    for (const auto& step : steps) {
        EXPECT_EQ(ShowCursor(step.show), step.counter);
        EXPECT_EQ(HeadlessWindow::CursorShown(), step.shown);
    }
    HeadlessInput::Reset();
    EXPECT_TRUE(HeadlessWindow::CursorShown());
    EXPECT_EQ(ShowCursor(false), -1);
}

// Every key of a standard keyboard has its own DirectInput code.
TEST(SdlScancodes, StandardKeysHaveDistinctCodes) {
    std::vector<SDL_Scancode> keys;
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_KP_PERIOD; ++s)
        keys.push_back(static_cast<SDL_Scancode>(s));
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s)
        keys.push_back(static_cast<SDL_Scancode>(s));
    for (SDL_Scancode s : {SDL_SCANCODE_F13, SDL_SCANCODE_F14, SDL_SCANCODE_F15, SDL_SCANCODE_APPLICATION,
                           SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_KP_COMMA})
        keys.push_back(s);
    std::map<int, SDL_Scancode> seen;
    for (SDL_Scancode s : keys) {
        // Both hash keys of non-US layouts are the backslash key.
        if (s == SDL_SCANCODE_NONUSHASH)
            continue;
        const int code = sdl_window::DirectInputCodeOf(s);
        EXPECT_NE(code, 0) << SDL_GetScancodeName(s);
        const auto [it, fresh] = seen.emplace(code, s);
        EXPECT_TRUE(fresh) << SDL_GetScancodeName(s) << " and " << SDL_GetScancodeName(it->second);
    }
    const std::pair<SDL_Scancode, int> samples[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},   {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_M, 0x32},        {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_RALT, 0xB8},     {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_LGUI, 0xDB},     {SDL_SCANCODE_UNKNOWN, 0}};
    for (const auto& [scancode, code] : samples)
        EXPECT_EQ(sdl_window::DirectInputCodeOf(scancode), code) << SDL_GetScancodeName(scancode);
}

} // namespace
} // namespace platform
