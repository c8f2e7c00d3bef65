/*
 * Checks a table of 16-bit colours, indexed by a 5:5:5 pixel, that blends pixels toward a target
 * colour, and the ways of sending pixels through it. BuildBlend has to come first: until then the
 * apply calls leave pixels as they are. A 5:6:5 pixel is narrowed to 5:5:5 for the lookup and
 * widened again, which loses its lowest green bit. The table's contents are pinned first, then
 * serve as the reference for runs at each vector level. Pairs and rectangles use a full blend to
 * black, so a changed pixel reads 0.
 */
#include "game2/script/color_table.h"

#include "engine/3d/surface.h"
#include "platform/simd.h"
#include "tests/game2/core/font_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_fonts::GuardedSurface;

// Splits the entries into low and high byte by hand, so the result does not depend on the byte
// order of the machine.
std::uint64_t Checksum(const std::uint16_t* table) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::int32_t i = 0; i < ColorTable::kEntries; ++i)
        for (const std::uint8_t byte :
             {static_cast<std::uint8_t>(table[i] & 0xff), static_cast<std::uint8_t>(table[i] >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    return hash;
}

TEST(ColorTableTest, BlendsTowardTheTarget) {
    ColorTable table;
    std::uint16_t pixel = 0x7FFF;
    table.ApplyRun15(&pixel, 1);
    EXPECT_EQ(pixel, 0x7FFF); // no table yet
    table.BuildBlend(0, 0, 0, 50);
    ASSERT_NE(table.Table(), nullptr);
    table.ApplyRun15(&pixel, 1);
    // Half of 31 is 15.5, cut to 15 in all three channels: 15 << 10 | 15 << 5 | 15 is 0x3DEF.
    EXPECT_EQ(pixel, 0x3DEF);

    // Percent 0 is the identity for 5:5:5 and clears the lowest green bit for 5:6:5.
    table.BuildBlend(200, 10, 90, 0);
    for (std::int32_t v = 0; v < 65536; ++v) {
        std::uint16_t p15 = static_cast<std::uint16_t>(v & 0x7FFF);
        std::uint16_t p16 = static_cast<std::uint16_t>(v);
        table.ApplyRun15(&p15, 1);
        table.ApplyRun16(&p16, 1);
        ASSERT_EQ(p15, v & 0x7FFF);
        // The six green bits pass through five: 63 becomes 31 and returns as 62, so 0xFFFF comes
        // back as 0xFFDF.
        ASSERT_EQ(p16, v & ~0x20);
    }
    table.Release();
    EXPECT_EQ(table.Table(), nullptr);
}

// The two tables built at start-up, against values worked out with exact fractions: where the double
// computation of 80 percent falls just under a whole number, truncation gives one less.
TEST(ColorTableTest, TheStartUpTablesArePinned) {
    ColorTable box;
    box.BuildBlend(16, 16, 32, 66);
    EXPECT_EQ(Checksum(box.Table()), 0x6bc11c8d4ef6cf65ull);
    ColorTable screens;
    screens.BuildBlend(8, 16, 8, 80);
    EXPECT_EQ(Checksum(screens.Table()), 0xbb432b6218e37265ull);
    struct Entry {
        std::uint16_t index, doubles, exact;
    };
    // For 0x7c00 red is 31 and the target's 8 is 1 in five bits: 31 * 0.2 + 1 * 0.8 is exactly 7,
    // but the doubles land just below and are cut to 6. That gives 0x1820 instead of 0x1c20.
    const Entry parted[] = {
        {0x6, 0x21, 0x22}, {0x1f, 0x26, 0x27}, {0x7c00, 0x1820, 0x1c20}, {0x7fff, 0x18e6, 0x1ce7}};
    for (const Entry& e : parted) {
        EXPECT_EQ(screens.Table()[e.index], e.doubles) << std::hex << e.index;
        EXPECT_NE(e.doubles, e.exact);
    }
    // All channels are 8 here: red and blue give 2.4, green 3.2. None is near a whole number, so
    // both ways cut to 2, 3 and 2.
    EXPECT_EQ(screens.Table()[0x2108], 0x862); // where they agree
}

// Runs of every length around the vector groups of sixteen, through every 16-bit value, at every vector
// level the processor runs: each pixel as the table gives it.
TEST(ColorTableTest, RunsAtEveryVectorLevelMatchTheTable) {
    std::vector<platform::VectorLevel> levels = {platform::VectorLevel::None};
    if (platform::HighestVectorLevel() >= platform::VectorLevel::Avx2)
        levels.push_back(platform::VectorLevel::Avx2);
    ColorTable table;
    table.BuildBlend(8, 16, 8, 80);
    std::vector<std::uint16_t> all(65536);
    // The multiplier is odd, so no two values of v give the same product modulo 65536.
    for (std::uint32_t v = 0; v < all.size(); ++v)
        all[v] = static_cast<std::uint16_t>(v * 40503u); // every value once, in a scattered order
    for (const platform::VectorLevel level : levels) {
        // The level is set for the platform as a whole, not for this table, and is put back to the
        // highest one after the loop.
        platform::ForceVectorLevel(level);
        SCOPED_TRACE(platform::VectorLevelName(level));
        // 1 and 15 stay below one group, 16 fills it exactly, 17 and 33 leave one pixel over, and
        // 65536 covers all values.
        for (const std::int32_t length : {1, 15, 16, 17, 33, 65536}) {
            std::vector<std::uint16_t> p15(all.begin(), all.begin() + length);
            std::vector<std::uint16_t> p16 = p15;
            table.ApplyRun15(p15.data(), length);
            table.ApplyRun16(p16.data(), length);
            for (std::int32_t i = 0; i < length; ++i) {
                const std::uint16_t v = all[static_cast<std::size_t>(i)];
                ASSERT_EQ(p15[static_cast<std::size_t>(i)], table.Table()[v & 0x7FFF]) << length << " " << v;
                // Red and the upper five green bits move down by one while blue stays, so 0xFFFF
                // looks up 0x7FFF. The entry 0x18e6 found there is widened to 0x31c6.
                const std::uint16_t a = table.Table()[((v >> 1) & 0x7FE0) | (v & 0x1F)];
                ASSERT_EQ(p16[static_cast<std::size_t>(i)], ((a >> 5) << 6) | (a & 0x1F))
                    << length << " " << v;
            }
        }
    }
    platform::ForceVectorLevel(platform::HighestVectorLevel());
}

TEST(ColorTableTest, PairsTouchEverySecondPixel) {
    ColorTable table;
    table.BuildBlend(0, 0, 0, 100);
    std::vector<std::uint16_t> run(5, 0x7FFF);
    table.ApplyPairs15(run.data(), 5);
    // Of five pixels, the first of each full pair changes. The fifth has no partner and stays, and
    // so does a run of one.
    EXPECT_EQ(run, (std::vector<std::uint16_t>{0, 0x7FFF, 0, 0x7FFF, 0x7FFF}));
    std::vector<std::uint16_t> wide(5, 0xFFFF);
    table.ApplyPairs16(wide.data(), 5);
    EXPECT_EQ(wide, (std::vector<std::uint16_t>{0, 0xFFFF, 0, 0xFFFF, 0xFFFF}));
    std::uint16_t one = 0x7FFF;
    table.ApplyPairs15(&one, 1);
    EXPECT_EQ(one, 0x7FFF);
}

TEST(ColorTableTest, ApplyRectClipsToTheSurface) {
    struct Case {
        std::int32_t x, y, w, h;
        std::int32_t left, top, right, bottom; // the changed area, right and bottom excluded
    };
    // The first case covers columns -10 to 9, of which 0 to 9 remain. In { 0, -3, 2, 4 } the rows
    // are -3 to 0, so row 0 alone changes; one row less and nothing does. Zero and negative sizes
    // are empty.
    const Case cases[] = {
        {-10, 0, 20, 2, 0, 0, 10, 2}, {5, 5, 4, 3, 5, 5, 9, 8},           {30, 0, 5, 5, 30, 0, 32, 5},
        {32, 0, 5, 5, 0, 0, 0, 0},    {0, 16, 5, 5, 0, 0, 0, 0},          {28, 14, 10, 10, 28, 14, 32, 16},
        {0, -3, 2, 4, 0, 0, 2, 1},    {0, -3, 2, 3, 0, 0, 0, 0},          {3, 3, 0, 4, 0, 0, 0, 0},
        {3, 3, 4, -1, 0, 0, 0, 0},    {-40, -40, 100, 100, 0, 0, 32, 16},
    };
    ColorTable table;
    table.BuildBlend(0, 0, 0, 100);
    for (const std::uint32_t format : {Velkgen::kFormatR5G5B5, Velkgen::kFormatR5G6B5}) {
        for (const Case& c : cases) {
            // A new surface for each case, so the lock count starts from zero and no earlier
            // rectangle shows.
            GuardedSurface surface(32, 16, format, 0x7BDE);
            table.ApplyRect(surface, c.x, c.y, c.w, c.h, true);
            for (std::int32_t y = 0; y < 16; ++y)
                for (std::int32_t x = 0; x < 32; ++x) {
                    const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                    ASSERT_EQ(surface.At(x, y), inside ? 0 : 0x7BDE)
                        << c.x << "," << c.y << " at " << x << "," << y;
                }
            EXPECT_TRUE(surface.GuardsIntact());
            EXPECT_EQ(surface.locks, c.right > c.left ? 1 : 0); // nothing locked for nothing to do
        }
    }
    // Other formats are left alone.
    GuardedSurface other(8, 8, Velkgen::kFormatR8G8B8, 0x1234);
    table.ApplyRect(other, 0, 0, 8, 8, false);
    EXPECT_EQ(other.locks, 0);
}

} // namespace
