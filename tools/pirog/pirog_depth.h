// The canoe's tile pictures and depth renders, made from one height field per tile so that the picture
// and the depth of a tile agree. Each pixel of the puzzle's parallel camera is cast onto the tile's
// ground: the render holds w = 1/z of the first point hit (z along the camera's view), 0 where the ray
// misses the tile; the tile's sprite is the same hits coloured by their height, cut out where the puzzle
// cuts the sprite's depth window.
//
// The puzzle draws a tile's picture and depth window 1 pixel left of and 21 pixels above the place it
// cuts them from (the cut position against the sprite's corner on the board), so a render casts the pixel
// that lies that far up and left for the puzzle's camera: on the board the tiles then stand where the
// camera draws the stones and the canoe.
#pragma once

#include "engine/3d/camera.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace Velkgen::Tools {

inline constexpr int kPirogRenderWidth = 640;
inline constexpr int kPirogRenderHeight = 480;
inline constexpr int kPirogSprites = 33;
inline constexpr int kPirogShiftX = 1;
inline constexpr int kPirogShiftY = 21;
// Half the side of a tile's square, in world units.
inline constexpr float kPirogTileHalf = 49.58f;
// The level of the river points.
inline constexpr float kPirogWaterZ = -26.409489f;

// The ground's world z at (x, y) of a tile lying unturned at its home position; asked only inside the
// tile's square.
using PirogHeightField = std::function<float(int tile, float x, float y)>;

// The sample ground: water a little below the river's points, banks rising away from them; tile 4,
// without river, a plateau.
PirogHeightField PirogSampleField();

// The puzzle's camera: the engine's camera for a 640 x 480 screen, parallel, focal lengths 1.52, set at
// its fixed pose. The render camera is the same with its centre moved by the shift above.
void PirogPuzzleCamera(Camera& camera);
void PirogRenderCamera(Camera& camera);

// A sprite's tile (sprite 32 is tile 8) and the rotation it shows.
int PirogSpriteTile(int sprite);
int PirogSpriteRotation(int sprite);

// Where the puzzle cuts a sprite's window out of its render, and the size of the sprite (and window).
std::array<int, 2> PirogCutCorner(int sprite);
std::array<int, 2> PirogSpriteSize(int sprite);

// One render: row by row, kPirogRenderWidth x kPirogRenderHeight.
struct PirogRender {
    std::vector<float> w;      // 1/z of the hit, 0 none
    std::vector<float> ground; // the hit's world z (valid where w is not 0)
};

// The render of one sprite: the tile at its home position, turned as the puzzle turns its river points
// (each quarter turn by -pi/2 about the position's centre), its field sampled every world unit and
// interpolated between.
PirogRender PirogRenderSprite(const Camera& renderCamera, int sprite, const PirogHeightField& field);

// The sprite's picture (RGBA, row by row) cut out of its render: ground coloured by height, transparent
// where the render has no depth.
std::vector<std::uint8_t> PirogSpritePicture(const PirogRender& render, int sprite);

// Writes the 33 renders "pz<A-D><tile + 1>0001.zbf" into zbfFolder (deleting the ".zb" caches there) and
// the ground sprites "SolPirog.spr" into sprPath. Throws std::runtime_error when a file cannot be written.
void PirogWriteTiles(const std::filesystem::path& zbfFolder, const std::filesystem::path& sprPath,
                     const PirogHeightField& field);

} // namespace Velkgen::Tools
