// The sample world's views: the scene files "Temple.wa2" and "Garden.wa2" with click zones of every type,
// the six JPEG faces of each view's panorama, and the overlay picture a script shows over the view.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace scene_tool {
class WamWriter;
}

namespace Velkgen::World2 {

// The points of a square click zone of directions around (x, y, z) (a unit direction), size across at
// the distance 10 of the cube's faces, wound so that the direction lies inside.
void AddSquareZone(scene_tool::WamWriter& writer, float x, float y, float z, float size);

// The six JPEG faces of a view ("TP0001" gives "TPft0001.jpg" ...) into warp: walls of the tint with
// a doorway in each middle.
void WriteFaces(const std::filesystem::path& warp, const std::string& view, const std::array<int, 3>& tint);

// Scene files into game ("Data\Game"), faces into warp ("Data\Warp" of the disc), the overlay bank into
// spr ("Data\Spr"). Throws std::runtime_error naming a file not written.
void WriteViews(const std::filesystem::path& game, const std::filesystem::path& warp,
                const std::filesystem::path& spr);

} // namespace Velkgen::World2
