// Drawing through the built-in blitter against a memcpy of the same bytes: a 32 x 32 cursor and a
// 640 x 480 picture, opaque and blended, in each mode of the sprite layer. Targets: the opaque picture
// within 4 times the memcpy, a blended one within 12 times.
#include "engine/media/spr.h"
#include "plugins/blitter/blitter.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

enum Mode { kNormal, kHalf, kLit };

void Draw(benchmark::State& state, int size, bool blended, Mode mode) {
    Start();
    const int width = size == 32 ? 32 : kScreenWidth, height = size == 32 ? 32 : kScreenHeight;
    const std::vector<std::uint8_t> bank = Bank(width, height, blended);
    Screen screen;
    SprDest dest = screen.Dest();
    for (auto _ : state) {
        const SprBankData* b = SprBank_From(bank.data());
        const int result = mode == kNormal ? Spr_Aff(b, &dest, 0, 0, 0)
                           : mode == kHalf ? Spr_AffTrs50(b, &dest, 0, 0, 0)
                                           : Spr_Ecl(b, &dest, 0, 0, 0, 5, 0, 0);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * width * height * 2);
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

BENCHMARK_CAPTURE(Memcpy, picture, 640);
BENCHMARK_CAPTURE(Draw, picture_opaque_normal, 640, false, kNormal);
BENCHMARK_CAPTURE(Draw, picture_opaque_half, 640, false, kHalf);
BENCHMARK_CAPTURE(Draw, picture_opaque_lit, 640, false, kLit);
BENCHMARK_CAPTURE(Draw, picture_blended_normal, 640, true, kNormal);
BENCHMARK_CAPTURE(Draw, picture_blended_half, 640, true, kHalf);
BENCHMARK_CAPTURE(Draw, picture_blended_lit, 640, true, kLit);
BENCHMARK_CAPTURE(Memcpy, cursor, 32);
BENCHMARK_CAPTURE(Draw, cursor_opaque_normal, 32, false, kNormal);
BENCHMARK_CAPTURE(Draw, cursor_blended_normal, 32, true, kNormal);
BENCHMARK_CAPTURE(Draw, cursor_blended_half, 32, true, kHalf);
BENCHMARK_CAPTURE(Draw, cursor_blended_lit, 32, true, kLit);

} // namespace
