// The games' random numbers: the 15-bit generator of the original platform's C library, so that a seed
// gives the same sequence on every machine.
#pragma once

#include <cstdint>

namespace platform {

class GameRandom {
public:
    static constexpr int kMax = 0x7fff;

    explicit GameRandom(std::uint32_t seed = 1) : seed_(seed) {}
    void Seed(std::uint32_t seed) { seed_ = seed; }
    int Next() {
        seed_ = seed_ * 214013u + 2531011u;
        return static_cast<int>((seed_ >> 16) & 0x7fff);
    }

private:
    std::uint32_t seed_;
};

// The process-wide generator, standing for the C library's srand and rand.
GameRandom& ProcessRandom();

} // namespace platform
