/*
 * Checks the software mixer directly, with no device or clock: a test makes a voice, writes
 * samples into it, starts it and asks for a number of output frames. Mixing is also what moves
 * time, so a voice's position and status depend on how many frames have been mixed or skipped
 * since it was started. Expected samples are exact numbers, which pins down the rounding of gains
 * and interpolation too. Output is interleaved stereo, whatever the voice's own format.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using platform::AudioMixer;
using platform::PcmFormat;

std::vector<std::int16_t> MixFrames(AudioMixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    mixer.Mix(out.data(), frames);
    return out;
}

std::shared_ptr<AudioMixer::Voice> VoiceOf(AudioMixer& mixer, std::uint32_t rate, int channels,
                                           const std::vector<std::int16_t>& samples) {
    // The size is a byte count, two for each 16-bit sample; stereo data is interleaved, so it
    // holds half as many frames as samples.
    auto voice = mixer.AddVoice(PcmFormat(rate, 16, static_cast<std::uint16_t>(channels)),
                                static_cast<std::uint32_t>(samples.size() * 2));
    mixer.Write(*voice, 0, samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    return voice;
}

TEST(AudioMixer, VolumeAndPanLaws) {
    // The gain is 65536 * 10^(hundredthsOfDb / 2000), rounded: -600 gives 32845.8, so 32846. The
    // formula would still round to 1 at -10000, but from there down the gain is 0.
    struct {
        std::int32_t hundredthsOfDb, gain;
    } gains[] = {
        {0, 65536},  {100, 65536}, {-600, 32846}, {-2000, 6554},
        {-6000, 66}, {-9999, 1},   {-10000, 0},   {-20000, 0},
    };
    for (const auto& g : gains)
        EXPECT_EQ(platform::AttenuationToGain(g.hundredthsOfDb), g.gain) << g.hundredthsOfDb;

    // Pan lowers the opposite channel and leaves the near one alone. With volume -600 and pan 600
    // the left channel gets -1200, a gain of 16462, and the right keeps -600.
    struct {
        std::int32_t volume, pan, left, right;
    } laws[] = {
        {0, 0, 65536, 65536},      {0, -10000, 65536, 0}, // full left: the right channel is silent
        {0, 10000, 0, 65536},      {0, -600, 65536, 32846},
        {-600, 600, 16462, 32846}, // the pan adds to the volume's attenuation
        {-5000, -5000, 207, 0},    // together past -10000: silent
    };
    for (const auto& l : laws) {
        const platform::StereoGain g = platform::VolumePanToGain(l.volume, l.pan);
        EXPECT_EQ(g.left, l.left) << l.volume << " " << l.pan;
        EXPECT_EQ(g.right, l.right) << l.volume << " " << l.pan;
    }
}

TEST(AudioMixer, EveryFormatAtTheOutputRateComesOutExactly) {
    AudioMixer mixer(22050);
    // 8-bit samples are unsigned around 0x80 and are scaled by 256: 0xff gives 127 * 256 = 32512
    // and 0x00 gives -32768. 16-bit samples come low byte first, and a mono sample goes to both
    // channels.
    struct {
        std::uint16_t bits, channels;
        std::vector<std::uint8_t> data;
        std::vector<std::int16_t> out;
    } cases[] = {
        {16, 1, {0x01, 0x00, 0xff, 0x7f, 0x00, 0x80}, {1, 1, 32767, 32767, -32768, -32768}},
        {16, 2, {0x01, 0x00, 0xfe, 0xff, 0x00, 0x40, 0x00, 0xc0}, {1, -2, 16384, -16384}},
        {8, 1, {0x80, 0xff, 0x00}, {0, 0, 32512, 32512, -32768, -32768}},
        {8, 2, {0x81, 0x7f}, {256, -256}},
    };
    for (const auto& c : cases) {
        auto voice =
            mixer.AddVoice(PcmFormat(22050, c.bits, c.channels), static_cast<std::uint32_t>(c.data.size()));
        mixer.Write(*voice, 0, c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        mixer.Play(*voice, false);
        const auto out = MixFrames(mixer, c.out.size() / 2 + 2);
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.bits << " bits, " << c.channels << " channels, sample " << i;
        // Then the one-shot voice has ended: silence, stopped, and back at the start.
        EXPECT_EQ(out[c.out.size()], 0);
        EXPECT_EQ(mixer.Status(*voice), 0u);
        std::uint32_t play = 99, write = 99;
        mixer.Position(*voice, &play, &write);
        EXPECT_EQ(play, 0u);
        mixer.RemoveVoice(voice);
    }
}

TEST(AudioMixer, ResamplesWithLinearInterpolation) {
    AudioMixer mixer(22050);
    auto voice = VoiceOf(mixer, 11025, 1, {0, 1000, -1000, 3});
    mixer.Play(*voice, false);
    const auto out = MixFrames(mixer, 10);
    // The voice moves half a sample per output frame. Between -1000 and 3 the middle is -498.5,
    // which rounds down to -499. After the last sample there is nothing to blend with, so 3 is
    // held for one more frame before silence.
    const std::int16_t expected[] = {0, 500, 1000, 0, -1000, -499, 3, 3, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << i;
        EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
    }
    // A looping voice interpolates across its end into its start.
    AudioMixer fast(88200);
    auto looping = VoiceOf(fast, 44100, 1, {100, 200, 300});
    fast.Play(*looping, true);
    const auto wrapped = MixFrames(fast, 8);
    // After 300 comes the mean of the last and the first sample, (300 + 100) / 2 = 200.
    const std::int16_t around[] = {100, 150, 200, 250, 300, 200, 100, 150};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(wrapped[2 * i], around[i]) << i;
}

TEST(AudioMixer, VoicesAddUpAndSaturate) {
    AudioMixer mixer(22050);
    auto a = VoiceOf(mixer, 22050, 1, {30000, -30000, 1000});
    auto b = VoiceOf(mixer, 22050, 2, {30000, 100, -30000, -100, 2000, 3000});
    mixer.Play(*a, false);
    mixer.Play(*b, false);
    const auto out = MixFrames(mixer, 3);
    // 30000 + 30000 is clipped to 32767 instead of wrapping to a negative number. The mono voice
    // adds to both channels: 30000 + 100 = 30100 on the right.
    EXPECT_EQ(out, (std::vector<std::int16_t>{32767, 30100, -32768, -30100, 3000, 4000}));
}

TEST(AudioMixer, VolumeAndPanScaleTheChannels) {
    AudioMixer mixer(22050);
    auto voice = VoiceOf(mixer, 22050, 1, std::vector<std::int16_t>(64, 20000));
    mixer.SetVolumePan(*voice, -600, -10000);
    mixer.Play(*voice, true);
    const auto out = MixFrames(mixer, 4);
    EXPECT_EQ(out[0], (20000 * 32846) >> 16);
    EXPECT_EQ(out[1], 0);
}

TEST(AudioMixer, LoopingWrapsAndCursorsFollow) {
    AudioMixer mixer(22050);
    mixer.SetWriteLead(3);
    auto voice = VoiceOf(mixer, 22050, 2, std::vector<std::int16_t>(20, 7)); // 10 frames of 4 bytes
    mixer.Play(*voice, true);
    EXPECT_EQ(mixer.Status(*voice), platform::kDsbStatusPlaying | platform::kDsbStatusLooping);
    // 23 frames are two passes of 10 and 3 more. The write cursor is 3 ahead, at 6; five frames
    // later play is at 8 and write at 11, which wraps to 1.
    MixFrames(mixer, 23);
    std::uint32_t play = 0, write = 0;
    mixer.Position(*voice, &play, &write);
    EXPECT_EQ(play, 3u * 4);
    EXPECT_EQ(write, 6u * 4);
    MixFrames(mixer, 5);
    mixer.Position(*voice, &play, &write);
    EXPECT_EQ(play, 8u * 4);
    EXPECT_EQ(write, 1u * 4); // the write cursor wraps too
    mixer.Stop(*voice);
    mixer.Position(*voice, &play, &write);
    EXPECT_EQ(write, play); // stopped: nothing is ahead
    EXPECT_EQ(mixer.Status(*voice), 0u);

    // Byte 31 is moved back to the start of its frame, 28, so that play does not start in the
    // middle of a sample.
    mixer.SetPosition(*voice, 4 * 7 + 3); // inside frame 7
    mixer.Position(*voice, &play, nullptr);
    EXPECT_EQ(play, 4u * 7);
}

// Skipping output frames moves every voice exactly as mixing them does.
TEST(AudioMixer, SkippingMatchesMixing) {
    AudioMixer mixed(44100), skipped(44100);
    // The rates give steps below, at and above one voice frame per output frame. The 30 samples
    // are 15 stereo frames, a loop that wraps several times within a chunk of 512. The two
    // one-shot voices end inside the chunks of 4000 and 100000.
    struct Spec {
        std::uint32_t rate;
        int channels;
        std::size_t samples;
        bool loop;
    } specs[] = {{22050, 1, 1001, true},
                 {11025, 2, 400, true},
                 {44100, 1, 5000, false},
                 {8000, 2, 30, true},
                 {48000, 1, 60000, false}};
    std::vector<std::shared_ptr<AudioMixer::Voice>> a, b;
    std::mt19937 random(3);
    for (const auto& s : specs) {
        std::vector<std::int16_t> data(s.samples);
        for (auto& v : data)
            v = static_cast<std::int16_t>(random() % 20000 - 10000);
        a.push_back(VoiceOf(mixed, s.rate, s.channels, data));
        b.push_back(VoiceOf(skipped, s.rate, s.channels, data));
        mixed.Play(*a.back(), s.loop);
        skipped.Play(*b.back(), s.loop);
    }
    for (std::size_t chunk : {1u, 7u, 512u, 513u, 4000u, 100000u}) {
        MixFrames(mixed, chunk);
        skipped.Skip(chunk);
        for (std::size_t i = 0; i < a.size(); ++i) {
            std::uint32_t pa, pb;
            mixed.Position(*a[i], &pa, nullptr);
            skipped.Position(*b[i], &pb, nullptr);
            EXPECT_EQ(pa, pb) << "voice " << i << " after " << chunk;
            EXPECT_EQ(mixed.Status(*a[i]), skipped.Status(*b[i])) << "voice " << i << " after " << chunk;
        }
    }
    // Position reports whole frames, so a difference in the fraction between two frames would show
    // only here, in the interpolated samples.
    EXPECT_EQ(MixFrames(mixed, 300), MixFrames(skipped, 300));
}

TEST(AudioMixer, LostVoicesAreSilentUntilRestored) {
    AudioMixer mixer(22050);
    auto voice = VoiceOf(mixer, 22050, 1, std::vector<std::int16_t>(8, 1000));
    mixer.Play(*voice, true);
    mixer.LoseAll();
    EXPECT_EQ(mixer.Status(*voice), platform::kDsbStatusBufferLost);
    mixer.Play(*voice, true); // refused while lost
    EXPECT_EQ(MixFrames(mixer, 2), std::vector<std::int16_t>(4, 0));
    // Clearing the loss keeps the samples: 1000 is heard again without a new Write.
    mixer.SetLost(*voice, false);
    mixer.Play(*voice, true);
    EXPECT_EQ(MixFrames(mixer, 1), (std::vector<std::int16_t>{1000, 1000}));
}

} // namespace
