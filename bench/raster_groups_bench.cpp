// The plain C and K6-3D groups of the mode table.
//
// Families: a 640 x 480 quad in perspective over the whole screen, per record family (Linear and
// FastPerspective, with and without a 32-bit depth buffer, 8-bit and 16-bit textures, plain, Gouraudmono,
// Add), side by side with a memcpy of the frame. Counters: "ratio" (time over the memcpy's; wanted at most
// 25 for FastPerspective, 15 for Linear, 35 with depth or Add; K6-3D within 1.2 of C) and "ns/pixel".
//
// Scene: 10,000 small z-buffered, perspective-textured triangles, side by side with a plain reference
// rasterizer that tests edge functions at every pixel of each triangle's bounding box; "ratio" is our time
// over the reference's (wanted at most 0.5).
#include "engine/3d/surface.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/raster_state.h"

#include "bench/memcpy_ratio.h"
#include "bench/turned_square.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;
constexpr std::uint32_t kWidth = 640, kHeight = 480, kSide = 256;

CPixelFormat Named(int id) {
    return CPixelFormat().SetNamed(id);
}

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
                reinterpret_cast<std::uint16_t*>(texture16.Row(y))[x] = std::uint16_t(random() | 1);
                texture8.Row(y)[x] = std::uint8_t(random() | 1);
            }
        for (std::uint32_t row = 0; row < kColorTableRows; ++row)
            for (std::uint32_t k = 0; k < 256; ++k)
                reinterpret_cast<std::uint16_t*>(texture8.ColorTable().Row(row))[k] =
                    std::uint16_t(k * 257 + row);
        rasterizer.SetCpuClass(cpuClass);
        rasterizer.SetSurface(&target);
        rasterizer.SetClipRect(ClipRect(0, 0, kWidth - 1, kHeight - 1));
    }
    ~Surfaces() { rasterTargetSurface = nullptr; }

    void Select(std::uint32_t state) {
        const bool paletted = (state & kStateTexture8) != 0;
        rasterizer.SetTexture(paletted ? &texture8 : &texture16);
        rasterizer.SetTexturePalette(paletted ? &texture8.ColorTable() : nullptr);
        rasterizer.ZBuffer((state & kStateZBuffer) != 0 ? &z : nullptr);
        rasterizer.BeginScene(0);
        rasterizer.SelectState(state);
    }
    void ClearZ() { std::fill_n(static_cast<std::uint32_t*>(z.pixels), std::size_t(kWidth) * kHeight, 0u); }
};

void Draw(const std::vector<RasterVertex>& polygon) {
    RasterVertexRestart();
    for (const RasterVertex& v : polygon)
        RasterVertexAppend(v);
    rasterPolygonRoutine();
}

// The square over the whole screen; the texture repeats four times across it, the intensity grows to
// the right.
std::vector<RasterVertex> QuadOnScreen() {
    return BenchSupport::TurnedSquareOnScreen(kWidth, kHeight, [](double cu, double cv, RasterVertex& v) {
        v.u = float((cu + 1) * 2);
        v.v = float((cv + 1) * 2);
        v.b = float(0.4 + 0.3 * cu);
    });
}

void Family(benchmark::State& state, int cpuClass, std::uint32_t flags) {
    Surfaces s(cpuClass);
    s.Select(flags);
    const std::vector<RasterVertex> quad = QuadOnScreen();
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 2;
    // Every pass draws the same depth values, which pass again (z >= stored): no clearing in between.
    s.ClearZ();
    BenchSupport::TimeBesideMemcpy(state, s.copy.pixels, s.target.pixels, bytes, [&] { Draw(quad); });
    state.counters["ns/pixel"] =
        benchmark::Counter(double(kWidth) * kHeight,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- The scene and the reference rasterizer.

struct Triangle {
    RasterVertex v[3];
};

std::vector<Triangle> Scene() {
    std::mt19937 random(10000);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Triangle> triangles(10000);
    for (Triangle& t : triangles) {
        const double cx = unit(random) * kWidth, cy = unit(random) * kHeight, size = 6 + unit(random) * 30;
        for (int k = 0; k < 3; ++k) {
            const double angle = k * 2.0944 + unit(random) * 0.8;
            t.v[k].x = float(cx + size * std::cos(angle));
            t.v[k].y = float(cy + size * std::sin(angle));
            t.v[k].w = float(0.2 + unit(random) * 0.8);
            t.v[k].u = float(unit(random));
            t.v[k].v = float(unit(random));
        }
    }
    return triangles;
}

// Edge functions at every pixel centre of the bounding box; perspective-correct u and v from the
// interpolated u*w, v*w and w; the z test on w scaled to 32 bits.
void ReferenceTriangle(const Triangle& t, std::uint16_t* target, std::uint32_t* z,
                       const std::uint16_t* texels) {
    const RasterVertex &a = t.v[0], &b = t.v[1], &c = t.v[2];
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0)
        return;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(int(kWidth) - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(int(kHeight) - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float e0 = ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x)) / area;
            const float e1 = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) / area;
            const float e2 = 1 - e0 - e1;
            if (e0 <= 0 || e1 <= 0 || e2 <= 0)
                continue;
            const float w = e0 * a.w + e1 * b.w + e2 * c.w;
            const auto depth = std::uint32_t(w * 2147483648.0f);
            std::uint32_t& stored = z[y * int(kWidth) + x];
            if (depth < stored)
                continue;
            stored = depth;
            const float u = (e0 * a.u * a.w + e1 * b.u * b.w + e2 * c.u * c.w) / w;
            const float v = (e0 * a.v * a.w + e1 * b.v * b.w + e2 * c.v * c.w) / w;
            const int tu = int(u * kSide) & (kSide - 1), tv = int(v * kSide) & (kSide - 1);
            target[y * int(kWidth) + x] = texels[tv * int(kSide) + tu];
        }
}

void SceneBeside(benchmark::State& state, int cpuClass) {
    Surfaces s(cpuClass);
    s.Select(0x20010e); // Zi32, 16-bit texture, perspective
    const std::vector<Triangle> scene = Scene();
    std::vector<std::uint16_t> referenceTarget(std::size_t(kWidth) * kHeight);
    std::vector<std::uint32_t> referenceZ(std::size_t(kWidth) * kHeight);
    using Clock = std::chrono::steady_clock;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.ClearZ();
        for (const Triangle& t : scene) {
            RasterVertexRestart();
            for (const RasterVertex& v : t.v)
                RasterVertexAppend(v);
            rasterPolygonRoutine();
        }
        const auto t1 = Clock::now();
        std::fill(referenceZ.begin(), referenceZ.end(), 0u);
        for (const Triangle& t : scene)
            ReferenceTriangle(t, referenceTarget.data(), referenceZ.data(),
                              static_cast<const std::uint16_t*>(s.texture16.pixels));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(referenceTarget.data());
        benchmark::ClobberMemory();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(a);
        ours += a;
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

const int registered = [] {
    const struct {
        const char* name;
        int cpuClass;
        bool k63d;
    } groups[] = {{"C", 0, false}, {"K63D", 18, true}};
    const struct {
        const char* name;
        std::uint32_t bits;
    } variants[] = {{"", 0}, {"Gouraudmono", kStateGouraudmono}, {"Add", kStateAdd}};
    for (const auto& g : groups) {
        for (const bool perspective : {false, true})
            for (const bool depth : {false, true})
                for (const bool paletted : {false, true})
                    for (const auto& v : variants) {
                        std::uint32_t flags = kStateTextured | v.bits;
                        if (perspective)
                            flags |= kStateFastPerspective | kStateInterpolateW;
                        if (depth)
                            flags |= kStateZBuffer | kStateInterpolateW | kStateDepthZi32;
                        if (paletted)
                            flags |= kStateTexture8;
                        const std::string name = std::string("RasterGroup/") + g.name + "/" +
                                                 (depth ? "Zi32" : "") +
                                                 (paletted ? "Texture8" : "Texture16") +
                                                 (perspective ? "FastPerspective" : "Linear") + v.name;
                        benchmark::RegisterBenchmark(
                            name.c_str(),
                            [c = g.cpuClass, flags](benchmark::State& s) { Family(s, c, flags); })
                            ->UseManualTime()
                            ->Unit(benchmark::kMicrosecond);
                    }
        benchmark::RegisterBenchmark((std::string("RasterGroupScene10000/") + g.name).c_str(),
                                     [c = g.cpuClass](benchmark::State& s) { SceneBeside(s, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
