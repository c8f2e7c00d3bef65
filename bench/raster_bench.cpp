// Each panorama mode filling a 640 x 480 screen from a 512 x 512 face seen under a slight turn, side by side
// with a memcpy of the same bytes. The time shown is the mode's; the counter "ratio" is its time over the
// memcpy's (at most 25 wanted).
#include "engine/3d/surface.h"
#include "engine/raster/raster_state.h"
#include "engine/raster/warp_modes.h"

#include "bench/memcpy_ratio.h"
#include "bench/turned_square.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;
constexpr std::uint32_t kWidth = 640, kHeight = 480, kSide = 512;

// The face seen under a slight turn; its texture positions keep one texel inside its edges.
std::vector<RasterVertex> FaceOnScreen() {
    return BenchSupport::TurnedSquareOnScreen(kWidth, kHeight, [](double cu, double cv, RasterVertex& v) {
        v.u = float((cu + 1) / 2 * (kSide - 2) / kSide + 1.0 / kSide);
        v.v = float((cv + 1) / 2 * (kSide - 2) / kSide + 1.0 / kSide);
    });
}

void Fill(benchmark::State& state, const char* modeName, std::uint32_t processorBit) {
    const CPixelFormat format = CPixelFormat().SetNamed(kFormatR5G6B5);
    CSystemMemorySurface face, screen, copy;
    face.Create(kSide, kSide, format);
    screen.Create(kWidth, kHeight, format);
    copy.Create(kWidth, kHeight, format);
    std::mt19937 random(7);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            reinterpret_cast<std::uint16_t*>(face.Row(y))[x] = std::uint16_t(random());
    const WarpMode* mode = FindWarpMode(modeName);
    rasterPolygonRoutine = mode->polygon;
    rasterScanlineRoutine = mode->scanline;
    rasterSpanRoutine = mode->span;
    rasterTexels = static_cast<std::uint8_t*>(face.pixels);
    WriteWarpTextureState(kSide, kSide, face.pitch, processorBit);
    WriteRasterClipState(ClipRect(0, 0, kWidth - 1, kHeight - 1));
    WriteRasterSceneState(&screen, nullptr);
    const std::vector<RasterVertex> polygon = FaceOnScreen();
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 2;

    BenchSupport::TimeBesideMemcpy(state, copy.pixels, screen.pixels, bytes, [&] {
        RasterVertexRestart();
        for (const RasterVertex& v : polygon)
            RasterVertexAppend(v);
        rasterPolygonRoutine();
    });
}

const int registered = [] {
    const struct {
        const char* name;
        std::uint32_t bit;
    } modes[] = {{"warpC", 0x01}, {"warpP5", 0x02}, {"warpMMX", 0x04}, {"warpPII", 0x08}, {"warpK63D", 0x10}};
    for (const auto& m : modes)
        benchmark::RegisterBenchmark(
            (std::string("Panorama640x480/") + m.name).c_str(),
            [name = m.name, bit = m.bit](benchmark::State& s) { Fill(s, name, bit); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
