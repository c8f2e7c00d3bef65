// The headless window and input: a record of the window, and a script of input events that tests write.
// An event is due at its time on the virtual clock; due events are fed in whenever the message queue or a
// device is read, in the order they were written.
#pragma once

#include "platform/display.h"
#include "platform/input.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class HeadlessInput {
public:
    // No window, no messages, no script, no input; the focus held.
    static void Reset();

    static void KeyDown(std::uint32_t dik, double at = 0);
    static void KeyUp(std::uint32_t dik, double at = 0);
    // A key pressed and released.
    static void KeyPress(std::uint32_t dik, double at = 0);
    // The mouse moved by the hand: the device reads the motion, and the pointer follows it within the
    // picture.
    static void MouseMove(int dx, int dy, double at = 0);
    // The mouse moved by the hand until the pointer lies at the client point (taken into the picture).
    static void PointerTo(int x, int y, double at = 0);
    // A pointer that reports positions (a tablet, a touch screen, a remote desktop) put at the client point
    // (taken into the picture): the device reads the distance from the last position as its motion.
    static void PointerPlaced(int x, int y, double at = 0);
    // The pointer goes out of the window (false) or back in; it starts inside. It keeps its last point.
    static void PointerInside(bool inside, double at = 0);
    static void Wheel(int notches, double at = 0);
    // Button 0 left, 1 right, 2 middle, 3 fourth.
    static void ButtonDown(int button, double at = 0);
    static void ButtonUp(int button, double at = 0);
    static void Focus(bool focused, double at = 0);
    static void Minimise(bool minimised, double at = 0);
    static void Expose(double at = 0);
    static void DisplayChange(double at = 0);
    // The window's close button.
    static void Close(double at = 0);
    // The system asks the program to end.
    static void Quit(double at = 0);

    // The next acquisitions fail with the result.
    static void FailNextAcquire(InputResult result, int times = 1);

    // Script events not yet fed in.
    static int PendingEvents();

    // Adds the events of an input text: one event a line, "<seconds> <event> [numbers]", blank lines and
    // lines starting with '#' skipped. Events: key-down, key-up and key (pressed and released) with a
    // DirectInput key code; move with dx and dy (MouseMove); pointer with x and y (PointerPlaced: where a
    // desktop pointer lies, as it reports it); wheel with notches; button-down,
    // button-up and click with a button (0 left, 1 right, 2 middle); focus and minimise with 0 or 1;
    // expose; close; quit. Gives the message of the first line it cannot read ("<name>:<line>: ..."),
    // empty when every line was read; nothing is added then.
    static std::string AddScriptText(std::string_view text, std::string_view name);
    // The events of VELKGEN_INPUT_FILE, once per run (the back end's first use); a line it cannot read
    // stops the program as a bad setting does.
    static void LoadInputFile();
    // The message of the input file's first line that cannot be read, empty when every line can or
    // there is no input file; nothing is added. The settings' check at start asks it.
    static std::string InputFileError();
};

class HeadlessWindow {
public:
    static bool Exists();
    static bool Shown();
    static bool Fullscreen();
    static int ClientWidth();
    static int ClientHeight();
    static std::string Title();
    static bool RelativeMouse();
    // Windows created since the last reset.
    static int CreateCount();
    // The pointer in client coordinates: the size of the picture is the size the window was created or
    // last set to, in full screen too. It starts at (0, 0).
    static PointerPoint Pointer();
    // The points the program placed the pointer at (SetPointerPosition), as they were taken.
    static std::vector<PointerPoint> PointerPlacements();
    // Whether the system cursor shows (ShowCursor's counter is 0 or more).
    static bool CursorShown();
    // The size of the screen full-screen windows cover.
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;
};

} // namespace platform
