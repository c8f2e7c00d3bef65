// Decoding a minute of stereo APC against libsndfile decoding the same codes from an IMA ADPCM WAV file,
// and mixing a second of twelve looping voices at 44100 Hz.
#include "engine/media/adpcm.h"
#include "platform/audio_mixer.h"
#include "platform/threads.h"
#include "tools/apc/apc_writer.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds its test sounds in memory from fixed random seeds, then times decoding and mixing them
// under Google Benchmark. A generated minute is encoded to APC once and its codes repacked as a
// WAV, which libsndfile reads through callbacks over a byte vector, so neither decoder waits on a
// disk. The mixer benchmarks fill and start their voices before the timed loop, which then pulls
// one second of output per pass. The two comparing benchmarks read a clock around each side within
// the same pass and report a ratio as a counter, because the library's own time covers both sides
// together.
constexpr std::uint32_t kRate = 22050;
constexpr std::size_t kMinute = 60 * kRate;
constexpr int kCodesPerBlock = 1016; // a 1 KB block per channel

// A minute of stereo music-like sound: two tones and a little noise, never clipping.
const std::vector<std::uint8_t>& MinuteOfApc() {
    // The static is filled on the first call and shared by the benchmarks after that. They call
    // this before their loops, so the synthesis and encoding stay out of the measured time.
    static const std::vector<std::uint8_t> file = [] {
        Adpcm_Init(Adpcm_VersionOf());
        apc_tool::PcmSound sound;
        sound.rate = kRate;
        sound.channels = 2;
        sound.samples.resize(kMinute * 2);
        std::mt19937 random(1);
        std::uniform_int_distribution<int> noise(-300, 300);
        for (std::size_t i = 0; i < kMinute; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Samples are interleaved, left at 2i and right at 2i + 1. The louder channel peaks at
            // 9000 + 300 = 9300, well inside 16 bits, so the cast loses only the fraction.
            sound.samples[2 * i] =
                static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 220 * t) + noise(random));
            sound.samples[2 * i + 1] =
                static_cast<std::int16_t>(7000 * std::sin(2 * M_PI * 330 * t + 1) + noise(random));
        }
        std::vector<std::uint8_t> apc;
        std::string error;
        apc_tool::EncodeApc(sound, &apc, &error);
        return apc;
    }();
    return file;
}

const std::vector<std::uint8_t>& MinuteOfImaWav() {
    // Repacks the codes of the same APC instead of encoding the sound again, so both decoders
    // expand the same codes.
    static const std::vector<std::uint8_t> wav = apc_tool::RepackAsImaAdpcmWav(MinuteOfApc(), kCodesPerBlock);
    return wav;
}

// libsndfile reading from memory.
struct MemoryFile {
    // Borrowed, not owned: the vector must outlive the open libsndfile handle.
    const std::vector<std::uint8_t>* bytes;
    sf_count_t position = 0;
};

// The callbacks are C function pointers, so the lambdas capture nothing and reach their state
// through the user pointer, which is the MemoryFile given to sf_open_virtual.
SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size()); };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        const sf_count_t size = sf_count_t(f->bytes->size());
        // Any whence other than SEEK_SET and SEEK_CUR counts from the end. The result is not
        // clamped here; the read callback deals with a position past the end.
        f->position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->position + offset : size + offset;
        return f->position;
    };
    io.read = [](void* out, sf_count_t count, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        // Cuts the request to the bytes left: at position 900 of 1000, a request for 512 gives
        // 100. At or past the end the difference is zero or negative and the maximum makes it 0,
        // which libsndfile takes as the end of the file.
        const sf_count_t n =
            std::max<sf_count_t>(0, std::min(count, sf_count_t(f->bytes->size()) - f->position));
        std::memcpy(out, f->bytes->data() + f->position, static_cast<std::size_t>(n));
        f->position += n;
        return n;
    };
    // The handles are opened with SFM_READ, so nothing is ever stored.
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t(0); };
    io.tell = [](void* user) { return static_cast<MemoryFile*>(user)->position; };
    return io;
}

void LibsndfileImaDecodeMinute(benchmark::State& state) {
    const auto& wav = MinuteOfImaWav();
    SF_VIRTUAL_IO io = MemoryIo();
    std::vector<std::int16_t> pcm(kMinute * 2);
    sf_count_t frames = 0;
    for (auto _ : state) {
        // A new MemoryFile for each pass puts the position back to 0; the previous pass left it
        // where its reading stopped. Opening and header parsing are therefore part of the measured
        // time.
        MemoryFile file{&wav};
        // libsndfile wants the format field zero when it opens a file for reading, unless the file
        // is raw.
        SF_INFO info{};
        SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
        if (sf == nullptr) {
            state.SkipWithError("libsndfile cannot open the IMA ADPCM file");
            return;
        }
        // Counts frames, not samples: kMinute frames of two channels fill the kMinute * 2 samples
        // of the buffer.
        frames = sf_readf_short(sf, pcm.data(), static_cast<sf_count_t>(kMinute));
        sf_close(sf);
        benchmark::DoNotOptimize(pcm.data());
    }
    // A frame is two 16-bit samples, so 4 bytes. The rate is in decoded bytes, as in the APC
    // benchmark, which makes the two comparable.
    state.SetBytesProcessed(state.iterations() * frames * 4);
}

void ApcDecodeMinute(benchmark::State& state) {
    const auto& apc = MinuteOfApc();
    std::vector<std::int16_t> pcm(kMinute * 2);
    for (auto _ : state) {
        // The last argument is the output buffer's size in bytes: 2,646,000 samples make 5,292,000
        // bytes.
        Adpcm_DecodeBuffer(apc.data(), apc.size(), pcm.data(), pcm.size() * 2);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pcm.size() * 2));
}

// Times one decode of each and reports how many times faster ours is.
void ApcDecodeAgainstLibsndfile(benchmark::State& state) {
    const auto& apc = MinuteOfApc();
    const auto& wav = MinuteOfImaWav();
    SF_VIRTUAL_IO io = MemoryIo();
    std::vector<std::int16_t> pcm(kMinute * 2);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Adpcm_DecodeBuffer(apc.data(), apc.size(), pcm.data(), pcm.size() * 2);
        benchmark::DoNotOptimize(pcm.data());
        auto middle = std::chrono::steady_clock::now();
        // Opening and closing fall between the clock readings, so libsndfile's share includes
        // them.
        MemoryFile file{&wav};
        SF_INFO info{};
        SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
        if (sf != nullptr) {
            sf_readf_short(sf, pcm.data(), static_cast<sf_count_t>(kMinute));
            sf_close(sf);
        }
        benchmark::DoNotOptimize(pcm.data());
        auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - middle).count();
    }
    // Above 1 means ours is faster: 30 ms against 10 ms gives 3.
    state.counters["times_libsndfile"] = ours > 0 ? theirs / ours : 0;
}

BENCHMARK(LibsndfileImaDecodeMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(ApcDecodeMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(ApcDecodeAgainstLibsndfile)->Unit(benchmark::kMillisecond);

// One second of output from twelve looping voices of 22050 Hz, mono and stereo, at their own volumes
// and pans, mixed to 44100 Hz.
void MixTwelveLoopingVoices(benchmark::State& state) {
    platform::AudioMixer mixer(44100);
    std::vector<std::shared_ptr<platform::AudioMixer::Voice>> voices;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> sample(-8000, 8000);
    for (int v = 0; v < 12; ++v) {
        const std::uint16_t channels = v % 3 == 0 ? 2 : 1;
        // Each voice has its own length, from 22050 frames (one second) to 33050, so the loops
        // wrap at different moments instead of together.
        const std::uint32_t frames = 22050 + 1000 * static_cast<std::uint32_t>(v);
        std::vector<std::int16_t> pcm(frames * channels);
        for (auto& s : pcm)
            s = static_cast<std::int16_t>(sample(random));
        auto voice = mixer.AddVoice(platform::PcmFormat(22050, 16, channels),
                                    static_cast<std::uint32_t>(pcm.size() * 2));
        mixer.Write(*voice, 0, pcm.data(), static_cast<std::uint32_t>(pcm.size() * 2));
        // Volume falls from 0 to -1100 and pan runs from -4800 to 4000, with voice 6 in the
        // centre.
        mixer.SetVolumePan(*voice, -100 * v, 800 * (v - 6));
        mixer.Play(*voice, true);
        voices.push_back(voice);
    }
    std::vector<std::int16_t> out(44100 * 2);
    for (auto _ : state) {
        mixer.Mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one output frame of one voice, so a pass counts 44100 * 12 = 529,200.
    state.SetItemsProcessed(state.iterations() * 44100 * 12);
}
BENCHMARK(MixTwelveLoopingVoices)->Unit(benchmark::kMillisecond);

// Adds a 16-bit voice filled with noise, but does not start it: the caller sets volume, pan or
// frequency and then calls Play. The generator is passed by reference, so successive voices
// continue its sequence, and changing the order of calls changes their contents.
std::shared_ptr<platform::AudioMixer::Voice> NoiseVoice(platform::AudioMixer& mixer, std::mt19937& random,
                                                        std::uint32_t rate, std::uint16_t channels,
                                                        std::uint32_t frames) {
    std::uniform_int_distribution<int> sample(-6000, 6000);
    std::vector<std::int16_t> pcm(frames * channels);
    for (auto& s : pcm)
        s = static_cast<std::int16_t>(sample(random));
    auto voice =
        mixer.AddVoice(platform::PcmFormat(rate, 16, channels), static_cast<std::uint32_t>(pcm.size() * 2));
    mixer.Write(*voice, 0, pcm.data(), static_cast<std::uint32_t>(pcm.size() * 2));
    return voice;
}

// One second of the first game's mix (twelve looping voices at their own rate) and of the second game's
// (ten effects, three of them at another frequency, four streams whose rings signal at each chunk end, a
// voice and a movie stream, under a master volume below unity), side by side in one run. The counter
// "per_voice_ratio" is the second's time per voice over the first's; the goal is at most 1.25.
void MixFirstAgainstSecondGame(benchmark::State& state) {
    std::mt19937 random(9);
    platform::AudioMixer first(44100);
    for (int v = 0; v < 12; ++v) {
        auto voice = NoiseVoice(first, random, 22050, v % 3 == 0 ? 2 : 1,
                                22050 + 1000 * static_cast<std::uint32_t>(v));
        first.SetVolumePan(*voice, -100 * v, 800 * (v - 6));
        first.Play(*voice, true);
    }
    platform::AudioMixer second(44100);
    std::vector<std::unique_ptr<platform::Event>> events;
    for (int v = 0; v < 10; ++v) {
        // Lengths run from 11025 to 19998 frames, under a second at 22050 Hz.
        auto voice = NoiseVoice(second, random, 22050, v % 2 == 0 ? 2 : 1,
                                11025 + 997 * static_cast<std::uint32_t>(v));
        if (v < 3)
            second.SetFrequency(*voice, 11025 + 7000 * static_cast<std::uint32_t>(v));
        second.SetVolumePan(*voice, -150 * v, 700 * (v - 5));
        second.Play(*voice, true);
    }
    constexpr std::uint32_t kChunk = 16384, kChunks = 4;
    for (int s = 0; s < 5; ++s) { // four streams and the movie's
        // The ring is 65536 bytes; at 4 bytes per stereo frame that is 16384 frames, about 0.74
        // seconds.
        auto voice = NoiseVoice(second, random, 22050, 2, kChunk * kChunks / 4);
        std::vector<platform::PositionNotify> positions;
        for (std::uint32_t c = 0; c < kChunks; ++c) {
            // Held by pointer so that each event keeps its address while the vector grows, since
            // the positions store raw pointers to them.
            events.push_back(std::make_unique<platform::Event>(false, false));
            // The offset is the last byte of each chunk: 16383, 32767, 49151 and 65535.
            positions.push_back({kChunk * (c + 1) - 1, events.back().get()});
        }
        second.SetNotifications(*voice, positions.data(), kChunks);
        second.Play(*voice, true);
    }
    second.Play(*NoiseVoice(second, random, 22050, 1, 30000), true); // the voice
    std::vector<std::int16_t> out(44100 * 2);
    double firstTime = 0, secondTime = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // The master volume belongs to no single mixer, so it is set again before each mix. Both
        // calls come before the clock reading that starts the second mix, which keeps them out of
        // its time.
        platform::SetMasterVolume(0xFFFFFFFFu);
        const auto t0 = Clock::now();
        first.Mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
        platform::SetMasterVolume(0xC000C000u);
        const auto t1 = Clock::now();
        second.Mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
        const auto t2 = Clock::now();
        firstTime += std::chrono::duration<double>(t1 - t0).count();
        secondTime += std::chrono::duration<double>(t2 - t1).count();
    }
    // Puts back the full volume, which would otherwise carry over to benchmarks run later in this
    // process.
    platform::SetMasterVolume(0xFFFFFFFFu);
    // The divisors are the voice counts: 10 effects, 5 streams and 1 voice make 16, against 12.
    // For example, 20 ms against 12 ms gives 1.25 / 1 = 1.25. They must change with the loops
    // above.
    state.counters["per_voice_ratio"] = firstTime > 0 ? (secondTime / 16) / (firstTime / 12) : 0;
}
BENCHMARK(MixFirstAgainstSecondGame)->Unit(benchmark::kMillisecond);

} // namespace
