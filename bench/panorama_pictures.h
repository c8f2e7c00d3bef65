// The six face pictures of the benchmarks' panorama file: gradients and a pattern that the codec cannot
// make trivially small.
#pragma once

#include "tools/hnm/hnm_writer.h"

#include <array>
#include <cstdint>

namespace BenchSupport {

inline std::array<Velkgen::HnmTool::RgbPicture, 6> PanoramaPictures() {
    std::array<Velkgen::HnmTool::RgbPicture, 6> pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        pictures[i] = Velkgen::HnmTool::RgbPicture(512, 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                std::uint8_t* p = pictures[i].At(x, y);
                p[0] = std::uint8_t(x / 2 + 30 * int(i));
                p[1] = std::uint8_t(y / 2);
                p[2] = std::uint8_t((x ^ y) & 0xff);
            }
    }
    return pictures;
}

} // namespace BenchSupport
