// The sample world's views: the faces of a view's panorama that world.txt lists, the square click zones of
// the tests' scenes, and the overlay picture a script shows over the view.
#pragma once

#include "tools/hnm/picture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scene_tool {
class WamWriter;
}

namespace Velkgen::World2 {

// The points of a square click zone of directions around (x, y, z) (a unit direction), size across at
// the distance 10 of the cube's faces, wound so that the direction lies inside.
void AddSquareZone(scene_tool::WamWriter& writer, float x, float y, float z, float size);

// The kinds of panorama the game reads: six ".jpg" faces, one ".jp6" file, six ".tga" faces, or a
// panorama file named as the view (its faces 512 pixels across).
enum class PanoramaKind { SixJpg, Jp6, SixTga, PanoramaFile };
// A face (0-5: ft, bk, up, dn, lf, rt) size pixels across, RGB rows top first: a wall of the tint around
// a doorway.
std::vector<std::uint8_t> FaceRgb(int size, int face, const std::array<int, 3>& tint);
// The face's size in the kind.
int FaceSize(PanoramaKind kind);
// The six faces of a view's panorama in the kind (256 x 256 JPEG faces by default) into warp.
void WriteFaces(const std::filesystem::path& warp, const std::string& view, const std::array<int, 3>& tint,
                PanoramaKind kind = PanoramaKind::SixJpg);
// The six pictures (ft, bk, up, dn, lf, rt; square, of one size, 512 pixels across for a panorama file) as
// the view's panorama of the kind into warp.
void WritePanorama(const std::filesystem::path& warp, const std::string& view,
                   const std::array<HnmTool::RgbPicture, 6>& pictures, PanoramaKind kind);

// The overlay bank "Plan.spr" into spr ("Data\Spr"). Throws std::runtime_error naming a file not written.
void WriteViewOverlay(const std::filesystem::path& spr);

} // namespace Velkgen::World2
