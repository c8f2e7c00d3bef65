#include "engine/3d/draw_3d.h"

#include "tests/engine/3d/image_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace Velkgen {
namespace {

using ImageTest::CreateFilled;
using ImageTest::LoadPixel;

// Pixel counts by value on a 640 x 480 r5g6b5 surface cleared to 0.
std::map<std::uint32_t, int> Colours(const CSurface& s) {
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t y = 0; y < s.height; ++y)
        for (std::uint32_t x = 0; x < s.width; ++x)
            if (const std::uint32_t v = LoadPixel(s, x, y))
                ++counts[v];
    return counts;
}

constexpr std::uint32_t kRed = 0xf800, kGreen = 0x07e0, kBlue = 0x001f, kWhite = 0xffff;

TEST(Draw3D, FrameAxesInFrontOfTheCamera) {
    CSystemMemorySurface s;
    CreateFilled(s, 640, 480, kFormatR5G6B5);
    Camera camera;
    Frame3D frame(WorldFrame(), Vec3(0, 0, 100), Quaternion(), 1.0f);
    DrawFrameAxes(s, camera, frame, "A");
    const auto counts = Colours(s);
    EXPECT_GT(counts.count(kRed), 0u);
    EXPECT_GT(counts.count(kBlue), 0u);
    EXPECT_GT(counts.count(kGreen), 0u);
    EXPECT_GT(counts.count(kWhite), 0u); // the label
    // The z axis points away from the eye: a short segment, partly hidden under the other axes and the label.
    EXPECT_EQ(counts.size(), 4u);
    // The red axis runs right from the projected origin along its row.
    const int origin = static_cast<int>(camera.CenterX());
    const int rowOfOrigin = static_cast<int>(camera.CenterY());
    const int end = static_cast<int>(camera.CenterX() + 10 * camera.FocalX() / 100);
    EXPECT_EQ(LoadPixel(s, end, rowOfOrigin), kRed);
    EXPECT_EQ(LoadPixel(s, end + 1, rowOfOrigin), 0u);
    EXPECT_LT(origin, end);
}

TEST(Draw3D, NothingWhenAPointIsNearerThanTheNearPlane) {
    CSystemMemorySurface s;
    CreateFilled(s, 640, 480, kFormatR5G6B5);
    Camera camera;
    Frame3D frame(WorldFrame(), Vec3(0, 0, 0), Quaternion(), 1.0f);
    DrawLine3D(s, camera, frame, Vec3(0, 0, 0.5f), Vec3(5, 5, 50), 0xffffffff);
    DrawText3D(s, camera, frame, Vec3(0, 0, 0.99f), "behind", 0xffffffff);
    // Turned to face the eye, the frame's z point lies behind it.
    Frame3D turned(WorldFrame(), Vec3(0, 0, 5), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 3.14159265f), 1.0f);
    DrawFrameAxes(s, camera, turned, "turned");
    EXPECT_TRUE(Colours(s).empty());

    DrawLine3D(s, camera, frame, Vec3(0, 0, 1.0f), Vec3(5, 5, 50), 0xffffffff); // on the near plane: inside
    EXPECT_FALSE(Colours(s).empty());
}

TEST(Draw3D, TextAtTheProjectedPoint) {
    CSystemMemorySurface s;
    CreateFilled(s, 640, 480, kFormatR5G6B5);
    Camera camera;
    Frame3D frame(WorldFrame(), Vec3(0, 0, 10), Quaternion(), 1.0f);
    DrawText3D(s, camera, frame, Vec3(0, 0, 0), "I", ClipRect(0, 0, 639, 479), 0xffffffff);
    int minX = 640, minY = 480;
    for (std::uint32_t y = 0; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x)
            if (LoadPixel(s, x, y)) {
                minX = std::min<int>(minX, x);
                minY = std::min<int>(minY, y);
            }
    EXPECT_GE(minX, static_cast<int>(camera.CenterX()));
    EXPECT_GE(minY, static_cast<int>(camera.CenterY()));
    EXPECT_LT(minX, static_cast<int>(camera.CenterX()) + 8);
    EXPECT_LT(minY, static_cast<int>(camera.CenterY()) + 16);
}

} // namespace
} // namespace Velkgen
