// The display's blits on a 640x480 16-bit frame, side by side with a memcpy of the same bytes: a plain
// copy, the 640x480 to 800x600 stretch, and a flip that presents the frame (on the headless display it
// keeps a copy of it).
#include "platform/display.h"
#include "platform/display_output.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace platform;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
// Two bytes a pixel make 640 * 480 * 2 = 614,400 bytes. Widening the first factor keeps the whole
// product in 64 bits.
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 2;

// The benchmarks run on the headless display whatever the environment says.
const bool headless = [] { return setenv("VELKGEN_BACKEND", "headless", 1) == 0; }();

// Created on the first call and then shared by the benchmarks, so the mode that BM_FlipPresent
// sets stays on the device afterwards. Testing headless here ends the program if the environment
// variable could not be set before the device is made.
std::shared_ptr<DisplayDevice> Device() {
    static std::shared_ptr<DisplayDevice> device = [] {
        std::shared_ptr<DisplayDevice> made;
        if (!headless || DirectDrawCreate(nullptr, &made) != kDdOk)
            std::abort();
        return made;
    }();
    return device;
}

// Makes an off-screen surface in system memory. Only fields named in flags count as filled in, and
// the pixel format is spelled out because the blit benchmarks set no display mode to take one
// from.
std::shared_ptr<DisplaySurface> Plain(std::uint32_t width, std::uint32_t height) {
    DDSurfaceDesc desc;
    desc.flags = kDdsdCaps | kDdsdWidth | kDdsdHeight | kDdsdPixelFormat;
    desc.width = width;
    desc.height = height;
    desc.pixelFormat = Rgb565Format();
    desc.caps.caps = kDdsCapsOffscreenPlain | kDdsCapsSystemMemory;
    std::shared_ptr<DisplaySurface> surface;
    if (Device()->CreateSurface(desc, &surface) != kDdOk)
        std::abort();
    return surface;
}

void BM_Memcpy(benchmark::State& state) {
    // Filling both buffers up front touches their memory before the timed loop starts.
    std::vector<std::uint8_t> from(kFrameBytes, 1);
    std::vector<std::uint8_t> to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Memcpy);

void BM_BltCopy(benchmark::State& state) {
    const auto from = Plain(kWidth, kHeight);
    const auto to = Plain(kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(to->Blt(nullptr, from.get(), nullptr, kDdBltWait, nullptr));
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_BltCopy);

void BM_BltStretchTo800x600(benchmark::State& state) {
    const auto from = Plain(kWidth, kHeight);
    const auto to = Plain(800, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(to->Blt(nullptr, from.get(), nullptr, kDdBltWait, nullptr));
    // Counts the 614,400 source bytes, not the 960,000 written at 800x600, so the rate compares
    // with BM_Memcpy per source frame.
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_BltStretchTo800x600);

void BM_FlipPresent(benchmark::State& state) {
    int window = 0;
    // The order matters: exclusive access comes before the mode change, and the mode before the
    // primary surface, whose description gives no size or format of its own.
    Device()->SetCooperativeLevel(&window, kDdsclFullscreen | kDdsclExclusive);
    Device()->SetDisplayMode(kWidth, kHeight, 16, 0, 0);
    DDSurfaceDesc desc;
    desc.flags = kDdsdCaps | kDdsdBackBufferCount;
    desc.caps.caps = kDdsCapsPrimarySurface | kDdsCapsFlip | kDdsCapsComplex;
    // With a single back buffer, Flip with a null target has just that one to swap with the
    // primary.
    desc.backBufferCount = 1;
    std::shared_ptr<DisplaySurface> primary;
    if (Device()->CreateSurface(desc, &primary) != kDdOk)
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(primary->Flip(nullptr, kDdFlipWait));
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_FlipPresent);

} // namespace
