// The game's millisecond clock and its pseudo-random number. Both read the platform's monotonic clock
// (the virtual clock when one runs), cut to 32 bits.
#pragma once

#include <cstdint>

// Milliseconds of the performance counter, cut to 32 bits.
std::uint32_t GetTimeMs();

// The system's tick count in milliseconds, cut to 32 bits.
std::uint32_t GetTickCountMs();

// The tick count XOR the previous result rotated right by one bit; the result is kept for the next call.
std::uint32_t NextRandom();

// The previous result of NextRandom, for the tests: 0 at start.
void SetPreviousRandom(std::uint32_t value);
