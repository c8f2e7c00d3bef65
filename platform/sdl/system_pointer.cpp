/*
 * Reaches through SDL to the native X11 display and window and queries the server itself, so the
 * answer does not depend on SDL's event state.
 */
#include "platform/sdl/system_pointer.h"

#include <SDL_syswm.h>

namespace platform::sdl_window {

bool QuerySystemPointer(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version, so it is set first.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y,
                         &mask) == True;
#else
    (void)window;
    (void)x;
    (void)y;
    return false;
#endif
}

} // namespace platform::sdl_window
