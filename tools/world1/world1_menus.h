// What the sample world's menus and view show of the interface: the interface bank with the three
// cursor animations, and the pictures behind the credits pages.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Velkgen::World1 {

// "interfac.spr": sprite 0 the inventory bar's background, frames 1-12, 13-24 and 25-39 the three cursor
// animations (a ring with a dot going round: green over places, yellow and red over things and
// characters), sprite 40 the free cursor, and numbered squares to 47.
void WriteInterfaceBank(const std::filesystem::path& path);

// "f_cred01.tga" to "f_credNN.tga" in the folder: 640 x 480 gradients, each of its own colours, with
// its number. Returns the backgrounds' names, in order.
std::vector<std::string> WriteCreditsBackgrounds(const std::filesystem::path& folder, int count);

// Every bank and background the menu pages name, into the menu sprite folder: the cursor "curseur.spr",
// the pages' backgrounds, panels, buttons (20 frames each for the animated ones), sliders and the save
// thumbnails "save.spr". Returns the names of the pages' backgrounds, in order.
std::vector<std::string> WriteMenuBanks(const std::filesystem::path& folder);

} // namespace Velkgen::World1
