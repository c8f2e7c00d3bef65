// A sound player initialised on the headless device from a quiet virtual clock, in a folder of its own
// with the game's sound folders, and the sounds the tests write there.
#pragma once

#include "game2/core/data_file.h"
#include "game2/sound/sound_player.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/threads.h"
#include "tests/platform/temp_folder.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace player_test {

// A stereo 22050 Hz tone of that many frames.
inline apc_tool::PcmSound Tone(std::size_t frames, double step = 0.05, int channels = 2) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = channels;
    sound.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<std::int16_t>(1 + 9000.0 * std::sin(static_cast<double>(i) * step));
    return sound;
}

// The percentage a buffer's attenuation stands for.
inline std::int32_t PercentOf(std::int32_t attenuation) {
    for (std::int32_t v = 0; v <= 100; ++v)
        if (SoundLibrary::PercentToAttenuation(0, 100, v) == attenuation)
            return v;
    return -1;
}

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::HeadlessAudio::Reset();
        platform::VirtualClock::SetNanoseconds(0);
        for (const char* sub : {"Data/Music", "Data/Sound", "Data/Dialog", "Data/Game"})
            std::filesystem::create_directories(folder.Path() / sub);
        player = std::make_unique<SoundPlayer>();
        ASSERT_TRUE(player->Init(&window, 22050, 16, 2));
    }
    void TearDown() override {
        player.reset();
        SetDataDiscFolder(MbString());
        platform::HeadlessAudio::Reset();
    }

    void Wav(const std::string& path, std::size_t frames, int channels = 2) {
        std::string error;
        ASSERT_TRUE(apc_tool::WriteWholeFile(path, apc_tool::WriteWav(Tone(frames, 0.05, channels)), &error))
            << error;
    }
    void Apc(const std::string& path, std::size_t frames, int channels = 2) {
        std::vector<std::uint8_t> apc;
        std::string error;
        ASSERT_TRUE(apc_tool::EncodeApc(Tone(frames, 0.03, channels), &apc, &error)) << error;
        ASSERT_TRUE(apc_tool::WriteWholeFile(path, apc, &error)) << error;
    }

    // The volume of the stream a channel holds; -1 without one.
    static std::int32_t VolumeOf(SoundChannel& channel) {
        SoundStream* stream = channel.sound.load();
        if (stream == nullptr || stream->buffer == nullptr || !stream->buffer->ds)
            return -1;
        std::int32_t attenuation = 0;
        stream->buffer->ds->GetVolume(&attenuation);
        return PercentOf(attenuation);
    }

    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
    int window = 0;
    std::unique_ptr<SoundPlayer> player;
};

} // namespace player_test
