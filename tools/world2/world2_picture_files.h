// Pictures a modder's tools write, read for the world: JPEG, PNG, or TGA (colour-mapped or true colour, 8,
// 15, 16, 24 or 32 bits, raw or run-length, rows stored top-down or bottom-up).
#pragma once

#include "tools/hnm/picture.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace Velkgen::World2 {

// The picture in the file, rows top first whatever the file's order. A JPEG or PNG is known by its first
// bytes, a TGA by its name's ".tga". Throws std::runtime_error saying why the file cannot be taken
// (it does not open, its data is damaged, it is wider or taller than limit), before the pixels of a
// picture too large are allocated.
// colourJpeg, when given, tells whether the file is a JPEG of three colour components (what the game's JPEG
// reader draws).
HnmTool::RgbPicture ReadPictureFile(const std::filesystem::path& path, int limit, bool* colourJpeg = nullptr);

// The picture in the file as a JPEG the game draws: a colour JPEG as it stands, any other picture encoded.
// Throws as ReadPictureFile does.
std::vector<std::uint8_t> PictureJpeg(const std::filesystem::path& path, int limit);

// The same for a picture the game draws only at one size, a menu's background: a picture of another size
// is refused naming both (scaled, it would no longer fit the buttons and texts drawn at fixed places).
std::vector<std::uint8_t> PictureJpeg(const std::filesystem::path& path, int width, int height,
                                      const std::string& what);

// A face as the game's TGA loader reads it: true colour, 24 bits, stored bottom-up with the descriptor
// clear (the loader takes every file's rows as bottom-up).
std::vector<std::uint8_t> FaceTga(const HnmTool::RgbPicture& picture);

// The six faces (ft, bk, up, dn, lf, rt) read from the files: each square, all of one size, no larger than
// the game's faces may be. Throws std::runtime_error naming the face's file and why it cannot be taken.
std::array<HnmTool::RgbPicture, 6> ReadFaceFiles(const std::array<std::filesystem::path, 6>& files);

} // namespace Velkgen::World2
