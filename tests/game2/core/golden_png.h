// Golden pictures: an RGB picture compared pixel by pixel with a PNG kept beside the tests. Run with
// VELKGEN_UPDATE_GOLDEN=1 to rewrite it; on a difference the actual picture and the difference are
// written to the folder of the test program's output, VELKGEN_TEST_OUTPUT_DIR.
#pragma once

#include "engine/3d/surface.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_golden {

struct RgbPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb; // three bytes a pixel, top row first
};

inline bool WritePng(const RgbPicture& picture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

inline bool ReadPng(const std::string& path, RgbPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    // Every byte is read over: a picture read into again keeps its buffer, not zero-filled anew.
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// A 16-bit surface's pixels (5-5-5 or 5-6-5) widened to 8 bits a component.
inline RgbPicture SurfaceToRgb(const Velkgen::CSurface& surface) {
    const bool rgb565 = surface.format.greenMask == 0x07E0;
    RgbPicture picture;
    picture.width = surface.width;
    picture.height = surface.height;
    for (std::uint32_t y = 0; y < surface.height; ++y)
        for (std::uint32_t x = 0; x < surface.width; ++x) {
            const std::uint16_t v = reinterpret_cast<const std::uint16_t*>(surface.Row(y))[x];
            const int r = rgb565 ? v >> 11 : (v >> 10) & 31;
            const int g = rgb565 ? (v >> 5) & 63 : (v >> 5) & 31;
            const int b = v & 31;
            picture.rgb.push_back(static_cast<std::uint8_t>(r * 255 / 31));
            picture.rgb.push_back(static_cast<std::uint8_t>(g * 255 / (rgb565 ? 63 : 31)));
            picture.rgb.push_back(static_cast<std::uint8_t>(b * 255 / 31));
        }
    return picture;
}

// Empty when the picture equals the golden file (a full path); else what differs.
inline std::string CompareWithGolden(const RgbPicture& actual, const std::string& path) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    if (const char* update = std::getenv("VELKGEN_UPDATE_GOLDEN"); update != nullptr && update[0] == '1')
        return WritePng(actual, path) ? "" : "cannot write " + path;
    RgbPicture golden;
    if (!ReadPng(path, golden))
        return "no golden picture " + path + " (run with VELKGEN_UPDATE_GOLDEN=1)";
    if (golden.width == actual.width && golden.height == actual.height && golden.rgb == actual.rgb)
        return "";
    const std::string output = std::string(VELKGEN_TEST_OUTPUT_DIR) + "/";
    WritePng(actual, output + "actual-" + base);
    if (golden.width == actual.width && golden.height == actual.height) {
        RgbPicture difference = actual;
        for (std::size_t i = 0; i < difference.rgb.size(); ++i)
            difference.rgb[i] = golden.rgb[i] == actual.rgb[i] ? 0 : 255;
        WritePng(difference, output + "difference-" + base);
    }
    return path + " differs; see " + output + "actual-" + base;
}

} // namespace testing_golden
