// The window calls around a box on SDL2.
#include "platform/sdl/window_sdl.h"
#include "platform/window_calls.h"

namespace platform {

void sdl_window_calls::Minimise() {
    if (SDL_Window* window = sdl_window::MainWindow())
        SDL_MinimizeWindow(window);
}

void sdl_window_calls::Restore() {
    if (SDL_Window* window = sdl_window::MainWindow())
        SDL_RestoreWindow(window);
}

void sdl_window_calls::Raise() {
    if (SDL_Window* window = sdl_window::MainWindow())
        SDL_RaiseWindow(window);
}

void sdl_window_calls::SetCursor(SystemCursor cursor) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    // Made once and kept: SDL frees its cursors when its video ends.
    static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    SDL_Cursor* shape = cursor == SystemCursor::Arrow && arrow != nullptr ? arrow : SDL_GetDefaultCursor();
    if (shape != nullptr)
        SDL_SetCursor(shape);
}

} // namespace platform
