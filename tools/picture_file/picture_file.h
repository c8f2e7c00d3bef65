// Pictures as a modder's tools write them: JPEG, PNG, or TGA of any depth and colour map the engine's TGA
// reader takes, raw or run-length, stored top-down or bottom-up. JPEG and PNG are told by their first
// bytes, TGA (which has no mark) by the extension ".tga".
#pragma once

#include "tools/hnm/picture.h"

#include <filesystem>
#include <stdexcept>

namespace Velkgen::Tools {

// A file that is not a picture of these forms, or cannot be read whole; its text says why, without the
// file's name, which the caller gives with the line that names it.
struct PictureFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The picture, rows top to bottom whatever the file's order; alpha is dropped.
HnmTool::RgbPicture ReadPictureFile(const std::filesystem::path& path);

} // namespace Velkgen::Tools
