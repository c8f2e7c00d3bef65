// The program's one top-level window and its message queue, shaped like the window calls the engine makes:
// a window procedure receives the messages, "any message pending" and "next message" pump the queue, and
// the quit message ends it. The back end turns its own events (focus, minimising, exposure, closing) into
// these messages.
#pragma once

#include "platform/display.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Message numbers.
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmMove = 0x0003;
inline constexpr std::uint32_t kWmSize = 0x0005;
inline constexpr std::uint32_t kWmActivate = 0x0006;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmEraseBkgnd = 0x0014;
inline constexpr std::uint32_t kWmActivateApp = 0x001C;
inline constexpr std::uint32_t kWmSetCursor = 0x0020;
inline constexpr std::uint32_t kWmGetMinMaxInfo = 0x0024;
inline constexpr std::uint32_t kWmDisplayChange = 0x007E;
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmEnterMenuLoop = 0x0211;
inline constexpr std::uint32_t kWmExitMenuLoop = 0x0212;

// WM_SIZE kinds.
inline constexpr std::uintptr_t kSizeRestored = 0;
inline constexpr std::uintptr_t kSizeMinimized = 1;
inline constexpr std::uintptr_t kSizeMaximized = 2;

// WM_SYSCOMMAND commands.
inline constexpr std::uintptr_t kScScreenSave = 0xF140;
inline constexpr std::uintptr_t kScMonitorPower = 0xF170;

struct WindowMessage {
    WindowHandle window = nullptr;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

using WindowProcedure = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam);

// What WM_GETMINMAXINFO's lParam points to: the sizes the window may take.
struct MinMaxInfo {
    std::int32_t maxSizeX = 0, maxSizeY = 0;
    std::int32_t minTrackX = 0, minTrackY = 0;
    std::int32_t maxTrackX = 0, maxTrackY = 0;
};

// Creates the window, not yet shown, with a client area of the size; null when the back end cannot. Only
// one window exists at a time. The screen saver is held off while it lives.
WindowHandle CreateMainWindow(const std::string& title, int width, int height, WindowProcedure procedure);
// Sends WM_DESTROY to the procedure, then the window is gone.
void DestroyMainWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// Whether a game starts full screen: as VELKGEN_WINDOW says when it is set, else the game's own choice.
bool StartsFullScreen(bool gameChoice);

void SetWindowTitle(WindowHandle window, const std::string& title);
// Windowed: a captioned window whose client area has the size and cannot be resized. Full screen: a
// window without frame over the whole display. Either way the picture is scaled to the size the window
// really has, with its aspect kept.
void SetWindowMode(WindowHandle window, bool fullscreen, int width, int height);
void ShowMainWindow(WindowHandle window);
// The client area in screen coordinates; its right and bottom edges are exclusive.
DisplayRect ClientRectOnScreen(WindowHandle window);
// The whole window in screen coordinates.
DisplayRect WindowRectOnScreen(WindowHandle window);
// A window (not full screen) moved so that its client area's corner is at the point of the screen.
void MoveMainWindow(WindowHandle window, int x, int y);
// The window given the keyboard's focus, as after a second window of the program opened.
void FocusMainWindow(WindowHandle window);

// The window as an icon (minimised), back to its size, and brought to the front with the keyboard (as
// after a box over the game). Nothing for a window that is not the main window.
void MinimiseWindow(WindowHandle window);
void RestoreWindow(WindowHandle window);
void RaiseWindow(WindowHandle window);

// Gives the window another procedure and returns the one it had (null for a window that is not the main
// window, which is left alone); the new procedure passes on what it does not handle to the previous one.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);

// Calls the window procedure now.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam);
void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void PostQuitMessage(int exitCode);

// Whether any message is pending (the back end's events are fetched first).
bool PeekMessage();
// While the program works a long while without reading its messages (loading behind its wait picture):
// the window system's events are taken in and the messages left for later, so that a window sized
// meanwhile shows its last picture again at its new size. The headless back end's scripted input keeps
// its time: nothing is taken there.
void TakeWindowEvents();
// Takes the next message; false for the quit message (its exit code is in wParam).
bool GetMessage(WindowMessage* message);
std::intptr_t DispatchMessage(const WindowMessage& message);
// What a window procedure does with what it does not handle: WM_CLOSE destroys the window.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);

// The message number of a registered name: the same number for the same name (compared without regard to
// case) for the whole run, numbers from 0xC000 up; 0 for an empty name.
std::uint32_t RegisterWindowMessage(std::string_view name);

} // namespace platform
