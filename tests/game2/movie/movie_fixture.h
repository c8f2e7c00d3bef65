// Movies for the player's tests: frames that code their number in their colour, sound from the APC
// writer cut per frame, a flip chain on the headless display, and a procedure that records what the
// library tells it.
#pragma once

#include "game2/movie/movie_player.h"
#include "tools/apc/apc_writer.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/movie_writer.h"

#include "engine/media/codec_binding.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/headless/display_headless.h"
#include "plugins/codec/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace movie_test {

namespace HnmTool = Velkgen::HnmTool;
using HnmTool::Bytes;

// The bytes in an unnamed temporary file, positioned at its start.
struct TempFile {
    std::FILE* file = std::tmpfile();
    explicit TempFile(const Bytes& bytes) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~TempFile() { std::fclose(file); }
};

// Frame n's colour: its low four bits in red, the next four in blue.
inline HnmTool::RgbPicture NumberedPicture(int n, int width, int height) {
    HnmTool::RgbPicture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>((n % 16) * 16 + 8);
            px[1] = 128;
            px[2] = static_cast<std::uint8_t>((n / 16 % 16) * 16 + 8);
        }
    return p;
}

// The number a decoded frame codes, from its middle pixel (16 bits r5g6b5 or r5g5b5, or 24 bits).
inline int NumberOf(const std::uint8_t* pixels, int width, int height, int depth) {
    const std::size_t at = static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) + width / 2;
    int red = 0, blue = 0;
    if (depth == 24) {
        const std::uint8_t* p = pixels + at * 3;
        red = p[2];
        blue = p[0];
    } else {
        const std::uint16_t v = static_cast<std::uint16_t>(pixels[at * 2] | pixels[at * 2 + 1] << 8);
        red = (depth == 16 ? v >> 11 : v >> 10) << 3;
        blue = (v & 31) << 3;
    }
    return red / 16 + 16 * (blue / 16);
}

inline std::vector<Bytes> NumberedFrames(int count, int width = 512, int height = 16) {
    std::vector<HnmTool::RgbPicture> pictures;
    for (int n = 0; n < count; ++n)
        pictures.push_back(NumberedPicture(n, width, height));
    return HnmTool::EncodeVideo(pictures, 90);
}

// A movie without sound.
inline Bytes SilentMovie(int frames, int width = 512, int height = 16) {
    HnmTool::MovieFields fields;
    fields.width = static_cast<std::uint16_t>(width);
    fields.height = static_cast<std::uint16_t>(height);
    std::vector<Bytes> none;
    return HnmTool::MakeSoundMovie(fields, NumberedFrames(frames, width, height), none);
}

// Sound of seconds at the rate: silence with a loud burst of 20 ms at the start of each second.
inline Bytes BurstSound(double seconds, std::uint32_t rate, int channels) {
    apc_tool::PcmSound pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    pcm.samples.assign(frames * static_cast<std::size_t>(channels), 0);
    for (std::size_t i = 0; i < frames; ++i)
        if (i % rate < rate / 50)
            for (int c = 0; c < channels; ++c)
                pcm.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    static_cast<std::int16_t>(std::lround(20000 * std::sin(i * 0.3)));
    Bytes apc;
    std::string error;
    EXPECT_TRUE(apc_tool::EncodeApc(pcm, &apc, &error)) << error;
    return apc;
}

inline Bytes SoundMovie(int frames, int fps, double seconds, std::uint32_t rate = 22050, int channels = 2) {
    HnmTool::MovieFields fields;
    fields.width = 512;
    fields.height = 16;
    fields.audio = HnmTool::MovieAudioByte(channels, rate);
    return HnmTool::MakeSoundMovie(
        fields, NumberedFrames(frames),
        HnmTool::CutMovieSound(BurstSound(seconds, rate, channels), channels, rate, fps));
}

// A full-screen flip chain on the headless display.
struct Screen {
    std::shared_ptr<platform::DisplayDevice> device;
    std::shared_ptr<platform::DisplaySurface> front, back;
    int window = 0;

    explicit Screen(std::uint32_t width = 640, std::uint32_t height = 480) {
        EXPECT_EQ(platform::DirectDrawCreate(nullptr, &device), platform::kDdOk);
        EXPECT_EQ(
            device->SetCooperativeLevel(&window, platform::kDdsclExclusive | platform::kDdsclFullscreen),
            platform::kDdOk);
        EXPECT_EQ(device->SetDisplayMode(width, height, 16, 0, 0), platform::kDdOk);
        platform::DDSurfaceDesc desc;
        desc.flags = platform::kDdsdCaps | platform::kDdsdBackBufferCount;
        desc.backBufferCount = 1;
        desc.caps.caps =
            platform::kDdsCapsPrimarySurface | platform::kDdsCapsFlip | platform::kDdsCapsComplex;
        EXPECT_EQ(device->CreateSurface(desc, &front), platform::kDdOk);
        EXPECT_EQ(front->GetAttachedSurface({platform::kDdsCapsBackBuffer, 0}, &back), platform::kDdOk);
    }
    platform::WindowHandle Window() const { return &window; }
};

// What the procedure was told: the kind, the frame's number and the thread clock's milliseconds.
struct Notice {
    std::uintptr_t kind;
    int frame;
    double ms;
};

inline std::mutex& NoticeMutex() {
    static std::mutex m;
    return m;
}
inline std::vector<Notice>& Notices() {
    static std::vector<Notice> n;
    return n;
}

inline std::intptr_t RecordingProcedure(platform::WindowHandle, std::uint32_t, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    const auto* notice = reinterpret_cast<const MovieNotice*>(lParam);
    int frame = -1;
    if (wParam == kMovieNoticeFrame && notice != nullptr && notice->frame != nullptr)
        frame = NumberOf(notice->frame->pixels, notice->frame->width, notice->frame->height,
                         notice->player->Display().GetDepth());
    std::lock_guard lock(NoticeMutex());
    Notices().push_back({wParam, frame, platform::ThreadClockSeconds() * 1000.0});
    return 0;
}

inline std::vector<Notice> TakeNotices() {
    std::lock_guard lock(NoticeMutex());
    std::vector<Notice> out;
    out.swap(Notices());
    return out;
}

class MovieTest : public testing::Test {
protected:
    void SetUp() override {
        platform::HeadlessDisplay::Reset();
        platform::HeadlessAudio::Reset();
        platform::VirtualClock::SetNanoseconds(0);
        Velkgen::Codec_RegisterBuiltIn();
        Velkgen::HnmPI_Unload();
        TakeNotices();
    }
    void TearDown() override {
        Velkgen::HnmPI_Unload();
        platform::HeadlessAudio::Reset();
    }

    // The game's settings: the library's defaults, full screen, late frames kept.
    static MovieSettings GameSettings(bool sound) {
        MovieSettings s(true);
        s.fullScreen = 1;
        s.playSound = sound ? 1 : 0;
        s.dropLateFrames = 0;
        s.reserved6 = 1;
        return s;
    }

    MoviePlayParams Params(Screen& screen, platform::AudioDevice* sound = nullptr) {
        MoviePlayParams p;
        p.window = screen.Window();
        p.messageId = 0xC123;
        p.directDraw = screen.device.get();
        p.front = screen.front;
        p.back = screen.back;
        p.directSound = sound;
        p.procedure = &RecordingProcedure;
        return p;
    }

    // Waits (on the virtual clock) until the play thread is done, at most the time.
    static bool WaitDone(MoviePlayer& player, double seconds) {
        return player.PlayDone() != nullptr && platform::WaitForEvent(*player.PlayDone(), seconds);
    }

    // A movie played to its end with the game's settings (and a sound device when asked), then closed.
    struct Played {
        int play = -1;
        bool done = false;
        int state = 0;
        float frameRate = 0, soundFrameRate = 0;
        std::uint32_t shown = 0;
        std::vector<Notice> notices;
        std::vector<Notice> frames; // the notices of frames
    };
    Played PlayToEnd(const Bytes& movie, bool sound) {
        Played out;
        TempFile file(movie);
        std::unique_ptr<platform::AudioDevice> device;
        EXPECT_EQ(platform::CreateAudioDevice(nullptr, &device), platform::kDsOk);
        Screen screen;
        MovieSettings settings = GameSettings(sound);
        MoviePlayer player;
        player.SetSettings(&settings);
        const MoviePlayParams params = Params(screen, device.get());
        out.play = player.Play(file.file, &params);
        out.done = WaitDone(player, 30);
        out.state = player.State();
        out.frameRate = player.FrameRate();
        out.soundFrameRate = player.Settings().soundFrameRate;
        out.shown = player.FramesShown();
        player.Close();
        out.notices = TakeNotices();
        for (const Notice& n : out.notices)
            if (n.kind == kMovieNoticeFrame)
                out.frames.push_back(n);
        return out;
    }
};

} // namespace movie_test
