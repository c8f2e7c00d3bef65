// The sample world's workshop (place 8, views 80-89): the shields and the tribute puzzles' folders with
// their pictures, sprite banks, sounds and musics, the colour objects with their sprites and legends, the
// heaps' labels, and its script sections (its scene file "Atelier.wa2" is an item of world.txt): the views
// that give the colours, ask for a hint, open both puzzles, and the door that opens once both are solved.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

// Piece colours of the shields by piece number (0-4 colours, 5 plain, 6 the special big piece), RGB.
inline constexpr int kShieldColours[7][3] = {{30, 30, 34},  {30, 45, 150},   {120, 180, 235}, {235, 210, 40},
                                             {205, 45, 35}, {238, 232, 215}, {60, 160, 70}};

// "Data\Special\PuzlBclr" and "Data\Special\PuzlTrib" into the folders given (pictures, banks, sounds).
void WriteShieldsFolder(const std::filesystem::path& folder);
void WriteTributeFolder(const std::filesystem::path& folder);

// Everything above into the built install and disc trees, after the rest of the world; the texts from
// the descriptions are added to the game's message, variable, legend and script files. Throws
// std::runtime_error naming a file not written.
void WritePuzzlesWorldA(const std::filesystem::path& descriptions, const std::filesystem::path& install,
                        const std::filesystem::path& disc);

} // namespace Velkgen::World2
