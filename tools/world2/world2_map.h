// The sample world's district map: the map's picture and lit districts, the two labelled pictures, their
// labels, the districts' access variables and their sections of the main script, and the map's music and
// ambience. The five districts' scene files (the village with views that open the map, the two pictures
// and a numbered save) and their faces are items of world.txt.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace Velkgen::World2 {

// Into the built install and disc trees, after the rest of the world; the texts from the descriptions
// are added to the game's message, variable and script files. Throws std::runtime_error naming a file
// not written.
void WriteDistrictWorld(const std::filesystem::path& descriptions, const std::filesystem::path& install,
                        const std::filesystem::path& disc);

// The tint of the village's view (1-4), as world.txt gives it: each view's walls differ, so that no view's
// faces pass for another's. The first view's panorama is six ".jpg" faces, the second's a ".jp6" file, the
// third's six
// ".tga" faces and the fourth's a panorama file.
std::array<int, 3> VillageTint(std::int32_t view);

} // namespace Velkgen::World2
