// The panorama spans at each vector level against the portable code: random perspective polygons over a
// face of random texels, some reaching past the face, drawn by every processor group's mode.
#include "platform/simd.h"
#include "tests/engine/raster/warp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Velkgen {
namespace {

using namespace WarpTest;
using platform::VectorLevel;

std::vector<std::uint16_t> Pixels(Target& target) {
    std::vector<std::uint16_t> pixels;
    for (std::int32_t y = 0; y < target.Height(); ++y)
        for (std::int32_t x = 0; x < target.Width(); ++x)
            pixels.push_back(target.At(x, y));
    return pixels;
}

TEST(WarpVector, EveryModeDrawsThePortablePixelsAtEveryLevel) {
    std::mt19937 random(30);
    Face face;
    face.Fill([&](std::int32_t, std::int32_t) {
        return static_cast<std::uint16_t>(random() % 0xfff0); // never kUntouched nor kGuard's high bits
    });
    std::uniform_real_distribution<float> x(-20, 220), y(-10, 130), w(0.25f, 2.0f), uv(-0.1f, 1.1f);
    std::vector<std::vector<Vertex>> polygons;
    for (int i = 0; i < 24; ++i) {
        std::vector<Vertex> polygon;
        for (int k = 0; k < 3 + i % 3; ++k)
            polygon.push_back({x(random), y(random), w(random), uv(random), uv(random)});
        polygons.push_back(polygon);
    }
    // A wide quad whose rows run many whole blocks.
    polygons.push_back({{0, 0, 1, 0, 0}, {199, 0, 0.5f, 1, 0}, {199, 119, 0.5f, 1, 1}, {0, 119, 1, 0, 1}});
    const VectorLevel previous = platform::ActiveVectorLevel();
    for (const PlainMode& mode : kPlainModes)
        for (std::size_t p = 0; p < polygons.size(); ++p) {
            auto draw = [&](VectorLevel level) {
                platform::ForceVectorLevel(level);
                Target target(200, 120);
                UseMode(mode, face, target, ClipRect(0, 0, 199, 119));
                Draw(polygons[p]);
                return Pixels(target);
            };
            const auto expected = draw(VectorLevel::None);
            if (p + 1 == polygons.size()) {
                const auto drawn = std::count_if(expected.begin(), expected.end(),
                                                 [](std::uint16_t t) { return t != kUntouched; });
                ASSERT_GT(drawn, 200 * 100) << mode.name;
            }
            for (const VectorLevel level : {VectorLevel::Sse2, VectorLevel::Avx2}) {
                if (level > platform::HighestVectorLevel())
                    continue;
                EXPECT_EQ(draw(level), expected)
                    << mode.name << ", polygon " << p << " at " << platform::VectorLevelName(level);
            }
        }
    platform::ForceVectorLevel(previous);
}

} // namespace
} // namespace Velkgen
