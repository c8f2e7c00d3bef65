/*
 * Synthesises tones as 16-bit samples and writes them as WAV or APC, and turns an existing WAV
 * into APC bytes. WriteSound takes its PCM from Tones and picks the encoder by the path's
 * extension, while ApcFromWav takes its PCM from ReadWav and returns the bytes without writing a
 * file. The encoder, parser and file writer report failure by a false result and a text, which
 * becomes a std::runtime_error here.
 */
#include "tools/world2/world2_sounds.h"

#include "engine/media/adpcm.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"
#include "tools/command_line/command_line.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

// Seconds of two sine tones, one a side, under a slow swell that starts and ends at silence.
apc_tool::PcmSound Tones(double seconds, double left, double right, double level, int channels = 2) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = channels;
    // The count is truncated, so under 1/22050 s there are no frames and the loop, with its
    // division by frames, never runs.
    const std::size_t frames = static_cast<std::size_t>(22050 * seconds);
    sound.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 22050;
        // Half a sine period over the whole sound: 0 at the first frame, 1 at the middle one. Both
        // factors stay within 1, so a level up to 32767 fits the 16-bit sample.
        const double swell =
            std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(frames));
        const double a = level * swell * std::sin(2 * std::numbers::pi * left * t);
        const double b = level * swell * std::sin(2 * std::numbers::pi * right * t);
        // Samples are interleaved: in stereo, frame 5 fills samples 10 and 11; in mono, the left
        // tone alone fills sample 5.
        sound.samples[i * static_cast<std::size_t>(channels)] = static_cast<std::int16_t>(a);
        if (channels == 2)
            sound.samples[i * 2 + 1] = static_cast<std::int16_t>(b);
    }
    return sound;
}

void WriteApc(const fs::path& path, const apc_tool::PcmSound& sound) {
    std::vector<std::uint8_t> apc;
    std::string error;
    if (!apc_tool::EncodeApc(sound, &apc, &error) || !apc_tool::WriteWholeFile(path.string(), apc, &error))
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
}

} // namespace

void WriteSound(const fs::path& path, const SoundTones& tones) {
    const apc_tool::PcmSound sound =
        Tones(tones.seconds, tones.left, tones.right, tones.level, tones.channels);
    // The match is exact: ".WAV" in capitals, or no extension, gives an APC file.
    if (path.extension() != ".wav") {
        WriteApc(path, sound);
        return;
    }
    std::string error;
    if (!apc_tool::WriteWholeFile(path.string(), apc_tool::WriteWav(sound), &error))
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
}

apc_tool::PcmSound ReadWav(const fs::path& wav) {
    if (const std::string fault = Tools::InputFileFault(wav); !fault.empty())
        throw std::runtime_error(fault);
    apc_tool::PcmSound sound;
    std::string error;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = Tools::ReadBoundedFile<std::vector<std::uint8_t>>(wav, Tools::input_bounds::kWavSound);
    } catch (const Tools::InputTooLarge& e) {
        throw std::runtime_error("it " + e.fault());
    }
    if (!apc_tool::ParseWav(bytes.data(), bytes.size(), wav.string(), &sound, &error))
        throw std::runtime_error(error);
    // Tested before the rate, so an empty WAV with an unplayable rate still throws EmptySound.
    // That type is a std::runtime_error, so a caller telling it apart must catch it first.
    if (sound.samples.empty())
        throw EmptySound("it holds no sample (0 s)");
    if (sound.rate < kApcLowestRate || sound.rate > kApcHighestRate)
        throw std::runtime_error("its rate " + std::to_string(sound.rate) + " Hz is outside the " +
                                 std::to_string(kApcLowestRate) + "-" + std::to_string(kApcHighestRate) +
                                 " Hz the game plays");
    return sound;
}

std::vector<std::uint8_t> ApcFromWav(const fs::path& wav) {
    std::vector<std::uint8_t> apc;
    std::string error;
    if (!apc_tool::EncodeApc(ReadWav(wav), &apc, &error))
        throw std::runtime_error(error);
    return apc;
}

} // namespace Velkgen::World2
