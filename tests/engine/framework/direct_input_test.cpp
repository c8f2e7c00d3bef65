/*
 * Checks how one dispatch pass turns queued keyboard, mouse and window messages into callbacks and
 * global input state. The callbacks write short lines to g_log, and tests queue input, run Pass()
 * and compare the log with the lines expected. KeyState and MouseButtons persist between passes,
 * so a key or button stays down until a release or a fresh read of the device. Further tests cover
 * focus loss, buffer overflow, quitting and the device list.
 */
#include "engine/framework/key_tables.h"
#include "platform/clock.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace window_testing {
namespace {

using platform::HeadlessInput;
using namespace Velkgen;

// Goes from the device code in LastKey through the current reverse table to a key number and then
// to its name, for example 0x1E to "a". LastKey describes the event being delivered, so this is
// meant to be called from inside a key callback.
std::string KeyOfEvent() {
    return KeyName(CurrentReverseKeyTable()[LastKey]);
}

void InstallLoggingCallbacks() {
    KeyDownCallback = [](KeyEvent) { g_log.push_back("down " + KeyOfEvent()); };
    KeyUpCallback = [](KeyEvent) { g_log.push_back("up " + KeyOfEvent()); };
    MouseMoveCallback = [](MouseEvent) {
        g_log.push_back("move " + std::to_string(MouseMove.x) + " " + std::to_string(MouseMove.y) + " " +
                        std::to_string(MouseMove.wheel));
    };
    // Logs the button as its bit value, not its index: button 0 is 1, button 1 is 2, button 3 is
    // 8.
    MouseButtonDownCallback = [](MouseEvent) {
        g_log.push_back("button down " + std::to_string(LastMouseButton) + " before " +
                        std::to_string(PreviousMouseButtons));
    };
    MouseButtonUpCallback = [](MouseEvent) {
        g_log.push_back("button up " + std::to_string(LastMouseButton));
    };
}

// Opens a window and installs the logging callbacks before each test. The log is cleared last,
// after a pass has used up the opening's messages, so tests start with an empty log.
class Dispatch : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenWindowed();
        InstallLoggingCallbacks();
        Pass(); // the opening's own messages
        g_log.clear();
    }
};

struct DispatchCase {
    const char* name;
    std::function<void()> script; // fed before the one pass
    std::vector<std::string> expected;
};

TEST_F(Dispatch, OnePassOfInput) {
    // The cases run in order on the same input state: buttons pressed in one case are still held
    // in the next, so reordering them changes the expected lines. One wheel notch counts 120,
    // hence -240 for two notches back.
    const DispatchCase cases[] = {
        {"press and release in one pass", [] { HeadlessInput::KeyPress(0x1E); }, {"down a", "up a"}},
        {"wheel only", [] { HeadlessInput::Wheel(1); }, {"move 0 0 120"}},
        {"wheel back two notches with motion",
         [] {
             HeadlessInput::MouseMove(3, -4);
             HeadlessInput::Wheel(-2);
         },
         {"move 3 -4 -240"}},
        {"two buttons in one pass",
         [] {
             // Both lines say "before 0" because the previous buttons are those held before the
             // pass, not before each single event.
             HeadlessInput::ButtonDown(1);
             HeadlessInput::ButtonDown(0);
         },
         {"button down 1 before 0", "button down 2 before 0"}},
        {"buttons up, fourth button down",
         [] {
             // Buttons 0 and 1 are still held from the case before, so the mask before this pass
             // is 1 + 2 = 3.
             HeadlessInput::ButtonUp(0);
             HeadlessInput::ButtonUp(1);
             HeadlessInput::ButtonDown(3);
         },
         {"button up 1", "button up 2", "button down 8 before 3"}},
        {"the left control key is control", [] { HeadlessInput::KeyDown(0x1D); }, {"down control"}},
        {"the right menu key", [] { HeadlessInput::KeyPress(0xB8); }, {"down rightAlt", "up rightAlt"}},
        {"nothing happened", [] {}, {}},
    };
    for (const DispatchCase& c : cases) {
        g_log.clear();
        c.script();
        Pass();
        EXPECT_EQ(g_log, c.expected) << c.name;
    }
    // What the cases leave behind: the "a" key was released, the control key and the fourth button
    // never were.
    EXPECT_EQ(KeyState[0x1E], 0);
    EXPECT_EQ(KeyState[0x1D], 1);
    EXPECT_TRUE(IsKeyDown(121));
    EXPECT_EQ(MouseButtons, 8);
}

TEST_F(Dispatch, EventsWaitForTheirTimeOnTheVirtualClock) {
    const double now = platform::VirtualClock::Seconds();
    // An event stamped one second ahead must stay pending, neither delivered early nor dropped,
    // until the clock reaches its time.
    HeadlessInput::KeyDown(0x10, now + 1.0);
    Pass();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(HeadlessInput::PendingEvents(), 1);
    platform::VirtualClock::Advance(1.0);
    Pass();
    EXPECT_EQ(g_log, std::vector<std::string>{"down q"});
}

TEST_F(Dispatch, QuitEndsTheProgramThroughTheEndHookWithinThePass) {
    static bool ended = false;
    ended = false;
    CApplication::SetEndHook(
        ApplicationHolder(FunctionCallback<CApplication*>([](CApplication*) { ended = true; })));
    HeadlessInput::KeyPress(0x1E);
    HeadlessInput::Quit();
    EXPECT_EQ(PassEndingTheProgram(), 0);
    EXPECT_TRUE(ended);
    // The input of that pass was read before the pump.
    EXPECT_EQ(g_log, (std::vector<std::string>{"down a", "up a"}));
}

TEST_F(Dispatch, ClosingTheWindowEndsTheProgram) {
    HeadlessInput::Close();
    EXPECT_EQ(PassEndingTheProgram(), 0);
}

TEST_F(Dispatch, InactiveWindowRunsNoCallbacksButPumpsMessages) {
    static int userMessages = 0;
    userMessages = 0;
    UserWindowProc = [](platform::WindowHandle, std::uint32_t message, std::uintptr_t,
                        std::intptr_t) -> std::intptr_t {
        // Counts the posted message alone, since the focus change may send others through the same
        // procedure.
        if (message == 0x400)
            ++userMessages;
        return 0;
    };
    HeadlessInput::Focus(false);
    HeadlessInput::KeyPress(0x1E);
    Pass();
    EXPECT_FALSE(Window().active);

    // Input arriving while the window is inactive must not be kept for later either: after the
    // return the log holds just the "d" pressed then.
    HeadlessInput::KeyPress(0x1F);
    HeadlessInput::ButtonDown(0);
    HeadlessInput::ButtonUp(0);
    HeadlessInput::Wheel(1);
    platform::PostMessage(Window().window, 0x400, 0, 0);
    Pass();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(userMessages, 1);
    // The message queue has to be drained although the input is ignored.
    EXPECT_FALSE(platform::PeekMessage());

    // Back in front: the devices are acquired again and input flows.
    HeadlessInput::Focus(true);
    Pass();
    EXPECT_TRUE(Window().active);
    HeadlessInput::KeyPress(0x20);
    Pass();
    EXPECT_EQ(g_log, (std::vector<std::string>{"down d", "up d"}));
}

TEST_F(Dispatch, KeyBufferOverflowReadsTheKeyStateAfresh) {
    HeadlessInput::KeyDown(0x1E);
    HeadlessInput::KeyDown(0x30);
    // 150 presses make 300 events, more than the key buffer holds, so the release of 0x30 that
    // follows finds no room.
    for (int i = 0; i < 150; ++i)
        HeadlessInput::KeyPress(0x2E);
    HeadlessInput::KeyUp(0x30);
    Pass();
    EXPECT_TRUE(g_log.empty()); // that read's events are dropped
    EXPECT_EQ(KeyState[0x1E], 1);
    EXPECT_EQ(KeyState[0x30], 0); // its release was lost in the overflow
    EXPECT_EQ(KeyState[0x2E], 0);
    // After the overflow, normal event reading must work again from the state just read.
    HeadlessInput::KeyUp(0x1E);
    Pass();
    EXPECT_EQ(g_log, std::vector<std::string>{"up a"});
    EXPECT_EQ(KeyState[0x1E], 0);
}

TEST_F(Dispatch, AKeyReleasedInTheBackgroundIsNotLeftDown) {
    HeadlessInput::KeyDown(0x38);
    Pass();
    EXPECT_TRUE(IsKeyDown(122));
    HeadlessInput::Focus(false);
    Pass();
    // This release happens in the background and brings no event, so the key would stay down
    // unless the state is read again on return.
    HeadlessInput::KeyUp(0x38);
    HeadlessInput::KeyDown(0x2A); // held while coming back
    HeadlessInput::Focus(true);
    Pass();
    EXPECT_FALSE(IsKeyDown(122));
    EXPECT_TRUE(IsKeyDown(123));
}

TEST_F(Dispatch, AnAcquireFailureAfterLostInputIsReported) {
    // The focus goes and comes back before the read: the keyboard lost its input and must be acquired.
    HeadlessInput::Focus(false);
    HeadlessInput::Focus(true);
    // Makes the attempt to win the keyboard back fail; the error has to leave the pass as an
    // exception instead of being swallowed.
    HeadlessInput::FailNextAcquire(platform::kDiErrGeneric);
    try {
        Pass();
        FAIL() << "no exception";
    } catch (const CDirectInputException& e) {
        EXPECT_EQ(e.result, platform::kDiErrGeneric);
        EXPECT_NE(std::string(e.what()).find("DXDispatch, cannot acquire keyboard"), std::string::npos);
    }
}

TEST_F(Dispatch, LastKeyCharacterWithShift) {
    KeyDownCallback = [](KeyEvent) {
        const char c = GetLastKeyChar();
        g_log.push_back(c != 0 ? std::string(1, c) : "none");
    };
    // All four keys go down in one pass, and each character depends on the shift state at its own
    // event: "a" comes before shift and stays small, while 0x03 comes after it and gives "@".
    // Shift itself and 0x1C have no character.
    HeadlessInput::KeyDown(0x1E);
    HeadlessInput::KeyDown(0x2A);
    HeadlessInput::KeyDown(0x03);
    HeadlessInput::KeyDown(0x1C);
    Pass();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "none", "@", "none"}));
}

TEST(DirectInputDevices, TheListHoldsAKeyboardAndAMouse) {
    // No fixture here, so the test keeps its own initialiser alive while it uses the device list.
    CDirectInputInit init;
    int keyboards = 0, mice = 0;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DevicesEnd(); ++it) {
        // The low byte of devType is the device type and higher bits hold subtype and flags, so
        // they are masked off before comparing.
        keyboards += (it->devType & 0xFF) == platform::kDiDevTypeKeyboard;
        mice += (it->devType & 0xFF) == platform::kDiDevTypeMouse;
    }
    EXPECT_EQ(keyboards, 1);
    EXPECT_EQ(mice, 1);
    CDirectInputDevice device;
    platform::InputDeviceInstance bad;
    // A type that is neither keyboard nor mouse is refused with an exception.
    bad.devType = 7;
    EXPECT_THROW(device.Driver(bad), CDirectInputException);
}

} // namespace
} // namespace window_testing
