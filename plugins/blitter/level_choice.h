// The vector level each op of the blitter runs at when none is pinned: the fastest on the processor the
// game runs on. Which level wins differs between processors (how wide their vector units really are, what a
// 256-bit group costs to start on a short row), so it is measured once, at the first draw, on small
// drawings of the shapes the games draw: a cursor of short rows and strips of picture rows, opaque and
// blended. Every level draws the same pixels; the choice changes only the time.
#pragma once

#include "platform/simd.h"

#include <array>
#include <vector>

namespace Velkgen::Blitter {

enum class OpKind { Normal, Transparent, Light, Shadow };
inline constexpr int kOpKinds = 4;

// One level's best time on each drawing measured, the drawings in the same order for every level.
struct LevelTimes {
    platform::VectorLevel level = platform::VectorLevel::None;
    std::vector<double> seconds;
};

// A higher level whose score is within this part of the best is taken: it wins on longer rows than those
// measured, and the measurement's noise does not change the choice from one start to the next.
inline constexpr double kHigherLevelMargin = 0.03;

// The level whose times, each over the best time of any level on its drawing, sum to the least (every
// drawing counts alike, however long it takes), or the highest of those within kHigherLevelMargin of
// that sum. None when there are no times.
platform::VectorLevel FastestOf(const std::vector<LevelTimes>& times);

// Each op's fastest level (by OpKind), measured now at every level from SSE2 up to the highest the
// processor runs; a level alone is taken unmeasured. A few milliseconds at most.
std::array<platform::VectorLevel, kOpKinds> MeasureFastestLevels();

// The op's level: the pinned level when there is one, else its fastest, measured at the first call.
platform::VectorLevel OpVectorLevel(OpKind kind);

} // namespace Velkgen::Blitter
