/*
 * Checks NormalOp::Translucent on random pixels against a blend worked out one pixel at a time
 * from the PixelLanes helpers, in both screen formats.
 */
#include "plugins/blitter/pixel_ops.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Velkgen::Blitter {
namespace {

// The fixed-mask blend of the two screen formats gives exactly what the general lane arithmetic gives.
TEST(BlitterBlend, FixedFormatsMatchTheGeneralLanes) {
    struct Format {
        const char* name;
        PixelLanes lanes;
    };
    const Format formats[] = {{"r5g5b5", PixelLanes{0x7C00, 0x03E0, 0x001F}},
                              {"r5g6b5", PixelLanes{0xF800, 0x07E0, 0x001F}}};
    std::mt19937 random(5);
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        constexpr int kCount = 4096;
        std::vector<std::uint16_t> dst(kCount), expected(kCount);
        std::vector<std::uint8_t> colours(2 * kCount), levels(kCount);
        for (int i = 0; i < kCount; ++i) {
            dst[i] = static_cast<std::uint16_t>(random());
            colours[2 * i] = static_cast<std::uint8_t>(random());
            colours[2 * i + 1] = static_cast<std::uint8_t>(random());
            levels[i] = static_cast<std::uint8_t>(random() % 40); // past 32 too: clamped
            // The level is the share of the destination taken away, in 32nds: level 8 keeps 24, so
            // a lane of 16 becomes 16 * 24 >> 5 = 12.
            const auto keep = static_cast<std::uint64_t>(32 - ClampLevel(levels[i]));
            // The source colour is added whole, not scaled by its level. Random colours can carry
            // from one lane into the next, so the op must wrap at 16 bits just as this cast does.
            expected[i] = static_cast<std::uint16_t>(
                ReadColour(&colours[2 * i]) +
                f.lanes.Join(((f.lanes.Spread(dst[i]) * keep) >> 5) & f.lanes.Mask()));
        }
        const NormalOp op{f.lanes};
        op.Translucent(dst.data(), colours.data(), levels.data(), kCount);
        EXPECT_EQ(dst, expected);
    }
}

} // namespace
} // namespace Velkgen::Blitter
