#include "tools/world2/world2_sounds.h"

#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"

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
    const std::size_t frames = static_cast<std::size_t>(22050 * seconds);
    sound.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 22050;
        const double swell =
            std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(frames));
        const double a = level * swell * std::sin(2 * std::numbers::pi * left * t);
        const double b = level * swell * std::sin(2 * std::numbers::pi * right * t);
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

void WriteSounds(const fs::path& data) {
    for (const char* folder : {"Music", "Sound", "Dialog"})
        fs::create_directories(data / folder);
    // Three musics of the list and two ambiences of the table, each longer than the player's ring.
    WriteApc(data / "Music" / "theme.apc", Tones(4, 220, 330, 6000));
    WriteApc(data / "Music" / "credits.apc", Tones(4, 262, 392, 6000));
    // The village's piece, which the list starts after a silence.
    WriteApc(data / "Music" / "village.apc", Tones(4, 440, 660, 6000));
    WriteApc(data / "Music" / "wind.apc", Tones(3, 110, 113, 3000));
    WriteApc(data / "Music" / "water.apc", Tones(3, 150, 155, 3000));
    // Effects: a WAV bell and an APC drop.
    std::string error;
    if (!apc_tool::WriteWholeFile((data / "Sound" / "bell.wav").string(),
                                  apc_tool::WriteWav(Tones(0.5, 880, 880, 8000, 1)), &error))
        throw std::runtime_error("cannot write the bell: " + error);
    WriteApc(data / "Sound" / "drop.apc", Tones(0.3, 600, 640, 8000));
    // A voice for the dialogue.
    WriteApc(data / "Dialog" / "hello.apc", Tones(1, 180, 180, 7000, 1));
}

} // namespace Velkgen::World2
