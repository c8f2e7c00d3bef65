// Small APC files and test signals for the sound tests.
#pragma once

#include "engine/media/adpcm.h"
#include "tools/apc/apc_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace apc_test {

// A file of the given header fields and ADPCM bytes.
inline std::vector<std::uint8_t> ApcFile(std::uint32_t samples, std::uint32_t rate, std::int32_t left,
                                         std::int32_t right, bool stereo,
                                         const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> file(kApcHeaderSize);
    Adpcm_Header h;
    h.samples = samples;
    h.rate = rate;
    h.predictor[0] = left;
    h.predictor[1] = right;
    h.flags = stereo ? kApcFlagStereo : 0;
    Adpcm_WriteHeader(h, file.data());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A sine of the frequency in every channel (the right one a quarter period later), interleaved.
inline apc_tool::PcmSound Sine(std::uint32_t rate, int channels, std::size_t frames, double frequency,
                               double amplitude) {
    apc_tool::PcmSound sound;
    sound.rate = rate;
    sound.channels = channels;
    sound.samples.resize(frames * static_cast<std::size_t>(channels));
    const double w = 2 * M_PI * frequency / rate;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            sound.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(
                    std::lround(amplitude * std::sin(w * static_cast<double>(i) + c * M_PI / 2)));
    return sound;
}

inline std::vector<std::uint8_t> Encode(const apc_tool::PcmSound& sound) {
    std::vector<std::uint8_t> file;
    std::string error;
    apc_tool::EncodeApc(sound, &file, &error);
    return file;
}

// The whole PCM of a file, through Adpcm_GetPcmSize and Adpcm_DecodeBuffer.
inline std::vector<std::int16_t> DecodeAll(const std::vector<std::uint8_t>& file) {
    int size = 0, rate = 0, stereo = 0;
    if (Adpcm_GetPcmSize(file.data(), file.size(), &size, &rate, &stereo) != ADPCM_OK)
        return {};
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(size) / 2);
    Adpcm_DecodeBuffer(file.data(), file.size(), pcm.data(), static_cast<std::size_t>(size));
    return pcm;
}

// The samples libsndfile decodes from an IMA ADPCM WAV file (see RepackAsImaAdpcmWav): an independent
// decoder of the same codes.
inline std::vector<std::int16_t> DecodeWithSndfile(const std::vector<std::uint8_t>& wav, int* channels) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("apc_oracle_" + std::to_string(::getpid()) + "_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<std::int16_t> pcm;
    if (file != nullptr) {
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_IMA_ADPCM);
        *channels = info.channels;
        pcm.resize(static_cast<std::size_t>(info.frames * info.channels));
        pcm.resize(static_cast<std::size_t>(sf_readf_short(file, pcm.data(), info.frames) * info.channels));
        sf_close(file);
    } else {
        ADD_FAILURE() << sf_strerror(nullptr);
    }
    std::filesystem::remove(path);
    return pcm;
}

} // namespace apc_test
