// Inside the platform layer: the back ends' window calls around a box (window.h, input.h), kept apart
// from the window's back end.
#pragma once

#include "platform/input.h"

namespace platform {

namespace sdl_window_calls {
void Minimise();
void Restore();
void Raise();
void SetCursor(SystemCursor cursor);
} // namespace sdl_window_calls

namespace headless_window_calls {
void Minimise();
void Restore();
void Raise();
void SetCursor(SystemCursor cursor);
} // namespace headless_window_calls

} // namespace platform
