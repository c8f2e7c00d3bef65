// One frame of a playing 640x480 video as the first game's player shows it: the block read, the decode,
// the copy into the draw surface and the flip of the window (headless), for a key frame and an inter
// frame. Each is timed in the same rounds as a memcpy of the frame's bytes ("of_memcpy", at most 12 wanted
// for an inter frame), libjpeg-turbo decoding the same picture into 5-6-5 ("of_jpeg", at most 0.2 for an
// inter frame) and the bare decode of the frame ("of_decode", at most 1.15 for a key frame). "flip_share"
// is the part of the frame's time that the flip of the window takes.
#include "engine/3d/pixel_format.h"
#include "engine/base/display.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_version.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/media/tol_hnm.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"

#include "bench/jpeg_reference.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace HnmTool = Velkgen::HnmTool;
using BenchSupport::Median;
using BenchSupport::Seconds;

constexpr int kFrames = 48;

// The headless screen at 640x480 in r5g6b5, and two videos of the same panned scene: every block a key
// frame, and a key frame followed by inter frames.
struct Player {
    std::filesystem::path root;
    std::unique_ptr<Velkgen::CDirectDrawWindow> window;
    BenchSupport::JpegFile jpeg;
    HnmTool::Bytes key, inter;
    std::vector<std::uint16_t> shownKey;

    Player() {
        setenv("VELKGEN_BACKEND", "headless", 1);
        root = std::filesystem::temp_directory_path() / ("velkgen-bench-player-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);

        const auto first = BenchSupport::Scene(640, 480, 40, 30),
                   next = BenchSupport::Scene(640, 480, 43, 32);
        jpeg = BenchSupport::Compress(first);
        const auto frames = HnmTool::EncodeVideo({first, next}, BenchSupport::kJpegQuality);
        key = frames[0];
        inter = frames[1];
        Velkgen::Hnm6Decoder decoder;
        decoder.Prepare(16, 640, 480);
        shownKey.resize(640 * 480);
        decoder.DecodeFrame(key.data(), key.size(), nullptr, shownKey.data());
        std::vector<HnmTool::Bytes> keys, inters;
        for (int k = 0; k < kFrames; ++k) {
            keys.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), key}}));
            inters.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), k == 0 ? key : inter}}));
        }
        Write("key.hnm", HnmTool::MakeHnmFile({}, keys));
        Write("inter.hnm", HnmTool::MakeHnmFile({}, inters));

        const platform::DDPixelFormat mode = platform::Rgb565Format();
        platform::HeadlessDisplay::SetModes({{640, 480, mode, 60}});
        Velkgen::ProbeDXVersion();
        TolDisplay_SetStartScreen(640, 480, false);
        if (!TolDisplay_CheckDriver("display"))
            std::abort();
        window = std::make_unique<Velkgen::CDirectDrawWindow>();
        window->Open(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5), 2,
                     Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16), "Tolvaren 2");
        TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G6B5);
        TolDisplay_CreateOffscreenSurface();
    }
    ~Player() {
        TolHnm_Close();
        TolDisplay_FreeOffscreenSurface();
        window.reset();
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
    void Write(const std::string& name, const HnmTool::Bytes& bytes) const {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

Player& ThePlayer() {
    static Player player;
    return player;
}

// Frame after frame of the video, each timed beside the three references; the video starts again at its
// end, outside the timing.
void PlayerFrame(benchmark::State& state, const char* video, bool keyFrames) {
    Player& p = ThePlayer();
    if (!TolHnm_Open(video)) // in the working folder
        std::abort();
    TolHnm_DecodeNextFrame(); // the key frame that the inter frames follow
    const HnmTool::Bytes& frame = keyFrames ? p.key : p.inter;
    Velkgen::Hnm6Decoder decoder;
    decoder.Prepare(16, 640, 480);
    std::vector<std::uint16_t> decoded(640 * 480), copy(640 * 480), jpegPixels(640 * 480);
    std::vector<double> ours, memcpyTimes, jpegTimes, decodeTimes, flipTimes;
    for (auto _ : state) {
        if (TolHnm_IsFinished())
            TolHnm_Rewind();
        const double read = Seconds([] { TolHnm_NextFrame(); });
        const double flip = Seconds([] { Velkgen::CDirectDrawWindow::Current()->Flip(); });
        const double t = read + flip;
        flipTimes.push_back(flip);
        state.SetIterationTime(t);
        ours.push_back(t);
        memcpyTimes.push_back(
            Seconds([&] { std::memcpy(copy.data(), p.shownKey.data(), p.shownKey.size() * 2); }));
        benchmark::DoNotOptimize(copy.data());
        jpegTimes.push_back(Seconds([&] { BenchSupport::DecompressTo565(p.jpeg, jpegPixels.data()); }));
        decodeTimes.push_back(Seconds([&] {
            decoder.DecodeFrame(frame.data(), frame.size(), keyFrames ? nullptr : p.shownKey.data(),
                                decoded.data());
        }));
        benchmark::DoNotOptimize(decoded.data());
    }
    TolHnm_Close();
    const double median = Median(ours);
    state.counters["of_memcpy"] = median / Median(memcpyTimes);
    state.counters["of_jpeg"] = median / Median(jpegTimes);
    state.counters["of_decode"] = median / Median(decodeTimes);
    state.counters["flip_share"] = Median(flipTimes) / median;
    state.counters["bytes"] = static_cast<double>(frame.size());
}
BENCHMARK_CAPTURE(PlayerFrame, key, "key.hnm", true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlayerFrame, inter, "inter.hnm", false)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
