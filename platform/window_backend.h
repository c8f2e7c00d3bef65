// Inside the platform layer: what a back end does for the window, and how it reports its events. The
// message queue and the input devices are the same on both back ends; a back end makes the real window (or
// keeps a record of one) and feeds its events in.
#pragma once

#include "platform/display.h"
#include "platform/input.h"

#include <string>

namespace platform {

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual bool Create(const std::string& title, int width, int height) = 0;
    virtual void Destroy() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetMode(bool fullscreen, int width, int height) = 0;
    virtual void Show() = 0;
    virtual DisplayRect ClientRect() = 0;
    virtual DisplayRect WindowRect() = 0;
    // Fetches the back end's pending events and feeds them in.
    virtual void Pump() = 0;
    // The game's exclusive mouse.
    virtual void SetRelativeMouse(bool on) = 0;
    // In a window, the exclusive mouse holds the pointer only while the game asks (full screen always does).
    virtual void HoldPointerInWindow(bool held) = 0;
    // Whether the mouse gives the hand's relative motion now (an exclusive mouse may still give positions).
    virtual bool RelativeMouseOn() = 0;
    // The pointer in client coordinates (PointerPoint), taken into the picture.
    virtual PointerPoint PointerPosition() = 0;
    virtual bool PointerInside() = 0;
    virtual void WarpPointer(PointerPoint point) = 0;
    virtual void ShowSystemCursor(bool show) = 0;
    // A window in a window (not full screen) moved so that its client area's corner is there.
    virtual void MoveTo(int x, int y) {
        (void)x;
        (void)y;
    }
    // The window given the keyboard's focus back, after a window of the program's own took it.
    virtual void TakeFocus() {}
};

WindowBackend& SdlWindowBackend();
// The back end of this run.
WindowBackend& CurrentWindowBackend();
WindowBackend& HeadlessWindowBackend();

// Events of the back end.
void FeedFocus(bool focused);
void FeedMinimised(bool minimised);
void FeedExposed();
void FeedMoved();
void FeedDisplayChange();
void FeedClose();
void FeedQuit();
// A key of scripted input: it types as on a US keyboard, with the Shift keys held.
void FeedKey(std::uint32_t dik, bool down);
// A key of the player's keyboard, and the character its press typed under the player's layout (0 none).
void FeedKey(std::uint32_t dik, bool down, char typed);
void FeedMouseMotion(int dx, int dy);
// The motion of a pointer that reports positions: from the last position to the new one.
void FeedPointerMotion(int dx, int dy);
// Whether motion fed now reaches the program (its mouse is acquired); motion fed otherwise is dropped.
bool MouseMotionTaken();
// The pointer's motion fed since the last call that the program never read: its mouse lost its input
// with the focus, or was taken again, before it read it. False when there was none.
bool TakeLostPointerMotion(int* dx, int* dy);
// The pointer's motion fed so far, read or lost, forgotten: the program has just read or placed the
// pointer itself, and knows where it is.
void ForgetPointerMotion();
// Notches of the wheel, positive away from the user.
void FeedWheel(int notches);
void FeedMouseButton(int button, bool down);
// After each batch of events: a click made and let go while the window has no focus, the batch not
// giving it back, is dropped.
void EndEventBatch();

// Inside: the window messages of focus changes, and emptying the queue.
void PostActivation(bool active);
bool HasFocus();
void ResetWindowQueue();

// Back to no window, no messages, the focus held and no input (headless tests).
void ResetWindowAndInput();
// A failure the next acquisitions answer with (headless tests).
void FailNextAcquire(InputResult result, int times);

} // namespace platform
