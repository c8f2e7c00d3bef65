// The sample world's encyclopaedia: the index and page backgrounds and every button bank of the screen,
// drawn here; the pictures of its pages in "Data\Doczone", drawn from world.txt's picture items; and its
// pages, the description "Encyclopedia.txt" (the root "IDX", six tab pages, subjects and entries with
// pictures, captions, blocks and links) that world.txt's pages item writes into "Nelom.dem" and
// "nelom.dei".
#pragma once

#include "tools/hypertext/hypertext_writer.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace Velkgen::World2 {

// The world's pages, read from the descriptions' folder, as written into "Nelom.dem".
std::vector<Tools::HyperTextPage> EncyclopediaPages(const std::string& descriptions);

// A page's picture: a JPEG of w x h pixels shading from the tint, the label in its top-left corner.
void WriteDocPicture(const std::filesystem::path& path, int w, int h, const std::array<int, 3>& tint,
                     const std::string& label);

// The backgrounds and button banks into spr ("Data\Spr").
void WriteEncyclopediaScreens(const std::filesystem::path& spr);

} // namespace Velkgen::World2
