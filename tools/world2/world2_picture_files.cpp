#include "tools/world2/world2_picture_files.h"

#include "engine/3d/convert.h"
#include "engine/3d/surface.h"
#include "engine/3d/tga.h"
#include "game2/core/tga_pixels.h"
#include "tools/tga/tga_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

using HnmTool::RgbPicture;

void CheckSize(long long width, long long height, int limit) {
    if (width <= 0 || height <= 0)
        throw std::runtime_error("it has no pixels (" + std::to_string(width) + " x " +
                                 std::to_string(height) + ")");
    if (width > limit || height > limit)
        throw std::runtime_error("it is " + std::to_string(width) + " x " + std::to_string(height) +
                                 ", more than the " + std::to_string(limit) +
                                 " pixels a side the game takes");
}

// libjpeg's fatal errors jump back here with its text; its warnings (data cut short or corrupt) are kept,
// since a picture decoded with one is damaged.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

void JpegFatal(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->text);
    std::longjmp(errors->back, 1);
}

void JpegMessage(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (errors->text[0] == '\0')
        info->err->format_message(info, errors->text);
}

// The steps run in one frame that holds nothing to destroy, so that the jump back skips no destructor.
bool DecodeJpeg(jpeg_decompress_struct& info, JpegErrors& errors, const std::string& bytes, int limit,
                RgbPicture& picture, std::string& why, bool& colour) {
    if (setjmp(errors.back) != 0) {
        why = errors.text;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    colour = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    try {
        CheckSize(info.image_width, info.image_height, limit);
        picture = RgbPicture(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    } catch (const std::runtime_error& e) {
        why = e.what();
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.At(0, static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (errors.text[0] != '\0') {
        why = std::string("its data is damaged: ") + errors.text;
        return false;
    }
    return true;
}

RgbPicture ReadJpeg(const std::string& bytes, int limit, bool& colour) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegFatal;
    errors.base.output_message = JpegMessage;
    RgbPicture picture;
    std::string why;
    const bool decoded = DecodeJpeg(info, errors, bytes, limit, picture, why, colour);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        throw std::runtime_error(why);
    return picture;
}

RgbPicture ReadPng(const std::string& bytes, int limit) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    auto fail = [&](const std::string& why) {
        png_image_free(&image);
        throw std::runtime_error(why);
    };
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        fail(image.message);
    try {
        CheckSize(image.width, image.height, limit);
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
    // Alpha is laid over black, as the game draws the face opaque.
    image.format = PNG_FORMAT_RGB;
    RgbPicture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
        fail(image.message);
    return picture;
}

RgbPicture ReadTga(const fs::path& path, const std::string& bytes, int limit) {
    std::istringstream stream(bytes);
    TgaHeader header;
    TgaReadHeader(stream, header, path.filename().string());
    CheckSize(header.width, header.height, limit);
    const CPixelFormat format = TgaPixelFormat(header);
    CSystemMemorySurface stored;
    if (header.colorMapType != 0) {
        stored.CreatePaletted(header.width, header.height, format, kColorTableEntries, 1,
                              TgaColorMapFormat(header));
        TgaReadColorMap(stream, header, stored.ColorTable());
    } else {
        stored.Create(header.width, header.height, format);
    }
    CSystemMemorySurface rgb;
    rgb.Create(header.width, header.height, CPixelFormat().SetNamed(kFormatR8G8B8));
    {
        SurfaceLock from(stored, kSurfaceLockReadWrite);
        TgaRead(stream, header, stored);
        SurfaceLock to(rgb, kSurfaceLockWrite);
        ConvertPixels(rgb, stored, header.colorMapType != 0 ? &stored.ColorTable() : nullptr, false, 0);
    }
    RgbPicture picture(header.width, header.height);
    SurfaceLock lock(rgb, kSurfaceLockRead);
    for (int y = 0; y < picture.height; ++y) {
        // The surface's pixels are little-endian 0xRRGGBB: blue first.
        const std::uint8_t* in = rgb.Row(static_cast<std::uint32_t>(y));
        for (int x = 0; x < picture.width; ++x, in += 3) {
            std::uint8_t* out = picture.At(x, y);
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return picture;
}

} // namespace

RgbPicture ReadPictureFile(const fs::path& path, int limit, bool* colourJpeg) {
    if (!fs::is_regular_file(path))
        throw std::runtime_error("there is no such file");
    const std::string bytes = ReadFile(path);
    const auto starts = [&](const char* magic, std::size_t size) {
        return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
    };
    bool colour = false;
    if (colourJpeg != nullptr)
        *colourJpeg = false;
    if (starts("\xFF\xD8\xFF", 3)) {
        RgbPicture picture = ReadJpeg(bytes, limit, colour);
        if (colourJpeg != nullptr)
            *colourJpeg = colour;
        return picture;
    }
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return ReadPng(bytes, limit);
    // A TGA has no mark of its own: its name tells it.
    if (Lower(path.extension().string()) != ".tga")
        throw std::runtime_error("it is not a JPEG or PNG picture, and not named .tga");
    return ReadTga(path, bytes, limit);
}

std::vector<std::uint8_t> FaceTga(const RgbPicture& picture) {
    Tools::TgaPicture tga;
    tga.width = static_cast<std::uint16_t>(picture.width);
    tga.height = static_cast<std::uint16_t>(picture.height);
    tga.pixels.resize(picture.rgb.size());
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        tga.pixels[i] = picture.rgb[i + 2];
        tga.pixels[i + 1] = picture.rgb[i + 1];
        tga.pixels[i + 2] = picture.rgb[i];
    }
    return Tools::EncodeTga(tga);
}

std::vector<std::uint8_t> PictureJpeg(const fs::path& path, int limit) {
    bool colourJpeg = false;
    const RgbPicture picture = ReadPictureFile(path, limit, &colourJpeg);
    if (colourJpeg) {
        const std::string bytes = ReadFile(path);
        return {bytes.begin(), bytes.end()};
    }
    return EncodeJpeg(picture.rgb, picture.width, picture.height, 90);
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
        if (picture.width != faces[0].width)
            throw std::runtime_error("the face " + name + " is " + size + ", and " +
                                     files[0].filename().string() + " " + std::to_string(faces[0].width) +
                                     " x " + std::to_string(faces[0].height) +
                                     ": a view's six faces are of one size");
    }
    return faces;
}

} // namespace Velkgen::World2
