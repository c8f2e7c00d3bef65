// Pictures for the HNM writers: 8-bit RGB in memory, read from and written to binary PPM files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::HnmTool {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width x height x {r, g, b}, rows top to bottom

    RgbPicture() = default;
    RgbPicture(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {}
    std::uint8_t* At(int x, int y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    const std::uint8_t* At(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// One 8-bit value a pixel (an alpha mask).
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> value; // width x height, rows top to bottom

    GreyPicture() = default;
    GreyPicture(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h) {}
};

// Reads a binary PPM (P6, maxval 255); throws std::runtime_error naming the file and what is wrong.
RgbPicture ReadPpm(const std::string& path);
// Reads a binary PGM (P5, maxval 255), the same way.
GreyPicture ReadPgm(const std::string& path);
void WritePpm(const std::string& path, const RgbPicture& picture);

// 16-bit pixels (depth 16: r5g6b5, 15: r5g5b5) to 8-bit RGB, each part widened by repeating its top bits.
RgbPicture PictureFrom16(const std::uint16_t* pixels, int width, int height, int depth);
void RgbFrom16(std::uint16_t pixel, int depth, std::uint8_t* rgb);

// Peak signal-to-noise ratio over all samples, in dB (infinity for equal pictures).
double Psnr(const RgbPicture& a, const RgbPicture& b);

} // namespace Velkgen::HnmTool
