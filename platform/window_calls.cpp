/*
 * Passes minimise, restore, raise and cursor requests to the back end that RunsHeadless picks at
 * each call. A window request whose handle fails IsWindow is dropped.
 */
#include "platform/window_calls.h"

#include "platform/backend.h"
#include "platform/window.h"

namespace platform {

namespace {

SystemCursor& CurrentCursor() {
    static SystemCursor cursor = SystemCursor::Window;
    return cursor;
}

} // namespace

void MinimiseWindow(WindowHandle window) {
    if (IsWindow(window))
        RunsHeadless() ? headless_window_calls::Minimise() : sdl_window_calls::Minimise();
}

void RestoreWindow(WindowHandle window) {
    if (IsWindow(window))
        RunsHeadless() ? headless_window_calls::Restore() : sdl_window_calls::Restore();
}

void RaiseWindow(WindowHandle window) {
    if (IsWindow(window))
        RunsHeadless() ? headless_window_calls::Raise() : sdl_window_calls::Raise();
}

SystemCursor SetSystemCursor(SystemCursor cursor) {
    // Read before the overwrite, so the caller can put the old cursor back; the first call gives
    // SystemCursor::Window.
    const SystemCursor previous = CurrentCursor();
    CurrentCursor() = cursor;
    RunsHeadless() ? headless_window_calls::SetCursor(cursor) : sdl_window_calls::SetCursor(cursor);
    return previous;
}

} // namespace platform
