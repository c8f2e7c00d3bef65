// The sample world's views: the scene files "Temple.wa2" and "Garden.wa2" with click zones of every type,
// the six JPEG faces of each view's panorama, and the overlay picture a script shows over the view.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

// Scene files into game ("Data\Game"), faces into warp ("Data\Warp" of the disc), the overlay bank into
// spr ("Data\Spr"). Throws std::runtime_error naming a file not written.
void WriteViews(const std::filesystem::path& game, const std::filesystem::path& warp,
                const std::filesystem::path& spr);

} // namespace Velkgen::World2
