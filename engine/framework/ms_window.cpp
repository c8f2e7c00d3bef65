/*
 * Creates, restyles and destroys the one top-level window, and keeps two process-wide pointers
 * through which the window procedure finds its objects. The first Open creates the window and
 * starts the dispatch event; a later one works on the existing window. Both pointers are null
 * while creation and the mode change run, so messages sent from inside those calls find no object.
 * Each Open also drops the DirectDraw window, which must be set again afterwards with
 * SetDirectDrawWindowOf.
 */
#include "engine/framework/ms_window.h"

#include "engine/3d/exception.h"

namespace Velkgen {

namespace {

// The two pointers the window keeps.
CMSWindowBase* g_windowObject = nullptr;
CDirectDrawWindow* g_directDrawWindow = nullptr;

} // namespace

platform::WindowProcedure UserWindowProc = nullptr;
WindowCallbackHolder ActivationCallback;
WindowCallbackHolder DisplayChangeCallback;

TimedEvent& DispatchEvent() {
    static TimedEvent event;
    return event;
}

CMSWindowBase* WindowObjectOf(platform::WindowHandle window) {
    return platform::IsWindow(window) ? g_windowObject : nullptr;
}

CDirectDrawWindow* DirectDrawWindowOf(platform::WindowHandle window) {
    return platform::IsWindow(window) ? g_directDrawWindow : nullptr;
}

void SetDirectDrawWindowOf(platform::WindowHandle window, CDirectDrawWindow* ddWindow) {
    if (platform::IsWindow(window))
        g_directDrawWindow = ddWindow;
}

CMSWindowBase::~CMSWindowBase() {
    Close();
}

void CMSWindowBase::Open(std::int32_t width, std::int32_t height, const CPixelFormat&, std::int32_t newFlags,
                         platform::WindowProcedure procedure, DispatchFunction dispatch,
                         const std::string& newTitle) {
    const bool first = !opened;
    title = newTitle;
    flags = newFlags;
    if (first) {
        g_windowObject = nullptr;
        g_directDrawWindow = nullptr;
        window = platform::CreateMainWindow(title, width, height, procedure);
        if (window == nullptr)
            throw CException("CMSWindowBase::Open, cannot create window");
        TimedEvent& event = DispatchEvent();
        // Period 0 makes the event due again at the present pass time, so dispatch runs once per
        // pass. Close leaves the event running.
        event.period = 0;
        event.onPeriod = dispatch;
        event.StartNow();
    } else {
        platform::SetWindowTitle(window, title);
    }
    g_windowObject = nullptr;
    g_directDrawWindow = nullptr;
    platform::SetWindowMode(window, (flags & kWindowFullscreen) != 0, width, height);
    g_windowObject = this;
    if (first)
        platform::ShowMainWindow(window);
    // Set after creation has succeeded: when Open throws, the next call counts as a first one
    // again.
    opened = true;
    RefreshClientRect();
}

void CMSWindowBase::Close() {
    if (window != nullptr) {
        // Detached first: the window procedure then takes the destruction as deliberate, not as the end.
        g_windowObject = nullptr;
        g_directDrawWindow = nullptr;
        platform::DestroyMainWindow(window);
        window = nullptr;
    }
    opened = false;
    minimised = false;
    active = false;
}

void CMSWindowBase::RefreshClientRect() {
    clientRect = platform::ClientRectOnScreen(window);
}

} // namespace Velkgen
