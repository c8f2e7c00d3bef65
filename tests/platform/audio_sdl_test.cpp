// A tone played through the SDL2 output reaches the audio device: SDL's disk driver writes what its
// audio thread pulls from the mixer into a file, which must hold the mixer's samples.
#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace platform;

std::vector<std::int16_t> ReadSamples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(SdlSound, AToneComesOutOfTheDiskDriver) {
    const testing_files::TempFolder folder; // the driver's file goes with it, whatever the test's end
    const auto path = folder.Path() / "disk.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    // The tone: a 441 Hz sine at 22050 Hz, looping over whole periods.
    std::vector<std::int16_t> tone(22050 / 441 * 20);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * M_PI * 441 * double(i) / 22050)));
    const WaveFormat format = PcmFormat(22050, 16, 1);
    const auto bytes = static_cast<std::uint32_t>(tone.size() * 2);

    std::uint32_t rate = 0;
    {
        std::shared_ptr<AudioOutput> output;
        ASSERT_EQ(sdl_audio::OpenOutput(nullptr, &output), kDsOk) << "SDL's disk audio driver did not open";
        rate = output->Mixer().OutputRate();
        std::unique_ptr<AudioDevice> device = MakeMixerDevice(output);
        std::unique_ptr<SoundBuffer> buffer;
        ASSERT_EQ(device->CreateSoundBuffer({0xE0, bytes, &format}, &buffer), kDsOk);
        void* region = nullptr;
        std::uint32_t locked = 0;
        ASSERT_EQ(buffer->Lock(0, bytes, &region, &locked, nullptr, nullptr), kDsOk);
        std::memcpy(region, tone.data(), bytes);
        ASSERT_EQ(buffer->Unlock(region, locked, nullptr, 0), kDsOk);
        ASSERT_EQ(buffer->SetVolume(-600), kDsOk);
        ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
        // Wait in real time (the audio thread runs on the wall clock) until the driver has written a
        // fifth of a second, the cursor moving meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const std::uintmax_t wanted = rate / 5 * 4;
        std::uint32_t firstPlay = 0;
        buffer->GetCurrentPosition(&firstPlay, nullptr);
        bool moved = false;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::uint32_t play = 0;
            buffer->GetCurrentPosition(&play, nullptr);
            moved = moved || play != firstPlay;
            std::error_code error;
            if (moved && std::filesystem::file_size(path, error) >= wanted)
                break;
        }
        ASSERT_TRUE(moved) << "the audio thread did not pull from the mixer";
    } // closing the output stops the audio thread and the driver's file
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    const auto written = ReadSamples(path);
    // The same tone, mixed offline at the device's rate.
    AudioMixer reference(rate);
    auto voice = reference.AddVoice(format, bytes);
    reference.Write(*voice, 0, tone.data(), bytes);
    reference.SetVolumePan(*voice, -600, 0);
    reference.Play(*voice, true);
    std::vector<std::int16_t> expected(rate / 10 * 2);
    reference.Mix(expected.data(), expected.size() / 2);

    // The device may have pulled silence before the tone started: line the first sounding samples up.
    const auto firstSound = [](const std::vector<std::int16_t>& s) {
        std::size_t i = 0;
        while (i < s.size() && s[i] == 0)
            ++i;
        return i;
    };
    ASSERT_GE(firstSound(written), firstSound(expected)) << "nothing came out of the device";
    const std::size_t start = firstSound(written) - firstSound(expected);
    ASSERT_GE(written.size(), start + expected.size()) << "too little came out of the device";
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[start + i], expected[i]) << "sample " << i;
}

} // namespace
