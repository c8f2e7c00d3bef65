// One 640x480 frame of the second game's movies from the image slot to the headless flip: the decode
// through the codec binding into the player's packed frame, the hand-off to the main thread, its copy
// into the staging surface, the BltFast onto the back buffer and the flip. Key and inter frames, each
// timed in the same rounds as a memcpy of the frame's bytes ("of_memcpy", at most 12 wanted for an inter
// frame), libjpeg-turbo decoding the same picture into 5-6-5 ("of_jpeg", at most 0.2 for an inter frame)
// and the bare decode of the frame ("of_decode", at most 1.15 for a key frame).
#include "game2/movie/movie_handoff.h"

#include "engine/media/codec_binding.h"
#include "engine/media/hnm6_decoder.h"
#include "platform/display.h"
#include "platform/threads.h"
#include "plugins/codec/codec.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/movie_writer.h"

#include "bench/jpeg_reference.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace HnmTool = Velkgen::HnmTool;
using BenchSupport::Median;
using BenchSupport::Seconds;

constexpr int kWidth = 640, kHeight = 480;

// The headless flip chain at 640x480 in r5g6b5, a staging surface of the movie's size, the codec bound
// for the movie's header, and a key and an inter frame of a panned scene.
struct Movie {
    std::shared_ptr<platform::DisplayDevice> device;
    std::shared_ptr<platform::DisplaySurface> front, back, staging;
    int window = 0;
    BenchSupport::JpegFile jpeg;
    HnmTool::Bytes key, inter;
    std::vector<std::uint16_t> shownKey;

    Movie() {
        setenv("VELKGEN_BACKEND", "headless", 1);
        Velkgen::Codec_RegisterBuiltIn();
        if (platform::DirectDrawCreate(nullptr, &device) != platform::kDdOk ||
            device->SetCooperativeLevel(&window, platform::kDdsclExclusive | platform::kDdsclFullscreen) !=
                platform::kDdOk ||
            device->SetDisplayMode(kWidth, kHeight, 16, 0, 0) != platform::kDdOk)
            std::abort();
        platform::DDSurfaceDesc desc;
        desc.flags = platform::kDdsdCaps | platform::kDdsdBackBufferCount;
        desc.backBufferCount = 1;
        desc.caps.caps =
            platform::kDdsCapsPrimarySurface | platform::kDdsCapsFlip | platform::kDdsCapsComplex;
        if (device->CreateSurface(desc, &front) != platform::kDdOk ||
            front->GetAttachedSurface({platform::kDdsCapsBackBuffer, 0}, &back) != platform::kDdOk)
            std::abort();
        platform::DDSurfaceDesc primary;
        if (front->GetSurfaceDesc(&primary) != platform::kDdOk)
            std::abort();
        platform::DDSurfaceDesc plain;
        plain.flags =
            platform::kDdsdCaps | platform::kDdsdWidth | platform::kDdsdHeight | platform::kDdsdPixelFormat;
        plain.width = kWidth;
        plain.height = kHeight;
        plain.pixelFormat = primary.pixelFormat;
        plain.caps.caps = platform::kDdsCapsOffscreenPlain | platform::kDdsCapsSystemMemory;
        if (device->CreateSurface(plain, &staging) != platform::kDdOk)
            std::abort();

        const auto first = BenchSupport::Scene(kWidth, kHeight, 40, 30),
                   next = BenchSupport::Scene(kWidth, kHeight, 43, 32);
        jpeg = BenchSupport::Compress(first);
        const auto frames = HnmTool::EncodeVideo({first, next}, BenchSupport::kJpegQuality);
        key = frames[0];
        inter = frames[1];
        const HnmTool::Bytes header = HnmTool::MakeMovie(HnmTool::MovieFields{}, {});
        Velkgen::TolHnm_Header hnm;
        std::memcpy(hnm.bytes.data(), header.data(), hnm.bytes.size());
        if (Velkgen::HnmPI_Load(hnm, 16, 1) != Velkgen::kHnmPI_Ok)
            std::abort();
        shownKey.resize(static_cast<std::size_t>(kWidth) * kHeight);
        if (Velkgen::HnmPI_DecodeFrame(key.data(), key.size(), nullptr, shownKey.data(), kWidth) != 0)
            std::abort();
    }
    ~Movie() { Velkgen::HnmPI_Unload(); }
};

Movie& TheMovie() {
    static Movie movie;
    return movie;
}

void MovieFrame(benchmark::State& state, bool keyFrame) {
    Movie& m = TheMovie();
    const HnmTool::Bytes& frame = keyFrame ? m.key : m.inter;
    // The player's two packed frames: the one decoded into and the previous one, the key frame.
    std::vector<std::uint16_t> current(m.shownKey.size()), previous = m.shownKey;
    std::vector<std::uint16_t> copy(m.shownKey.size()), jpegPixels(m.shownKey.size()),
        bare(m.shownKey.size());
    Velkgen::Hnm6Decoder decoder;
    decoder.Prepare(16, kWidth, kHeight);
    MovieHandOff handOff;
    platform::Event stop(true, false);
    std::vector<double> ours, memcpyTimes, jpegTimes, decodeTimes;
    for (auto _ : state) {
        const double t = Seconds([&] {
            Velkgen::HnmPI_DecodeFrame(frame.data(), frame.size(), keyFrame ? nullptr : previous.data(),
                                       current.data(), kWidth);
            const ::MovieFrame decoded{reinterpret_cast<const std::uint8_t*>(current.data()), kWidth, kHeight,
                                       2};
            handOff.Put(decoded, stop);
            handOff.CopyTo(*m.staging);
            m.back->BltFast(0, 0, m.staging.get(), nullptr, platform::kDdBltFastWait);
            m.front->Flip(nullptr, platform::kDdFlipWait);
            handOff.Release();
        });
        state.SetIterationTime(t);
        ours.push_back(t);
        memcpyTimes.push_back(
            Seconds([&] { std::memcpy(copy.data(), m.shownKey.data(), m.shownKey.size() * 2); }));
        benchmark::DoNotOptimize(copy.data());
        jpegTimes.push_back(Seconds([&] { BenchSupport::DecompressTo565(m.jpeg, jpegPixels.data()); }));
        decodeTimes.push_back(Seconds([&] {
            decoder.DecodeFrame(frame.data(), frame.size(), keyFrame ? nullptr : previous.data(),
                                bare.data());
        }));
        benchmark::DoNotOptimize(bare.data());
    }
    const double median = Median(ours);
    state.counters["of_memcpy"] = median / Median(memcpyTimes);
    state.counters["of_jpeg"] = median / Median(jpegTimes);
    state.counters["of_decode"] = median / Median(decodeTimes);
    state.counters["bytes"] = static_cast<double>(frame.size());
}
BENCHMARK_CAPTURE(MovieFrame, key, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MovieFrame, inter, false)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
