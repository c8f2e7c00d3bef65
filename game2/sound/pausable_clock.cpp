/*
 * Keeps elapsed time steady across nested pauses by freezing the reading, then moving the base
 * when the last pause ends.
 */
#include "game2/sound/pausable_clock.h"

#include "game2/core/game_time.h"

PausableClock GameClock;
PausableClock AppClock;

void PausableClock::Init() {
    base_ = GetTimeMs();
    pausedAt_ = 0;
    depth_ = 0;
}

std::uint32_t PausableClock::GetCurrentTime() const {
    return depth_ > 0 ? pausedAt_ : GetTimeMs();
}

void PausableClock::Pause() {
    if (depth_ == 0)
        pausedAt_ = GetTimeMs();
    ++depth_;
}

void PausableClock::Resume() {
    if (depth_ == 0)
        return;
    // A base of 1000 paused from 5000 to 8000 becomes 4000, so the elapsed time is still 4000.
    if (--depth_ == 0)
        base_ += GetTimeMs() - pausedAt_;
}
