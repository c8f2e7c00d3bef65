// The picture cross-fade and the view effects.
// CrossFade::Step on a 640x480 picture beside a memcpy of the frame ("ratio", at most 5), in 5-6-5 and
// 5-5-5 (the argument is the pixel format), and its final copying step beside the same memcpy (at most
// 1.2). VELKGEN_SIMD picks the vector level. The fade effect's pass over the six faces beside a
// memcpy of their bytes (at most 3), and the view frame with the ghost beside the plain view frame (at
// most 1.5).
#include "bench/memcpy_ratio.h"
#include "engine/3d/surface.h"
#include "game2/core/cross_fade.h"
#include "game2/scenes/game_view.h"
#include "game2/script/view_effect.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Velkgen::CPixelFormat;
using Velkgen::CSystemMemorySurface;

void Fill(CSystemMemorySurface& s, std::uint32_t seed) {
    for (std::uint32_t y = 0; y < s.height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(s.Row(y));
        for (std::uint32_t x = 0; x < s.width; ++x) {
            seed = seed * 214013u + 2531011u;
            row[x] = static_cast<std::uint16_t>(seed >> 8);
        }
    }
}

struct Frames {
    CSystemMemorySurface from, to;
    std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(640 * 480 * 2);
    explicit Frames(std::uint32_t formatId = Velkgen::kFormatR5G6B5) {
        const CPixelFormat format = CPixelFormat().SetNamed(formatId);
        from.Create(640, 480, format, 0, 1);
        to.Create(640, 480, format, 0, 1);
        Fill(from, 1);
        Fill(to, 2);
    }
};

void BM_CrossFadeStep(benchmark::State& state) {
    Frames f(static_cast<std::uint32_t>(state.range(0)));
    CrossFade fade;
    fade.Start(&f.to, -1);
    std::int32_t steps = 0;
    BenchSupport::TimeBesideMemcpy(state, f.copy.data(), f.from.pixels, f.copy.size(), [&] {
        if (++steps == 19) {
            fade.Start(&f.to, -1);
            steps = 0;
        }
        fade.Step(f.from);
    });
}
BENCHMARK(BM_CrossFadeStep)->Arg(Velkgen::kFormatR5G6B5)->Arg(Velkgen::kFormatR5G5B5)->UseManualTime();

void BM_CrossFadeFinalStep(benchmark::State& state) {
    Frames f;
    CrossFade fade;
    BenchSupport::TimeBesideMemcpy(state, f.copy.data(), f.from.pixels, f.copy.size(), [&] {
        fade.Start(&f.to, 0);
        fade.Step(f.from);
    });
}
BENCHMARK(BM_CrossFadeFinalStep)->UseManualTime();

struct ViewSetup {
    GameView view;
    CSystemMemorySurface screen;
    ViewSetup() {
        view.InitCamera(640, 480);
        view.MakePlaceholderPanorama();
        screen.Create(640, 480, view.faceFormat, 0, 1);
    }
};

void BM_FadePassOverFaces(benchmark::State& state) {
    ViewSetup setup;
    ColorTable table;
    table.BuildBlend(0, 0, 0, 25);
    std::size_t bytes = 0;
    for (Velkgen::CSurface* face : setup.view.facePointers)
        bytes += static_cast<std::size_t>(face->height) * static_cast<std::size_t>(face->RowStep());
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    BenchSupport::TimeBesideMemcpy(state, to.data(), from.data(), bytes, [&] {
        for (Velkgen::CSurface* face : setup.view.facePointers)
            table.ApplyRect(*face, 0, 0, static_cast<std::int32_t>(face->width),
                            static_cast<std::int32_t>(face->height), true);
    });
}
BENCHMARK(BM_FadePassOverFaces)->UseManualTime();

void BM_GhostFrame(benchmark::State& state) {
    ViewSetup setup;
    GhostEffect ghost;
    ghost.Attach(&setup.screen, &setup.view);
    ghost.Start(nullptr);
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            ghost.BeforeDraw(setup.screen);
            setup.view.UpdateCamera(setup.screen);
            ghost.AfterDraw(setup.screen);
        },
        [&] { setup.view.UpdateCamera(setup.screen); });
    ghost.Stop();
}
BENCHMARK(BM_GhostFrame)->UseManualTime();

} // namespace
