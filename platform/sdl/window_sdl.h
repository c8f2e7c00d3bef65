// Inside the SDL2 back end: the main window, for the display to present into.
#pragma once

#include <SDL.h>

namespace platform::sdl_window {

// The main window while it exists, else null.
SDL_Window* MainWindow();
// The DirectInput key code of an SDL scancode; 0 for none.
int DirectInputCodeOf(SDL_Scancode scancode);
// Called just before the main window is destroyed, so that what presents into it lets go of it first.
void SetDestroyListener(void (*listener)());
// The renderer that presents into the main window, or null: its logical size is the picture that
// client coordinates count in. The display sets it.
void SetRenderer(SDL_Renderer* renderer);

} // namespace platform::sdl_window
