// The back end chosen once, at start: SDL2 (a real window, input and sound) unless the environment
// asks for the headless one with VELKGEN_BACKEND=headless ("sdl" names the first).
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class Backend { Sdl, Headless };

// The back end of this run, read from the environment at the first call. Choosing headless also
// starts the virtual clock.
Backend SelectedBackend();

// Whether this run uses the headless back end.
inline bool RunsHeadless() {
    return SelectedBackend() == Backend::Headless;
}

// With the SDL back end: the line that says no display can be reached and how to run without one; empty
// when a desktop's display answers, or when SDL_VIDEODRIVER names SDL's driver. The display that answers
// is the one the run keeps: SDL's video stays up on its driver.
std::string NoDisplayReason();

// Reads an environment variable; nothing when it is not set. The VELKGEN_* settings are read through
// ReadSetting (platform/settings.h), which checks them.
std::optional<std::string> GetEnvironment(const char* name);

} // namespace platform
