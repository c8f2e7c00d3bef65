// Pixel-format conversion of 640 x 480 pictures side by side with SDL on the same pictures, and a 640 x 480
// clear side by side with a memcpy of the same bytes. Each iteration runs both; the time shown is ours,
// and the counter "ratio" is the peer's time over ours (conversions: SDL / ours, at least 1 wanted;
// clears: clear / memcpy, at most 2 wanted).
#include "engine/3d/convert.h"
#include "engine/3d/draw.h"
#include "engine/3d/surface.h"

#include "bench/memcpy_ratio.h"
#include <SDL.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Velkgen;
using Clock = std::chrono::steady_clock;

// Source, destination and the copy target of the clears all take this size, so a 16-bit picture is
// 640 * 480 * 2 = 614,400 bytes and a 32-bit one 1,228,800.
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

// SDL knows a format by its depth and exact channel masks, so x8r8g8b8 and a8r8g8b8 differ here
// only through the alpha mask. A paletted format is picked out by its flag first, because its
// pixels are indices and not colour channels.
Uint32 SdlFormat(const CPixelFormat& f) {
    if (f.Has(kPixelPaletted))
        return SDL_PIXELFORMAT_INDEX8;
    return SDL_MasksToPixelFormatEnum(int(f.bitsPerPixel), f.redMask, f.greenMask, f.blueMask, f.alphaMask);
}

// A picture of random pixels, with runs of the key colour in keyed benchmarks as sprites have.
void FillPicture(CSurface& s, std::uint32_t seed) {
    // The fixed seed gives the same picture on each run, so timings of different builds compare
    // like with like.
    std::mt19937 random(seed);
    // Rows are reached through Row(y) and filled for width * BytesPerPixel() bytes, so bytes
    // beyond the visible width are left alone if the pitch is wider.
    for (std::uint32_t y = 0; y < s.height; ++y)
        for (std::size_t i = 0; i < std::size_t(s.width) * s.BytesPerPixel(); ++i)
            s.Row(y)[i] = std::uint8_t(random());
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Pair {
    std::uint32_t from, to;
    bool keyed;
};

// Ours against SDL_ConvertPixels (or, for keys and colour tables, against SDL's blit of the same pair).
void Conversion(benchmark::State& state, Pair pair) {
    // These own the pixels that sdlSource and the colour table pointer refer to, so they must stay
    // alive until the SDL surfaces are freed at the end.
    CSystemMemorySurface source, destination, table;
    source.Create(kWidth, kHeight, Named(pair.from));
    destination.Create(kWidth, kHeight, Named(pair.to));
    FillPicture(source, 1);
    const CSurface* colorTable = nullptr;
    std::uint32_t key = 0;
    const Uint32 sdlFrom = SdlFormat(source.format), sdlTo = SdlFormat(destination.format);
    // SDL wraps our source pixels without copying them, so both sides read the same memory and the
    // key runs written further down reach SDL too. Our pitch counts pixels and SDL's counts bytes,
    // hence the multiplication.
    SDL_Surface* sdlSource = SDL_CreateRGBSurfaceWithFormatFrom(
        source.pixels, int(kWidth), int(kHeight), int(source.format.bitsPerPixel),
        int(source.pitch * source.BytesPerPixel()), sdlFrom);
    SDL_Surface* sdlDestination = SDL_CreateRGBSurfaceWithFormat(0, int(kWidth), int(kHeight),
                                                                 int(destination.format.bitsPerPixel), sdlTo);
    // SDL turns blending on for surfaces made with an alpha mask; switching it off keeps the blit
    // a plain copy with conversion.
    SDL_SetSurfaceBlendMode(sdlSource, SDL_BLENDMODE_NONE);
    // The two sides get different random colours for the same indices. That is enough for timing,
    // since the pictures they produce are never compared.
    if (source.format.Has(kPixelPaletted)) {
        // An 8-bit picture with its colour table in the destination's format.
        table.Create(256, 1, destination.format);
        FillPicture(table, 2);
        colorTable = &table;
        std::vector<SDL_Color> colours(256);
        for (auto& c : colours)
            c = {Uint8(std::rand()), Uint8(std::rand()), Uint8(std::rand()), 255};
        SDL_SetPaletteColors(sdlSource->format->palette, colours.data(), 0, 256);
    }
    if (pair.keyed) {
        // Key 0 works for each source format here, because the memset below makes whole pixels of
        // zero bytes whatever their size; in a paletted picture it is index 0.
        key = 0;
        // Each row gets a run of 200 key pixels that starts one pixel further right than in the
        // row above and returns to the left edge every 64 rows. The furthest run covers pixels 63
        // to 262, well inside the 640.
        for (std::uint32_t y = 0; y < kHeight; ++y)
            std::memset(source.Row(y) + (y % 64) * source.BytesPerPixel(), 0, 200 * source.BytesPerPixel());
        SDL_SetColorKey(sdlSource, SDL_TRUE, key);
    }
    // SDL_ConvertPixels has no parameter for a key or a palette, so those pairs have to go through
    // a surface blit.
    const bool sdlConvertsPixels = !pair.keyed && colorTable == nullptr;

    double ours = 0, sdl = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ConvertPixels(destination, source, colorTable, pair.keyed, key);
        const auto t1 = Clock::now();
        if (sdlConvertsPixels)
            SDL_ConvertPixels(int(kWidth), int(kHeight), sdlFrom, source.pixels,
                              int(source.pitch * source.BytesPerPixel()), sdlTo, sdlDestination->pixels,
                              sdlDestination->pitch);
        else {
            // The rectangles are built anew for each blit because SDL takes them by non-const
            // pointer. SDL_LowerBlit does no clipping of its own, so they must lie within both
            // surfaces, as the full picture does.
            SDL_Rect from{0, 0, int(kWidth), int(kHeight)}, to = from;
            SDL_LowerBlit(sdlSource, &from, sdlDestination, &to);
        }
        const auto t2 = Clock::now();
        // Nothing reads the converted pixels, so these barriers keep the compiler from dropping
        // the work as unused.
        benchmark::DoNotOptimize(destination.pixels);
        benchmark::DoNotOptimize(sdlDestination->pixels);
        benchmark::ClobberMemory();
        // Only our conversion is reported as the iteration's time, which is why the benchmarks are
        // registered with UseManualTime; SDL's share goes into the counter alone.
        state.SetIterationTime(Seconds(t0, t1));
        ours += Seconds(t0, t1);
        sdl += Seconds(t1, t2);
    }
    // The ratio comes from the totals over all iterations, not from an average of single ratios:
    // 300 ms for SDL against 150 ms for ours gives 2. Higher is better here, the reverse of the
    // clears.
    state.counters["ratio"] = ours > 0 ? sdl / ours : 0;
    // Throughput counts bytes written, so r8g8b8->r5g6b5 is credited with 2 bytes a pixel and not
    // the 3 it reads.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight *
                            destination.BytesPerPixel());
    SDL_FreeSurface(sdlDestination);
    SDL_FreeSurface(sdlSource);
}

// ClearSurface against a memcpy of the same bytes.
void Clear(benchmark::State& state, std::uint32_t format, std::uint32_t colour) {
    // Both surfaces share one format and size, so the memcpy of the cleared bytes fits into copy
    // exactly.
    CSystemMemorySurface surface, copy;
    surface.Create(kWidth, kHeight, Named(format));
    copy.Create(kWidth, kHeight, Named(format));
    const std::size_t bytes = std::size_t(kWidth) * kHeight * surface.BytesPerPixel();
    BenchSupport::TimeBesideMemcpy(state, copy.pixels, surface.pixels, bytes,
                                   [&] { ClearSurface(surface, colour); });
}

const struct {
    const char* name;
    Pair pair;
} kPairs[] = {
    {"r5g6b5->r5g5b5", {kFormatR5G6B5, kFormatR5G5B5, false}},
    {"r5g5b5->r5g6b5", {kFormatR5G5B5, kFormatR5G6B5, false}},
    {"r5g6b5->x8r8g8b8", {kFormatR5G6B5, kFormatX8R8G8B8, false}},
    {"r5g6b5->a8r8g8b8", {kFormatR5G6B5, kFormatA8R8G8B8, false}},
    {"r5g5b5->x8r8g8b8", {kFormatR5G5B5, kFormatX8R8G8B8, false}},
    {"x8r8g8b8->r5g6b5", {kFormatX8R8G8B8, kFormatR5G6B5, false}},
    {"x8r8g8b8->r5g5b5", {kFormatX8R8G8B8, kFormatR5G5B5, false}},
    {"a8r8g8b8->r5g6b5", {kFormatA8R8G8B8, kFormatR5G6B5, false}},
    {"a8r8g8b8->x8r8g8b8", {kFormatA8R8G8B8, kFormatX8R8G8B8, false}},
    {"r8g8b8->r5g6b5", {kFormatR8G8B8, kFormatR5G6B5, false}},
    {"r8g8b8->r5g5b5", {kFormatR8G8B8, kFormatR5G5B5, false}},
    {"r8g8b8->x8r8g8b8", {kFormatR8G8B8, kFormatX8R8G8B8, false}},
    {"r5g6b5->r5g6b5 keyed", {kFormatR5G6B5, kFormatR5G6B5, true}},
    {"r5g5b5->r5g5b5 keyed", {kFormatR5G5B5, kFormatR5G5B5, true}},
    {"r5g5b5->r5g6b5 keyed", {kFormatR5G5B5, kFormatR5G6B5, true}},
    {"x8r8g8b8->r5g6b5 keyed", {kFormatX8R8G8B8, kFormatR5G6B5, true}},
    {"palette8->r5g6b5", {kFormatPalette8, kFormatR5G6B5, false}},
    {"palette8->r5g5b5", {kFormatPalette8, kFormatR5G5B5, false}},
    {"palette8->x8r8g8b8", {kFormatPalette8, kFormatX8R8G8B8, false}},
    {"palette8->r5g6b5 keyed", {kFormatPalette8, kFormatR5G6B5, true}},
};

// The initialiser runs before main, which puts the benchmarks in the library's list before main
// starts them; the value itself carries nothing. Each lambda captures its settings by value, since
// the clears array is gone by the time the benchmarks run.
const int registered = [] {
    for (const auto& p : kPairs)
        benchmark::RegisterBenchmark((std::string("Convert640x480/") + p.name).c_str(),
                                     [pair = p.pair](benchmark::State& s) { Conversion(s, pair); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    const struct {
        const char* name;
        std::uint32_t format, colour;
    } clears[] = {{"r5g6b5 black", kFormatR5G6B5, 0},
                  {"r5g6b5 colour", kFormatR5G6B5, 0x00336699},
                  {"x8r8g8b8 colour", kFormatX8R8G8B8, 0x00336699}};
    for (const auto& c : clears)
        benchmark::RegisterBenchmark(
            (std::string("Clear640x480/") + c.name).c_str(),
            [format = c.format, colour = c.colour](benchmark::State& s) { Clear(s, format, colour); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
