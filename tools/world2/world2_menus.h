// The sample world's menus: the main menu's three page backgrounds and its banks, the list menu's and the
// credits' background and buttons, the menus' messages and the credits text and its names. The archive
// (place 11), whose shelf marks the collected texts and whose stone of the end ends the game with the
// credits, is an item of world.txt.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

inline constexpr const char* kArchiveScene = "Archive";
inline constexpr int kArchiveView = 110;

// Into the built install tree, after the rest of the world; the texts from the descriptions are added
// to the game's message, collected-text and script files. Throws std::runtime_error naming a file not
// written.
void WriteMenuWorld(const std::filesystem::path& descriptions, const std::filesystem::path& install);

} // namespace Velkgen::World2
