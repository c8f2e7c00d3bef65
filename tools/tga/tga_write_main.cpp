// tga_write [--type 1|2|9|10] [--depth 15|16|24|32] [--top-down] input.ppm output.tga
// Writes a binary PPM (P6, maxval 255) as a TGA file. Colour-mapped types take the picture's colours
// (at most 256) into a 24-bit colour map with 8-bit indices; true-colour depths 15 and 16 keep the top five
// bits of each channel, 32 adds an opaque alpha.
#include "tools/command_line/command_line.h"
#include "tools/picture_file/netpbm.h"
#include "tools/tga/tga_writer.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// FromRgb reads three bytes for every pixel, so bytes must hold at least 3 x width x height of
// them.
struct Rgb {
    std::vector<std::uint8_t> bytes; // r, g, b per pixel, top row first
    int width = 0;
    int height = 0;
};

Rgb ReadPpm(const std::string& path) {
    Velkgen::Tools::NetpbmForms forms;
    forms.colour = true;
    // Width and height go into 16-bit fields of the TGA header; with this limit the casts in
    // FromRgb lose nothing.
    forms.largestSide = 65535;
    Velkgen::Tools::NetpbmPicture read = Velkgen::Tools::ReadNetpbmFile(path, forms);
    Rgb picture;
    picture.width = read.width;
    picture.height = read.height;
    picture.bytes = std::move(read.samples);
    return picture;
}

// For types 1 and 9 the depth is ignored: pixels are 8-bit indices into a 24-bit map. Row order
// does not depend on topDown, since EncodeTga turns the rows over when it stores them.
Velkgen::Tools::TgaPicture FromRgb(const Rgb& rgb, int type, int depth, bool topDown) {
    Velkgen::Tools::TgaPicture p;
    p.imageType = static_cast<std::uint8_t>(type);
    p.width = static_cast<std::uint16_t>(rgb.width);
    p.height = static_cast<std::uint16_t>(rgb.height);
    p.topDown = topDown;
    // Widened before multiplying, as two sides near 65535 would overflow an int.
    const std::size_t count = std::size_t(rgb.width) * rgb.height;
    if (type == 1 || type == 9) {
        std::map<std::uint32_t, std::uint8_t> index;
        p.pixelDepth = 8;
        p.colorMapType = 1;
        p.colorMapEntrySize = 24;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t c = rgb.bytes[3 * i] << 16 | rgb.bytes[3 * i + 1] << 8 | rgb.bytes[3 * i + 2];
            auto it = index.find(c);
            if (it == index.end()) {
                // Tested only for a colour not met before, so 256 colours fill indices 0 to 255
                // and the 257th throws.
                if (index.size() == 256)
                    throw std::runtime_error("more than 256 colours for a colour-mapped TGA");
                // The size is taken before the insertion, so the first colour gets index 0 and
                // each index matches the place of its entry in colorMap, appended just below.
                it = index.emplace(c, static_cast<std::uint8_t>(index.size())).first;
                p.colorMap.insert(p.colorMap.end(),
                                  {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
            }
            p.pixels.push_back(it->second);
        }
        return p;
    }
    p.pixelDepth = static_cast<std::uint8_t>(depth);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t r = rgb.bytes[3 * i], g = rgb.bytes[3 * i + 1], b = rgb.bytes[3 * i + 2];
        if (depth == 15 || depth == 16) {
            // Red 255, green 128, blue 8 become 31, 16 and 1, so v is 0x7E01, stored as 01 7E. The
            // top bit stays 0, also at depth 16.
            const unsigned v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
            p.pixels.insert(p.pixels.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        } else {
            p.pixels.insert(p.pixels.end(), {b, g, r});
            if (depth == 32) {
                p.pixels.push_back(0xff);
                p.alphaBits = 8;
            }
        }
    }
    return p;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen::Tools;
    return RunCommand("tga_write", [&] {
        CommandLine line(argc, argv);
        const auto type = line.Value("--type");
        const auto depth = line.Value("--depth");
        const bool topDown = line.Flag("--top-down");
        const std::vector<std::string> files = line.Words("--type 1|2|9|10, --depth 15|16|24|32, --top-down");
        if (files.size() < 2) {
            std::fprintf(
                stderr,
                "usage: tga_write [--type 1|2|9|10] [--depth 15|16|24|32] [--top-down] in.ppm out.tga\n");
            return 2;
        }
        AtMost(files, 2, "in.ppm out.tga");
        // Without options the file is type 2 at 24 bits. The picture is read and converted before
        // WriteTgaFile runs, so an unreadable input or too many colours leaves an existing output
        // file as it was.
        WriteTgaFile(
            files[1],
            FromRgb(ReadPpm(files[0]), std::stoi(type ? Choice("--type", *type, {"1", "2", "9", "10"}) : "2"),
                    std::stoi(depth ? Choice("--depth", *depth, {"15", "16", "24", "32"}) : "24"), topDown));
        return 0;
    });
}
