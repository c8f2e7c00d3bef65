// The two pausable clocks, the game's millisecond clock and its pseudo-random number, on the virtual
// clock.
#include "game2/core/game_time.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

void AtMs(std::int64_t ms) {
    platform::VirtualClock::SetNanoseconds(ms * 1'000'000);
}

TEST(PausableClock, PausesNestAndOnlyTheLastResumeMovesTheBase) {
    AtMs(1000);
    PausableClock clock;
    clock.Init();
    AtMs(3000);
    EXPECT_EQ(clock.GetElapsedTime(), 2000u);
    clock.Pause();
    AtMs(8000);
    clock.Pause();
    AtMs(13000);
    clock.Resume();
    // Paused, wait 5 s, paused again, wait 5 s, resumed once: still 2 s.
    EXPECT_EQ(clock.GetElapsedTime(), 2000u);
    EXPECT_EQ(clock.GetPauseDepth(), 1);
    clock.Resume();
    EXPECT_EQ(clock.GetElapsedTime(), 2000u);
    AtMs(14000);
    // It grows from there, 10 s behind the real time.
    EXPECT_EQ(clock.GetElapsedTime(), 3000u);
    // A resume without a pause changes nothing.
    clock.Resume();
    EXPECT_EQ(clock.GetPauseDepth(), 0);
    EXPECT_EQ(clock.GetElapsedTime(), 3000u);
}

TEST(PausableClock, CountsAcrossTheWrapOf32Bits) {
    const std::int64_t wrap = std::int64_t{1} << 32;
    AtMs(wrap - 500);
    PausableClock clock;
    clock.Init();
    AtMs(wrap + 700);
    EXPECT_EQ(GetTimeMs(), 700u);
    EXPECT_EQ(clock.GetElapsedTime(), 1200u);
    clock.Pause();
    AtMs(wrap + 5700);
    clock.Resume();
    AtMs(wrap + 5800);
    EXPECT_EQ(clock.GetElapsedTime(), 1300u);
}

TEST(GameTime, NextRandom) {
    AtMs(1000);
    SetPreviousRandom(0);
    EXPECT_EQ(NextRandom(), 1000u);
    EXPECT_EQ(NextRandom(), 540u);
    EXPECT_EQ(NextRandom(), 1000u ^ 270u);
}

} // namespace
