// A frame presented to a large window: a 640 x 480 and an 800 x 600 picture uploaded and drawn sharp into
// 1920 x 1080 and 3840 x 2160 windows (a whole-multiple enlargement, then smoothed the rest of the way),
// beside SDL's plain copy of the same picture into the same rectangle. SDL draws on the processor
// (its software renderer, on a window of its offscreen or dummy video driver), as on a display without a
// graphics card: "ratio" is what the sharp drawing costs over the plain copy.
// Then a pass of the display as the games make one sixty times a second, a 640 x 480 picture into the
// same windows: a still view (the same picture each pass, kept before the game's arrow and shown: neither
// scaled nor presented again) beside a moving one (a new picture each pass, scaled and presented);
// "core_percent" is the share of one core that sixty such passes a second take.
#include "memcpy_ratio.h"
#include "platform/picture_fit.h"
#include "platform/sdl/sharp_picture.h"
#include "platform/sdl/shown_pictures.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace platform;

// A window of the size with SDL's software renderer; SDL is started once for all.
struct Target {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    Target(int width, int height) {
        static const bool up = [] {
            for (const char* driver : {"dummy", "offscreen"}) {
                setenv("SDL_VIDEODRIVER", driver, 1);
                if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                    std::atexit(SDL_Quit);
                    return true;
                }
            }
            return false;
        }();
        if (!up)
            return;
        window = SDL_CreateWindow("present", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (window != nullptr)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    // False, the benchmark skipped, when SDL made no window or renderer.
    bool Made(benchmark::State& state) const {
        if (renderer == nullptr)
            state.SkipWithError(SDL_GetError());
        return renderer != nullptr;
    }
    ~Target() {
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (window != nullptr)
            SDL_DestroyWindow(window);
    }
};

// A 16-bit picture of stripes and gradients, as the games draw.
std::vector<std::uint16_t> Picture(int width, int height) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>(((x >> 3) & 31) | (((y >> 2) & 63) << 5) | (((x ^ y) & 31) << 11));
    return pixels;
}

void BM_PresentSharpBesidePlainCopy(benchmark::State& state) {
    const auto pictureWidth = static_cast<int>(state.range(0));
    const auto pictureHeight = pictureWidth * 3 / 4;
    const auto windowWidth = static_cast<int>(state.range(1));
    const auto windowHeight = windowWidth * 9 / 16;
    Target target(windowWidth, windowHeight);
    if (!target.Made(state))
        return;
    // The game's 16-bit picture: the display converts it into its 32-bit texture as it uploads it; the
    // plain copy uploads it as it is.
    SDL_Texture* ours = SDL_CreateTexture(target.renderer, sdl_display::SharpPicture::kTextureFormat,
                                          SDL_TEXTUREACCESS_STREAMING, pictureWidth, pictureHeight);
    SDL_Texture* plain = SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_RGB565,
                                           SDL_TEXTUREACCESS_STREAMING, pictureWidth, pictureHeight);
    if (ours == nullptr || plain == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const std::vector<std::uint16_t> pixels = Picture(pictureWidth, pictureHeight);
    const DisplayRect fit = FitPicture(windowWidth, windowHeight, pictureWidth, pictureHeight);
    const SDL_Rect rect{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top};
    sdl_display::SharpPicture sharp;
    // What both do alike: the window cleared, and the frame presented.
    const auto present = [&](auto&& draw) {
        SDL_SetRenderDrawColor(target.renderer, 0, 0, 0, 255);
        SDL_RenderClear(target.renderer);
        draw();
        SDL_RenderPresent(target.renderer);
    };
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            present([&] {
                sdl_display::SharpPicture::Upload(ours, pixels.data(), SDL_PIXELFORMAT_RGB565,
                                                  pictureWidth * 2, pictureWidth, pictureHeight);
                sharp.Draw(target.renderer, ours, pictureWidth, pictureHeight, fit);
            });
        },
        [&] {
            present([&] {
                SDL_UpdateTexture(plain, nullptr, pixels.data(), pictureWidth * 2);
                SDL_SetTextureScaleMode(plain, SDL_ScaleModeLinear);
                SDL_RenderCopy(target.renderer, plain, nullptr, &rect);
            });
        });
    const SharpScaling scaling = SharpScalingFor(fit, pictureWidth, pictureHeight);
    state.counters["multiple"] = scaling.multiple;
    sharp.Release();
    SDL_DestroyTexture(ours);
    SDL_DestroyTexture(plain);
}
BENCHMARK(BM_PresentSharpBesidePlainCopy)
    ->ArgNames({"picture", "window"})
    ->ArgsProduct({{640, 800}, {1920, 3840}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One pass: the picture kept before the arrow, the frame taken, and drawn and presented only when it
// changed.
void BM_DisplayPassStillAndMoving(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    const auto windowWidth = static_cast<int>(state.range(1));
    const auto windowHeight = windowWidth * 9 / 16;
    constexpr int kWidth = 640, kHeight = 480;
    Target target(windowWidth, windowHeight);
    if (!target.Made(state))
        return;
    SDL_Texture* texture = SDL_CreateTexture(target.renderer, sdl_display::SharpPicture::kTextureFormat,
                                             SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (texture == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Two pictures that differ everywhere, as a turning view's do.
    std::vector<std::uint16_t> pictures[2] = {Picture(kWidth, kHeight), Picture(kWidth, kHeight)};
    for (std::uint16_t& pixel : pictures[1])
        pixel = static_cast<std::uint16_t>(~pixel);
    sdl_display::SharpPicture sharp;
    sdl_display::ShownPictures shown;
    DisplayFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.format = Rgb565Format();
    frame.pitch = kWidth * 2;
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    std::int64_t presented = 0, pass = 0;
    for (auto _ : state) {
        const std::vector<std::uint16_t>& picture = pictures[moving ? pass % 2 : 0];
        ++pass;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.data());
        const auto t0 = Clock::now();
        shown.KeepWithoutArrow({bytes, kWidth * 2, kWidth, kHeight, 2});
        frame.pixels = bytes;
        if (shown.Take(frame)) {
            sdl_display::SharpPicture::Upload(texture, bytes, SDL_PIXELFORMAT_RGB565, kWidth * 2, kWidth,
                                              kHeight);
            sharp.DrawFitted(target.renderer, texture, kWidth, kHeight, windowWidth, windowHeight);
            SDL_RenderPresent(target.renderer);
            ++presented;
        }
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    constexpr double kPassesASecond = 60;
    state.counters["core_percent"] =
        pass > 0 ? seconds / static_cast<double>(pass) * kPassesASecond * 100 : 0;
    state.counters["presented"] = pass > 0 ? static_cast<double>(presented) / static_cast<double>(pass) : 0;
    sharp.Release();
    SDL_DestroyTexture(texture);
}
BENCHMARK(BM_DisplayPassStillAndMoving)
    ->ArgNames({"moving", "window"})
    ->ArgsProduct({{0, 1}, {1920, 3840}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
