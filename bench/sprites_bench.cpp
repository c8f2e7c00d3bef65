// Drawing through the built-in blitter against a memcpy of the same bytes: a 32 x 32 cursor and a
// 640 x 480 picture, opaque and blended, in each mode of the blitter. Each drawing is timed beside a
// memcpy of the bytes it covers in the same run: the counter "ratio" is its time over the memcpy's (at
// most 15 wanted on the picture in every mode), "ns_per_pixel" its time per pixel. The cursor blended
// and lit is wanted under 3 us. Each drawing runs at every vector level the processor has, side by side
// with the level the blitter takes when none is pinned ("default"), which is wanted within 10 % of the
// fastest level's; "Choice/measure" times the measurement that makes that choice at start, and names
// each op's level.
#include "engine/media/spr.h"
#include "platform/simd.h"
#include "plugins/blitter/blitter.h"
#include "plugins/blitter/level_choice.h"

#include "bench/memcpy_ratio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;

constexpr int kScreenWidth = 640, kScreenHeight = 480;

SprProcessorProbe PentiumII() {
    SprProcessorProbe probe;
    probe.family = 6;
    probe.mmx = true;
    return probe;
}

void Start() {
    static const bool started = [] {
        Blitter_RegisterBuiltIn();
        Spr_SetProcessorSource(&PentiumII);
        return Spr_InitForProgram(Program::Tolvaren2, kSprVersion, kSprRgb565, nullptr) == 0;
    }();
    if (!started)
        std::abort();
}

// A picture of the given size: opaque, or every pixel half transparent.
std::vector<std::uint8_t> Bank(int width, int height, bool blended) {
    std::vector<std::uint16_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> mask(image.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            const int level = blended ? 16 : 31;
            image[i] = static_cast<std::uint16_t>(
                ((x * level / 31) & 31) << 11 | ((y * level / 31) & 31) << 6 | (((x + y) * level / 31) & 31));
            mask[i] = blended ? 128 : 255;
        }
    std::vector<std::uint8_t> bytes;
    Spr_EncodeImage16Mask(image.data(), mask.data(), bytes, width, height, 0);
    std::vector<std::uint8_t> bank(kSprBankHeaderSize + bytes.size());
    SprBank_SetHeader(bank.data(), static_cast<std::uint32_t>(bytes.size()), kSprKindSprites);
    std::memcpy(bank.data() + kSprBankHeaderSize, bytes.data(), bytes.size());
    return bank;
}

struct Screen {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kScreenWidth * kScreenHeight, 0x4208);
    SprDest Dest() {
        SprDest dest;
        dest.pixels = pixels.data();
        dest.pitch = kScreenWidth * 2;
        dest.clipRight = kScreenWidth - 1;
        dest.clipBottom = kScreenHeight - 1;
        return dest;
    }
};

enum Mode { kNormal, kHalf, kLit, kShadow };

void Draw(benchmark::State& state, int size, bool blended, Mode mode) {
    Start();
    const int width = size == 32 ? 32 : kScreenWidth, height = size == 32 ? 32 : kScreenHeight;
    const std::vector<std::uint8_t> bank = Bank(width, height, blended);
    Screen screen;
    std::vector<std::uint16_t> copy(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    SprDest dest = screen.Dest();
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2;
    double seconds = 0;
    // Unpinned, the measurement that chooses the default level, which the first draw would make, is made
    // before the timing.
    Blitter::OpVectorLevel(Blitter::OpKind::Normal);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), screen.pixels.data(), bytes, [&] {
        const auto start = std::chrono::steady_clock::now();
        const SprBankData* b = SprBank_From(bank.data());
        const int result = mode == kNormal ? Spr_Aff(b, &dest, 0, 0, 0)
                           : mode == kHalf ? Spr_AffTrs50(b, &dest, 0, 0, 0)
                           : mode == kLit  ? Spr_Ecl(b, &dest, 0, 0, 0, 5, 0, 0)
                                           : Spr_Omb(b, &dest, 0, 0, 0, 12, 20, 6);
        benchmark::DoNotOptimize(result);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.counters["ns_per_pixel"] =
        state.iterations() > 0 ? seconds * 1e9 / (static_cast<double>(state.iterations()) * width * height)
                               : 0;
}

void Memcpy(benchmark::State& state, int size) {
    const int width = size == 32 ? 32 : kScreenWidth, height = size == 32 ? 32 : kScreenHeight;
    std::vector<std::uint16_t> from(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                    0x1234);
    Screen screen;
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            std::memcpy(screen.pixels.data() + y * kScreenWidth, from.data() + y * width,
                        static_cast<std::size_t>(width) * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * width * height * 2);
}

void MeasureLevels(benchmark::State& state) {
    std::array<platform::VectorLevel, Blitter::kOpKinds> levels{};
    for (auto _ : state)
        benchmark::DoNotOptimize(levels = Blitter::MeasureFastestLevels());
    std::string label;
    const char* names[] = {"normal", "half", "lit", "shadow"};
    for (int k = 0; k < Blitter::kOpKinds; ++k)
        label += std::string(k > 0 ? " " : "") + names[k] + "=" +
                 platform::VectorLevelName(levels[static_cast<std::size_t>(k)]);
    state.SetLabel(label);
}

// Each drawing at each vector level the processor runs, side by side, and at the level the blitter takes
// when none is pinned ("default").
const int registered = [] {
    const struct {
        const char* name;
        int size;
        bool blended;
        Mode mode;
    } draws[] = {
        {"picture_opaque_normal", 640, false, kNormal}, {"picture_opaque_half", 640, false, kHalf},
        {"picture_opaque_lit", 640, false, kLit},       {"picture_opaque_shadow", 640, false, kShadow},
        {"picture_blended_normal", 640, true, kNormal}, {"picture_blended_half", 640, true, kHalf},
        {"picture_blended_lit", 640, true, kLit},       {"picture_blended_shadow", 640, true, kShadow},
        {"cursor_opaque_normal", 32, false, kNormal},   {"cursor_blended_normal", 32, true, kNormal},
        {"cursor_blended_half", 32, true, kHalf},       {"cursor_blended_lit", 32, true, kLit},
        {"cursor_blended_shadow", 32, true, kShadow},
    };
    benchmark::RegisterBenchmark("Memcpy/picture", [](benchmark::State& s) { Memcpy(s, 640); });
    benchmark::RegisterBenchmark("Memcpy/cursor", [](benchmark::State& s) { Memcpy(s, 32); });
    benchmark::RegisterBenchmark("Choice/measure", MeasureLevels)->Unit(benchmark::kMillisecond);
    for (const auto& d : draws) {
        for (const int level : {0, 1, 2, -1}) { // -1: none pinned
            const auto pinned = static_cast<platform::VectorLevel>(level);
            if (level >= 0 && pinned > platform::HighestVectorLevel())
                continue;
            const std::string name = level < 0 ? "default" : platform::VectorLevelName(pinned);
            benchmark::RegisterBenchmark((std::string("Draw/") + d.name + "/" + name).c_str(),
                                         [d, level, pinned](benchmark::State& s) {
                                             if (level >= 0)
                                                 platform::ForceVectorLevel(pinned);
                                             Draw(s, d.size, d.blended, d.mode);
                                             platform::UnpinVectorLevel();
                                         })
                ->UseManualTime();
        }
    }
    return 0;
}();

} // namespace
