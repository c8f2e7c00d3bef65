// The game's two millisecond clocks that can stand still: AppClock pauses while the program is inactive,
// GameClock also while a full-screen screen or the main menu is open. Both count in unsigned 32 bits, so
// they go on right across the wrap of GetTimeMs.
#pragma once

#include <cstdint>

class PausableClock {
public:
    // The base is taken by Init, once the platform's clock is chosen.
    PausableClock() = default;

    // Base = GetTimeMs, no pause.
    void Init();
    // The time at pause while paused, else GetTimeMs.
    std::uint32_t GetCurrentTime() const;
    // Milliseconds since the base, the paused spans left out.
    std::uint32_t GetElapsedTime() const { return GetCurrentTime() - base_; }
    // Pauses nest: the first records the time, the last resume moves the base by the paused span.
    void Pause();
    void Resume();
    std::int32_t GetPauseDepth() const { return depth_; }

private:
    std::uint32_t base_ = 0;
    std::uint32_t pausedAt_ = 0;
    std::int32_t depth_ = 0;
};

extern PausableClock GameClock;
extern PausableClock AppClock;
