// What the raster group benchmarks share: a 640 x 480 target with a 32-bit z-buffer and 256 x 256 textures
// bound to a rasterizer of a processor class; a square in perspective over the whole screen; a scene of
// 10,000 small z-buffered, perspective-textured triangles and the plain reference rasterizer drawing it.
#pragma once

#include "engine/3d/surface.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/raster_state.h"

#include "bench/memcpy_ratio.h"
#include "bench/reference_raster.h"
#include "bench/turned_square.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace RasterBench {

using namespace Velkgen;

// kSide has to stay a power of two, because ReferenceTriangle wraps texel positions with a mask of
// kSide - 1.
constexpr std::uint32_t kWidth = 640, kHeight = 480, kSide = 256;

inline CPixelFormat Named(int id) {
    return CPixelFormat().SetNamed(id);
}

// Draw is given no Surfaces: it runs whatever routine and bindings are current in the rasterizer's
// global state. Construct one, call Select, and keep it alive for as long as anything is drawn.
struct Surfaces {
    CSystemMemorySurface target, copy, z, texture16, texture8;
    CTRasterizer rasterizer;
    explicit Surfaces(int cpuClass) {
        target.Create(kWidth, kHeight, Named(kFormatR5G6B5));
        copy.Create(kWidth, kHeight, Named(kFormatR5G6B5));
        z.Create(kWidth, kHeight, Named(kFormatZ32));
        texture16.Create(kSide, kSide, Named(kFormatR5G6B5));
        texture8.CreatePaletted(kSide, kSide, Named(kFormatPalette8), 256, kColorTableRows,
                                Named(kFormatR5G6B5));
        std::mt19937 random(7);
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                // The fixed seed gives the same texels on each run, and setting the low bit keeps
                // every texel and palette index from being zero.
                reinterpret_cast<std::uint16_t*>(texture16.Row(y))[x] = std::uint16_t(random() | 1);
                texture8.Row(y)[x] = std::uint8_t(random() | 1);
            }
        // k * 257 spreads 0..255 over 0..65535. Adding the row can pass 16 bits, and the cast then
        // wraps: k = 255 in row 1 gives 0.
        for (std::uint32_t row = 0; row < kColorTableRows; ++row)
            for (std::uint32_t k = 0; k < 256; ++k)
                reinterpret_cast<std::uint16_t*>(texture8.ColorTable().Row(row))[k] =
                    std::uint16_t(k * 257 + row);
        rasterizer.SetCpuClass(cpuClass);
        rasterizer.SetSurface(&target);
        rasterizer.SetClipRect(ClipRect(0, 0, kWidth - 1, kHeight - 1));
    }
    // The global raster state outlives this object, so the target is unbound before its pixels go
    // away.
    ~Surfaces() { BindRasterTarget(nullptr); }

    // The texture, its palette and the z-buffer follow from the flags and are set before
    // SelectState. Those the flags don't ask for are set to null, so nothing lingers from an
    // earlier Select.
    void Select(std::uint32_t state) {
        const bool paletted = (state & kStateTexture8) != 0;
        rasterizer.SetTexture(paletted ? &texture8 : &texture16);
        rasterizer.SetTexturePalette(paletted ? &texture8.ColorTable() : nullptr);
        rasterizer.ZBuffer((state & kStateZBuffer) != 0 ? &z : nullptr);
        rasterizer.BeginScene(0);
        rasterizer.SelectState(state);
    }
    // Zero is the farthest depth, since a larger value is nearer. The single fill counts on rows
    // lying without padding, 640 * 4 = 2560 bytes apart.
    void ClearZ() { std::fill_n(static_cast<std::uint32_t*>(z.pixels), std::size_t(kWidth) * kHeight, 0u); }
};

inline void Draw(const std::vector<RasterVertex>& polygon) {
    RasterVertexRestart();
    for (const RasterVertex& v : polygon)
        RasterVertexAppend(v);
    rasterPolygonRoutine();
}

// The square over the whole screen; the texture repeats four times across it, the intensity grows to
// the right.
inline std::vector<RasterVertex> QuadOnScreen() {
    // cu and cv run from -1 to 1, so u and v go from 0 to 4 and b from 0.1 at the left to 0.7 at
    // the right.
    return BenchSupport::TurnedSquareOnScreen(kWidth, kHeight, [](double cu, double cv, RasterVertex& v) {
        v.u = float((cu + 1) * 2);
        v.v = float((cv + 1) * 2);
        v.b = float(0.4 + 0.3 * cu);
    });
}

inline void Family(benchmark::State& state, int cpuClass, std::uint32_t flags) {
    Surfaces s(cpuClass);
    s.Select(flags);
    const std::vector<RasterVertex> quad = QuadOnScreen();
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 2;
    // Every pass draws the same depth values, which pass again (z >= stored): no clearing in between.
    s.ClearZ();
    BenchSupport::TimeBesideMemcpy(state, s.copy.pixels, s.target.pixels, bytes, [&] { Draw(quad); });
    using benchmark::Counter;
    const double pixels = double(kWidth) * kHeight;
    // Both counters are rates over the manual time. A pass of 0.6144 ms over 307,200 pixels gives
    // 5e8 pixels a second, and inverted 2e-9: the second counter's raw value is in seconds.
    state.counters["pixels"] = Counter(pixels, Counter::kIsIterationInvariantRate);
    state.counters["ns/pixel"] = Counter(pixels, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// ---- The scene and the reference rasterizer.

struct Triangle {
    RasterVertex v[3];
};

// The seed is fixed, so the order of the random draws decides the scene: adding or moving one
// changes every triangle after it.
inline std::vector<Triangle> Scene() {
    std::mt19937 random(10000);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Triangle> triangles(10000);
    for (Triangle& t : triangles) {
        const double cx = unit(random) * kWidth, cy = unit(random) * kHeight, size = 6 + unit(random) * 30;
        for (int k = 0; k < 3; ++k) {
            // Corners lie about 120 degrees apart with at most 0.8 radian of jitter, so their
            // angles stay in ascending order and all triangles wind the same way.
            const double angle = k * 2.0944 + unit(random) * 0.8;
            t.v[k].x = float(cx + size * std::cos(angle));
            t.v[k].y = float(cy + size * std::sin(angle));
            // w stays within 0.2 to 1, so the reference never divides by zero and its scaled depth
            // fits 32 bits.
            t.v[k].w = float(0.2 + unit(random) * 0.8);
            t.v[k].u = float(unit(random));
            t.v[k].v = float(unit(random));
        }
    }
    return triangles;
}

// The reference's pixels: perspective-correct u and v from the interpolated u*w, v*w and w; the z test on
// w scaled to 32 bits.
inline void ReferenceTriangle(const Triangle& t, std::uint16_t* target, std::uint32_t* z,
                              const std::uint16_t* texels) {
    const RasterVertex &a = t.v[0], &b = t.v[1], &c = t.v[2];
    BenchSupport::ReferenceTriangle(
        t.v, int(kWidth), int(kHeight), [&](int x, int y, float e0, float e1, float e2) {
            const float w = e0 * a.w + e1 * b.w + e2 * c.w;
            // w = 0.5 becomes 1073741824; w must stay below 2 or the conversion overflows.
            const auto depth = std::uint32_t(w * 2147483648.0f);
            std::uint32_t& stored = z[y * int(kWidth) + x];
            if (depth < stored)
                return;
            stored = depth;
            // Halfway between u = 0 at w = 1 and u = 1 at w = 0.5, u*w is 0.25 and w is 0.75, so u
            // is 1/3, not 1/2.
            const float u = (e0 * a.u * a.w + e1 * b.u * b.w + e2 * c.u * c.w) / w;
            const float v = (e0 * a.v * a.w + e1 * b.v * b.w + e2 * c.v * c.w) / w;
            // The mask repeats the texture: u = 1 gives 256, which wraps to texel 0.
            const int tu = int(u * kSide) & (kSide - 1), tv = int(v * kSide) & (kSide - 1);
            target[y * int(kWidth) + x] = texels[tv * int(kSide) + tu];
        });
}

inline void SceneBeside(benchmark::State& state, int cpuClass) {
    Surfaces s(cpuClass);
    s.Select(0x20010e); // Zi32, 16-bit texture, perspective
    const std::vector<Triangle> scene = Scene();
    std::vector<std::uint16_t> referenceTarget(std::size_t(kWidth) * kHeight);
    std::vector<std::uint32_t> referenceZ(std::size_t(kWidth) * kHeight);
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            // Both sides clear their depths inside the timed pass. Without it, later passes would
            // write only the pixels that are nearest already, and the work would shrink.
            s.ClearZ();
            for (const Triangle& t : scene) {
                RasterVertexRestart();
                for (const RasterVertex& v : t.v)
                    RasterVertexAppend(v);
                rasterPolygonRoutine();
            }
        },
        [&] {
            std::fill(referenceZ.begin(), referenceZ.end(), 0u);
            for (const Triangle& t : scene)
                ReferenceTriangle(t, referenceTarget.data(), referenceZ.data(),
                                  static_cast<const std::uint16_t*>(s.texture16.pixels));
            // Keeps the compiler from dropping the reference's pixel writes, which nothing else
            // reads.
            benchmark::DoNotOptimize(referenceTarget.data());
        });
    state.counters["triangles"] =
        benchmark::Counter(double(scene.size()), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace RasterBench
