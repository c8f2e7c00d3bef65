// A frame presented to a large window: a 640 x 480 and an 800 x 600 picture uploaded and drawn sharp into
// 1920 x 1080 and 3840 x 2160 windows (a whole-multiple enlargement, then smoothed the rest of the way),
// beside SDL's plain copy of the same picture into the same rectangle. SDL draws on the processor
// (its software renderer, on a window of its offscreen or dummy video driver), as on a display without a
// graphics card: "ratio" is what the sharp drawing costs over the plain copy.
// Then a pass of the display as the games make one sixty times a second, a 640 x 480 picture into the
// same windows: a still view (the same picture each pass: neither scaled nor presented again), a view whose
// arrow alone animates, and a moving one (a new picture each pass, scaled and presented); "core_percent" is
// the share of one core that sixty such passes a second take.
// Then a view whose arrow alone moves, drawn again only in the arrow's box, beside the whole frame; last,
// such a frame compared with the one before, whole or in the rows the frame tells it changed.
#include "memcpy_ratio.h"
#include "platform/picture_fit.h"
#include "platform/sdl/sharp_picture.h"
#include "platform/sdl/shown_pictures.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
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

// One pass as the display makes it: the picture kept under the arrow's box before the game draws its
// arrow, the frame taken (compared once with the last), and only what changed drawn and presented. "still":
// the same picture each pass, nothing presented; "arrow": the arrow's animation alone (two steps of a 32 x
// 45 arrow, as the first game's); "whole": a new picture each pass, as a turning view's.
void BM_DisplayPass(benchmark::State& state) {
    const auto change = state.range(0); // 0 still, 1 the arrow, 2 the whole picture
    const auto windowWidth = static_cast<int>(state.range(1));
    const auto windowHeight = windowWidth * 9 / 16;
    constexpr int kWidth = 640, kHeight = 480;
    constexpr PictureBox kArrow{304, 218, 336, 263};
    Target target(windowWidth, windowHeight);
    if (!target.Made(state))
        return;
    SDL_Texture* texture = SDL_CreateTexture(target.renderer, sdl_display::SharpPicture::kTextureFormat,
                                             SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (texture == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // The view under the arrow, and the frames: the second differs in the arrow's box, or everywhere.
    const std::vector<std::uint16_t> view = Picture(kWidth, kHeight);
    std::vector<std::uint16_t> frames[2] = {view, view};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inArrow = x >= kArrow.left && x < kArrow.right && y >= kArrow.top && y < kArrow.bottom;
            if (change == 2 || (change == 1 && inArrow))
                frames[1][static_cast<std::size_t>(y * kWidth + x)] ^= 0xffff;
        }
    std::vector<std::uint16_t> drawnOn(view);
    sdl_display::SharpPicture sharp;
    sdl_display::ShownPictures shown;
    sdl_display::PresentedPicture presented;
    SDL_Window* window = SDL_RenderGetWindow(target.renderer);
    const sdl_display::PresentedAt at{windowWidth, windowHeight, 1};
    DisplayFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.format = Rgb565Format();
    frame.pitch = kWidth * 2;
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    std::int64_t presentedPasses = 0, pass = 0;
    for (auto _ : state) {
        const std::vector<std::uint16_t>& next = frames[change != 0 ? pass % 2 : 0];
        ++pass;
        // The game draws its picture, keeps what lies under the arrow, and draws the arrow.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(drawnOn.data());
        std::copy(next.begin(), next.end(), drawnOn.begin());
        const auto t0 = Clock::now();
        shown.KeepWithoutArrow({bytes, kWidth * 2, kWidth, kHeight, 2}, kArrow);
        frame.pixels = bytes;
        const sdl_display::TakenChanges taken = shown.Take(frame);
        const sdl_display::PictureChanges changes =
            presented.ToDraw(true, shown.Taken(), frame.format, at, taken.withArrow);
        if (!changes.None()) {
            if (changes.all)
                sdl_display::SharpPicture::Upload(texture, bytes, SDL_PIXELFORMAT_RGB565, kWidth * 2, kWidth,
                                                  kHeight);
            for (const PictureBox& box : changes.boxes)
                sdl_display::SharpPicture::UploadBox(texture, bytes, SDL_PIXELFORMAT_RGB565, kWidth * 2, box);
            const std::vector<SDL_Rect> drawn = sharp.DrawChanges(target.renderer, texture, kWidth, kHeight,
                                                                  windowWidth, windowHeight, changes, true);
            presented.Presented(true, shown.Taken(), frame.format, at);
            SDL_RenderFlush(target.renderer);
            if (changes.all)
                SDL_RenderPresent(target.renderer);
            else
                SDL_UpdateWindowSurfaceRects(window, drawn.data(), static_cast<int>(drawn.size()));
            ++presentedPasses;
        } else {
            presented.StillShows(true, shown.Taken());
        }
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    constexpr double kPassesASecond = 60;
    state.counters["core_percent"] =
        pass > 0 ? seconds / static_cast<double>(pass) * kPassesASecond * 100 : 0;
    state.counters["presented"] =
        pass > 0 ? static_cast<double>(presentedPasses) / static_cast<double>(pass) : 0;
    sharp.Release();
    SDL_DestroyTexture(texture);
}
BENCHMARK(BM_DisplayPass)
    ->ArgNames({"change", "window"})
    ->ArgsProduct({{0, 1, 2}, {1920, 3840}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A pass of a view at rest whose arrow alone moves (a 32 x 45 box of a 640 x 480 picture, as the first
// game's animated arrow), in a window and full screen: the picture compared with the one shown, the box
// converted, scaled and presented alone, beside the same pass presenting the whole frame. "ratio" is what
// the arrow's pass costs of the whole frame's.
void BM_ArrowOnlyBesideWholeFrame(benchmark::State& state) {
    const auto windowWidth = static_cast<int>(state.range(0));
    const bool fullScreen = state.range(1) != 0;
    constexpr int kWidth = 640, kHeight = 480;
    // A window holds the largest whole multiple that fits; full screen fills the screen's height, smoothed.
    const int screenHeight = windowWidth * 9 / 16;
    const int multiple = std::min(windowWidth / kWidth, screenHeight / kHeight);
    const int outputWidth = fullScreen ? windowWidth : kWidth * multiple;
    const int outputHeight = fullScreen ? screenHeight : kHeight * multiple;
    Target target(outputWidth, outputHeight);
    if (!target.Made(state))
        return;
    SDL_Texture* ours = SDL_CreateTexture(target.renderer, sdl_display::SharpPicture::kTextureFormat,
                                          SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    SDL_Texture* whole = SDL_CreateTexture(target.renderer, sdl_display::SharpPicture::kTextureFormat,
                                           SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (ours == nullptr || whole == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Two pictures that differ only in the arrow's box, as two steps of its animation.
    std::vector<std::uint16_t> pictures[2] = {Picture(kWidth, kHeight), Picture(kWidth, kHeight)};
    constexpr int kArrowLeft = 304, kArrowTop = 218, kArrowWidth = 32, kArrowHeight = 45;
    for (int y = kArrowTop; y < kArrowTop + kArrowHeight; ++y)
        for (int x = kArrowLeft; x < kArrowLeft + kArrowWidth; ++x)
            pictures[1][static_cast<std::size_t>(y * kWidth + x)] ^= 0xffff;
    DisplayFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.format = Rgb565Format();
    frame.pitch = kWidth * 2;
    const sdl_display::PresentedAt at{outputWidth, outputHeight, 1};
    sdl_display::SharpPicture sharp, sharpWhole;
    sdl_display::ShownPictures shown;
    sdl_display::PresentedPicture presented;
    SDL_Window* window = SDL_RenderGetWindow(target.renderer);
    std::int64_t pass = 0;
    double drawnShare = 0;
    const auto arrowPass = [&] {
        frame.pixels = reinterpret_cast<const std::uint8_t*>(pictures[pass % 2].data());
        const sdl_display::TakenChanges taken = shown.Take(frame);
        const sdl_display::PictureChanges changes =
            presented.ToDraw(true, shown.Taken(), frame.format, at, taken.withArrow);
        if (changes.all)
            sdl_display::SharpPicture::Upload(ours, frame.pixels, SDL_PIXELFORMAT_RGB565, frame.pitch, kWidth,
                                              kHeight);
        for (const PictureBox& box : changes.boxes)
            sdl_display::SharpPicture::UploadBox(ours, frame.pixels, SDL_PIXELFORMAT_RGB565, frame.pitch,
                                                 box);
        const std::vector<SDL_Rect> drawn = sharp.DrawChanges(target.renderer, ours, kWidth, kHeight,
                                                              outputWidth, outputHeight, changes, true);
        presented.Presented(true, shown.Taken(), frame.format, at);
        SDL_RenderFlush(target.renderer);
        SDL_UpdateWindowSurfaceRects(window, drawn.data(), static_cast<int>(drawn.size()));
        double area = 0;
        for (const SDL_Rect& rect : drawn)
            area += static_cast<double>(rect.w) * rect.h;
        drawnShare = area / (static_cast<double>(outputWidth) * outputHeight);
        ++pass;
    };
    // The view was shown whole once before it came to rest, as the first picture always is.
    arrowPass();
    BenchSupport::TimeBesideReference(state, arrowPass, [&] {
        sdl_display::SharpPicture::Upload(whole, frame.pixels, SDL_PIXELFORMAT_RGB565, frame.pitch, kWidth,
                                          kHeight);
        sharpWhole.DrawFitted(target.renderer, whole, kWidth, kHeight, outputWidth, outputHeight);
        SDL_RenderPresent(target.renderer);
    });
    state.counters["drawn_share"] = drawnShare;
    sharp.Release();
    sharpWhole.Release();
    SDL_DestroyTexture(ours);
    SDL_DestroyTexture(whole);
}
BENCHMARK(BM_ArrowOnlyBesideWholeFrame)
    ->ArgNames({"screen", "full"})
    ->ArgsProduct({{1920, 3840}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A frame whose arrow alone changed, taken by the display: compared whole with the last one taken, or, as
// a window's frame blitted onto the primary surface tells the rows its blit changed, in those rows alone
// ("told").
void BM_TakeArrowOnlyFrame(benchmark::State& state) {
    const bool told = state.range(0) != 0;
    constexpr int kWidth = 640, kHeight = 480;
    constexpr int kArrowTop = 218, kArrowHeight = 45;
    std::vector<std::uint16_t> pictures[2] = {Picture(kWidth, kHeight), Picture(kWidth, kHeight)};
    for (int y = kArrowTop; y < kArrowTop + kArrowHeight; ++y)
        for (int x = 304; x < 336; ++x)
            pictures[1][static_cast<std::size_t>(y * kWidth + x)] ^= 0xffff;
    std::vector<std::uint8_t> rows(kHeight, 0);
    std::fill(rows.begin() + kArrowTop, rows.begin() + kArrowTop + kArrowHeight, std::uint8_t{1});
    DisplayFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.format = Rgb565Format();
    frame.pitch = kWidth * 2;
    sdl_display::ShownPictures shown;
    std::uint64_t serial = 0;
    for (auto _ : state) {
        frame.pixels = reinterpret_cast<const std::uint8_t*>(pictures[serial % 2].data());
        frame.since = told ? serial : 0;
        frame.serial = ++serial;
        frame.rowsChanged = told ? rows.data() : nullptr;
        benchmark::DoNotOptimize(shown.Take(frame));
    }
}
BENCHMARK(BM_TakeArrowOnlyFrame)->ArgName("told")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
