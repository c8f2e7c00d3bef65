// Pictures as a modder's tools write them: JPEG, PNG, or TGA of any depth and colour map the engine's TGA
// reader takes, raw or run-length, stored top-down or bottom-up. JPEG and PNG are told by their first
// bytes, TGA (which has no mark) by the extension ".tga".
#pragma once

#include "tools/hnm/picture.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace Velkgen::Tools {

// A file that is not a picture of these forms, or cannot be read whole; its text says why, without the
// file's name, which the caller gives with the line that names it.
struct PictureFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Past this a side a picture is none the builders take (the widest, a stitched panorama, is commonly 16384
// pixels): refused before its pixels are given memory, which a header of a few bytes could make run out.
constexpr std::uint32_t kLargestPictureSide = 16384;

// The picture, rows top to bottom whatever the file's order; alpha is dropped. A JPEG's EXIF orientation
// (a camera's photo stored turned) and a PNG's eXIf chunk are applied, as image viewers show the picture;
// a damaged EXIF block is passed over. A picture wider or taller than largestSide is refused before its
// pixels are read. colourJpeg, when given, tells whether the file is a JPEG of three colour components
// stored as it is shown, which a game's JPEG reader draws as it stands.
HnmTool::RgbPicture ReadPictureFile(const std::filesystem::path& path,
                                    std::uint32_t largestSide = kLargestPictureSide,
                                    bool* colourJpeg = nullptr);

} // namespace Velkgen::Tools
