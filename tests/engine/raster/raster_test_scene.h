// The raster test scene: 640 x 480, a z-buffered textured cube in perspective over a ground plane that runs
// to the horizon, an Add quad, a Gouraudmono strip and a quad with keyed texels. The textures show their
// (u, v) grid, so that a wrong texel position shows as a bent or broken line.
#pragma once

#include "tests/engine/raster/group_test_support.h"

#include <array>
#include <cmath>
#include <vector>

namespace Velkgen::RasterScene {

inline constexpr std::uint32_t kWidth = 640, kHeight = 480;
inline constexpr std::uint32_t kTextureSide = 64;

// One polygon of the scene and the render state it is drawn with.
struct Item {
    std::uint32_t state;
    std::vector<RasterVertex> polygon;
};

// Grid lines every 8 texels on a gradient of u (red) and v (green); the 8-bit texture's index 0, the key,
// fills the cells where both cell numbers are odd.
inline std::uint16_t GridTexel(std::uint32_t u, std::uint32_t v) {
    if (u % 8 == 0 || v % 8 == 0)
        return 0xffff;
    return std::uint16_t((u >> 1) << 11 | v << 5 | 8);
}

inline void FillTextures(GroupTest::Rig& rig) {
    for (std::uint32_t v = 0; v < kTextureSide; ++v)
        for (std::uint32_t u = 0; u < kTextureSide; ++u) {
            rig.Texel16(u, v) = GridTexel(u, v);
            const bool hole = (u / 8) % 2 == 1 && (v / 8) % 2 == 1;
            rig.Texel8(u, v) = hole ? 0 : std::uint8_t(1 + (u / 8) * 8 + v / 8);
        }
    for (std::uint32_t k = 0; k < 256; ++k)
        rig.SetPlainColour(k, k == 0 ? 0 : std::uint16_t(((k & 7) * 4) << 11 | ((k >> 3) * 8) << 5 | 31));
}

// A camera at the origin looking along +z, y up, focal length 400.
inline RasterVertex Project(double x, double y, double z, double u, double v, double intensity = 1) {
    constexpr double kFocal = 400;
    return GroupTest::Vertex(kWidth / 2.0 + kFocal * x / z, kHeight / 2.0 - kFocal * y / z, 1 / z, u, v,
                             intensity);
}

inline std::vector<Item> Items() {
    std::vector<Item> items;
    constexpr std::uint32_t kZi32Perspective16 = 0x20010e, kPerspective16 = 0x20000a;
    // The ground: y = -1 from just in front of the camera to far away, the texture repeating.
    items.push_back({kZi32Perspective16,
                     {Project(-30, -1, 1.5, 0, 0), Project(30, -1, 1.5, 30, 0), Project(30, -1, 400, 30, 200),
                      Project(-30, -1, 400, 0, 200)}});
    // The cube: turned about y and x, its faces drawn where they face the camera.
    const double yaw = 0.6, pitch = 0.35, size = 0.9;
    const std::array<double, 3> centre{0.2, 0.1, 4.0};
    const auto corner = [&](int i) {
        double x = (i & 1 ? size : -size), y = (i & 2 ? size : -size), z = (i & 4 ? size : -size);
        const double x1 = std::cos(yaw) * x + std::sin(yaw) * z, z1 = -std::sin(yaw) * x + std::cos(yaw) * z;
        const double y2 = std::cos(pitch) * y - std::sin(pitch) * z1,
                     z2 = std::sin(pitch) * y + std::cos(pitch) * z1;
        return std::array<double, 3>{x1 + centre[0], y2 + centre[1], z2 + centre[2]};
    };
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& f : faces) {
        std::vector<RasterVertex> polygon;
        for (int k = 0; k < 4; ++k) {
            const auto p = corner(f[k]);
            polygon.push_back(Project(p[0], p[1], p[2], uv[k][0], uv[k][1]));
        }
        const double area = (double(polygon[1].x) - polygon[0].x) * (double(polygon[2].y) - polygon[0].y) -
                            (double(polygon[1].y) - polygon[0].y) * (double(polygon[2].x) - polygon[0].x);
        if (area < 0)
            items.push_back({kZi32Perspective16, polygon});
    }
    // A Gouraudmono strip standing on the ground, dark at its left end and bright at its right.
    items.push_back({0x10e | kStateGouraudmono,
                     {Project(-3.2, -1, 6, 0, 0, 0.05), Project(-0.8, -1, 3.5, 4, 0, 1.0),
                      Project(-0.8, -0.4, 3.5, 4, 0.5, 1.0), Project(-3.2, -0.4, 6, 0, 0.5, 0.05)}});
    // Keyed texels: a perspective 8-bit quad with holes, over the ground.
    items.push_back({0x20810e | kStateOpacity,
                     {Project(1.2, -1, 3, 0, 0), Project(2.6, -1, 5, 2, 0), Project(2.6, 0.8, 5, 2, 2),
                      Project(1.2, 0.8, 3, 0, 2)}});
    // An Add quad over everything, without depth.
    items.push_back({kPerspective16 | kStateAdd,
                     {GroupTest::Vertex(40, 30, 1, 0, 0), GroupTest::Vertex(260, 50, 1, 3, 0),
                      GroupTest::Vertex(240, 200, 1, 3, 2), GroupTest::Vertex(30, 170, 1, 0, 2)}});
    return items;
}

// The same scene with 8-bit textures: the ground and the cube shaded (the ground darker far away, each
// cube face at its own intensity), the quad with keyed texels as before.
inline std::vector<Item> Items8() {
    std::vector<Item> items = Items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        Item& item = items[k];
        item.state |= kStateTexture8;
        const bool ground = k == 0, cube = k > 0 && k + 3 < items.size();
        if (!ground && !cube)
            continue;
        item.state |= kStateGouraudmono;
        for (RasterVertex& v : item.polygon)
            v.b = ground ? float(0.25 + 0.75 * std::min(1.0, 2.0 * v.w)) : float(0.45 + 0.1 * double(k));
    }
    return items;
}

// Draws the scene with the rig's group into its target, clearing the target to a sky colour and the depth
// buffer to the farthest value first.
inline void Draw(GroupTest::Rig& rig, const std::vector<Item>& items = Items()) {
    for (std::int32_t y = 0; y < std::int32_t(kHeight); ++y)
        for (std::int32_t x = 0; x < std::int32_t(kWidth); ++x) {
            rig.Pixel(x, y) = 0x3a7f;
            rig.Z32(x, y) = 0;
        }
    for (const Item& item : items) {
        const bool textured = (item.state & kStateTextured) != 0,
                   paletted = (item.state & kStateTexture8) != 0;
        rig.rasterizer.SetSurface(&rig.target);
        rig.rasterizer.SetTexture(textured ? (paletted ? &rig.texture8 : &rig.texture16) : nullptr);
        rig.rasterizer.SetTexturePalette(paletted ? &rig.texture8.ColorTable() : nullptr);
        rig.rasterizer.ZBuffer(&rig.z32);
        rig.rasterizer.BeginScene(0);
        rig.rasterizer.SelectState(item.state);
        rasterColorKey = 0;
        GroupTest::Rig::Draw(item.polygon);
        rig.rasterizer.EndScene();
    }
}

} // namespace Velkgen::RasterScene
