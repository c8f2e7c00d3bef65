// The Pentium MMX and Pentium II groups.
//
// Texture16 families: a 640 x 480 square in perspective from a 256 x 256 texture, Linear and
// FastPerspective, each plain, Zi32, Opacity, Gouraudmono and Add, side by side with a memcpy of the frame;
// "ratio" is the time over the memcpy's (wanted at most 25 for FastPerspective, 15 for Linear, 35 for Zi32
// and the blends), with pixels/s and ns/pixel.
// Scene: 10,000 small z-buffered, perspective-textured triangles beside the plain reference rasterizer;
// "ratio" is the time over the reference's (wanted at most 0.5), with triangles/s.
//
// Set-up and row walk alone, with a one-colour fill span:
// Cover: 640 x 480 covered by two triangles, side by side with a memcpy of the frame; "ratio" is the
// time over the memcpy's (wanted at most 2).
// Small: 20,000 triangles 8 to 16 pixels a side, side by side with the plain reference rasterizer filling
// the same colour; "ratio" is the time over the reference's (wanted at most 0.5).
// Both report pixels/s, triangles/s and ns/pixel.
//
// Texture8 families: the same square with each Texture8 row beside its Texture16 twin (the 16-bit texture
// of the same size) and a memcpy of the frame, in one run; "twin ratio" is the row's time over the twin's
// (wanted at most 1.1, and at most 1 for Gouraudmono), "ratio" its time over the memcpy's.
// Texture8 scene: the 10,000 triangles with the Zi32Texture8 FastPerspective row beside its twin.
// Depth only: two triangles filling a 640 x 480 16-bit z-buffer in the mode "Zi32b15AsmMMX3", beside a
// memcpy of the z-buffer's bytes; "ratio" is the time over the memcpy's (wanted at most 4).
#include "engine/raster/raster_group_pentium.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/raster_state.h"

#include "bench/memcpy_ratio.h"
#include "bench/raster_family.h"
#include "bench/reference_raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;
constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint16_t kColour = 0x7bef;

void FillSpan(std::int32_t first, std::int32_t end, const RasterEdge*, const RasterEdge*) {
    std::fill(reinterpret_cast<std::uint16_t*>(rasterSpanRow) + first,
              reinterpret_cast<std::uint16_t*>(rasterSpanRow) + end, kColour);
}

struct Frame {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(std::size_t(kWidth) * kHeight);
    std::vector<std::uint16_t> copy = std::vector<std::uint16_t>(std::size_t(kWidth) * kHeight);
    // Installs the Texture16 Linear row of the group (its set-up is that of every textured row) with the
    // fill span, drawing into this frame.
    explicit Frame(std::span<const RasterMode> rows) {
        rasterTargetPixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        rasterTargetRowBytes = kWidth * 2;
        rasterTargetWidth = kWidth;
        rasterTargetHeight = kHeight;
        rasterTargetEntryBytes = 2;
        WriteRasterClipState(ClipRect(0, 0, kWidth - 1, kHeight - 1));
        rasterTexels = reinterpret_cast<std::uint8_t*>(pixels.data());
        rasterCheckedTexels = rasterTexels;
        rasterTexelsAddressed = 1;
        rasterTexelBytes = 2;
        const RasterMode& row = rows[103];
        rasterSelectedState = row.flags & ~kStateLinearSibling;
        rasterPolygonRoutine = row.polygon;
        rasterScanlineRoutine = row.scanline;
        rasterSpanRoutine = FillSpan;
    }
};

using Triangle = RasterVertex[3];

void Draw(const Triangle& t) {
    RasterVertexRestart();
    for (const RasterVertex& v : t)
        RasterVertexAppend(v);
    rasterPolygonRoutine();
}

void Rates(benchmark::State& state, double pixels, double triangles) {
    using benchmark::Counter;
    state.counters["pixels"] = Counter(pixels, Counter::kIsIterationInvariantRate);
    state.counters["triangles"] = Counter(triangles, Counter::kIsIterationInvariantRate);
    state.counters["ns/pixel"] = Counter(pixels, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

RasterVertex At(float x, float y) {
    RasterVertex v;
    v.x = x;
    v.y = y;
    v.w = 1;
    return v;
}

void Cover(benchmark::State& state, std::span<const RasterMode> (*rows)()) {
    Frame f(rows());
    const Triangle a = {At(0, 0), At(kWidth, 0), At(kWidth, kHeight)};
    const Triangle b = {At(0, 0), At(kWidth, kHeight), At(0, kHeight)};
    BenchSupport::TimeBesideMemcpy(state, f.copy.data(), f.pixels.data(), f.pixels.size() * 2, [&] {
        Draw(a);
        Draw(b);
    });
    Rates(state, double(kWidth) * kHeight, 2);
}

void Small(benchmark::State& state, std::span<const RasterMode> (*rows)()) {
    Frame f(rows());
    std::mt19937 random(20000);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<RasterVertex> corners;
    for (int n = 0; n < 20000; ++n) {
        const double cx = 10 + unit(random) * (kWidth - 20), cy = 10 + unit(random) * (kHeight - 20);
        const double side = 8 + unit(random) * 8, radius = side / std::sqrt(3.0);
        for (int k = 0; k < 3; ++k) {
            const double angle = unit(random) * 0.5 + k * 2.0944;
            corners.push_back(At(float(cx + radius * std::cos(angle)), float(cy + radius * std::sin(angle))));
        }
    }
    double covered = 0;
    for (std::size_t n = 0; n < corners.size(); n += 3) {
        const Triangle t = {corners[n], corners[n + 1], corners[n + 2]};
        BenchSupport::ReferenceTriangle(t, kWidth, kHeight,
                                        [&](int, int, float, float, float) { ++covered; });
    }
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            for (std::size_t n = 0; n < corners.size(); n += 3) {
                const Triangle t = {corners[n], corners[n + 1], corners[n + 2]};
                Draw(t);
            }
        },
        [&] {
            for (std::size_t n = 0; n < corners.size(); n += 3) {
                const Triangle t = {corners[n], corners[n + 1], corners[n + 2]};
                BenchSupport::ReferenceTriangle(t, kWidth, kHeight, [&](int x, int y, float, float, float) {
                    f.copy[std::size_t(y) * kWidth + std::size_t(x)] = kColour;
                });
            }
            benchmark::DoNotOptimize(f.copy.data());
        });
    Rates(state, covered, 20000);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Each pass draws with the Texture8 row, then with its twin, then copies the frame; the row's time is the
// iteration time.
template <class DrawAll>
void BesideTwin(benchmark::State& state, int cpuClass, std::uint32_t flags8, DrawAll drawAll, double pixels) {
    RasterBench::Surfaces s(cpuClass);
    const std::uint32_t twin = flags8 & ~kStateTexture8;
    const std::size_t bytes = std::size_t(RasterBench::kWidth) * RasterBench::kHeight * 2;
    double ours = 0, theirs = 0, copy = 0;
    for (auto _ : state) {
        s.Select(flags8);
        s.ClearZ();
        const auto t0 = Clock::now();
        drawAll();
        const auto t1 = Clock::now();
        s.Select(twin);
        s.ClearZ();
        const auto t2 = Clock::now();
        drawAll();
        const auto t3 = Clock::now();
        std::memcpy(s.copy.pixels, s.target.pixels, bytes);
        const auto t4 = Clock::now();
        benchmark::DoNotOptimize(s.copy.pixels);
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(t0, t1));
        ours += Seconds(t0, t1);
        theirs += Seconds(t2, t3);
        copy += Seconds(t3, t4);
    }
    state.counters["twin ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["ratio"] = copy > 0 ? ours / copy : 0;
    using benchmark::Counter;
    state.counters["pixels"] = Counter(pixels, Counter::kIsIterationInvariantRate);
    state.counters["ns/pixel"] = Counter(pixels, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void Texture8Family(benchmark::State& state, int cpuClass, std::uint32_t flags8) {
    const std::vector<RasterVertex> quad = RasterBench::QuadOnScreen();
    BesideTwin(
        state, cpuClass, flags8, [&] { RasterBench::Draw(quad); },
        double(RasterBench::kWidth) * RasterBench::kHeight);
}

void Texture8Scene(benchmark::State& state, int cpuClass) {
    const std::vector<RasterBench::Triangle> scene = RasterBench::Scene();
    BesideTwin(
        state, cpuClass, 0x20810e,
        [&] {
            for (const RasterBench::Triangle& t : scene) {
                RasterVertexRestart();
                for (const RasterVertex& v : t.v)
                    RasterVertexAppend(v);
                rasterPolygonRoutine();
            }
        },
        double(RasterBench::kWidth) * RasterBench::kHeight);
}

void DepthOnly(benchmark::State& state, int cpuClass) {
    RasterBench::Surfaces s(cpuClass);
    CSystemMemorySurface z16, copy;
    z16.Create(kWidth, kHeight, RasterBench::Named(kFormatZ16));
    copy.Create(kWidth, kHeight, RasterBench::Named(kFormatZ16));
    s.rasterizer.ZBuffer(&z16);
    s.rasterizer.BeginScene(0);
    s.rasterizer.SelectState(kDepthOnlyState);
    const std::vector<RasterVertex> a = {At(0, 0), At(kWidth, 0), At(kWidth, kHeight)};
    const std::vector<RasterVertex> b = {At(0, 0), At(kWidth, kHeight), At(0, kHeight)};
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 2;
    // Every pass writes the same depths, which pass again (not below the stored): no clearing in between.
    BenchSupport::TimeBesideMemcpy(state, copy.pixels, z16.pixels, bytes, [&] {
        RasterBench::Draw(a);
        RasterBench::Draw(b);
    });
    Rates(state, double(kWidth) * kHeight, 2);
}

const int registered = [] {
    const struct {
        const char* name;
        std::span<const RasterMode> (*rows)();
    } groups[] = {{"MX", MMXModeRows}, {"II", PentiumIIModeRows}};
    for (const auto& g : groups) {
        benchmark::RegisterBenchmark((std::string("PentiumSetup/TwoTriangles640x480/") + g.name).c_str(),
                                     [r = g.rows](benchmark::State& s) { Cover(s, r); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("PentiumSetup/Small20000/") + g.name).c_str(),
                                     [r = g.rows](benchmark::State& s) { Small(s, r); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    const struct {
        const char* name;
        int cpuClass;
    } classes[] = {{"MX", 6}, {"II", 8}};
    const struct {
        const char* name;
        std::uint32_t bits;
    } variants[] = {{"", 0},
                    {"Zi32", kStateZBuffer | kStateInterpolateW | kStateDepthZi32},
                    {"Opacity", kStateOpacity},
                    {"Gouraudmono", kStateGouraudmono},
                    {"Add", kStateAdd}};
    for (const auto& c : classes) {
        for (const bool perspective : {false, true})
            for (const auto& v : variants) {
                const std::uint32_t flags =
                    kStateTextured | v.bits | (perspective ? kStateFastPerspective | kStateInterpolateW : 0u);
                const std::string name = std::string("PentiumTexture16/") + c.name + "/" +
                                         (perspective ? "FastPerspective" : "Linear") + v.name;
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [code = c.cpuClass, flags](benchmark::State& s) { RasterBench::Family(s, code, flags); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        benchmark::RegisterBenchmark(
            (std::string("PentiumTexture16Scene10000/") + c.name).c_str(),
            [code = c.cpuClass](benchmark::State& s) { RasterBench::SceneBeside(s, code); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        for (const bool perspective : {false, true})
            for (const auto& v : variants) {
                const std::uint32_t flags = kStateTextured | kStateTexture8 | v.bits |
                                            (perspective ? kStateFastPerspective | kStateInterpolateW : 0u);
                const std::string name = std::string("PentiumTexture8/") + c.name + "/" +
                                         (perspective ? "FastPerspective" : "Linear") + v.name;
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [code = c.cpuClass, flags](benchmark::State& s) { Texture8Family(s, code, flags); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        benchmark::RegisterBenchmark((std::string("PentiumTexture8Scene10000/") + c.name).c_str(),
                                     [code = c.cpuClass](benchmark::State& s) { Texture8Scene(s, code); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("PentiumDepthOnly640x480/") + c.name).c_str(),
                                     [code = c.cpuClass](benchmark::State& s) { DepthOnly(s, code); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
