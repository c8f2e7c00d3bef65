/*
 * Checks the measurement of the processor's clock rate and the clock built on it, mostly with fake
 * counters whose rates are known. The fake's state is static and outlives a test, so the tests
 * that use it set the frequency first. The last two tests read the shared clock instance instead,
 * once on hardware time and once on virtual time.
 */
#include "engine/framework/clock.h"

#include "engine/3d/exception.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace Velkgen {
namespace {

// A performance counter at 1 MHz that moves one tick a read, and a time-stamp counter at 233.8 MHz that
// follows it.
struct FakeCounters {
    static inline std::uint64_t ticks = 0;
    static inline std::uint64_t frequency = 1'000'000;
    static bool Frequency(std::uint64_t* f) {
        *f = frequency;
        // A frequency of 0 stands for a machine without a performance counter.
        return frequency != 0;
    }
    static std::uint64_t Counter() { return ++ticks; }
    static std::uint64_t Cycles() { return ticks * 2338 / 10; }
    static ClockCounters Get() { return {Frequency, Counter, Cycles}; }
};

TEST(MeasureCpuClock, TruncatesToWholeMegahertz) {
    FakeCounters::ticks = 0xfffff000; // the low words wrap during the measurement
    FakeCounters::frequency = 1'000'000;
    const CpuClockInfo info = MeasureCpuClock(FakeCounters::Get());
    // 233.8 cycles pass per microsecond: cut off that is 233, rounded it is 234.
    EXPECT_EQ(info.rawMHz, 233u);
    EXPECT_EQ(info.roundedMHz, 234u);
    EXPECT_GT(info.microseconds, 0u);
}

TEST(MeasureCpuClock, CounterTooCoarseOrMissingGivesZeros) {
    // 0 means no counter at all; at 5 Hz one tick lasts 200 ms, too coarse to measure with.
    for (std::uint64_t frequency : {0ull, 5ull}) {
        FakeCounters::frequency = frequency;
        const CpuClockInfo info = MeasureCpuClock(FakeCounters::Get());
        EXPECT_EQ(info.rawMHz, 0u) << frequency;
        EXPECT_EQ(info.cycles, 0u) << frequency;
    }
}

TEST(MeasureCpuClock, CounterFasterThanAMicrosecondGivesZerosNotACrash) {
    // 10 GHz: a thousand ticks are a tenth of a microsecond.
    FakeCounters::frequency = 10'000'000'000ull;
    EXPECT_EQ(MeasureCpuClock(FakeCounters::Get()).rawMHz, 0u);
}

TEST(Win32Clock, UsesTheTimeStampCounterAtTheTruncatedRate) {
    // The counters are fake, but the feature check asks the real processor, so the test needs one
    // with a time-stamp counter.
    if (!(HasCpuid() && (GetCpuFeatures() & kFeatureTimeStampCounter)))
        GTEST_SKIP() << "no time-stamp counter";
    FakeCounters::frequency = 1'000'000;
    const Win32Clock clock(FakeCounters::Get());
    EXPECT_TRUE(clock.UsesTimeStampCounter());
    // The rate is the truncated 233 MHz, not 233.8 or the rounded 234.
    EXPECT_EQ(clock.Frequency(), 233'000'000.0);
}

TEST(Win32Clock, FallsBackToThePerformanceCounterWhenTheMeasurementFails) {
    FakeCounters::frequency = 5;
    const Win32Clock clock(FakeCounters::Get());
    EXPECT_FALSE(clock.UsesTimeStampCounter());
    // The counter itself still works at 5 Hz, so the clock takes that rate as it is.
    EXPECT_EQ(clock.Frequency(), 5.0);
}

TEST(Win32Clock, NoSourceThrows) {
    FakeCounters::frequency = 0;
    try {
        Win32Clock clock(FakeCounters::Get());
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Win32 clock initialization failed.");
    }
}

TEST(Win32Clock, HardwareTimeNeverGoesBack) {
    // Now() follows the virtual clock while that is active, so it is switched off to reach the
    // hardware and on again afterwards for the tests that rely on it.
    platform::VirtualClock::Activate(false);
    Win32Clock& clock = Win32Clock::Instance();
    double last = clock.Now();
    for (int i = 0; i < 10000; ++i) {
        const double now = clock.Now();
        // Equal readings are allowed, as two reads may fall on the same tick.
        ASSERT_GE(now, last);
        last = now;
    }
    platform::VirtualClock::Activate(true);
}

TEST(Win32Clock, ReadsTheVirtualClockWhileItIsActive) {
    platform::VirtualClock::SetNanoseconds(1'500'000'000);
    // 1.5 has an exact binary form, so comparing for equality holds. The virtual clock must
    // already be active here.
    EXPECT_EQ(Win32Clock::Instance().Now(), 1.5);
}

} // namespace
} // namespace Velkgen
