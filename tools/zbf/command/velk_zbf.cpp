// velk_zbf floor OUT.zbf WIDTH HEIGHT HORIZON NEAREST
// velk_zbf raw OUT.zbf WIDTH HEIGHT VALUES.f32
// Writes a depth-buffer image: a sloped floor (depth 0 down to the horizon row, then rising linearly to
// NEAREST on the last row), or WIDTH x HEIGHT little-endian float32 values taken from a file, top row first.
#include "tools/command_line/command_line.h"
#include "tools/input_bounds.h"
#include "tools/zbf/zbf_writer.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both bounds are inclusive. Zero is kept out, so an image has at least one row and one column,
// and the largest product, 65535 x 65535, still fits in 32 bits.
std::int32_t Size(const char* what, const std::string& text) {
    return static_cast<std::int32_t>(Velkgen::Tools::ArgumentNumber(what, text, 1, 65535));
}

// Demands an exact match, so a file made for other sizes is refused instead of being read askew: a
// 4 x 2 image needs count 8, which is 32 bytes.
std::vector<float> ReadValues(const std::string& path, std::size_t count) {
    const auto bytes = Velkgen::Tools::ReadBoundedFile<std::vector<unsigned char>>(
        path, Velkgen::Tools::input_bounds::kDepthValues);
    if (bytes.size() != count * 4)
        throw std::runtime_error(path + ": not " + std::to_string(count) + " float32 values");
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes.data() + 4 * i;
        // Joining the bytes by shifts makes the result independent of the host's byte order: 00 00
        // 80 3F becomes 0x3F800000, which is 1.0.
        values[i] = std::bit_cast<float>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                         std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    }
    return values;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen::Tools;
    return RunCommand("velk_zbf", [&] {
        const std::vector<std::string> words = CommandLine(argc, argv).Words("");
        // The number of words the mode takes, its own name included. It also serves below as the
        // mode itself: 6 is floor, 5 is raw. The empty case comes first because words[0] must not
        // be read then.
        const std::size_t count = words.empty()                                           ? 0
                                  : Choice("mode", words[0], {"floor", "raw"}) == "floor" ? 6
                                                                                          : 5;
        // With no words count is 0 and the first test is false, so emptiness needs its own test.
        if (words.size() < count || words.empty()) {
            std::fprintf(stderr, "usage: velk_zbf floor OUT.zbf WIDTH HEIGHT HORIZON NEAREST\n"
                                 "       velk_zbf raw OUT.zbf WIDTH HEIGHT VALUES.f32\n");
            return 2;
        }
        AtMost(words, count,
               count == 6 ? "floor OUT.zbf WIDTH HEIGHT HORIZON NEAREST"
                          : "raw OUT.zbf WIDTH HEIGHT VALUES.f32");
        const std::int32_t w = Size("WIDTH", words[2]), h = Size("HEIGHT", words[3]);
        if (count == 6) {
            // The horizon may equal h. Both h - 1 and h leave no row below it, so the image is
            // depth 0 throughout.
            const long horizon = ArgumentNumber("HORIZON", words[4], 0, h);
            const std::vector<float> depths =
                SlopedFloorDepths(w, h, static_cast<int>(horizon), std::strtof(words[5].c_str(), nullptr));
            WriteZbfFile(words[1], EncodeZbf(w, h, depths));
        } else {
            const std::vector<float> values = ReadValues(words[4], std::size_t(w) * std::size_t(h));
            WriteZbfFile(words[1], EncodeZbf(w, h, values));
        }
        return 0;
    });
}
