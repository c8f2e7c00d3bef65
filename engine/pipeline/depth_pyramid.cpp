/*
 * Answers whether a screen rectangle at a given depth may be seen, using a pyramid of reduced
 * depths in which larger numbers are nearer. DepthPyramidStore builds it upwards: level 0 keeps
 * the farthest depth of 4x4 pixel blocks, and the cells above pack a minimum and a maximum. HZTest
 * converts the rectangle to level-0 cells, picks the level where it falls into one cell and scans
 * down from there. The answer 0 means hidden; 1 also covers what could not be decided.
 */
#include "engine/pipeline/depth_pyramid.h"

#include "engine/framework/cpu_class.h"
#include "platform/x86.h"

#include <algorithm>
#include <bit>
#include <cfenv>

namespace Velkgen {

namespace {

constexpr double kDepthScale = 32768.0;

std::uint32_t Level0Cell(const DepthPyramid& p, std::int32_t x, std::int32_t y) {
    // The row offset is a shift, so level 0 must be a power of two wide: 128 cells give shift 7,
    // and row 3 starts at 384.
    return static_cast<const std::uint16_t*>(p.levels[0])[(static_cast<std::size_t>(y) << p.shifts[0]) + x];
}

std::uint32_t UpperCell(const DepthPyramid& p, int level, std::int32_t x, std::int32_t y) {
    return static_cast<const std::uint32_t*>(
        p.levels[level])[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.strides[level]) + x];
}

enum class Cell { Hidden, Visible, Undecided };

// A cell hides the object when every depth of its area is nearer (the complement of its smallest value
// below the complement of z16), and shows it when every depth is at or behind it.
Cell Classify(std::uint32_t cell, std::uint32_t z16) {
    // For a cell with minimum 100 and maximum 300 the upper half is 65435. A z16 of 50 has the
    // complement 65485, so the cell hides it; 300 is visible, and 200 lies between and stays
    // undecided.
    const std::uint32_t notMinimum = cell >> 16;
    const std::uint32_t maximum = cell & 0xFFFF;
    if (notMinimum < (~z16 & 0xFFFF))
        return Cell::Hidden;
    if (maximum <= z16)
        return Cell::Visible;
    return Cell::Undecided;
}

// Corners in level-0 cells, both ends inclusive.
struct LevelRect {
    std::int32_t x0, y0, x1, y1;
};

// From `level` down: the first undecided cell of a scan sends it one level further down, a visible cell
// or reaching level 0 answers 1, a scan of hidden cells answers 0. The cells that are off the levels
// the pyramid has answer 1: nothing is known there to hide the object.
std::uint8_t ScanDown(const DepthPyramid& p, const LevelRect& r, int level, std::uint32_t z16,
                      bool lastFirst) {
    while (level > 0) {
        if (level >= kPyramidLevels || p.levels[level] == nullptr)
            return 1;
        // The rectangle stays in level-0 cells and is shifted afresh for each level: columns 5 to
        // 9 are columns 1 to 2 at level 2.
        const std::int32_t x0 = r.x0 >> level, x1 = r.x1 >> level, y0 = r.y0 >> level, y1 = r.y1 >> level;
        bool undecided = false;
        for (std::int32_t i = 0; i <= y1 - y0 && !undecided; ++i) {
            // The direction changes how soon a cell is met, not the answer: a visible cell has
            // only visible cells beneath it, so its area cannot end in a scan of hidden ones.
            const std::int32_t y = lastFirst ? y1 - i : y0 + i;
            for (std::int32_t j = 0; j <= x1 - x0; ++j) {
                const std::int32_t x = lastFirst ? x1 - j : x0 + j;
                const Cell c = Classify(UpperCell(p, level, x, y), z16);
                if (c == Cell::Visible)
                    return 1;
                if (c == Cell::Undecided) {
                    undecided = true;
                    break;
                }
            }
        }
        if (!undecided)
            return 0;
        --level;
    }
    // Level 0 is not read here: what is still undecided at level 1 counts as visible, so doubt
    // does not hide an object.
    return 1;
}

// The member's rectangle clamped to level 0, or nothing when it is empty there.
std::uint8_t TestRect(const DepthPyramid& p, LevelRect r, std::uint32_t z16, int level, bool lastFirst) {
    if (r.x1 < r.x0 || r.y1 < r.y0 || p.levels[0] == nullptr)
        return 1;
    // Level 0 is chosen only when the rectangle is a single cell, so one read is enough.
    if (level == 0)
        return Level0Cell(p, r.x0, r.y0) <= z16 ? 1 : 0;
    return ScanDown(p, r, level, z16, lastFirst);
}

// The three members share one arithmetic: the products of two floats are exact in double, so the
// truncations agree.
std::uint8_t HZTestFast(const DepthPyramid& p, float xmin, float ymin, float xmax, float ymax, float wmax) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const double largest = p.largestCoordinate;
    LevelRect r;
    r.x0 = x86::TruncToInt32(std::max(static_cast<double>(xmin) * p.scaleX, 0.0));
    r.y0 = x86::TruncToInt32(std::max(static_cast<double>(ymin) * p.scaleY, 0.0));
    // The near corner is limited only from below and the far corner only from above, so a
    // rectangle off the pyramid comes out empty. With 128 cells, columns 130 to 140 become 130 to
    // 127, and the answer is 1.
    r.x1 = x86::TruncToInt32(std::min(static_cast<double>(xmax) * p.scaleX, largest));
    r.y1 = x86::TruncToInt32(std::min(static_cast<double>(ymax) * p.scaleY, largest));
    const std::uint32_t z16 = DepthValue16(wmax);
    if (r.x1 < r.x0 || r.y1 < r.y0)
        return 1;
    // The level at which the rectangle falls into one cell, in one step.
    const auto differing = static_cast<std::uint32_t>(std::max(r.x0 ^ r.x1, r.y0 ^ r.y1));
    // Columns 5 to 6 in one row differ by 5 ^ 6 = 3, two bits wide, so the level is 2, where both
    // are column 1.
    const int level = std::bit_width(differing);
    return TestRect(p, r, z16, level, true);
}

} // namespace

std::uint32_t DepthValue16(float w) {
    const double z = static_cast<double>(w) * kDepthScale;
    // Saturates because the mask alone would wrap: w = 2.0 gives 65536, which would become 0, the
    // farthest depth. w = 0.5 gives 16384.
    if (z >= 65535.0)
        return 0xFFFF;
    return static_cast<std::uint32_t>(x86::TruncToInt32(z)) & 0xFFFF;
}

std::uint8_t HZTestPlain(const DepthPyramid& p, float xmin, float ymin, float xmax, float ymax, float wmax) {
    const std::uint32_t z16 = DepthValue16(wmax);
    LevelRect r;
    r.x0 = std::max(x86::TruncToInt32(static_cast<double>(xmin) * p.scaleX), 0);
    r.y0 = std::max(x86::TruncToInt32(static_cast<double>(ymin) * p.scaleY), 0);
    r.x1 = std::min(x86::TruncToInt32(static_cast<double>(xmax) * p.scaleX), p.size - 1);
    r.y1 = std::min(x86::TruncToInt32(static_cast<double>(ymax) * p.scaleY), p.size - 1);
    if (r.x1 < r.x0 || r.y1 < r.y0)
        return 1;
    int level = 0;
    // Finds by steps the level that HZTestFast computes from the differing bits. It ends because
    // neither corner is negative here, so the shifts bring both to 0 at the latest.
    while ((r.x0 >> level) != (r.x1 >> level) || (r.y0 >> level) != (r.y1 >> level))
        ++level;
    return TestRect(p, r, z16, level, false);
}

std::uint8_t HZTestX87(const DepthPyramid& p, float xmin, float ymin, float xmax, float ymax, float wmax) {
    return HZTestFast(p, xmin, ymin, xmax, ymax, wmax);
}

std::uint8_t HZTestSSE(const DepthPyramid& p, float xmin, float ymin, float xmax, float ymax, float wmax) {
    return HZTestFast(p, xmin, ymin, xmax, ymax, wmax);
}

std::uint8_t HZTest(const DepthPyramid& p, float xmin, float ymin, float xmax, float ymax, float wmax) {
    // Classes 8 and 9 both end in HZTestFast, which scans from the far corner; the others take the
    // version that scans from the near one.
    switch (CpuClass) {
    case 8:
        return HZTestX87(p, xmin, ymin, xmax, ymax, wmax);
    case 9:
        return HZTestSSE(p, xmin, ymin, xmax, ymax, wmax);
    default:
        return HZTestPlain(p, xmin, ymin, xmax, ymax, wmax);
    }
}

void BuildPyramidLevel0(const std::uint32_t* zbuffer, std::int32_t zStride, std::int32_t columns,
                        std::int32_t rows, std::uint16_t* level0, std::int32_t stride0) {
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) {
            // The start value is also a ceiling: a block of nearer depths is stored as 32767. An
            // object at w = 1.0, which is 32768, is therefore not hidden by a level 0 built here.
            std::uint32_t smallest = 32767;
            for (std::int32_t i = 0; i < 4; ++i) {
                const std::uint32_t* row = zbuffer + static_cast<std::size_t>(4 * y + i) * zStride + 4 * x;
                // The depth is the upper half of a z-buffer word. Keeping the smallest of the 16
                // means that the block hides only what lies behind all its pixels.
                for (std::int32_t j = 0; j < 4; ++j)
                    smallest = std::min(smallest, row[j] >> 16);
            }
            level0[static_cast<std::size_t>(y) * stride0 + x] = static_cast<std::uint16_t>(smallest);
        }
}

void BuildPyramidLevel1(const std::uint16_t* level0, std::int32_t stride0, std::int32_t columns,
                        std::int32_t rows, std::uint32_t* level1, std::int32_t stride1) {
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint16_t* a = level0 + static_cast<std::size_t>(2 * y) * stride0 + 2 * x;
            const std::uint16_t* b = a + stride0;
            const std::uint32_t largest = std::max({a[0], a[1], b[0], b[1]});
            const std::uint32_t smallest = std::min({a[0], a[1], b[0], b[1]});
            // The minimum is stored as its complement so that the levels above can reduce both
            // halves with a maximum.
            level1[static_cast<std::size_t>(y) * stride1 + x] = (~smallest & 0xFFFF) << 16 | largest;
        }
}

void BuildPyramidLevelN(const std::uint32_t* below, std::int32_t strideBelow, std::int32_t columns,
                        std::int32_t rows, std::uint32_t* level, std::int32_t stride) {
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint32_t* a = below + static_cast<std::size_t>(2 * y) * strideBelow + 2 * x;
            const std::uint32_t* b = a + strideBelow;
            // The largest complement belongs to the smallest minimum: minima 100 and 200 are
            // stored as 65435 and 65335, and 65435 is kept.
            const std::uint32_t high = std::max({a[0] >> 16, a[1] >> 16, b[0] >> 16, b[1] >> 16});
            const std::uint32_t low = std::max({a[0] & 0xFFFF, a[1] & 0xFFFF, b[0] & 0xFFFF, b[1] & 0xFFFF});
            level[static_cast<std::size_t>(y) * stride + x] = high << 16 | low;
        }
}

DepthPyramidStore::DepthPyramidStore(const std::uint32_t* zbuffer, std::int32_t zStride, std::int32_t side) {
    // A 512-pixel side gives 128 cells; pixels beyond a multiple of four are left out.
    const std::int32_t side0 = side / 4;
    level0_.assign(static_cast<std::size_t>(side0) * side0, 0);
    BuildPyramidLevel0(zbuffer, zStride, side0, side0, level0_.data(), side0);
    // The size and the level-0 cells must be in place before BuildUpperLevels, which reads both.
    pyramid_.size = side0;
    BuildUpperLevels();
}

DepthPyramidStore DepthPyramidStore::FromLevel0(const std::vector<std::uint16_t>& level0, std::int32_t side) {
    DepthPyramidStore store;
    store.level0_ = level0;
    store.pyramid_.size = side;
    store.BuildUpperLevels();
    return store;
}

void DepthPyramidStore::BuildUpperLevels() {
    std::int32_t side = pyramid_.size;
    pyramid_.largestCoordinate = static_cast<float>(side - 1);
    // The pyramid points straight into the store's vectors, so they must not be resized while it
    // is in use.
    pyramid_.levels[0] = level0_.data();
    pyramid_.strides[0] = side;
    pyramid_.shifts[0] = static_cast<std::uint8_t>(std::bit_width(static_cast<std::uint32_t>(side)) - 1);
    upper_.reserve(kPyramidLevels);
    // 128 cells halve to 64, 32 and on down to 1, unless kPyramidLevels ends the loop sooner.
    for (int level = 1; level < kPyramidLevels && side > 1; ++level) {
        side /= 2;
        std::vector<std::uint32_t>& cells = upper_.emplace_back(static_cast<std::size_t>(side) * side);
        // Level 1 reads plain 16-bit depths, the later ones packed cells. Level n sits at index n
        // - 1 of upper_, so with the new level already appended, size() - 2 is the one below.
        if (level == 1)
            BuildPyramidLevel1(level0_.data(), pyramid_.strides[0], side, side, cells.data(), side);
        else
            BuildPyramidLevelN(upper_[upper_.size() - 2].data(), pyramid_.strides[level - 1], side, side,
                               cells.data(), side);
        pyramid_.levels[level] = cells.data();
        pyramid_.strides[level] = side;
        pyramid_.shifts[level] =
            static_cast<std::uint8_t>(std::bit_width(static_cast<std::uint32_t>(side)) - 1);
    }
}

} // namespace Velkgen
