// Streams, cross-fades, a mute during a fade, freeing a stream while it plays and the player's end, on
// the real clock: the notification and fade threads really run beside the game thread.
#include "game2/sound/sound_player.h"
#include "platform/threads.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 22050 Hz 16-bit stereo WAV file of that many seconds.
void WriteTone(const std::string& path, double seconds) {
    const std::uint32_t frames = static_cast<std::uint32_t>(22050 * seconds);
    std::vector<std::uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    Put(file, 36 + frames * 4, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(file, 16, 4);
    Put(file, 1, 2);
    Put(file, 2, 2);
    Put(file, 22050, 4);
    Put(file, 88200, 4);
    Put(file, 4, 2);
    Put(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put(file, frames * 4, 4);
    for (std::uint32_t i = 0; i < frames * 2; ++i)
        Put(file, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.05))), 2);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

class RealClockSound : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.Path() / "Data/Music");
        WriteTone("Data/Music/One.wav", 3);
        WriteTone("Data/Music/Two.wav", 3);
        WriteTone("Data/Music/Air.wav", 3);
    }
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
    int window = 0;
};

TEST_F(RealClockSound, AStreamPlaysAndIsFreedWhilePlaying) {
    SoundLibrary library;
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    ASSERT_GE(library.GetDeviceCount(), 1);
    ASSERT_EQ(library.OpenDevice(&window, library.GetDevice(0), kSndOpen2D), 1);
    library.SetStreamChunks(4, 16384);
    SoundStream* stream = nullptr;
    ASSERT_EQ(library.StreamWavSound("Data\\Music\\One.wav", kSndStreamChunks, &stream), 1);
    platform::SleepFor(0.4);
    EXPECT_EQ(library.IsStreamPlaying(stream), 1);
    library.SetStreamVolume(stream, 50);
    EXPECT_EQ(library.FreeStream(stream), 1);
    library.CloseDevice();
}

TEST_F(RealClockSound, CrossFadesAMuteDuringAFadeAndThePlayersEnd) {
    auto player = std::make_unique<SoundPlayer>();
    ASSERT_TRUE(player->Init(&window, 22050, 16, 2));
    ASSERT_TRUE(player->PlayMusic("One", true, false, true, -1));
    ASSERT_TRUE(player->PlayAmbient("Air", false, -1));
    platform::SleepFor(0.2);
    ASSERT_TRUE(player->PlayMusic("Two", true, true, true, -1));
    platform::SleepFor(0.2);
    ASSERT_TRUE(player->MuteAmbient(true));
    platform::SleepFor(0.1);
    ASSERT_TRUE(player->MuteAmbient(false));
    platform::SleepFor(0.1);
    EXPECT_TRUE(player->IsMusicPlaying(-1));
    ASSERT_TRUE(player->StopMusic(false, -1)); // frees a playing stream
    ASSERT_TRUE(player->PlayMusic("One", true, false, true, -1));
    ASSERT_TRUE(player->PlayMusic("Two", true, true, true, -1));
    ASSERT_TRUE(player->MuteAmbient(true));
    player.reset(); // both fades still run
}

} // namespace
