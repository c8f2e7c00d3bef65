// The dialogue's per-frame blend and its one analysis per reply, each beside a memcpy of the same bytes
// (counter "ratio"): the alpha blit of a 640x480 body frame (mostly transparent, an opaque body, blended
// edges; at most 4 wanted) and of a frame blended all over (at most 20), and the lip-sync analysis of one
// minute of voice (at most 10).
#include "game1/dialogue/dlg_lipsync.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "game1/dialogue/hnm_stream.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/hnm/hnm_alpha.h"

#include "bench/memcpy_ratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

namespace HnmTool = Velkgen::HnmTool;

constexpr int kPixels = 640 * 480;

void Blit(benchmark::State& state, const HnmTool::Bytes& runs) {
    HnmStream::BuildBlendTables(false);
    std::vector<std::uint16_t> frame(kPixels), target(kPixels), copy(kPixels);
    for (int i = 0; i < kPixels; ++i) {
        frame[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
        target[i] = static_cast<std::uint16_t>(i * 40503u);
    }
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), frame.size() * 2, [&] {
        HnmStream::AlphaBlit(frame.data(), 640, target.data(), 640, runs.data(),
                             static_cast<std::uint32_t>(runs.size()), 640, 480);
        benchmark::DoNotOptimize(target.data());
    });
    state.counters["run_bytes"] = static_cast<double>(runs.size());
}

void BodyFrame(benchmark::State& state) {
    static const HnmTool::Bytes runs = [] {
        HnmTool::RgbPicture picture;
        HnmTool::GreyPicture alpha;
        static const std::uint8_t cloth[3] = {60, 90, 160};
        DialogueTool::BodyPicture(0, cloth, picture, alpha);
        return HnmTool::EncodeAlphaRuns(alpha);
    }();
    Blit(state, runs);
}
BENCHMARK(BodyFrame)->UseManualTime();

void BlendedFrame(benchmark::State& state) {
    static const HnmTool::Bytes runs = [] {
        HnmTool::Bytes r;
        for (int i = 0; i < kPixels / 256; ++i)
            r.insert(r.end(), {255, static_cast<std::uint8_t>(1 + i % 30)});
        return r;
    }();
    Blit(state, runs);
}
BENCHMARK(BlendedFrame)->UseManualTime();

void VoiceAnalysis(benchmark::State& state) {
    static const apc_tool::PcmSound voice = DialogueTool::SpeechLikeVoice(1, 60.0);
    const dlg_PersoInfo info;
    std::vector<std::int16_t> copy(voice.samples.size());
    BenchSupport::TimeBesideMemcpy(state, copy.data(), voice.samples.data(), voice.samples.size() * 2, [&] {
        dlg_LipSync sync(kDlgMouthShapes, &info.matrix[0][0], voice.samples.data(),
                         static_cast<std::uint32_t>(voice.samples.size()), info.smooth);
        benchmark::DoNotOptimize(sync.GetMaxEnergy());
    });
}
BENCHMARK(VoiceAnalysis)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
