// The choice of each blitter op's vector level: the fastest from the measured times, and a pinned level
// over every op.
#include "platform/settings.h"
#include "platform/simd.h"
#include "plugins/blitter/level_choice.h"
#include "plugins/blitter/pixel_ops.h"
#include "tests/support/vector_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Velkgen::Blitter {
namespace {

using platform::VectorLevel;

// Times in microseconds of the cursor, opaque rows and blended rows.
TEST(BlitterLevelChoice, TheFastestLevelFromItsTimes) {
    const struct {
        const char* name;
        std::vector<LevelTimes> times;
        VectorLevel expected;
    } cases[] = {
        {"nothing measured", {}, VectorLevel::None},
        {"one level", {{VectorLevel::Sse2, {1.0, 2.0, 3.0}}}, VectorLevel::Sse2},
        {"AVX2 faster on every drawing",
         {{VectorLevel::Sse2, {1.9, 1.4, 3.3}}, {VectorLevel::Avx2, {1.6, 1.2, 3.0}}},
         VectorLevel::Avx2},
        {"AVX2 slower on the cursor and the rows (a lit cursor 6.8 against 2.8, pictures 159 against 122)",
         {{VectorLevel::Sse2, {2.8, 122, 300}}, {VectorLevel::Avx2, {6.8, 159, 310}}},
         VectorLevel::Sse2},
        {"the order of the levels does not count",
         {{VectorLevel::Avx2, {6.8, 159, 310}}, {VectorLevel::Sse2, {2.8, 122, 300}}},
         VectorLevel::Sse2},
        {"AVX2 far slower on the short rows, faster on the long ones: each drawing counts alike",
         {{VectorLevel::Sse2, {1.6, 150, 200}}, {VectorLevel::Avx2, {5.0, 100, 180}}},
         VectorLevel::Sse2},
        {"AVX2 a little slower in all, within the margin",
         {{VectorLevel::Sse2, {1.00, 1.00, 1.00}}, {VectorLevel::Avx2, {1.02, 1.02, 1.02}}},
         VectorLevel::Avx2},
        {"AVX2 slower past the margin",
         {{VectorLevel::Sse2, {1.00, 1.00, 1.00}}, {VectorLevel::Avx2, {1.05, 1.05, 1.05}}},
         VectorLevel::Sse2},
        {"equal times", {{VectorLevel::Sse2, {2, 2, 2}}, {VectorLevel::Avx2, {2, 2, 2}}}, VectorLevel::Avx2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FastestOf(c.times), c.expected) << c.name;
}

// What the measurement gives is a level the processor runs, SSE2 or above when it runs SSE2 (the portable
// code is never the fastest), and what a later op of the kind takes when nothing is pinned.
TEST(BlitterLevelChoice, EachOpTakesItsMeasuredLevelUnlessOneIsPinned) {
    const VectorLevel highest = platform::HighestVectorLevel();
    const auto measured = MeasureFastestLevels();
    for (const VectorLevel level : measured) {
        EXPECT_LE(level, highest);
        EXPECT_EQ(level >= VectorLevel::Sse2, highest >= VectorLevel::Sse2);
    }
    const PixelLanes lanes{0xF800, 0x07E0, 0x001F};
    auto levelsOfOps = [&] {
        return std::vector<VectorLevel>{NormalOp{lanes}.vector, TransparentOp{lanes, 16}.vector,
                                        LightOp{lanes, lanes.SpreadLevels(5, 0, 0)}.vector,
                                        ShadowOp{lanes, 12, 20, 6}.vector};
    };
    for (const VectorLevel pin : {VectorLevel::None, VectorLevel::Sse2, VectorLevel::Avx2}) {
        if (pin > highest)
            continue;
        const TestSupport::PinnedLevel pinned(pin);
        EXPECT_EQ(levelsOfOps(), std::vector<VectorLevel>(kOpKinds, pin)) << platform::VectorLevelName(pin);
    }
    if (platform::ReadSetting("VELKGEN_SIMD").has_value())
        return; // the setting pins every op
    platform::UnpinVectorLevel();
    const std::vector<VectorLevel> first = levelsOfOps();
    for (const VectorLevel level : first) {
        EXPECT_LE(level, highest);
        EXPECT_EQ(level >= VectorLevel::Sse2, highest >= VectorLevel::Sse2);
    }
    EXPECT_EQ(levelsOfOps(), first) << "measured once";
}

} // namespace
} // namespace Velkgen::Blitter
