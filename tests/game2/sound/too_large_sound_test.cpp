// Sound files too large for what they stand for, sparse so that they cost no disk: each is named once with
// its size and the largest the game takes, the game goes on without it, and nothing is sized by it (the
// process's peak memory stays far below the file).
#include "game2/sound/sound_player.h"
#include "game2/sound/verizaz.h"
#include "platform/debug_sink.h"
#include "platform/file_bounds.h"
#include "tests/engine/media/apc_fixtures.h"
#include "tests/game2/sound/open_library.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace {

// 2 GB, 4 GB (whose low 32 bits are 0) and 4 GB + 1 (whose low 32 bits are 1).
constexpr std::uint64_t kSizes[] = {std::uint64_t{1} << 31, std::uint64_t{1} << 32,
                                    (std::uint64_t{1} << 32) + 1};

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::uint64_t size) {
    testing_files::WriteFile(name, std::string(bytes.begin(), bytes.end()));
    std::filesystem::resize_file(name, size);
}

// A WAV file's head: 16-bit stereo at 22050 Hz, its data chunk counting dataBytes.
std::vector<std::uint8_t> WavHead(std::uint32_t dataBytes) {
    std::vector<std::uint8_t> head;
    const auto text = [&head](const char* t) { head.insert(head.end(), t, t + 4); };
    const auto number = [&head](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            head.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    number(dataBytes + 36, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2);
    number(2, 2);
    number(22050, 4);
    number(22050 * 4, 4);
    number(4, 2);
    number(16, 2);
    text("data");
    number(dataBytes, 4);
    return head;
}

std::string Told(const std::string& name, std::uint64_t size, std::uint64_t limit, const char* what) {
    return "warning: " + name + " holds " + std::to_string(size) + " bytes, more than the " +
           std::to_string(limit) + " bytes " + what + " can use: the game goes on without it\n";
}

class TooLargeSound : public OpenSoundLibrary {
protected:
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
};

TEST_F(TooLargeSound, EachFileIsNamedWithItsSizeAndTheGameGoesOnWithoutIt) {
    ASSERT_EQ(Adpcm_Init(kApcDecoderVersion), ADPCM_OK);
    const auto apc = apc_test::Encode(apc_test::Sine(22050, 2, 1000, 440, 5000));
    // The most a data chunk's size can count that a sound's open takes: past 2 GB, the file itself is
    // past what a WAV sound can be, and named for that first.
    const std::uint32_t wavData = 0x7ffff000;
    peak_memory::ResetPeak();
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        const std::uint64_t size = kSizes[i];
        const std::string n = std::to_string(i);
        const struct {
            const char* kind;
            std::string name;
            std::vector<std::uint8_t> head;
            std::function<bool(const char*)> play;
            std::string told;
        } rows[] = {
            {"a sound", "whole" + n + ".apc", apc,
             [this](const char* name) {
                 SoundSample sample;
                 SoundChannel channel;
                 return library.LoadSample(name, &sample, &ApcWholeOpen, &ApcWholeRead, &ApcClose,
                                           &channel) == 1;
             },
             Told("whole" + n + ".apc", size, kApcLargestWholeFile, "a sound")},
            {"a streamed sound", "stream" + n + ".apc", apc,
             [this](const char* name) {
                 SoundChannel channel;
                 SoundStream* stream = nullptr;
                 return library.StreamSound(name, kSndStreamChunks, &stream, &ApcStreamOpen, &ApcStreamRead,
                                            &ApcSeek, &ApcClose, &channel) == 1;
             },
             Told("stream" + n + ".apc", size, std::numeric_limits<std::int32_t>::max(), "a streamed sound")},
            {"a WAV sound", "wave" + n + ".wav", WavHead(wavData),
             [this](const char* name) {
                 SoundSample sample;
                 return library.LoadWavSample(name, &sample) == 1;
             },
             Told("wave" + n + ".wav", size, platform::bounds::kWavSound.bytes, "a sound")},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.kind) + " of " + std::to_string(size) + " bytes");
            WriteFile(row.name, row.head, size);
            std::string told;
            const platform::DebugSink previous =
                platform::SetDebugSink([&told](std::string_view text) { told += text; });
            EXPECT_FALSE(row.play(row.name.c_str()));
            EXPECT_FALSE(row.play(row.name.c_str())); // named once
            platform::SetDebugSink(previous);
            EXPECT_EQ(told, row.told);
        }
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
