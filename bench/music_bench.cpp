// One second of 22050 Hz stereo music through the refill (4 KB reads from the file, decoded straight into
// the locked ring), the play cursor moved by hand so that the mixer stays out, beside the stream decoder
// decoding the same number of frames from memory. The counter "ratio" is the refill's time over the
// decoder's.
#include "engine/base/report.h"
#include "engine/media/adpcm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"
#include "tools/apc/apc_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kFrames = 20 * kRate;
// Whole refills covering a second of stereo PCM.
constexpr int kRefillsPerSecond = (kRate * 4 + kMusicChunkSize - 1) / kMusicChunkSize;

std::vector<std::uint8_t> TwentySeconds() {
    apc_tool::PcmSound sound;
    sound.rate = kRate;
    sound.channels = 2;
    sound.samples.resize(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        sound.samples[2 * i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 220 * t));
        sound.samples[2 * i + 1] = static_cast<std::int16_t>(7000 * std::sin(2 * M_PI * 330 * t + 1));
    }
    std::vector<std::uint8_t> apc;
    std::string error;
    apc_tool::EncodeApc(sound, &apc, &error);
    return apc;
}

struct Setup {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder work{folder.Path()};
    int window = 0;
    std::vector<std::uint8_t> apc = TwentySeconds();

    Setup() {
        setenv("VELKGEN_BACKEND", "headless", 0);
        platform::SelectedBackend();
        platform::VirtualClock::Activate();
        platform::SetDebugSink([](std::string_view) {});
        TolSound_MainInit(&window);
        TolMuzik_Init();
        std::ofstream("music/muzik01.apc", std::ios::binary)
            .write(reinterpret_cast<const char*>(apc.data()), static_cast<std::streamsize>(apc.size()));
        TolMuzik_Start("muzik01.apc");
        TolMuzik_continue();
    }
};

void MusicRefillAgainstDecode(benchmark::State& state) {
    static Setup setup;
    using Clock = std::chrono::steady_clock;
    const SoundHandle voice = TolMuzik_GetVoiceHandle();
    if (voice == 0) {
        state.SkipWithError("the music did not start");
        return;
    }
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRefillsPerSecond) * kMusicChunkSize / 2);
    const int frames = static_cast<int>(pcm.size() / 2);
    StreamDatas datas;
    Adpcm_OpenStream(setup.apc.data(), setup.apc.size(), &datas);
    double refill = 0, decode = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kRefillsPerSecond; ++i) {
            // The cursor half a ring away: the chunk at the write offset is free to fill.
            SysSnd_SetSoundPosition(voice,
                                    (TolMuzik_GetWriteOffset() + kMusicBufferSize / 2) % kMusicBufferSize);
            check_buffer_music();
        }
        const auto t1 = Clock::now();
        if (datas.remaining < frames)
            Adpcm_OpenStream(setup.apc.data(), setup.apc.size(), &datas);
        std::int16_t* cursor = pcm.data();
        int shortfall = 0;
        Adpcm_DecodeStream(&cursor, &datas, frames, &shortfall);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(pcm.data());
        benchmark::ClobberMemory();
        const double ours = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(ours);
        refill += ours;
        decode += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = decode > 0 ? refill / decode : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRefillsPerSecond *
                            kMusicChunkSize);
}

} // namespace

BENCHMARK(MusicRefillAgainstDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);
