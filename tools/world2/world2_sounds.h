// The sample world's sounds: musics and ambiences streamed from "Data\Music", effects in "Data\Sound" and a
// voice in "Data\Dialog", all made here (APC at 22050 Hz stereo, and one WAV effect).
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

// Writes them under the data folder of the disc; throws std::runtime_error naming a file not written.
void WriteSounds(const std::filesystem::path& data);

} // namespace Velkgen::World2
