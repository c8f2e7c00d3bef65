/*
 * Turns the platform clock into a 32-bit millisecond count and mixes it into a simple
 * pseudo-random sequence. The sequence's one word of state is shared by all callers and is not
 * synchronised here.
 */
#include "game2/core/game_time.h"

#include "platform/clock.h"

#include <bit>

namespace {

std::uint32_t g_previousRandom = 0;

std::uint32_t MonotonicMs() {
    if (platform::VirtualClock::IsActive())
        return static_cast<std::uint32_t>(platform::VirtualClock::Nanoseconds() / 1'000'000);
    std::uint64_t frequency = 0;
    if (!platform::QueryPerformanceFrequency(&frequency) || frequency == 0)
        return static_cast<std::uint32_t>(platform::MonotonicSeconds() * 1000.0);
    // 128 bits keep ticks * 1000 from overflowing before the division.
    const unsigned __int128 ticks = platform::QueryPerformanceCounter();
    return static_cast<std::uint32_t>(ticks * 1000 / frequency);
}

} // namespace

std::uint32_t GetTimeMs() {
    return MonotonicMs();
}

std::uint32_t GetTickCountMs() {
    return MonotonicMs();
}

std::uint32_t NextRandom() {
    // With a previous result of 1 and a tick count of 5, the rotation gives 0x80000000 and the
    // result is 0x80000005.
    g_previousRandom = GetTickCountMs() ^ std::rotr(g_previousRandom, 1);
    return g_previousRandom;
}

void SetPreviousRandom(std::uint32_t value) {
    g_previousRandom = value;
}
