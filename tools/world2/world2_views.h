// The sample world's views: the scene files "Temple.wa2" and "Garden.wa2" with click zones of every type,
// the six JPEG faces of each view's panorama, and the overlay picture a script shows over the view.
#pragma once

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
// The ways between a place's views, added to the view last added: "Next" on the right leads to the next
// view and "Previous" on the left to the one before (zones of type 1, each named, whose number is the view
// they lead to).
void AddWays(scene_tool::WamWriter& writer, std::int32_t previous, std::int32_t next);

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

// Scene files into game ("Data\Game"), faces into warp ("Data\Warp" of the disc), the overlay bank into
// spr ("Data\Spr"). Throws std::runtime_error naming a file not written.
void WriteViews(const std::filesystem::path& game, const std::filesystem::path& warp,
                const std::filesystem::path& spr);

} // namespace Velkgen::World2
