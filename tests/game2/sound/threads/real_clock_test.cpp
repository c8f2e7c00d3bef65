// Streams, cross-fades, a mute during a fade, freeing a stream while it plays and the player's end, on
// the real clock: the notification and fade threads really run beside the game thread.
#include "game2/sound/sound_player.h"
#include "platform/threads.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Appends the lowest bytes of the value, least significant first, as WAV fields are stored: 22050
// is 0x5622, so two bytes give 0x22, 0x56. The count must not pass 4, or the shift would reach the
// width of the 32-bit value.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 22050 Hz 16-bit stereo WAV file of that many seconds.
void WriteTone(const std::string& path, double seconds) {
    // Three seconds make 66150 frames of 4 bytes, so 264600 bytes of sound behind 44 bytes of
    // header.
    const std::uint32_t frames = static_cast<std::uint32_t>(22050 * seconds);
    std::vector<std::uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes of tag and count: 44 header bytes less 8 are the 36
    // here.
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
    // The index counts samples, not frames, so left takes the even steps and right the odd ones.
    // The cast through int16 keeps negative samples in two's complement: -1 is written as 0xFF,
    // 0xFF.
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
    // Must stay below the folder, since members are built in order and this one needs its path.
    // SetUp and the tests then name their files relative to it.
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
    // Only 0.4 of the file's 3 seconds have passed, so the stream is still in mid-play when it is
    // freed below.
    EXPECT_EQ(library.IsStreamPlaying(stream), 1);
    library.SetStreamVolume(stream, 50);
    EXPECT_EQ(library.FreeStream(stream), 1);
    library.CloseDevice();
}

// A source in memory: a second of a 22050 Hz 16-bit stereo tone, counted reads.
struct MemorySource {
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(88200, 0x11);
    std::int32_t position = 0;
    // Atomic, as is the closed flag, because the library's threads may call back while the test
    // thread looks at them.
    std::atomic<int> reads = 0;
    std::atomic<bool> closed = false;

    // The user pointer given to StreamSound comes back in each callback and carries the source, so
    // the callbacks can be static.
    static bool Open(const char*, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                     std::int32_t* channels, void* user) {
        auto* self = static_cast<MemorySource*>(user);
        *bytes = static_cast<std::int32_t>(self->data.size());
        *rate = 22050;
        *bits = 16;
        *channels = 2;
        return true;
    }
    // Fills the whole buffer whatever is left, with silence after the data, and succeeds even at
    // the end. At position 86016 a read of 4096 copies the last 2184 bytes and zeroes 1912. The
    // max with 0 keeps the sizes from going negative when a seek went past the end.
    static bool Read(void* buffer, std::int32_t bytes, void* user) {
        auto* self = static_cast<MemorySource*>(user);
        ++self->reads;
        const std::int32_t n =
            std::min<std::int32_t>(bytes, static_cast<std::int32_t>(self->data.size()) - self->position);
        std::memcpy(buffer, self->data.data() + self->position, static_cast<std::size_t>(std::max(n, 0)));
        std::memset(static_cast<std::uint8_t*>(buffer) + std::max(n, 0), 0,
                    static_cast<std::size_t>(bytes - std::max(n, 0)));
        self->position += std::max(n, 0);
        return true;
    }
    // Origin 1 sets the position to the offset itself; any other origin moves it from where it is.
    // The new position is the answer.
    static std::int32_t Seek(std::int32_t offset, std::int32_t origin, void* user) {
        auto* self = static_cast<MemorySource*>(user);
        self->position = origin == 1 ? offset : self->position + offset;
        return self->position;
    }
    static bool Close(void* user) {
        static_cast<MemorySource*>(user)->closed = true;
        return true;
    }
};

TEST_F(RealClockSound, AStreamWithoutAHandleIsFreedBeforeItsThreadCanUseIt) {
    SoundLibrary library;
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    ASSERT_GE(library.GetDeviceCount(), 1);
    ASSERT_EQ(library.OpenDevice(&window, library.GetDevice(0), kSndOpen2D), 1);
    library.SetStreamChunks(4, 4096);
    MemorySource source;
    ASSERT_EQ(library.StreamSound("memory", kSndStreamChunks, nullptr, &MemorySource::Open,
                                  &MemorySource::Read, &MemorySource::Seek, &MemorySource::Close, &source),
              1);
    // Closed already when StreamSound returns: with no handle to give back, the stream does not
    // outlive the call.
    EXPECT_TRUE(source.closed);
    // The ring would have needed refills by now: none came.
    const int reads = source.reads;
    // Four chunks of 4096 bytes are 16384 bytes, about 0.19 seconds at 88200 bytes a second, so a
    // living stream would have read again within this wait.
    platform::SleepFor(0.4);
    EXPECT_EQ(source.reads.load(), reads);
    library.CloseDevice();
}

TEST_F(RealClockSound, CrossFadesAMuteDuringAFadeAndThePlayersEnd) {
    // Held by pointer so that the test can destroy the player at a moment of its choosing, at the
    // end.
    auto player = std::make_unique<SoundPlayer>();
    ASSERT_TRUE(player->Init(&window, 22050, 16, 2));
    ASSERT_TRUE(player->PlayMusic("One", true, false, true, -1));
    ASSERT_TRUE(player->PlayAmbient("Air", false, -1));
    platform::SleepFor(0.2);
    // One has played for only 0.2 of its 3 seconds, so there is still music to fade from.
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
    // No sleep comes between these calls and the reset, so the fades have had next to no time when
    // the player is destroyed.
    ASSERT_TRUE(player->MuteAmbient(true));
    player.reset(); // both fades still run
}

} // namespace
