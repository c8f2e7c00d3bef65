/*
 * Loads pictures and masks from Netpbm files, saves pictures as PPM, widens 16-bit pixels to 8-bit
 * RGB and measures how far two pictures differ. The readers hand the parsing to ReadNetpbmFile and
 * move its samples into the picture types, whose rows follow one another without gaps.
 * PictureFrom16 relies on that same layout and converts pixel by pixel through RgbFrom16.
 */
#include "tools/hnm/picture.h"

#include "tools/picture_file/netpbm.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Velkgen::HnmTool {

RgbPicture ReadPpm(const std::string& path) {
    Tools::NetpbmForms forms;
    forms.colour = true;
    Tools::NetpbmPicture read = Tools::ReadNetpbmFile(path, forms);
    RgbPicture picture;
    picture.width = read.width;
    picture.height = read.height;
    picture.rgb = std::move(read.samples);
    return picture;
}

GreyPicture ReadPgm(const std::string& path) {
    Tools::NetpbmForms forms;
    forms.grey = true;
    Tools::NetpbmPicture read = Tools::ReadNetpbmFile(path, forms);
    GreyPicture picture;
    picture.width = read.width;
    picture.height = read.height;
    picture.value = std::move(read.samples);
    return picture;
}

void WritePpm(const std::string& path, const RgbPicture& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()),
              static_cast<std::streamsize>(picture.rgb.size()));
    if (!out)
        throw std::runtime_error(path + ": cannot write");
}

void RgbFrom16(std::uint16_t pixel, int depth, std::uint8_t* rgb) {
    // Any depth other than 16 is read as 5 bits a part, ignoring the top bit.
    const int r = depth == 16 ? pixel >> 11 : (pixel >> 10) & 31;
    const int g = depth == 16 ? (pixel >> 5) & 63 : (pixel >> 5) & 31;
    const int b = pixel & 31;
    // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255 and 0 stays
    // 0, where a plain shift would stop at 248.
    rgb[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    rgb[1] = static_cast<std::uint8_t>(depth == 16 ? (g << 2 | g >> 4) : (g << 3 | g >> 2));
    rgb[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
}

RgbPicture PictureFrom16(const std::uint16_t* pixels, int width, int height, int depth) {
    RgbPicture picture(width, height);
    for (int i = 0; i < width * height; ++i)
        RgbFrom16(pixels[i], depth, picture.rgb.data() + 3 * i);
    return picture;
}

double Psnr(const RgbPicture& a, const RgbPicture& b) {
    if (a.width != b.width || a.height != b.height)
        throw std::invalid_argument("Psnr: pictures of different sizes");
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        sum += d * d;
    }
    // Equal pictures, and two empty ones, leave the sum at 0, which would otherwise be a divisor
    // below.
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    // The sum over the sample count is the mean squared error: a difference of 1 in every sample
    // gives 10 * log10(65025), about 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / sum);
}

} // namespace Velkgen::HnmTool
