// DXWindowProc: keeps the window's state flags, re-acquires input and restores surfaces on activation,
// presents a windowed window when it is painted, keeps the size fixed and refuses the screen saver.
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/ms_window.h"

namespace Velkgen {

namespace {

bool Fullscreen(const CMSWindowBase& window) {
    return (window.flags & kWindowFullscreen) != 0;
}

// Asks DirectDraw whether the display is ours again, a bounded number of times.
platform::DisplayResult WaitForDisplay(bool fullscreen) {
    platform::DisplayDevice* directDraw = CDirectDraw::DirectDrawObject();
    // Any result but kDdOk makes Activate leave the surfaces alone.
    if (directDraw == nullptr)
        return platform::kDdErrNotInitialized;
    // The one answer worth asking about again: in fullscreen, that exclusive mode is lost; in a
    // window, that another program holds it. With kDisplayRetries at 3 there are at most three
    // calls, with no pause between them.
    const platform::DisplayResult waiting =
        fullscreen ? platform::kDdErrNoExclusiveMode : platform::kDdErrExclusiveModeAlreadySet;
    platform::DisplayResult result = directDraw->TestCooperativeLevel();
    for (int tries = 1; result == waiting && tries < kDisplayRetries; ++tries)
        result = directDraw->TestCooperativeLevel();
    return result;
}

void Activate(platform::WindowHandle handle, bool nowActive) {
    CMSWindowBase* window = WindowObjectOf(handle);
    if (window == nullptr)
        return;
    const bool wasActive = window->active;
    window->active = nowActive;
    // The flag is stored before the early returns, so it stays right even when nothing else is
    // done. A repeated message with the same state stops here, so another try at the display needs
    // a deactivation in between.
    if (wasActive == nowActive)
        return;
    CDirectDrawWindow* ddWindow = DirectDrawWindowOf(handle);
    // While the DirectDraw window is opening, input devices and surfaces are left to the opening
    // code.
    if (ddWindow == nullptr || ddWindow->opening)
        return;
    if (nowActive) {
        for (CDirectInputDevice* device : {&KeyboardDevice(), &MouseDevice()}) {
            if (device->device != nullptr)
                device->device->Acquire();
        }
        // Comes after Acquire, since DirectInput gives no state from a device that is not
        // acquired.
        RefreshKeyState();
        // Still not ours after a few tries: the next activation tries again.
        if (WaitForDisplay(Fullscreen(*ddWindow)) == platform::kDdOk) {
            ddWindow->RestoreAllSurfaces();
            // Called once the surfaces are restored, so the callback can draw into them. It is not
            // called when the display is still held by another program.
            ActivationCallback(window);
            if (Fullscreen(*ddWindow))
                ddWindow->Clear(0, false);
        }
    } else {
        for (CDirectInputDevice* device : {&KeyboardDevice(), &MouseDevice()}) {
            if (device->device != nullptr)
                device->device->Unacquire();
        }
        ActivationCallback(window);
    }
}

} // namespace

// Both objects may be null, during Open and after Close, so the cases test them before use.
// Messages that leave the switch go to UserWindowProc if one is set, else to DefWindowProc.
std::intptr_t DXWindowProc(platform::WindowHandle handle, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) {
    CMSWindowBase* window = WindowObjectOf(handle);
    CDirectDrawWindow* ddWindow = DirectDrawWindowOf(handle);
    switch (message) {
    case platform::kWmDestroy:
        // Only a window destroyed from outside (its close button) ends the program; Close detaches the
        // window object first.
        if (window != nullptr)
            platform::PostQuitMessage(0);
        return 0;
    case platform::kWmMove:
    case platform::kWmSize:
        if (window == nullptr)
            return 0;
        if (message == platform::kWmSize) {
            if (wParam == platform::kSizeMinimized)
                window->minimised = true;
            else if (wParam == platform::kSizeRestored || wParam == platform::kSizeMaximized)
                window->minimised = false;
        }
        // Needed for moves too, because the rectangle is in screen coordinates.
        window->RefreshClientRect();
        return 0;
    case platform::kWmActivate:
    case platform::kWmEnterMenuLoop:
    case platform::kWmExitMenuLoop:
        return 0;
    case platform::kWmPaint:
        if (ddWindow != nullptr && !Fullscreen(*ddWindow))
            ddWindow->Flip();
        // The default handling validates the painted region; without it Windows would send the
        // paint message again and again.
        platform::DefWindowProc(handle, message, wParam, lParam);
        return 0;
    case platform::kWmEraseBkgnd:
        // Nonzero tells Windows the background is done, so it does not paint over the picture.
        return 1;
    case platform::kWmActivateApp:
        Activate(handle, wParam != 0);
        return 0;
    case platform::kWmSetCursor:
        return 0;
    case platform::kWmGetMinMaxInfo:
        // A minimised window has the rectangle of its icon, which must not become the fixed size.
        if (window != nullptr && !window->minimised && lParam != 0) {
            const platform::DisplayRect r = platform::WindowRectOnScreen(handle);
            auto* info = reinterpret_cast<platform::MinMaxInfo*>(lParam);
            const std::int32_t w = r.right - r.left;
            const std::int32_t h = r.bottom - r.top;
            // Smallest and largest size both equal the present outer size, frame included, so
            // dragging or maximising cannot change it.
            info->maxSizeX = info->minTrackX = info->maxTrackX = w;
            info->maxSizeY = info->minTrackY = info->maxTrackY = h;
            return 0;
        }
        return platform::DefWindowProc(handle, message, wParam, lParam);
    case platform::kWmDisplayChange:
        // In a window, a wrong-mode answer means the surfaces were made for the earlier display
        // mode. The callback gets its turn before the picture is presented again.
        if (ddWindow != nullptr && !Fullscreen(*ddWindow) && CDirectDraw::DirectDrawObject() != nullptr &&
            CDirectDraw::DirectDrawObject()->TestCooperativeLevel() == platform::kDdErrWrongMode) {
            DisplayChangeCallback(ddWindow);
            ddWindow->Flip();
        }
        return 0;
    case platform::kWmSysCommand: {
        // Windows uses the low four bits itself, so they are masked off before comparing: 0xF142
        // becomes 0xF140.
        const std::uintptr_t command = wParam & 0xFFF0;
        if (command == platform::kScScreenSave || command == platform::kScMonitorPower)
            return 0;
        break;
    }
    default:
        break;
    }
    if (UserWindowProc != nullptr)
        return UserWindowProc(handle, message, wParam, lParam);
    return platform::DefWindowProc(handle, message, wParam, lParam);
}

} // namespace Velkgen
