// The clock the screens time their steps by: the application's (AppClock), which stands still while the
// program is inactive.
#pragma once

#include "game2/sound/pausable_clock.h"

#include <cstdint>

// Milliseconds of AppClock.
inline std::int32_t ScreenNow() {
    return static_cast<std::int32_t>(AppClock.GetElapsedTime());
}

// Milliseconds from start to now, right across the clock's wrap.
inline std::int32_t ScreenSince(std::int32_t start) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ScreenNow()) -
                                     static_cast<std::uint32_t>(start));
}
