/*
 * Reads the hardware and monotonic clocks and carries out waits. WaitFor asks
 * VirtualClock::IsActive first: an active virtual clock turns the wait into a deadline in virtual
 * time, otherwise nanosleep blocks the thread. The counter and seconds readings come from
 * CLOCK_MONOTONIC even while the virtual clock is active.
 */
#include "platform/clock.h"

#include "platform/threads.h"
#include "platform/wait_length.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace platform {

namespace {
constexpr std::uint64_t kPerformanceFrequency = 10'000'000; // 100 ns ticks
constexpr std::int64_t kVirtualIdleStepNs = 1'000'000;
timespec MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}
} // namespace

std::uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

bool QueryPerformanceFrequency(std::uint64_t* ticksPerSecond) {
    if (ticksPerSecond == nullptr)
        return false;
    *ticksPerSecond = kPerformanceFrequency;
    return true;
}

std::uint64_t QueryPerformanceCounter() {
    const timespec ts = MonotonicNow();
    // Whole seconds and the nanosecond rest are scaled apart: 2 s and 500 ns give 20,000,000 + 5
    // ticks.
    return static_cast<std::uint64_t>(ts.tv_sec) * kPerformanceFrequency +
           static_cast<std::uint64_t>(ts.tv_nsec) / (1'000'000'000 / kPerformanceFrequency);
}

double MonotonicSeconds() {
    const timespec ts = MonotonicNow();
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void VirtualClock::Advance(double seconds) {
    nanoseconds_ += ToNanoseconds(seconds);
}

void YieldProcessor(double seconds) {
    if (!VirtualClock::IsActive())
        WaitFor(seconds);
}

void WaitFor(double seconds) {
    if (VirtualClock::IsActive()) {
        const std::int64_t ns = ToNanoseconds(seconds) + 1;
        SleepUntilVirtualNanoseconds(VirtualClock::Nanoseconds() +
                                     (ns < kVirtualIdleStepNs ? kVirtualIdleStepNs : ns));
        return;
    }
    // Written as a negation so that NaN returns here too, before the cast to time_t.
    if (!(seconds > 0))
        return;
    if (seconds > kLongestWaitSeconds)
        seconds = kLongestWaitSeconds;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    // A signal ends nanosleep early with the time left written back to ts, so each retry sleeps
    // only the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace platform
