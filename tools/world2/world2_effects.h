// The sample world's shrine, where a script runs the four view effects in turn: the scene file
// "Shrine.wa2" with its two views (70 and 71, each with a door to the other in front), their faces, and
// their script sections and variables added to "Nelom.scp" and "Nelom.var".
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

inline constexpr const char* kShrineScene = "Shrine";
inline constexpr int kShrineView = 70;
inline constexpr int kShrineCell = 71;

// descriptions: the folder of "Effects.scp" and "Effects.var"; game: "Data\Game" of the install tree,
// whose "Nelom.scp" and "Nelom.var" are already written; warp: "Data\Warp" of the disc. Throws
// std::runtime_error naming a file not written.
void WriteEffectsViews(const std::filesystem::path& descriptions, const std::filesystem::path& game,
                       const std::filesystem::path& warp);

} // namespace Velkgen::World2
