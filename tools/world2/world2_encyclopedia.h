// The sample world's encyclopaedia: the page file "Nelom.dem" (the root "IDX", six tab pages, subjects
// and entries with pictures, captions, blocks and links), the alphabetical index "nelom.dei", the index
// and page backgrounds and every button bank of the screen, and the pages' pictures in "Data\Doczone".
#pragma once

#include "tools/hypertext/hypertext_writer.h"

#include <filesystem>
#include <vector>

namespace Velkgen::World2 {

// The world's pages, as written into "Nelom.dem".
std::vector<Tools::HyperTextPage> EncyclopediaPages();

// game: "Data\Game"; spr: "Data\Spr"; doczone: the disc's "Data\Doczone".
void WriteEncyclopedia(const std::filesystem::path& game, const std::filesystem::path& spr,
                       const std::filesystem::path& doczone);

} // namespace Velkgen::World2
