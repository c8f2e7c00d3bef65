// The APC writer against the decoder, and the decoder against an independent IMA ADPCM decoder
// (libsndfile) reading the same codes repacked as an IMA ADPCM WAV file.
#include "engine/media/adpcm.h"
#include "tests/engine/media/apc_fixtures.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// DecodeAll gives back an empty vector when the library is not initialised, so the tests that
// decode need this fixture. The WAV tests below only parse and write, and use plain TEST.
class ApcWriter : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Adpcm_Init(180), ADPCM_OK); }
};

// Signal-to-noise ratio in decibels, from the sums of squares: 30 means that the error has a
// thousandth of the signal's power. The noise is held at 1 or more, so a perfect copy does not
// divide by zero. The decoded vector must be at least as long as the reference, which the caller
// asserts first.
double SnrDb(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& decoded) {
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        signal += double(reference[i]) * reference[i];
        const double e = double(decoded[i]) - reference[i];
        noise += e * e;
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// The amplitude is the standard deviation, not the peak, so single values can pass 16 bits; they
// are clamped before the cast, which would be undefined for them. The rate stays at the default of
// PcmSound, as in Chirp.
apc_tool::PcmSound Noise(int channels, std::size_t frames, double amplitude) {
    apc_tool::PcmSound sound;
    sound.channels = channels;
    // A fixed seed gives the same noise on each run, so the limits below do not pass or fail by
    // chance.
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, amplitude);
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i)
        sound.samples.push_back(static_cast<std::int16_t>(std::clamp(gauss(random), -32768.0, 32767.0)));
    return sound;
}

// A sweep: the phase 2 * pi * (100 + 2000t) * t has the frequency 100 + 4000t, so 22050 frames go
// from 100 Hz to 4100 Hz. The second channel is one radian ahead, which makes a mix-up of the
// channels show.
apc_tool::PcmSound Chirp(int channels, std::size_t frames) {
    apc_tool::PcmSound sound;
    sound.channels = channels;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 22050;
        for (int c = 0; c < channels; ++c)
            sound.samples.push_back(static_cast<std::int16_t>(
                std::lround(16000 * std::sin(2 * M_PI * (100 + 2000 * t) * t + c))));
    }
    return sound;
}

TEST_F(ApcWriter, RoundTripsKeepTheSignal) {
    struct {
        const char* name;
        apc_tool::PcmSound sound;
        double minSnrDb;
    } cases[] = {
        {"sine mono", apc_test::Sine(22050, 1, 22050, 440, 20000), 30},
        {"sine stereo", apc_test::Sine(22050, 2, 22050, 1000, 8000), 25},
        {"chirp mono", Chirp(1, 22050), 20},
        {"chirp stereo", Chirp(2, 11025), 20},
        {"noise mono", Noise(1, 22050, 3000), 10},
        {"loud noise stereo", Noise(2, 11025, 12000), 10},
        {"odd length", apc_test::Sine(22050, 1, 1001, 300, 10000), 25},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> file;
        std::string error;
        ASSERT_TRUE(apc_tool::EncodeApc(c.sound, &file, &error)) << error;
        const std::size_t frames = c.sound.samples.size() / static_cast<std::size_t>(c.sound.channels);
        // A stereo frame fills one byte and two mono samples share one, so the 1001 samples of the
        // odd case take 501 bytes.
        EXPECT_EQ(file.size(), kApcHeaderSize + (c.sound.channels == 2 ? frames : (frames + 1) / 2))
            << c.name;
        int size, rate, stereo;
        ASSERT_EQ(Adpcm_GetPcmSize(file.data(), file.size(), &size, &rate, &stereo), ADPCM_OK);
        EXPECT_EQ(stereo, c.sound.channels - 1);
        // Only the sines set their rate; for the chirps and the noise this relies on the default
        // being 22050.
        EXPECT_EQ(rate, 22050);
        const auto decoded = apc_test::DecodeAll(file);
        // Fatal on purpose, because SnrDb reads decoded by the length of the original. For the odd
        // case it also shows that the unused last nibble does not come back as a sample.
        ASSERT_EQ(decoded.size(), c.sound.samples.size()) << c.name;
        EXPECT_GE(SnrDb(c.sound.samples, decoded), c.minSnrDb) << c.name;
    }
}

TEST_F(ApcWriter, FullScaleInputComesBackWithoutWrapping) {
    // A square wave at the limits drives the predictor past them; the output saturates instead of
    // jumping to the other end.
    apc_tool::PcmSound sound;
    // Starts at -32768 and changes sides every 50 samples.
    for (int i = 0; i < 4000; ++i)
        sound.samples.push_back((i / 50) % 2 ? 32767 : -32768);
    const auto decoded = apc_test::DecodeAll(apc_test::Encode(sound));
    ASSERT_EQ(decoded.size(), sound.samples.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const int distance = std::abs(int(decoded[i]) - sound.samples[i]);
        // Only the edges of the square take steps to reach the other side; a wrap would be a full swing.
        if (i % 50 > 25) {
            // Samples 26 to 49 of each half are compared, after the step size has had time to grow
            // and the predictor to cross over. A wrapped value would be off by about 65535.
            EXPECT_LT(distance, 2000) << i;
        }
    }
}

TEST_F(ApcWriter, RefusesOtherChannelCounts) {
    apc_tool::PcmSound sound;
    sound.channels = 3;
    // 30 samples are ten whole frames of three channels, so the count of channels is the only
    // thing to refuse.
    sound.samples.assign(30, 0);
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_FALSE(apc_tool::EncodeApc(sound, &file, &error));
    EXPECT_NE(error.find("3 channels"), std::string::npos);
}

// Builds a WAV file byte by byte, independent of WriteWav. The RIFF header takes 12 bytes, so the
// first chunk starts at byte 12; with the 8 + 16 bytes of "fmt " before it, the data chunk starts
// at 36. The messages expected below name these offsets. The length in the RIFF header stays 0, so
// the parser has to go by the size it is given.
std::vector<std::uint8_t> Wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                              const std::vector<std::uint8_t>& data, bool dataFirst = false) {
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const auto put16 = [&](std::uint32_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    const auto dataChunk = [&] {
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        put32(static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    };
    if (dataFirst)
        dataChunk();
    out.insert(out.end(), {'f', 'm', 't', ' '});
    put32(16);
    put16(tag);
    put16(channels);
    put32(8000);
    put32(8000u * channels * bits / 8);
    put16(static_cast<std::uint16_t>(channels * bits / 8));
    put16(bits);
    if (!dataFirst)
        dataChunk();
    return out;
}

TEST(ApcWriterWav, ReadsPcmWavFiles) {
    apc_tool::PcmSound sound;
    std::string error;
    // Little-endian pairs, left and right in turn: 01 00 is 1, ff ff is -1, 00 80 is -32768 and ff
    // 7f is 32767.
    const auto sixteen = Wav(1, 2, 16, {0x01, 0x00, 0xff, 0xff, 0x00, 0x80, 0xff, 0x7f});
    ASSERT_TRUE(apc_tool::ParseWav(sixteen.data(), sixteen.size(), "s.wav", &sound, &error)) << error;
    EXPECT_EQ(sound.rate, 8000u);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.samples, (std::vector<std::int16_t>{1, -1, -32768, 32767}));
    // 8-bit WAV samples are unsigned with 128 as silence, and become (v - 128) * 256: 0xff gives
    // 127 * 256 = 32512. The same sound object is used again, so parsing must replace the old
    // samples.
    const auto eight = Wav(1, 1, 8, {0x80, 0x00, 0xff});
    ASSERT_TRUE(apc_tool::ParseWav(eight.data(), eight.size(), "e.wav", &sound, &error)) << error;
    EXPECT_EQ(sound.samples, (std::vector<std::int16_t>{0, -32768, 32512}));
}

TEST(ApcWriterWav, RefusalsNameTheFileTheChunkAndTheOffset) {
    // The chunk header still says 100 bytes after the last 10 are removed.
    auto cut = Wav(1, 1, 16, std::vector<std::uint8_t>(100));
    cut.erase(cut.end() - 10, cut.end());
    struct {
        std::vector<std::uint8_t> file;
        const char* message;
    } cases[] = {
        {{'R', 'I', 'F', 'X'}, "x.wav: RIFF header at byte 0: not a RIFF WAVE file"},
        {Wav(0x11, 1, 4, {1, 2}),
         "x.wav: \"fmt \" chunk at byte 12: format 17 is not PCM (it takes PCM: format 1, or format 65534 of "
         "sub-format 1)"},
        {Wav(1, 3, 16, {1, 2}), "x.wav: \"fmt \" chunk at byte 12: 3 channels of 16 bits"},
        {Wav(1, 1, 16, {1, 2}, true), "x.wav: \"data\" chunk at byte 12: comes before the \"fmt \" chunk"},
        {cut, "x.wav: \"data\" chunk at byte 36: length 100 runs past the end of the file"},
    };
    for (const auto& c : cases) {
        apc_tool::PcmSound sound;
        std::string error;
        EXPECT_FALSE(apc_tool::ParseWav(c.file.data(), c.file.size(), "x.wav", &sound, &error));
        // rfind from position 0 can match only at the very start, so this accepts any error that
        // begins with the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// The extensible format (65534) with PCM samples of 8 or 16 bits reads as the plain format does; another
// sub-format, or an extension cut short, is refused with what is taken.
TEST(ApcWriterWav, ReadsTheExtensibleFormatOfPcmSamples) {
    apc_tool::PcmSound pcm;
    pcm.channels = 2;
    // A ramp from -32000 to 49 * 1300 - 32000 = 31700, which stays within 16 bits and uses nearly
    // the whole range.
    for (int i = 0; i < 50; ++i)
        pcm.samples.push_back(static_cast<std::int16_t>(i * 1300 - 32000));
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        apc_tool::WavWriteOptions options;
        options.bits = bits;
        const std::vector<std::uint8_t> plain = apc_tool::WriteWav(pcm, options);
        options.extensible = true;
        const std::vector<std::uint8_t> extensible = apc_tool::WriteWav(pcm, options);
        apc_tool::PcmSound fromPlain, fromExtensible;
        std::string error;
        ASSERT_TRUE(apc_tool::ParseWav(plain.data(), plain.size(), "p.wav", &fromPlain, &error)) << error;
        ASSERT_TRUE(
            apc_tool::ParseWav(extensible.data(), extensible.size(), "x.wav", &fromExtensible, &error))
            << error;
        EXPECT_EQ(fromExtensible.bits, bits);
        EXPECT_EQ(fromExtensible.channels, 2);
        // Compared with the plain file and not with pcm, because writing 8 bits loses the low part
        // of the samples.
        EXPECT_EQ(fromExtensible.samples, fromPlain.samples);
    }

    apc_tool::WavWriteOptions options;
    options.extensible = true;
    const std::vector<std::uint8_t> good = apc_tool::WriteWav(pcm, options);
    // The body of the "fmt " chunk starts at 20, after the 12 bytes of RIFF header and 8 of chunk
    // header. In it the size of the extension is at 16 and the sub-format at 24.
    constexpr std::size_t kSubFormat = 20 + 24, kExtensionSize = 20 + 16;
    std::vector<std::uint8_t> floats = good, cut = good;
    floats[kSubFormat] = 3;
    // Only the size field is cleared and the bytes of the extension stay in place, so the refusal
    // has to come from the stated size.
    cut[kExtensionSize] = 0;
    const struct {
        std::vector<std::uint8_t> file;
        const char* message;
    } refused[] = {
        {floats, "x.wav: \"fmt \" chunk at byte 12: format 65534 of sub-format 3 is not PCM (it takes PCM: "
                 "format 1, or format 65534 of sub-format 1)"},
        {cut,
         "x.wav: \"fmt \" chunk at byte 12: format 65534 without its 22 bytes of extension (it takes PCM: "
         "format 1, or format 65534 of sub-format 1)"},
    };
    for (const auto& c : refused) {
        apc_tool::PcmSound sound;
        std::string error;
        EXPECT_FALSE(apc_tool::ParseWav(c.file.data(), c.file.size(), "x.wav", &sound, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(ApcWriter, LibsndfileDecodesTheSameCodesToTheSameSamples) {
    // Whole blocks of samples.
    constexpr int kCodesPerBlock = 504;
    // A block of 504 codes takes 252 bytes per channel, or 256 with the channel's 4-byte header.
    // 504 is also a multiple of 8, as IMA WAV stereo interleaves the channels in groups of eight
    // codes.
    constexpr int kBlocks = 20;
    constexpr std::size_t frames = kBlocks * kCodesPerBlock;
    struct {
        const char* name;
        apc_tool::PcmSound sound;
    } cases[] = {
        {"sine mono", apc_test::Sine(22050, 1, frames, 440, 12000)},
        {"chirp stereo", Chirp(2, frames)},
        {"noise mono", Noise(1, frames, 4000)},
        {"noise stereo", Noise(2, frames, 4000)},
    };
    for (const auto& c : cases) {
        const int channels = c.sound.channels;
        const auto apc = apc_test::Encode(c.sound);
        const auto ours = apc_test::DecodeAll(apc);
        ASSERT_EQ(ours.size(), frames * static_cast<std::size_t>(channels));
        // Our predictor runs on past 16 bits, while an IMA decoder normally clamps its own, so
        // after clipping the two would differ without either misreading a code. The limits
        // themselves are excluded because a saturated sample looks just like them.
        for (std::int16_t s : ours)
            ASSERT_TRUE(s > -32768 && s < 32767)
                << c.name << ": the comparison needs a signal that does not clip";

        const auto wav = apc_tool::RepackAsImaAdpcmWav(apc, kCodesPerBlock);
        constexpr int samplesPerBlock = kCodesPerBlock + 1; // the block's header sample, then its codes
        int wavChannels = 0;
        const auto theirs = apc_test::DecodeWithSndfile(wav, &wavChannels);
        ASSERT_EQ(wavChannels, channels) << c.name;
        ASSERT_EQ(theirs.size(), std::size_t(kBlocks) * samplesPerBlock * channels) << c.name;
        int mismatches = 0;
        for (int b = 0; b < kBlocks; ++b)
            for (int k = 1; k < samplesPerBlock; ++k)
                for (int ch = 0; ch < channels; ++ch) {
                    // k starts at 1 to skip the block's header sample, which no code produced. For
                    // mono, block 1 and k = 1 this is 505 + 1 = 506 in their samples and 504 in
                    // ours.
                    const std::size_t theirIndex = (std::size_t(b) * samplesPerBlock + k) * channels + ch;
                    const std::size_t ourIndex = (std::size_t(b) * kCodesPerBlock + k - 1) * channels + ch;
                    // Every mismatch is counted but only the first four are printed, so a decoder
                    // that drifts apart does not flood the log.
                    if (theirs[theirIndex] != ours[ourIndex] && ++mismatches < 5)
                        ADD_FAILURE() << c.name << ": block " << b << " sample " << k << " channel " << ch
                                      << ": " << theirs[theirIndex] << " against ours " << ours[ourIndex];
                }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

} // namespace
