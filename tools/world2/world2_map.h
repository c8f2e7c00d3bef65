// The sample world's district map: the scene files of the five districts (the village with views that
// open the map, the two labelled pictures and a numbered save), the map's picture and lit districts, the
// two pictures, their labels, the districts' access variables and their sections of the main script, and
// the map's music and ambience.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

// Into the built install and disc trees, after the rest of the world; the texts from the descriptions
// are added to the game's message, variable and script files. Throws std::runtime_error naming a file
// not written.
void WriteDistrictWorld(const std::filesystem::path& descriptions, const std::filesystem::path& install,
                        const std::filesystem::path& disc);

} // namespace Velkgen::World2
