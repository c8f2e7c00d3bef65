// WAV samples played on the headless device against sox reading the same files, and the files the
// reader refuses.
#include "game2/sound/verizaz.h"
#include "game2/sound/wav_file.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/audio_headless.h"
#include "tests/game2/sound/open_library.h"
#include "tests/platform/temp_folder.h"
#include "tools/apc/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::HeadlessAudio;
using platform::VirtualClock;

// Gives the raw status of std::system, of which the tests use only zero or not zero. The command's
// own complaints are dropped, so a missing sox shows only as a status that is not zero.
int Shell(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str());
}

// Collects what the command prints until its end. The exit status is not kept: a command that
// fails gives short or empty output, which is why callers check the size or look for the text they
// need.
std::vector<std::uint8_t> Output(const std::string& command) {
    std::vector<std::uint8_t> bytes;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return bytes;
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    ::pclose(pipe);
    return bytes;
}

// What sox makes of a file: 16-bit signed stereo, mono sounds on both sides, without dither.
std::vector<std::int16_t> SoxStereo(const std::string& wav, int channels, const std::string& effect = "") {
    // For a mono file, remix 1 1 builds both output channels from channel 1; the extra effect, if
    // there is one, runs after it.
    const auto bytes = Output("sox -D '" + wav + "' -t raw -e signed -b 16 -c 2 - " +
                              (channels == 1 ? "remix 1 1 " : "") + effect + " 2>/dev/null");
    // The raw output has no header, so each two bytes are one sample, left and right in turn.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class WavAgainstSox : public OpenSoundLibrary {
protected:
    // Plays the file with those settings for the time and gives what the device put out.
    std::vector<std::int16_t> Play(const std::string& wav, std::int32_t volume, std::int32_t pan,
                                   std::int32_t frequency, double seconds) {
        // The capture starts before the sample does, so the output begins with its first frame.
        // Sound comes out only as the virtual clock advances, and it is fetched before the capture
        // stops. The checks here are EXPECT because googletest's ASSERT macros cannot be used in a
        // function that returns a value.
        SoundSample sample;
        EXPECT_EQ(library.LoadWavSample(wav.c_str(), &sample), 1) << wav;
        library.SetPlayDefaults(pan, volume, frequency, 0);
        HeadlessAudio::StartCapture();
        EXPECT_EQ(library.PlaySample(&sample, kSndPlayDefaults), 1);
        VirtualClock::Advance(seconds);
        auto out = HeadlessAudio::Captured();
        HeadlessAudio::StopCapture();
        library.FreeSample(&sample);
        return out;
    }

    // Data names are relative: the files are made in a folder of their own.
    testing_files::TempFolder folder;
    // Built after the folder whose path it takes, so the order of these two members matters.
    testing_files::WorkingFolder working{folder.Path()};
};

TEST_F(WavAgainstSox, SoxFilesPlayedAtFullVolumeAreSoxsOwnSamples) {
    // Mono and 8-bit files go through the device's widening to 16-bit stereo, which has to match
    // sox's to the bit.
    struct {
        int bits, channels;
    } forms[] = {{16, 1}, {16, 2}, {8, 1}, {8, 2}};
    for (const auto& f : forms) {
        const std::string wav = "tone" + std::to_string(f.bits) + "_" + std::to_string(f.channels) + ".wav";
        ASSERT_EQ(Shell("sox -n -r 22050 -b " + std::to_string(f.bits) + " -c " + std::to_string(f.channels) +
                        " '" + wav + "' synth 0.2 sine 440 sine 660 vol 0.8"),
                  0)
            << "is sox installed?";
        const auto expected = SoxStereo(wav, f.channels);
        // 0.2 seconds at 22050 Hz are 4410 frames of two samples. Checking the size first keeps an
        // empty sox output from passing as equal.
        ASSERT_EQ(expected.size(), 4410u * 2);
        // Volume 100, no pan and frequency 0 leave the sound as the file has it. The clock runs
        // 0.1 seconds past its end, and the loop below wants pure silence there.
        const auto played = Play(wav, 100, 0, 0, 0.3);
        ASSERT_GE(played.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin())) << wav;
        for (std::size_t i = expected.size(); i < played.size(); ++i)
            ASSERT_EQ(played[i], 0) << i;
    }
}

TEST_F(WavAgainstSox, HalfVolumeIsSixDecibelsAndPanHalvesTheOtherSide) {
    const std::string wav = std::string("noise.wav");
    ASSERT_EQ(Shell("sox -n -r 22050 -b 16 -c 2 '" + wav + "' synth 0.2 pinknoise vol 0.5"), 0);
    // The unchanged noise is the reference for the side that panning leaves alone.
    const auto full = SoxStereo(wav, 2);
    // -6.02 dB is a factor of 10^(-6.02/20), about 0.5, so this is what volume 50 should give.
    const auto expected = SoxStereo(wav, 2, "vol -6.02dB");
    ASSERT_EQ(expected.size(), full.size());
    const auto half = Play(wav, 50, 0, 0, 0.2);
    ASSERT_GE(half.size(), expected.size());
    double sumExpected = 0, sumPlayed = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // One step of difference is allowed for rounding: half of 1001 may come out as 500 or 501.
        ASSERT_LE(std::abs(half[i] - expected[i]), 1) << i;
        sumExpected += double(expected[i]) * expected[i];
        sumPlayed += double(half[i]) * half[i];
    }
    // A steady lean within that one step would pass sample by sample, so the overall level is
    // compared too, to a tenth of a percent.
    EXPECT_NEAR(std::sqrt(sumPlayed / sumExpected), 1.0, 0.001);

    const auto panned = Play(wav, 100, 50, 0, 0.2);
    // Samples are interleaved, so i is a left sample and i + 1 the right one of the same frame.
    for (std::size_t i = 0; i + 1 < expected.size(); i += 2) {
        ASSERT_LE(std::abs(panned[i] - expected[i]), 1) << i; // the left at half
        ASSERT_EQ(panned[i + 1], full[i + 1]) << i;           // the right as it is
    }
}

TEST_F(WavAgainstSox, HalfTheFrequencySoundsAnOctaveLowerForTwiceAsLong) {
    const std::string wav = std::string("khz.wav");
    ASSERT_EQ(Shell("sox -n -r 22050 -b 16 -c 1 '" + wav + "' synth 0.5 sine 1000 vol 0.7"), 0);
    // The file holds 11025 frames at 22050 Hz. At half the frequency they last a whole second, so
    // 1.5 seconds of clock are enough to see the end.
    const auto played = Play(wav, 100, 0, 11025, 1.5);
    // Ends as the last frame with any sound; the division by 2 turns a sample's index into its
    // frame's.
    std::size_t last = 0;
    for (std::size_t i = 0; i < played.size(); ++i)
        if (played[i] != 0)
            last = i / 2;
    // The device's output keeps its 22050 frames a second, so 11025 frames stretched to twice
    // their length end near frame 22050. The tolerance covers a frame or two at the edge.
    EXPECT_NEAR(static_cast<double>(last + 1), 2 * 11025.0, 2);
    const std::string capture = std::string("capture.wav");
    HeadlessAudio::StartCapture();
    SoundSample sample;
    ASSERT_EQ(library.LoadWavSample(wav.c_str(), &sample), 1);
    ASSERT_EQ(library.SetBufferFrequency(nullptr, 0), 0); // a bad record is refused
    library.SetPlayDefaults(0, 100, 11025, 0);
    ASSERT_EQ(library.PlaySample(&sample, kSndPlayDefaults), 1);
    // Stops short of the full second the sound lasts, so no silence enters the capture and the
    // frequency estimate.
    VirtualClock::Advance(0.9);
    ASSERT_TRUE(HeadlessAudio::WriteCaptureWav(capture));
    // One channel: stat takes stereo for one signal.
    const auto stat = Output("sox '" + capture + "' -n remix 1 stat 2>&1");
    const std::string text(stat.begin(), stat.end());
    // The stat effect reports on the error stream, which the command above joins to the output.
    // The label is 18 characters long, and stod skips the blanks between it and the number.
    const auto at = text.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << text;
    const double hz = std::stod(text.substr(at + 18));
    EXPECT_NEAR(hz, 500, 10);
    library.FreeSample(&sample);
}

TEST_F(WavAgainstSox, TheReaderRefusesWhatItCannotPlay) {
    apc_tool::PcmSound pcm;
    pcm.rate = 22050;
    pcm.channels = 2;
    // 301 frames, an odd number on purpose: as 8-bit mono they make a data chunk of odd size. The
    // largest values, 29100 and -9300, still fit 16 bits.
    for (int i = 0; i < 301; ++i) {
        pcm.samples.push_back(static_cast<std::int16_t>(i * 97));
        pcm.samples.push_back(static_cast<std::int16_t>(-i * 31));
    }
    // Keeps the first 301 values of the interleaved stereo sound and reads them as one channel.
    apc_tool::PcmSound monoOdd = pcm;
    monoOdd.channels = 1;
    monoOdd.samples.resize(301);
    // Starts from the writer's default options and lets the case change only what it is about.
    auto with = [](auto change) {
        apc_tool::WavWriteOptions options;
        change(options);
        return options;
    };
    // With neither file bytes nor sox arguments, nothing is written and the load meets a name that
    // does not exist.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file; // or, when empty, what sox makes from its arguments
        std::string sox;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"plain", apc_tool::WriteWav(pcm), "", true},
        {"extensible 16-bit", apc_tool::WriteWav(pcm, with([](auto& o) { o.extensible = true; })), "", true},
        {"extra chunks, odd ones padded",
         apc_tool::WriteWav(monoOdd, with([](auto& o) {
                                // 301 samples of one byte, and chunks of 3, 5 and 1 bytes: each
                                // has an odd size and so needs a padding byte that its count
                                // leaves out.
                                o.bits = 8;
                                o.beforeFmt.push_back({"LIST", {'a', 'b', 'c'}});
                                o.beforeData.push_back({"fact", {1, 0, 0, 0, 9}});
                                o.afterData.push_back({"note", {'x'}});
                            })),
         "", true},
        {"short fmt", apc_tool::WriteWav(pcm, with([](auto& o) { o.broken = apc_tool::WavBreak::ShortFmt; })),
         "", false},
        {"empty data",
         apc_tool::WriteWav(pcm, with([](auto& o) { o.broken = apc_tool::WavBreak::EmptyData; })), "", false},
        {"data past the end",
         apc_tool::WriteWav(pcm, with([](auto& o) { o.broken = apc_tool::WavBreak::DataPastEnd; })), "",
         false},
        {"float tag", apc_tool::WriteWav(pcm, with([](auto& o) { o.formatTag = 3; })), "", false},
        // A channel count raised over a mono file's blocks of 2 bytes.
        {"a block size that belies the channels",
         [&] {
             std::vector<std::uint8_t> file = apc_tool::WriteWav(monoOdd);
             // Byte 22 is the low byte of the channel count: 12 bytes of RIFF head, 8 of chunk
             // head and 2 of format tag come before it. Two channels of 16 bits need blocks of 4,
             // while the header still says 2.
             file[22] = 2;
             return file;
         }(),
         "", false},
        {"ADPCM tag", apc_tool::WriteWav(pcm, with([](auto& o) { o.formatTag = 2; })), "", false},
        {"sox mu-law", {}, "-e mu-law -b 8", false},
        {"sox IMA ADPCM", {}, "-e ima-adpcm -b 4", false},
        {"sox 24-bit", {}, "-b 24", false},
        {"sox 16-bit", {}, "-b 16", true},
        {"missing file", {}, "", false},
    };
    for (const auto& c : cases) {
        const std::string wav = std::string(c.name) + ".wav";
        if (!c.file.empty()) {
            testing_files::WriteFile(wav, std::string(c.file.begin(), c.file.end()));
        } else if (!c.sox.empty()) {
            ASSERT_EQ(Shell("sox -n -r 22050 -c 1 " + c.sox + " '" + wav + "' synth 0.05 sine 500"), 0)
                << c.name;
        }
        SoundSample sample;
        std::string debug;
        // The sink is in place only around the load, so other messages stay out of the text. It
        // must be put back before the string it writes to goes out of scope.
        const platform::DebugSink previous =
            platform::SetDebugSink([&debug](std::string_view text) { debug += text; });
        // EXPECT and not ASSERT: a failure must not leave the test before the old sink is
        // restored, and the remaining cases still run.
        EXPECT_EQ(library.LoadWavSample(wav.c_str(), &sample), c.accepted ? 1 : 0) << c.name;
        platform::SetDebugSink(previous);
        // A file that is there but refused is named; a missing one is its caller's to report.
        const bool named = !c.accepted && std::string(c.name) != "missing file";
        EXPECT_EQ(debug, named ? "Warning: sound " + wav + " cannot be read\n" : "") << c.name;
        if (c.accepted) {
            // An accepted file must also play, not just load; it is stopped before its sample is
            // freed.
            EXPECT_EQ(library.PlaySample(&sample, 0), 1) << c.name;
            library.StopSample(&sample);
            library.FreeSample(&sample);
        } else {
            // A missing file and a refused one leave the same error code; only the message tells
            // them apart.
            EXPECT_EQ(library.GetErrorCode(), kSndErrOpenCallback) << c.name;
        }
    }
    // The odd-sized data and the chunks around it come out exactly.
    WavState state;
    const auto odd = apc_tool::WriteWav(monoOdd, with([](auto& o) {
                                            o.bits = 8;
                                            o.beforeData.push_back({"fact", {1, 0, 0, 0, 9}});
                                        }));
    // Fatal on failure, because the checks below index the file with the offset found here.
    ASSERT_TRUE(ParseWavHeader(odd.data(), odd.size(), "odd.wav", &state)) << state.error;
    // The chunk's count is 301, without the padding byte that makes the file's length even.
    EXPECT_EQ(state.dataSize, 301u);
    EXPECT_EQ(state.format.bitsPerSample, 8);
    // The first sample is 0, which unsigned 8-bit sound stores as 128. Finding it here shows that
    // the 5-byte chunk before the data was skipped together with its padding.
    EXPECT_EQ(odd[static_cast<std::size_t>(state.dataStart)], static_cast<std::uint8_t>((0 >> 8) + 128));
    EXPECT_EQ(odd.size() % 2, 0u);
    // A message names the file, the chunk and the byte.
    const auto shortFmt =
        apc_tool::WriteWav(pcm, with([](auto& o) { o.broken = apc_tool::WavBreak::ShortFmt; }));
    EXPECT_FALSE(ParseWavHeader(shortFmt.data(), shortFmt.size(), "short.wav", &state));
    // Byte 12 is where the chunk starts, right after the tag RIFF, the 4-byte size and the tag
    // WAVE.
    EXPECT_EQ(state.error, "short.wav: \"fmt \" chunk cut short at byte 12");
}

TEST_F(WavAgainstSox, TheWavModeOfTheCommandWritesTheSameFile) {
    const std::string raw = std::string("in.pcm");
    const std::string wav = std::string("out.wav");
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
        // Written by hand as the low byte and then the high one: 300 is 0x012C, so 0x2C, 0x01. The
        // last value, 29700, still fits a signed sample.
        const auto s = static_cast<std::uint16_t>(i * 300);
        bytes += static_cast<char>(s & 0xff);
        bytes += static_cast<char>(s >> 8);
    }
    testing_files::WriteFile(raw, bytes);
    const std::string command =
        std::string(VELK_APC_PATH) + " wav --bits 8 --chunk LIST:abc 22050 1 '" + raw + "' '" + wav + "'";
    ASSERT_EQ(Shell(command), 0) << command;
    apc_tool::PcmSound pcm;
    pcm.rate = 22050;
    pcm.channels = 1;
    for (int i = 0; i < 100; ++i)
        pcm.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(i * 300)));
    // Mirrors the command line: 8 bits, and the LIST chunk placed before the data. The files are
    // compared whole, so a chunk in another place would fail too.
    apc_tool::WavWriteOptions options;
    options.bits = 8;
    options.beforeData.push_back({"LIST", {'a', 'b', 'c'}});
    const auto expected = apc_tool::WriteWav(pcm, options);
    EXPECT_EQ(testing_files::ReadFile(wav), std::string(expected.begin(), expected.end()));
    // An unknown name for a broken form has to end the command with an error status.
    EXPECT_NE(
        Shell(std::string(VELK_APC_PATH) + " wav --broken nonsense 22050 1 '" + raw + "' '" + wav + "'"), 0);
}

} // namespace
