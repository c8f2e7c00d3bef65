// Inside the SDL2 back end: what the main window needs of the window system below SDL. On X11 a window
// SDL makes while the server lacks the Motif hints' atom is marked transient for the root window, which a
// manager then shows without a caption; and another client may destroy the window, or the server may go,
// where Xlib's own handlers print an error and end the process with a failure. Elsewhere these do nothing.
#pragma once

#include "platform/window_fit.h"

#include <SDL.h>

#include <optional>

#include <string>

namespace platform::sdl_window {

// The connection to the display lost at any moment, in any library's call, ends the program as at a quit
// (see EndOnLostDisplay). Called before SDL's video starts, and again whenever the window is made.
void WatchDisplayLoss();
// The window, made and not yet shown, becomes an ordinary application window, and its loss is watched.
// Called again when SDL has made the window anew.
void MakeApplicationWindow(SDL_Window* window);
// The window's name for managers that read only the older property: SDL writes the UTF-8 bytes there
// as if they were Latin-1. Called after each change of the title, and when SDL has made the window anew.
void NameWindow(SDL_Window* window);
// While one lives (around the making of a renderer), a fault in the graphics driver when the display's
// connection has closed ends the program as a lost display does: the driver speaks to the server by its
// own route and can read a reply that never came before Xlib learns of the loss. Any other fault goes on
// to the handler that was there before.
class DriverFaultGuard {
public:
    DriverFaultGuard();
    ~DriverFaultGuard();
    DriverFaultGuard(const DriverFaultGuard&) = delete;
    DriverFaultGuard& operator=(const DriverFaultGuard&) = delete;
};
// The socket's peer has closed it (the server went): what DriverFaultGuard asks of the display's.
bool ConnectionClosed(int socket);
// The window was destroyed under the program.
bool WindowSystemLost();
// Takes the window system's own events that SDL passes on: the window's destruction is one. True when the
// event was one of those.
bool TakeWindowSystemEvent(const SDL_Event& event);
// Asks the window system now whether the window is still there, before anything is drawn into it: the
// graphics driver lets go of its buffers when it learns of the loss while it draws, and drawing once more
// would write into them. False once it is lost.
bool WindowStillThere();
// Waits at most the time given for the window system to send the program anything (input, the window
// exposed or changed), without reading it: SDL reads it at its next pump. True once something came or
// was there already. What another thread of the program pushes does not end the wait.
bool WaitForEvents(int milliseconds);
// SDL's pump has just read the window system's connection: what was asked before went out with it, and
// what came is in SDL's queue. The next wait sends nothing unless a request was made since.
void ConnectionRead();
// The window system's connection closed by the other end (the server went, as at a session's end), asked
// of the connection alone, without a call that would meet the loss.
bool DisplayGone();
// The screen's new size when it changed since the last call (a RandR change of the screen's size, which
// SDL does not tell): the root window's, the whole screen's.
bool TakeScreenResize(int* width, int* height);
// The desktop's work area on the monitor at the point (MonitorAt: the monitor a window's middle lies on,
// else the nearest; without a point the primary), as the window system has it now (SDL keeps the screen's
// size it found at start, and knows no monitor set apart on an output): the monitor less what the manager
// keeps for its panels. False where the window system cannot tell.
bool ScreenWorkArea(std::optional<ScreenPoint> at, ScreenRect* area);
// The whole monitor at the point, as ScreenWorkArea chooses it: what a full-screen window covers.
bool MonitorBounds(std::optional<ScreenPoint> at, ScreenRect* bounds);
// Whether the manager's work area changed since the last call (a panel came, went or moved).
bool TakeWorkAreaChange();
// Whether the screen's monitors changed since the last call (one added, removed, moved or resized). The
// server tells no one of a monitor set apart on an output by hand: they are looked at about once a second,
// and at once when asked to look now (the screen took another size, which resizes its monitors too).
bool TakeMonitorChange(bool lookNow = false);
// Maps the window made hidden and waits for it to show, at most the time given: under a manager the
// window shows only once the manager maps it, which a busy, hung or restarting one may never do. True
// once it shows (SDL then knows it shown); false past the time, the window asked for all the same.
bool ShowWithin(SDL_Window* window, int milliseconds);
// How long a window's first showing is waited for before the program goes on.
inline constexpr int kShowWaitMs = 10000;
// Where the window's corner lies on the screen, asked of the window system: SDL's place is the one it
// last heard of, which a manager that moves its frame without telling the window leaves behind.
void WindowPlace(SDL_Window* window, int* x, int* y);
// Whether a manager holds the window in a frame of its own (its parent is not the screen's root): without
// one, the window lies where it was last asked to be.
bool InManagersFrame(SDL_Window* window);
// Where the window lies on the screen and how large it is, asked of the window system: SDL takes a window
// full screen for as large as its display, which a window over one monitor of several is not.
ScreenRect WindowOnScreen(SDL_Window* window);
// Sizes the window as the window system has it, also while SDL holds it full screen (SDL then only keeps
// the size for later).
void ResizeWindowTo(SDL_Window* window, int width, int height);
// Moves the window as the window system has it, also while SDL holds it full screen (SDL then only keeps
// the place for later).
void MoveWindowTo(SDL_Window* window, int x, int y);
// The window's size hints tell the place it lies at now, its frame's corner (the frame's left and top
// edges given) and its size: SDL writes there only the place it was made at.
void TellPlaceInHints(SDL_Window* window, int frameLeft, int frameTop);
// Asks again for the window to be shown, as a manager started since may not have heard the first asking.
void AskShowAgain(SDL_Window* window);
// Whether the window was moved or sized on the screen since the last call, as the window system tells it.
bool TakeWindowMoved();
// How many times the window system has told the window's place or size: a count that changed since a
// request was made says the request (or one before it) has been answered.
unsigned PlacesTold();
// After the window is destroyed: the errors its loss still brings are taken in quietly.
void SettleWindowSystem();
// While a message box is up: its window, found among the screen's by its caption, is marked as the game's
// (the process and the program's class and name, which SDL's own box leaves unset), and whether any box
// of that caption showed is told (one the desktop's own program shows counts). Made before the box, asked
// now and then while it is up (from any one thread at a time), ended after it.
class BoxWindowMarker {
public:
    explicit BoxWindowMarker(std::string caption);
    ~BoxWindowMarker();
    BoxWindowMarker(const BoxWindowMarker&) = delete;
    BoxWindowMarker& operator=(const BoxWindowMarker&) = delete;
    // Looks for the box's window once; true once one has shown.
    bool Look();
    bool Seen() const { return seen_; }

private:
    void* display_ = nullptr;
    std::string caption_;
    bool seen_ = false;
};
// Where the window system's pointer lies, in the window's pixels. SDL's relative mode reports only the
// hand's motion, so a pointer that jumps to positions (a tablet, a remote desktop, a test's pointer) is
// seen only here. SDL's own screen position serves; on X11 it is asked of the server, as SDL keeps the
// last one it was told of until a device's raw motion comes, and a placed pointer makes none.
void SystemPointer(SDL_Window* window, int* x, int* y);

} // namespace platform::sdl_window
