// The sample world's shrine, where a script runs the four view effects in turn: the script sections and
// variables of its two views added to "Nelom.scp" and "Nelom.var". Its scene file "Shrine.wa2" (views 70
// and 71, each with a door to the other in front, the cell with a screen that plays a movie) and their
// faces are items of world.txt; the names below are the scene's, for the tests.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

inline constexpr const char* kShrineScene = "Shrine";
inline constexpr int kShrineView = 70;
inline constexpr int kShrineCell = 71;
// The cell's screen: the script's zone, whose click plays "Shrine.hnm", in the direction (x, 0, z).
inline constexpr const char* kShrineScreen = "Screen";
inline constexpr float kShrineScreenX = -0.5145f;
inline constexpr float kShrineScreenZ = 0.8575f;

// descriptions: the folder of "Effects.scp" and "Effects.var"; game: "Data\Game" of the install tree,
// whose "Nelom.scp" and "Nelom.var" are already written. Throws std::runtime_error naming a file not
// written.
void WriteEffectsViews(const std::filesystem::path& descriptions, const std::filesystem::path& game);

} // namespace Velkgen::World2
