// Time sources: the processor's time-stamp counter, a performance counter, and the virtual clock that
// the headless back end and the tests step by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// The processor's time-stamp counter (rdtsc); 0 on processors without one.
std::uint64_t ReadTimeStampCounter();

// A monotonic counter at a fixed frequency, shaped like the Windows performance counter.
bool QueryPerformanceFrequency(std::uint64_t* ticksPerSecond);
std::uint64_t QueryPerformanceCounter();

// Seconds on the monotonic clock, with an arbitrary origin.
double MonotonicSeconds();

// The virtual clock. While it is active, the engine's clock reads it instead of the hardware, and
// waiting advances it instead of sleeping, so a headless run goes as fast as it can and is repeatable.
// Platform threads read it too (platform/threads.h), so its fields are atomic.
class VirtualClock {
public:
    static bool IsActive() { return active_; }
    static void Activate(bool on = true) { active_ = on; }
    static double Seconds() { return static_cast<double>(nanoseconds_) / 1e9; }
    static std::int64_t Nanoseconds() { return nanoseconds_; }
    static void SetNanoseconds(std::int64_t ns) { nanoseconds_ = ns; }
    static void Advance(double seconds);
    static void AdvanceNanoseconds(std::int64_t ns) { nanoseconds_ += ns; }

private:
    static inline std::atomic<bool> active_ = false;
    static inline std::atomic<std::int64_t> nanoseconds_ = 0;
};

// The caller has nothing to do for the given time. On the real clock it sleeps when the time is
// positive; on the virtual clock it sleeps as platform/threads.h does (time moves once every thread
// waits) by at least a millisecond, and past the given time, so whatever is due then is strictly due.
void WaitFor(double seconds);

// Gives the processor back for a moment while there is nothing to do (an inactive window). It sleeps on
// the real clock only: the virtual clock never waits.
void YieldProcessor(double seconds);

} // namespace platform
