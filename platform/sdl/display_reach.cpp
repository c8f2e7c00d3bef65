// Whether SDL can show anything: without a display it would pick a driver that draws to memory only, and
// the game would play on unseen.
#include "platform/backend.h"

#include <SDL.h>

namespace platform {

namespace {

bool Named(const char* variable) {
    const auto value = GetEnvironment(variable);
    return value && !value->empty();
}

// Starts SDL's video with one driver and ends it again; true when it came up.
bool DriverStarts(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (up)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return up;
}

} // namespace

std::string NoDisplayReason() {
    // A driver chosen on purpose is kept, whatever it shows.
    if (Named("SDL_VIDEODRIVER"))
        return {};
    // Only the desktops' drivers are tried: SDL's others would draw where no one sees.
    if ((Named("DISPLAY") && DriverStarts("x11")) || (Named("WAYLAND_DISPLAY") && DriverStarts("wayland")))
        return {};
    const auto display = GetEnvironment("DISPLAY");
    const std::string where = display && !display->empty()
                                  ? "the display \"" + *display + "\" cannot be reached"
                                  : "DISPLAY is not set";
    return "VELKGEN_BACKEND: no display to open a window on (" + where +
           "); run with VELKGEN_BACKEND=headless to play without one, or name SDL's driver with "
           "SDL_VIDEODRIVER";
}

} // namespace platform
