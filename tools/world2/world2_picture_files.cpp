/*
 * Turns picture files on disk into the bytes the game loads: JPEG data for backgrounds and 24-bit
 * TGA data for the faces of a view. Both PictureJpeg forms and ReadFaceFiles go through
 * ReadPictureFile, where the checks on the file, its data and its size are made. Messages mostly
 * speak of the picture as "it", because the code that knows the file's part in the world puts the
 * name in front, as ReadFaceFiles does.
 */
#include "tools/world2/world2_picture_files.h"

#include "game2/core/tga_pixels.h"
#include "tools/command_line/command_line.h"
#include "tools/input_bounds.h"
#include "tools/picture_file/picture_file.h"
#include "tools/tga/tga_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

using HnmTool::RgbPicture;

RgbPicture ReadPictureFile(const fs::path& path, int limit, bool* colourJpeg) {
    if (const std::string fault = Tools::InputFileFault(path); !fault.empty())
        throw std::runtime_error(fault);
    RgbPicture picture;
    try {
        // The error's text is a predicate, so "it " goes before it to make a clause that a caller
        // can set after a file name.
        picture = Tools::ReadPictureFile(path, static_cast<std::uint32_t>(limit), colourJpeg);
    } catch (const Tools::PictureFileError& e) {
        throw std::runtime_error(std::string("it ") + e.what());
    }
    // Checked here so that callers can take both sides to be at least 1. Six faces of 0 x 0 would
    // otherwise pass ReadFaceFiles as square and equal.
    if (picture.width <= 0 || picture.height <= 0)
        throw std::runtime_error("it has no pixels (" + std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height) + ")");
    return picture;
}

std::vector<std::uint8_t> FaceTga(const RgbPicture& picture) {
    Tools::TgaPicture tga;
    // The header fields have 16 bits: a side above 65535 would wrap here while the pixel data kept
    // its full length.
    tga.width = static_cast<std::uint16_t>(picture.width);
    tga.height = static_cast<std::uint16_t>(picture.height);
    tga.pixels.resize(picture.rgb.size());
    // TGA stores blue first, so red and blue change places: 10, 20, 30 becomes 30, 20, 10. The
    // length of rgb must be a multiple of three, or the last step would read past its end.
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        tga.pixels[i] = picture.rgb[i + 2];
        tga.pixels[i + 1] = picture.rgb[i + 1];
        tga.pixels[i + 2] = picture.rgb[i];
    }
    return Tools::EncodeTga(tga);
}

namespace {

// A JPEG the game draws as it stands is copied, when the game would take a file of its size; else it is
// written anew.
std::vector<std::uint8_t> AsJpeg(const fs::path& path, const RgbPicture& picture, bool colourJpeg) {
    // The file has already been decoded when its bytes are copied, so damaged data is refused
    // before this point. Copying spares the picture the loss of a second JPEG encoding.
    if (colourJpeg) {
        try {
            // Only a file over the bound falls through to the encoder; a failure of another kind
            // leaves the function as an exception.
            return Tools::ReadBoundedFile<std::vector<std::uint8_t>>(path,
                                                                     Tools::input_bounds::kCopiedPicture);
        } catch (const Tools::InputTooLarge&) {
        }
    }
    return EncodeJpeg(picture.rgb, picture.width, picture.height, 90);
}

} // namespace

std::vector<std::uint8_t> PictureJpeg(const fs::path& path, int limit) {
    bool colourJpeg = false;
    const RgbPicture picture = ReadPictureFile(path, limit, &colourJpeg);
    return AsJpeg(path, picture, colourJpeg);
}

std::vector<std::uint8_t> PictureJpeg(const fs::path& path, int width, int height, const std::string& what) {
    bool colourJpeg = false;
    const RgbPicture picture = ReadPictureFile(path, kPictureSizeLimit, &colourJpeg);
    if (picture.width != width || picture.height != height)
        throw std::runtime_error("it is " + std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height) + ", and " + what + " is " +
                                 std::to_string(width) + " x " + std::to_string(height));
    return AsJpeg(path, picture, colourJpeg);
}

std::array<RgbPicture, 6> ReadFaceFiles(const std::array<fs::path, 6>& files) {
    std::array<RgbPicture, 6> faces;
    for (std::size_t face = 0; face < 6; ++face) {
        const std::string name = files[face].filename().string();
        RgbPicture& picture = faces[face];
        try {
            picture = ReadPictureFile(files[face], kPictureSizeLimit);
        } catch (const std::exception& e) {
            throw std::runtime_error("the face " + name + " cannot be taken: " + e.what());
        }
        const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);
        if (picture.width != picture.height)
            throw std::runtime_error("the face " + name + " is " + size + ": a view's faces are square");
        // The first face is compared with itself and passes. Widths are enough, since each face
        // has just been found square.
        if (picture.width != faces[0].width)
            throw std::runtime_error("the face " + name + " is " + size + ", and " +
                                     files[0].filename().string() + " " + std::to_string(faces[0].width) +
                                     " x " + std::to_string(faces[0].height) +
                                     ": a view's six faces are of one size");
    }
    return faces;
}

} // namespace Velkgen::World2
