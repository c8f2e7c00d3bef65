// A second of 22050 Hz 16-bit stereo through the stream refill of the second game's sound library: six
// refills of the player's 16384-byte chunks, each an APC (or WAV) read into the chunk buffer and one write
// into the ring. Beside them, in the same run, the decoder alone on the same bytes in memory, and a plain
// read of the WAV bytes with a copy. "share" is one refill's time over its chunk's playing time (186 ms).
#include "bench/memcpy_ratio.h"
#include "game2/sound/sound_player.h"
#include "game2/sound/wav_file.h"
#include "platform/clock.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kChunk = 16384;
constexpr int kRefills = 6; // a second of sound and a little more
constexpr double kChunkSeconds = kChunk / 88200.0;

apc_tool::PcmSound Tone(double seconds) {
    apc_tool::PcmSound sound;
    sound.channels = 2;
    sound.samples.resize(static_cast<std::size_t>(22050 * seconds) * 2);
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<std::int16_t>(9000 * std::sin(static_cast<double>(i) * 0.013));
    return sound;
}

// Data names are relative: the files are written in the temporary folder, made the working one.
std::string Scratch(const char* name) {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    return std::string("velkgen-bench-") + name;
}

// A library on the headless device with one ring, and a stream record that the refill reads through.
struct Refill {
    SoundLibrary library;
    SoundStream stream;
    SoundBuffer* ring = nullptr;
    int window = 0;

    bool Open() {
        setenv("VELKGEN_BACKEND", "headless", 0);
        platform::VirtualClock::Activate();
        if (!library.Initialise(kVerizazVersion, false) ||
            !library.OpenDevice(&window, library.GetDevice(0), kSndOpen2D))
            return false;
        ring = library.CreateStreamBuffer(4 * kChunk, 22050, 16, 2, kSndKind2D);
        stream.chunkSize = kChunk;
        stream.chunkCount = 4;
        stream.chunk.assign(kChunk, 0);
        stream.flags = kSndStreamLoops;
        return ring != nullptr;
    }
    // Opens the device, then the sound file through its reader, and points the stream at it; a failure
    // skips the benchmark with its reason.
    template <class Source, class OpenFile>
    bool Start(benchmark::State& state, const std::string& path, OpenFile open, SoundReadCallback read,
               SoundSeekCallback seek, Source* source) {
        std::int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
        if (!Open()) {
            state.SkipWithError(("no device: " + std::to_string(library.GetErrorCode())).c_str());
            return false;
        }
        if (!open(path.c_str(), &bytes, &rate, &bits, &channels, source)) {
            state.SkipWithError(("cannot open " + path).c_str());
            return false;
        }
        stream.total = bytes;
        stream.dataStart = seek(0, 2, source);
        stream.read = read;
        stream.seek = seek;
        stream.user = source;
        return true;
    }
    // One timed pass of the refills, counted for the "share" counter.
    void Run() {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRefills; ++i)
            library.RefillChunk(&stream, ring, kChunk * (i % 4 + 1) - 1);
        refillSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    void ReportShare(benchmark::State& state) const {
        state.counters["share"] = runs > 0 ? refillSeconds / (runs * kRefills) / kChunkSeconds : 0;
    }

    double refillSeconds = 0;
    std::int64_t runs = 0;
};

void ApcRefillBesideDecoder(benchmark::State& state) {
    if (Adpcm_Init(Adpcm_VersionOf()) != ADPCM_OK) {
        state.SkipWithError("no APC decoder");
        return;
    }
    std::vector<std::uint8_t> apc;
    std::string error;
    apc_tool::EncodeApc(Tone(10), &apc, &error);
    const std::string path = Scratch("refill.apc");
    apc_tool::WriteWholeFile(path, apc, &error);
    Refill refill;
    SoundChannel channel;
    if (!refill.Start(state, path, ApcStreamOpen, &ApcStreamRead, &ApcSeek, &channel))
        return;
    StreamDatas memory;
    std::vector<std::int16_t> pcm(kChunk / 2);
    Adpcm_OpenStream(apc.data(), apc.size(), &memory);
    BenchSupport::TimeBesideReference(
        state, [&] { refill.Run(); },
        [&] {
            for (int i = 0; i < kRefills; ++i) {
                if (memory.remaining < kChunk / 4)
                    Adpcm_OpenStream(apc.data(), apc.size(), &memory);
                std::int16_t* out = pcm.data();
                int shortfall = 0;
                Adpcm_DecodeStream(&out, &memory, kChunk / 4, &shortfall);
            }
            benchmark::DoNotOptimize(pcm.data());
        });
    refill.ReportShare(state);
    ApcClose(&channel);
    std::filesystem::remove(path);
}
BENCHMARK(ApcRefillBesideDecoder)->UseManualTime()->Unit(benchmark::kMillisecond);

void WavRefillBesideReadAndCopy(benchmark::State& state) {
    const std::string path = Scratch("refill.wav");
    std::string error;
    apc_tool::WriteWholeFile(path, apc_tool::WriteWav(Tone(10)), &error);
    Refill refill;
    WavState wav;
    if (!refill.Start(state, path, WavOpen, &WavRead, &WavSeek, &wav))
        return;
    std::FILE* plain = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> chunk(kChunk), ring(4 * kChunk);
    BenchSupport::TimeBesideReference(
        state, [&] { refill.Run(); },
        [&] {
            for (int i = 0; i < kRefills; ++i) {
                if (std::fread(chunk.data(), 1, kChunk, plain) != static_cast<std::size_t>(kChunk))
                    std::fseek(plain, 44, SEEK_SET);
                std::memcpy(ring.data() + (i % 4) * kChunk, chunk.data(), kChunk);
            }
            benchmark::DoNotOptimize(ring.data());
        });
    refill.ReportShare(state);
    std::fclose(plain);
    WavClose(&wav);
    std::filesystem::remove(path);
}
BENCHMARK(WavRefillBesideReadAndCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
