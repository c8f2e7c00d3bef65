// The program's one top-level window: created by the first Open, restyled by later ones, with the per-pass
// dispatch installed as a scheduler event.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/framework/callback.h"
#include "engine/framework/scheduler.h"
#include "platform/window.h"

#include <cstdint>
#include <string>

namespace Velkgen {

class CDirectDrawWindow;

// Window flags.
enum WindowFlag : std::int32_t {
    kWindowFullscreen = 0x1,
    kWindow3D = 0x2,
    kWindowSharedMouse = 0x4, // the mouse without exclusive access
    kWindowPresentByBlit = 0x20,
};

class CWindowRoot {
public:
    virtual ~CWindowRoot() = default;
};

using DispatchFunction = void (*)(TimedEvent*);

class CMSWindowBase : public CWindowRoot {
public:
    CMSWindowBase() = default;
    ~CMSWindowBase() override = 0;
    CMSWindowBase(const CMSWindowBase&) = delete;
    CMSWindowBase& operator=(const CMSWindowBase&) = delete;

    // Creates the window at the first call (and after a Close), else restyles and resizes it. Throws
    // CException ("CMSWindowBase::Open, cannot create window") when there is no window.
    void Open(std::int32_t width, std::int32_t height, const CPixelFormat& format, std::int32_t flags,
              platform::WindowProcedure procedure, DispatchFunction dispatch, const std::string& title);
    // Destroys the window. A deliberate close does not end the program, and the next Open creates the
    // window again.
    void Close();

    std::string title;
    bool opened = false;
    bool minimised = false;
    bool active = false;
    std::int32_t flags = 0;
    platform::WindowHandle window = nullptr;
    platform::DisplayRect clientRect;

    void RefreshClientRect();
};

// What the window keeps about its objects: the window object and the DirectDraw window.
CMSWindowBase* WindowObjectOf(platform::WindowHandle window);
CDirectDrawWindow* DirectDrawWindowOf(platform::WindowHandle window);
void SetDirectDrawWindowOf(platform::WindowHandle window, CDirectDrawWindow* ddWindow);

// The dispatch event: started by the first open, once every pass from then on.
TimedEvent& DispatchEvent();

using WindowCallbackHolder = CallbackHolder<CMSWindowBase*>;
// Messages DXWindowProc does not handle itself; null by default.
extern platform::WindowProcedure UserWindowProc;
extern WindowCallbackHolder ActivationCallback;
extern WindowCallbackHolder DisplayChangeCallback;

// The window procedure of the DirectDraw window.
std::intptr_t DXWindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam);

// How many times activation asks DirectDraw whether the display is back, and a presentation restores lost
// surfaces, before giving up until the next activation.
inline constexpr int kDisplayRetries = 3;

} // namespace Velkgen
