// Inside the SDL back end: the tool window takes the events that belong to it.
#pragma once

#include <SDL.h>

namespace platform {

// True when the event was the tool window's (it is then queued for it or dropped).
bool SdlToolWindowTakes(const SDL_Event& event);

} // namespace platform
