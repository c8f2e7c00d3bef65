// HNM6 decoding beside libjpeg-turbo decoding the same picture, saved as a baseline JPEG at the same
// quality, straight into 5-6-5 pixels. Each HNM6 case reports its time as a share of the JPEG decode
// of its picture size ("of_jpeg"): a key frame or a face should take at most 0.5, an inter frame 0.2.
// The key frame and the face run at each vector level the processor has (the third argument: 0 none,
// 1 SSE2, 2 AVX2).
#include "engine/media/hnm6_decoder.h"
#include "platform/simd.h"
#include "tools/hnm/hnm6_encoder.h"

#include "bench/jpeg_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

using BenchSupport::Compress;
using BenchSupport::DecompressTo565;
using BenchSupport::JpegFile;
using BenchSupport::Scene;
using BenchSupport::Seconds;
using Velkgen::HnmTool::RgbPicture;
constexpr int kQuality = BenchSupport::kJpegQuality;

struct Fixture {
    int width, height;
    JpegFile jpeg;
    std::vector<std::uint8_t> key, inter;
    std::vector<std::uint16_t> shownKey;
};

const Fixture& Get(int width, int height) {
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(width * 10000 + height);
    if (it != fixtures.end())
        return it->second;
    Fixture f{width, height, {}, {}, {}, {}};
    const RgbPicture first = Scene(width, height, 40, 30), next = Scene(width, height, 43, 32);
    f.jpeg = Compress(first);
    const auto frames = Velkgen::HnmTool::EncodeVideo({first, next}, kQuality);
    f.key = frames[0];
    f.inter = frames[1];
    Velkgen::Hnm6Decoder d;
    d.Prepare(16, width, height);
    f.shownKey.resize(static_cast<std::size_t>(width) * height);
    d.DecodeFrame(f.key.data(), f.key.size(), nullptr, f.shownKey.data());

    return fixtures.emplace(width * 10000 + height, std::move(f)).first->second;
}

// Our decode's time over libjpeg-turbo's for the same picture: the two alternate, so that whatever
// else the machine does weighs on both alike, and the medians are compared.
// Timed in as many rounds as the benchmark ran iterations, at most 41: a run of one iteration (the test's
// run of every benchmark once) times one round.
double ShareOfJpeg(const Fixture& f, const std::function<void()>& ours,
                   benchmark::IterationCount iterations) {
    std::vector<std::uint16_t> pixels(f.shownKey.size());
    std::vector<double> a, b;
    for (benchmark::IterationCount round = 0; round < std::min<benchmark::IterationCount>(iterations, 41);
         ++round) {
        a.push_back(Seconds(ours));
        b.push_back(Seconds([&] { DecompressTo565(f.jpeg, pixels.data()); }));
    }
    return BenchSupport::Median(a) / BenchSupport::Median(b);
}

void Report(benchmark::State& state, const Fixture& f, std::size_t bytes, const std::function<void()>& ours) {
    state.counters["of_jpeg"] = ShareOfJpeg(f, ours, state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * f.width * f.height);
}

void Hnm6Key(benchmark::State& state) {
    const Fixture& f = Get(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto level = static_cast<platform::VectorLevel>(state.range(2));
    if (level > platform::HighestVectorLevel()) {
        state.SkipWithError("vector level not run by this processor");
        return;
    }
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    platform::ForceVectorLevel(level);
    state.SetLabel(platform::VectorLevelName(level));
    Velkgen::Hnm6Decoder d;
    d.Prepare(16, f.width, f.height);
    std::vector<std::uint16_t> out(f.shownKey.size());
    auto decode = [&] { d.DecodeFrame(f.key.data(), f.key.size(), nullptr, out.data()); };
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, f, f.key.size(), decode);
    platform::ForceVectorLevel(previous);
}

void Hnm6Inter(benchmark::State& state) {
    const Fixture& f = Get(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Velkgen::Hnm6Decoder d;
    d.Prepare(16, f.width, f.height);
    std::vector<std::uint16_t> out(f.shownKey.size());
    auto decode = [&] { d.DecodeFrame(f.inter.data(), f.inter.size(), f.shownKey.data(), out.data()); };
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, f, f.inter.size(), decode);
}

void JpegTurbo(benchmark::State& state) {
    const Fixture& f = Get(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint16_t> out(f.shownKey.size());
    auto decode = [&] { DecompressTo565(f.jpeg, out.data()); };
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, f, f.jpeg.bytes.size(), decode);
}

// The ratios only mean something side by side: every case runs in the same program.
BENCHMARK(JpegTurbo)->Args({640, 480})->Args({512, 512})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hnm6Key)->ArgsProduct({{640}, {480}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hnm6Key)->Name("Hnm6Face")->ArgsProduct({{512}, {512}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hnm6Inter)->Args({640, 480})->Unit(benchmark::kMicrosecond);

} // namespace
