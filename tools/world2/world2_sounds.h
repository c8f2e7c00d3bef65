// The sample world's sounds, items of world.txt: musics and ambiences streamed from "Data\Music", effects in
// "Data\Sound" and voices in "Data\Dialog", two sine tones under a slow swell, as APC (22050 Hz) or WAV.
#pragma once

#include <filesystem>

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

} // namespace Velkgen::World2
