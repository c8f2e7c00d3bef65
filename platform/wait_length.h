// Inside the platform layer: the length of a wait in nanoseconds, as the clock and the threads count it.
#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

constexpr double kLongestWaitSeconds = 1e9; // keeps nanosecond counts far inside 64 bits

// Whole nanoseconds, rounded up; 0 for no time (or not a number), and at most the longest wait.
inline std::int64_t ToNanoseconds(double seconds) {
    if (!(seconds > 0))
        return 0;
    if (seconds > kLongestWaitSeconds)
        seconds = kLongestWaitSeconds;
    return static_cast<std::int64_t>(std::ceil(seconds * 1e9));
}

} // namespace platform
