// The sample world's sounds, items of world.txt: musics and ambiences streamed from "Data\Music", effects in
// "Data\Sound" and voices in "Data\Dialog", two sine tones under a slow swell, as APC (22050 Hz) or WAV.
#pragma once

#include "tools/apc/apc_writer.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Velkgen::World2 {

// The tones: seconds long, left and right in Hz (the left alone for one channel), level the peak of 32767.
struct SoundTones {
    double seconds = 1;
    double left = 440, right = 440;
    double level = 6000;
    int channels = 2;
};

// Writes the file, APC or, for a name ending in ".wav", WAV; throws std::runtime_error naming it when it
// cannot be written.
void WriteSound(const std::filesystem::path& path, const SoundTones& tones);

// The sound of a WAV a modder's tools wrote: 8 or 16 bits, mono or stereo, of the plain or the extensible
// format. Throws std::runtime_error saying why the file cannot be taken: it is not there, the WAV reader
// refuses it (naming the chunk and its offset), it holds no sample, or its rate is one the game does not
// play.
apc_tool::PcmSound ReadWav(const std::filesystem::path& wav);
// What ReadWav throws for a WAV of no sample (0 s).
struct EmptySound : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The APC file of the WAV at its own rate; throws as ReadWav does.
std::vector<std::uint8_t> ApcFromWav(const std::filesystem::path& wav);

} // namespace Velkgen::World2
