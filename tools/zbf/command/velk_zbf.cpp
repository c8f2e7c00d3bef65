// velk_zbf floor OUT.zbf WIDTH HEIGHT HORIZON NEAREST
// velk_zbf raw OUT.zbf WIDTH HEIGHT VALUES.f32
// Writes a depth-buffer image: a sloped floor (depth 0 down to the horizon row, then rising linearly to
// NEAREST on the last row), or WIDTH x HEIGHT little-endian float32 values taken from a file, top row first.
#include "tools/zbf/zbf_writer.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::int32_t Size(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value <= 0 || value > 65535)
        throw std::runtime_error(std::string("not a size of 1 to 65535: ") + text);
    return static_cast<std::int32_t>(value);
}

std::vector<float> ReadValues(const std::string& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() != count * 4)
        throw std::runtime_error(path + ": not " + std::to_string(count) + " float32 values");
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes.data() + 4 * i;
        values[i] = std::bit_cast<float>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                         std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    }
    return values;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "floor" && argc == 7) {
            const std::int32_t w = Size(argv[3]), h = Size(argv[4]);
            const std::vector<float> depths =
                Velkgen::Tools::SlopedFloorDepths(w, h, std::atoi(argv[5]), std::strtof(argv[6], nullptr));
            Velkgen::Tools::WriteZbfFile(argv[2], Velkgen::Tools::EncodeZbf(w, h, depths));
            return 0;
        }
        if (mode == "raw" && argc == 6) {
            const std::int32_t w = Size(argv[3]), h = Size(argv[4]);
            const std::vector<float> values = ReadValues(argv[5], std::size_t(w) * std::size_t(h));
            Velkgen::Tools::WriteZbfFile(argv[2], Velkgen::Tools::EncodeZbf(w, h, values));
            return 0;
        }
        std::fprintf(stderr, "usage: velk_zbf floor OUT.zbf WIDTH HEIGHT HORIZON NEAREST\n"
                             "       velk_zbf raw OUT.zbf WIDTH HEIGHT VALUES.f32\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velk_zbf: %s\n", e.what());
        return 1;
    }
}
