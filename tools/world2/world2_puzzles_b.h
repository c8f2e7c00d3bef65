// The sample world's courtyard (place 9): a view of the patolli board, one of the skull rack that gives
// the second half of the poem once its poem is taken, and a niche holding the first half; the three
// puzzles' folders in "Data\Special" with their pictures, banks and sounds; the poem's labels, objects
// and collected text.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

// Into the built install and disc trees, after the rest of the world: the puzzles' files, and additions
// to the game's message, variable, collected-text, legend and script files (from the descriptions
// PuzzlesB.msg, .var, .min and .scp; its scene "Cour.wa2" is an item of world.txt). Throws std::runtime_error
// naming a file not written.
void WriteCourtyardPuzzles(const std::filesystem::path& descriptions, const std::filesystem::path& install,
                           const std::filesystem::path& disc);

} // namespace Velkgen::World2
