// Writes the canoe's river file ("traj_pirog.txt"): one entry a point, "$Mesh:" and its name, then the
// point's x, y and z between brackets. The sample river runs round the board's ring from the source
// "X9E1" on tile 8 back to tile 8, past the seven stones in their order, each tile's points written at
// the tile's home position (tile k on position k, not turned).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::Tools {

struct RiverPoint {
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The world centre of a board position (the same values the puzzle turns tiles about).
std::array<float, 3> PirogCentre(int position);

// Which tile lies on each position when the board is solved: tiles 8, 7, 3, 6, 5, 2, 1, 0 round the ring
// from position 8 and tile 4 in the middle.
const std::array<int, 9>& PirogSolvedTiles();

// The sample river, in file order; tile 4 has no points.
std::vector<RiverPoint> PirogSampleRiver();

// The file's text; points whose name is longer than 8 characters are written as given.
std::string PirogRiverText(const std::vector<RiverPoint>& points);

} // namespace Velkgen::Tools
