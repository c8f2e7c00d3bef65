#include "tools/hnm/picture.h"

#include "tools/input_bounds.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace Velkgen::HnmTool {

namespace {

// The next header token of a PPM file, skipping blanks and comments.
std::string Token(std::istream& in) {
    std::string token;
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '#') {
            while ((c = in.get()) != EOF && c != '\n') {
            }
            continue;
        }
        if (std::isspace(c)) {
            if (!token.empty())
                break;
            continue;
        }
        token += static_cast<char>(c);
    }
    return token;
}

int Number(std::istream& in, const std::string& path, const char* field) {
    const std::string t = Token(in);
    try {
        std::size_t used = 0;
        const int v = std::stoi(t, &used);
        if (used == t.size() && v > 0)
            return v;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(path + ": PPM " + field + " is not a positive number: \"" + t + "\"");
}

} // namespace

namespace {

// A binary Netpbm picture of the magic ("P6" colour, "P5" grey) with channels bytes a pixel, maxval 255.
std::vector<std::uint8_t> ReadNetpbm(const std::string& path, const char* magic, int channels, int* widthOut,
                                     int* heightOut) {
    std::istringstream in(
        Tools::ReadBoundedFile(path, Tools::input_bounds::kPicture, path + ": cannot open"));
    const std::string kind = channels == 3 ? "PPM" : "PGM";
    if (Token(in) != magic)
        throw std::runtime_error(path + ": not a binary " + kind + " picture (" + magic + ") at offset 0");
    const int width = Number(in, path, "width");
    const int height = Number(in, path, "height");
    const int maxval = Number(in, path, "maximum value");
    if (maxval != 255)
        throw std::runtime_error(path + ": " + kind + " maximum value " + std::to_string(maxval) +
                                 ", only 255 is read");
    if (width > 16384 || height > 16384)
        throw std::runtime_error(path + ": picture of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " is too large");
    const auto offset = static_cast<long>(in.tellg());
    const std::size_t size = static_cast<std::size_t>(width) * height * channels;
    // Sized only once the file is known to hold the pixels its header gives.
    const std::size_t held = offset < 0 ? 0 : in.view().size() - static_cast<std::size_t>(offset);
    if (held < size)
        throw std::runtime_error(path + ": pixels end early (from offset " + std::to_string(offset) + ", " +
                                 std::to_string(held) + " of " + std::to_string(size) + " bytes)");
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    *widthOut = width;
    *heightOut = height;
    return bytes;
}

} // namespace

RgbPicture ReadPpm(const std::string& path) {
    RgbPicture picture;
    picture.rgb = ReadNetpbm(path, "P6", 3, &picture.width, &picture.height);
    return picture;
}

GreyPicture ReadPgm(const std::string& path) {
    GreyPicture picture;
    picture.value = ReadNetpbm(path, "P5", 1, &picture.width, &picture.height);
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
    const int r = depth == 16 ? pixel >> 11 : (pixel >> 10) & 31;
    const int g = depth == 16 ? (pixel >> 5) & 63 : (pixel >> 5) & 31;
    const int b = pixel & 31;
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
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / sum);
}

} // namespace Velkgen::HnmTool
