// The clock the views time their steps by: the game's (GameClock), which stands still while a full-screen
// screen or the main menu is open.
#pragma once

#include "game2/sound/pausable_clock.h"

#include <cstdint>

// Milliseconds of GameClock.
inline std::int32_t SceneNow() {
    return static_cast<std::int32_t>(GameClock.GetElapsedTime());
}
