// Whether SDL can show anything: without a display it would pick a driver that draws to memory only, and
// the game would play on unseen.
#include "platform/backend.h"
#include "platform/sdl/window_system.h"

#include <SDL.h>

#include <string>

namespace platform {

namespace {

bool Named(const char* variable) {
    const auto value = GetEnvironment(variable);
    return value && !value->empty();
}

// Starts SDL's video with one driver; true when it came up. The video stays up, on that driver, for the
// window to come: a server whose only client the game is resets as that client leaves, and the window's
// own start would then find no server, or fall to a driver that draws where no one sees.
// What the last driver tried said as it failed: SDL's own words for why.
bool DriverStarts(const char* driver, std::string* why) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    *why = SDL_GetError();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return false;
}

} // namespace

std::string NoDisplayReason() {
    // A driver chosen on purpose is kept, whatever it shows.
    if (Named("SDL_VIDEODRIVER"))
        return {};
    sdl_window::WatchDisplayLoss();
    // Only the desktops' drivers are tried: SDL's others would draw where no one sees.
    std::string why;
    if ((Named("DISPLAY") && DriverStarts("x11", &why)) ||
        (Named("WAYLAND_DISPLAY") && DriverStarts("wayland", &why)))
        return {};
    const auto display = GetEnvironment("DISPLAY");
    std::string where = display && !display->empty() ? "the display \"" + *display + "\" cannot be reached"
                                                      : "DISPLAY is not set";
    if (!why.empty())
        where += ": " + why;
    return "VELKGEN_BACKEND: no display to open a window on (" + where +
           "); run with VELKGEN_BACKEND=headless to play without one, or name SDL's driver with "
           "SDL_VIDEODRIVER";
}

} // namespace platform
