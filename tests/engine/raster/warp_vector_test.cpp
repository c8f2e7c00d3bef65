// The panorama spans at each vector level against the portable code: random perspective polygons over a
// face of random texels, some reaching past the face, drawn by every processor group's mode, on faces of
// 512 texels (whose shift the 16-bit spans hold as a constant), of 128, and of one.
#include "platform/simd.h"
#include "tests/engine/raster/warp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Velkgen {
namespace warp_vector {

using namespace WarpTest;
using platform::VectorLevel;

std::vector<std::uint16_t> Pixels(Target& target) {
    std::vector<std::uint16_t> pixels;
    for (std::int32_t y = 0; y < target.Height(); ++y)
        for (std::int32_t x = 0; x < target.Width(); ++x)
            pixels.push_back(target.At(x, y));
    return pixels;
}

// A polygon, the size of the target it is drawn into, and the share of the target it must cover (so
// that the case draws what it is meant to).
struct VectorCase {
    std::vector<Vertex> polygon;
    std::int32_t width = 200, height = 120;
    double covered = 0;
};

class WarpVector : public testing::TestWithParam<std::int32_t> {};

TEST_P(WarpVector, EveryModeDrawsThePortablePixelsAtEveryLevel) {
    std::mt19937 random(30);
    Face face(GetParam());
    face.Fill([&](std::int32_t, std::int32_t) {
        return static_cast<std::uint16_t>(random() % 0xfff0); // never kUntouched nor kGuard's high bits
    });
    std::uniform_real_distribution<float> x(-20, 220), y(-10, 130), w(0.25f, 2.0f), uv(-0.1f, 1.1f);
    std::vector<VectorCase> cases;
    for (int i = 0; i < 24; ++i) {
        std::vector<Vertex> polygon;
        for (int k = 0; k < 3 + i % 3; ++k)
            polygon.push_back({x(random), y(random), w(random), uv(random), uv(random)});
        cases.push_back({polygon});
    }
    // Rows of 700 pixels run more than one batch of blocks and end in a part of one: across the face, in
    // perspective; mirrored and reaching past the face on every side; and nearly edge-on, where a block
    // steps many texels.
    cases.push_back(
        {{{0, 0, 1, 0, 0}, {699, 0, 0.3f, 1, 0}, {699, 47, 0.3f, 1, 1}, {0, 47, 1, 0, 1}}, 700, 48, 0.9});
    cases.push_back({{{0, 0, 0.4f, 1.3f, -0.3f},
                      {699, 2, 1.5f, -0.3f, -0.2f},
                      {690, 47, 1.5f, -0.2f, 1.3f},
                      {3, 45, 0.4f, 1.2f, 1.2f}},
                     700,
                     48,
                     0.9});
    cases.push_back({{{0, 0, 2, 0, 0}, {699, 0, 0.05f, 1, 0.1f}, {699, 47, 0.05f, 1, 0.9f}, {0, 47, 2, 0, 1}},
                     700,
                     48,
                     0.9});
    // Rows of every length up to 299 pixels: every count of whole blocks a batch takes, with every rest.
    cases.push_back({{{0, 0, 1, 0.1f, 0.1f}, {299.9f, 0, 0.4f, 0.9f, 0.1f}, {0, 299.9f, 0.7f, 0.1f, 0.9f}},
                     300,
                     300,
                     0.45});
    // A wide quad whose rows run many whole blocks.
    cases.push_back(
        {{{0, 0, 1, 0, 0}, {199, 0, 0.5f, 1, 0}, {199, 119, 0.5f, 1, 1}, {0, 119, 1, 0, 1}}, 200, 120, 0.8});
    const VectorLevel previous = platform::ActiveVectorLevel();
    for (const PlainMode& mode : kPlainModes)
        for (std::size_t p = 0; p < cases.size(); ++p) {
            const VectorCase& c = cases[p];
            auto draw = [&](VectorLevel level) {
                platform::ForceVectorLevel(level);
                Target target(std::uint32_t(c.width), std::uint32_t(c.height));
                UseMode(mode, face, target, ClipRect(0, 0, c.width - 1, c.height - 1));
                Draw(c.polygon);
                return Pixels(target);
            };
            const auto expected = draw(VectorLevel::None);
            const auto drawn = std::count_if(expected.begin(), expected.end(),
                                             [](std::uint16_t t) { return t != kUntouched; });
            ASSERT_GT(double(drawn), c.covered * c.width * c.height) << mode.name << ", polygon " << p;
            for (const VectorLevel level : {VectorLevel::Sse2, VectorLevel::Avx2}) {
                if (level > platform::HighestVectorLevel())
                    continue;
                EXPECT_EQ(draw(level), expected)
                    << mode.name << ", polygon " << p << " at " << platform::VectorLevelName(level);
            }
        }
    platform::ForceVectorLevel(previous);
}

INSTANTIATE_TEST_SUITE_P(FaceSides, WarpVector, testing::Values(512, 128, 1));

} // namespace warp_vector
} // namespace Velkgen
