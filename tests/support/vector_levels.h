// Tests that run a vector path at each level against the portable code.
#pragma once

#include "platform/simd.h"

#include <vector>

namespace Velkgen::TestSupport {

// The vector levels this processor runs, above none.
inline std::vector<platform::VectorLevel> VectorLevels() {
    std::vector<platform::VectorLevel> levels;
    for (const platform::VectorLevel level : {platform::VectorLevel::Sse2, platform::VectorLevel::Avx2})
        if (level <= platform::HighestVectorLevel())
            levels.push_back(level);
    return levels;
}

// Pins a level for the object's life.
class PinnedLevel {
public:
    explicit PinnedLevel(platform::VectorLevel level) { platform::ForceVectorLevel(level); }
    ~PinnedLevel() { platform::ForceVectorLevel(previous_); }
    PinnedLevel(const PinnedLevel&) = delete;
    PinnedLevel& operator=(const PinnedLevel&) = delete;

private:
    platform::VectorLevel previous_ = platform::ActiveVectorLevel();
};

} // namespace Velkgen::TestSupport
