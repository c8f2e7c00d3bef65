// Helpers of the panorama mode tests: a 16-bit target, a 512 x 512 face framed by guard texels, and the
// module state a mode needs to draw.
#pragma once

#include "engine/3d/surface.h"
#include "engine/raster/raster_state.h"
#include "engine/raster/warp_modes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::WarpTest {

// Never produced by a face texel: a pixel still holding it was not drawn.
inline constexpr std::uint16_t kUntouched = 0xffff;
// Around the face: a pixel holding it was read from outside the face.
inline constexpr std::uint16_t kGuard = 0xdead;
inline constexpr std::int32_t kSide = 512;
inline constexpr std::int32_t kMargin = 16;

struct PlainMode {
    const char* name;
    std::uint32_t processorBit; // the panorama renderer's
};
inline constexpr PlainMode kPlainModes[] = {
    {"warpC", 0x01}, {"warpP5", 0x02}, {"warpMMX", 0x04}, {"warpPII", 0x08}, {"warpK63D", 0x10}};

inline CPixelFormat R5G6B5() {
    return CPixelFormat().SetNamed(kFormatR5G6B5);
}

// A face of side x side texels (kSide unless given) inside a frame of kMargin guard texels on every side.
class Face {
public:
    explicit Face(std::int32_t side = kSide) : side_(side) {
        surface_.Create(std::uint32_t(side + 2 * kMargin), std::uint32_t(side + 2 * kMargin), R5G6B5());
    }

    // texel(column, row) for every face texel; the frame holds kGuard.
    template <class F> void Fill(F texel) {
        for (std::int32_t y = 0; y < side_ + 2 * kMargin; ++y)
            for (std::int32_t x = 0; x < side_ + 2 * kMargin; ++x) {
                const bool inside =
                    x >= kMargin && x < kMargin + side_ && y >= kMargin && y < kMargin + side_;
                Row(y)[x] = inside ? texel(x - kMargin, y - kMargin) : kGuard;
            }
    }
    std::uint8_t* Texels() { return reinterpret_cast<std::uint8_t*>(Row(kMargin) + kMargin); }
    std::int32_t Pitch() const { return surface_.pitch; }
    std::int32_t Side() const { return side_; }

private:
    std::uint16_t* Row(std::int32_t y) {
        return reinterpret_cast<std::uint16_t*>(surface_.Row(std::uint32_t(y)));
    }
    std::int32_t side_;
    CSystemMemorySurface surface_;
};

class Target {
public:
    Target(std::uint32_t width, std::uint32_t height) { surface_.Create(width, height, R5G6B5()); }
    void Clear() {
        for (std::uint32_t y = 0; y < surface_.height; ++y)
            for (std::uint32_t x = 0; x < surface_.width; ++x)
                At(std::int32_t(x), std::int32_t(y)) = kUntouched;
    }
    std::uint16_t& At(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint16_t*>(surface_.Row(std::uint32_t(y)))[x];
    }
    bool Drawn(std::int32_t x, std::int32_t y) { return At(x, y) != kUntouched; }
    std::int32_t Width() const { return std::int32_t(surface_.width); }
    std::int32_t Height() const { return std::int32_t(surface_.height); }
    CSurface& Surface() { return surface_; }

private:
    CSystemMemorySurface surface_;
};

// Installs a mode's routines and the face's texture description for its processor group, and makes the
// target the scene's, cleared.
inline void UseMode(const PlainMode& mode, Face& face, Target& target, const ClipRect& clip) {
    const WarpMode* warp = FindWarpMode(mode.name);
    ASSERT_NE(warp, nullptr) << mode.name;
    rasterPolygonRoutine = warp->polygon;
    rasterScanlineRoutine = warp->scanline;
    rasterSpanRoutine = warp->span;
    rasterTexels = face.Texels();
    WriteWarpTextureState(std::uint32_t(face.Side()), std::uint32_t(face.Side()), face.Pitch(),
                          mode.processorBit);
    WriteRasterClipState(clip);
    target.Clear();
    WriteRasterSceneState(&target.Surface(), nullptr);
}

// A 64 x 64 target and a face whose texels give their column.
struct SmallScene {
    Face face;
    Target target{64, 64};
    SmallScene() {
        face.Fill([](std::int32_t x, std::int32_t) { return std::uint16_t(x); });
    }
    void Use(const PlainMode& mode, const ClipRect& clip = ClipRect(0, 0, 63, 63)) {
        UseMode(mode, face, target, clip);
    }
};

struct Vertex {
    float x, y, w = 1, u = 0.5f, v = 0.5f;
};

// Writes the polygon into the vertex list and draws it with the current polygon routine.
inline void Draw(const std::vector<Vertex>& polygon) {
    RasterVertexRestart();
    for (const Vertex& p : polygon) {
        RasterVertex v;
        v.x = p.x;
        v.y = p.y;
        v.w = p.w;
        v.u = p.u;
        v.v = p.v;
        RasterVertexAppend(v);
    }
    rasterPolygonRoutine();
}

// Rows of drawn pixels as "row: first-last first-last ...", for readable failures.
inline std::string Picture(Target& target) {
    std::string text;
    for (std::int32_t y = 0; y < target.Height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < target.Width(); ++x) {
            if (!target.Drawn(x, y) || (x > 0 && target.Drawn(x - 1, y)))
                continue;
            std::int32_t last = x;
            while (last + 1 < target.Width() && target.Drawn(last + 1, y))
                ++last;
            row.append(" ").append(std::to_string(x)).append("-").append(std::to_string(last));
        }
        if (!row.empty())
            text.append(std::to_string(y)).append(":").append(row).append("\n");
    }
    return text;
}

} // namespace Velkgen::WarpTest
