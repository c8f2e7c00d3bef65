// Inside the SDL2 back end: where the window system's pointer lies over a window, asked of the window
// system itself. SDL's relative mouse mode reports only the hand's motion and no longer follows the pointer,
// so a pointer that jumps to positions (a tablet, a remote desktop, a test's pointer) is seen only here.
#pragma once

#include <SDL.h>

namespace platform::sdl_window {

// The pointer in the window's pixels; false when the window system cannot say (not X11).
bool QuerySystemPointer(SDL_Window* window, int* x, int* y);

} // namespace platform::sdl_window
