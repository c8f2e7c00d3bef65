// The depth pyramid of the occlusion tests: level 0 a grid of 16-bit depth values (w times 32768, larger is
// nearer), every level above it one 32-bit cell per 2 x 2 cells below, holding the complement of the
// smallest value of its area in the high half and the largest in the low half, so that one maximum merges
// both. The pipeline only reads a pyramid; whoever installs one with CTPipeline::HZBuffer owns it.
#pragma once

#include <cstdint>
#include <vector>

namespace Velkgen {

inline constexpr int kPyramidLevels = 16;

struct DepthPyramid {
    float scaleX = 0.25f;           // screen pixels to level-0 columns
    float scaleY = 0.25f;           // and rows
    float largestCoordinate = 0.0f; // the largest level-0 column and row
    std::int32_t size = 0;          // level-0 columns and rows
    // Level 0 holds std::uint16_t cells, every other level std::uint32_t cells.
    const void* levels[kPyramidLevels] = {};
    std::int32_t strides[kPyramidLevels] = {}; // cells per row, 1 << shift
    std::uint8_t shifts[kPyramidLevels] = {};
};

// 1 when something of the rectangle (screen pixels) at reciprocal depth wmax may be visible, 0 when the
// pyramid hides it everywhere. HZTest runs the member for CpuClass: 8 HZTestX87, 9 HZTestSSE, else
// HZTestPlain; all three give the same answer.
std::uint8_t HZTest(const DepthPyramid& pyramid, float xmin, float ymin, float xmax, float ymax, float wmax);
std::uint8_t HZTestPlain(const DepthPyramid& pyramid, float xmin, float ymin, float xmax, float ymax,
                         float wmax);
std::uint8_t HZTestX87(const DepthPyramid& pyramid, float xmin, float ymin, float xmax, float ymax,
                       float wmax);
std::uint8_t HZTestSSE(const DepthPyramid& pyramid, float xmin, float ymin, float xmax, float ymax,
                       float wmax);

// The depth value of a reciprocal depth, saturated at 0xFFFF: a near object (w of 2 or more) must not
// wrap round to a far one.
std::uint32_t DepthValue16(float w);

// Level 0 from a 32-bit z-buffer whose high halves are depth values: each cell the smallest of a 4 x 4
// block, at most 32767. Strides count values.
void BuildPyramidLevel0(const std::uint32_t* zbuffer, std::int32_t zStride, std::int32_t columns,
                        std::int32_t rows, std::uint16_t* level0, std::int32_t stride0);
// Level 1 from level 0 (columns and rows of level 1).
void BuildPyramidLevel1(const std::uint16_t* level0, std::int32_t stride0, std::int32_t columns,
                        std::int32_t rows, std::uint32_t* level1, std::int32_t stride1);
// Level L + 1 from level L >= 1 (columns and rows of the new level).
void BuildPyramidLevelN(const std::uint32_t* below, std::int32_t strideBelow, std::int32_t columns,
                        std::int32_t rows, std::uint32_t* level, std::int32_t stride);

// A pyramid with its own storage, built from a square 32-bit z-buffer of (4 << n) x (4 << n) values, up
// to a single cell.
class DepthPyramidStore {
public:
    DepthPyramidStore(const std::uint32_t* zbuffer, std::int32_t zStride, std::int32_t side);
    // The levels keep their storage when the store moves; a copy would point at the original's.
    DepthPyramidStore(DepthPyramidStore&&) = default;
    DepthPyramidStore(const DepthPyramidStore&) = delete;
    DepthPyramidStore& operator=(const DepthPyramidStore&) = delete;
    // Level 0 given directly: a square of side (a power of two) values.
    static DepthPyramidStore FromLevel0(const std::vector<std::uint16_t>& level0, std::int32_t side);

    const DepthPyramid& Pyramid() const { return pyramid_; }

private:
    DepthPyramidStore() = default;
    void BuildUpperLevels();

    DepthPyramid pyramid_;
    std::vector<std::uint16_t> level0_;
    std::vector<std::vector<std::uint32_t>> upper_;
};

} // namespace Velkgen
