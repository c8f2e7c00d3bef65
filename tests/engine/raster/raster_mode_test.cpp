// The mode table, its bucket index and search, the vertex list and the shared state writers.
#include "engine/raster/raster_group_c.h"
#include "engine/raster/raster_mode.h"
#include "engine/raster/raster_state.h"
#include "engine/raster/warp_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velkgen {
namespace raster_mode {

void NoPolygon() {}

// A table of the real layout with a few rows per group: record 0 wireframe, a C flat row, then K6-3D,
// Pentium II and MMX rows with a Linear and FastPerspective pair.
const RasterMode kTable[] = {
    {0x601, 0x40000, NoPolygon, nullptr, nullptr, "wireframe"},
    {0x601, 0x1, NoPolygon, nullptr, nullptr, "FlatC"},
    {0x601, 0x8, NoPolygon, nullptr, nullptr, "Texture1516LinearC"},
    {0x610, 0x806, NoPolygon, nullptr, nullptr, "Zi32b15AsmMMX3"},
    {0x608, 0x806, NoPolygon, nullptr, nullptr, "Zi32b15AsmMMX3"},
    {0x608, 0x8, NoPolygon, nullptr, nullptr, "Texture16Linear1516II"},
    {0x608, 0x4020000a, NoPolygon, nullptr, nullptr, "Texture16FastPerspective1516II"},
    {0x604, 0x806, NoPolygon, nullptr, nullptr, "Zi32b15AsmMMX3"},
    {0x604, 0x8, NoPolygon, nullptr, nullptr, "Texture16Linear1516MX"},
};

TEST(RasterModeTable, BucketsPointAtEachGroupsFirstRecord) {
    const RasterMode* buckets[256];
    BuildRasterModeBuckets(kTable, buckets);
    const RasterMode* end = std::end(kTable);
    for (int b = 0; b < 256; ++b) {
        const RasterMode* expected = b == 0x01   ? &kTable[0]
                                     : b == 0x10 ? &kTable[3]
                                     : b == 0x08 ? &kTable[4]
                                     : b == 0x04 ? &kTable[7]
                                                 : end;
        EXPECT_EQ(buckets[b], expected) << b;
    }
    // The engine's table: entry 0 is always the end, every other entry is the first record of its low
    // byte, and record 0 is "wireframe".
    const auto table = RasterModeTable();
    BuildRasterModeBuckets(table, buckets);
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0].flags, 0x40000u);
    EXPECT_EQ(table[0].id, 0x601u);
    EXPECT_STREQ(table[0].name, "wireframe");
    EXPECT_EQ(table[0].polygon, WireframePolygon);
    EXPECT_EQ(buckets[0], RasterModeTableEnd());
    for (int b = 1; b < 256; ++b) {
        const RasterMode* first = RasterModeTableEnd();
        for (const RasterMode& m : table)
            if ((m.id & 0xff) == std::uint32_t(b)) {
                first = &m;
                break;
            }
        EXPECT_EQ(buckets[b], first) << b;
    }
    EXPECT_EQ(buckets[0x01], &table[0]);
}

TEST(RasterModeTable, SearchTakesTheFirstMatchThenTheCGroupThenWireframe) {
    const RasterMode* buckets[256];
    BuildRasterModeBuckets(kTable, buckets);
    const struct {
        const char* name;
        std::uint32_t want, index;
        std::size_t record, index_;
    } cases[] = {
        {"in the processor's group", 0x8, 0x408, 5, 0x408},
        {"bit 0x40000000 of a record is not compared", 0x20000a, 0x408, 6, 0x408},
        {"the scan runs on past the group to the end of the table", 0x8, 0x410, 2, 0x401},
        {"a group without the state falls back to the C group", 0x1, 0x408, 1, 0x401},
        {"the fallback keeps the destination depth", 0x1, 0x208, 1, 0x201},
        {"processor bit 0: the empty bucket goes straight to the C group", 0x8, 0x400, 2, 0x401},
        {"nothing anywhere: wireframe with the C index", 0x10000, 0x404, 0, 0x401},
        {"a 32-bit target is served by no record", 0x1, 0x1001, 0, 0x1001},
        {"an MMX depth-only request", 0x806, 0x204, 7, 0x204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterModeMatch match = FindRasterMode(kTable, buckets, c.want, c.index);
        EXPECT_EQ(match.mode, &kTable[c.record]);
        EXPECT_EQ(match.index, c.index_);
    }
}

TEST(RasterModeTable, NarrowPolygonsUseTheLinearSibling) {
    const struct {
        float x1, x2;
        bool linear;
    } cases[] = {
        {132.9f, 110, true},  // 32.9 truncates to 32
        {133.0f, 110, false}, // 33 is wider
        {110, 66.5f, false},  // vertex 2, 33.5 to the left
        {70, 67.1f, true},    // both within 32
        {1e20f, 100, true},   // a distance beyond 32 bits converts to the indefinite value
    };
    for (const auto& c : cases) {
        RasterVertex v[3];
        v[0].x = 100;
        v[1].x = c.x1;
        v[2].x = c.x2;
        EXPECT_EQ(UseLinearSibling(v), c.linear) << c.x1 << " " << c.x2;
    }
}

TEST(RasterVertexList, HoldsSixtyFourAndDropsAPolygonThatWouldOverflow) {
    RasterVertexRestart();
    EXPECT_EQ(RasterVertexCount(), 0u);
    RasterVertex v;
    for (std::size_t i = 0; i < kRasterVertexCapacity; ++i) {
        v.x = float(i);
        ASSERT_TRUE(RasterVertexAppend(v));
    }
    EXPECT_EQ(RasterVertexCount(), kRasterVertexCapacity);
    EXPECT_EQ(rasterVertices[63].x, 63.0f);
    EXPECT_FALSE(RasterVertexAppend(v));
    EXPECT_EQ(RasterVertexCount(), 0u);
    EXPECT_FALSE(RasterVertexAppend(v)); // the rest of the dropped polygon too
    EXPECT_EQ(RasterVertexCount(), 0u);
    RasterVertexRestart();
    EXPECT_TRUE(RasterVertexAppend(v));
    EXPECT_EQ(RasterVertexCount(), 1u);
    // An end pointer set by hand outside the list leaves nothing to draw.
    rasterVertexEnd = rasterVertices + 10;
    EXPECT_EQ(RasterVertexCount(), 10u);
    rasterVertexEnd = reinterpret_cast<RasterVertex*>(reinterpret_cast<char*>(rasterVertices) + 5);
    EXPECT_EQ(RasterVertexCount(), 0u);
    RasterVertexRestart();
}

TEST(RasterState, ClipValuesOfTheK63DClamp) {
    WriteRasterClipState(ClipRect(12, 3, 100, 50));
    EXPECT_EQ(rasterClipRightLeftF64[0], 101.0f);
    EXPECT_EQ(rasterClipRightLeftF64[1], -12.0f);
    EXPECT_EQ(rasterEmptyEdgeMarker, 3.4028235e38f);
}

TEST(RasterState, TextureSideLogarithmsRoundUp) {
    const std::uint32_t cases[][2] = {{1, 0},   {2, 1},   {3, 2},   {32, 5},  {64, 6},
                                      {100, 7}, {256, 8}, {512, 9}, {513, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(TextureSideLog2(c[0]), c[1]) << c[0];
}

TEST(RasterState, WarpTextureDescriptionPerProcessorGroup) {
    const struct {
        std::uint32_t bit;
        float scale;
        std::int32_t shift;
    } cases[] = {
        {0x01, 131072.0f, 8},      {0x02, 131072.0f, 8},      {0x04, 2147483648.0f, 22},
        {0x08, 2147483648.0f, 22}, {0x10, 2147483648.0f, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        warpTexShift64[0] = 99;
        EXPECT_EQ(WriteWarpTextureState(512, 512, 512, c.bit), c.shift);
        EXPECT_EQ(rasterTexScaleU, c.scale);
        EXPECT_EQ(rasterTexScaleV, c.scale);
        EXPECT_EQ(warpTexStep64[0], 0x02000001u);
        EXPECT_EQ(warpTexStep64[1], 0x02000001u);
        EXPECT_EQ(rasterTexLastColumn, 511);
        EXPECT_EQ(rasterTexLastRow, 511);
        // The C and P5 groups keep the shift pair as it was.
        EXPECT_EQ(warpTexShift64[0], c.bit <= 0x02 ? 99u : 7u);
        if (c.bit > 0x02) {
            EXPECT_EQ(warpTexShift64[1], 0u);
        }
    }
    // Other sizes: the side times 2^(31 - ceil(log2 side)); a one-texel side is 2^31 too, not negative.
    WriteWarpTextureState(100, 1, 128, 0x04);
    EXPECT_EQ(rasterTexScaleU, 100.0f * 16777216.0f);
    EXPECT_EQ(rasterTexScaleV, 2147483648.0f);
    EXPECT_EQ(warpTexStep64[0], 0x00800001u);
}

TEST(WarpModes, NineNamedModes) {
    const char* names[] = {"warpC",  "warpP5",   "warpMMX",  "warpPII",  "warpK63D",
                           "warpZC", "warpZMMX", "warpZPII", "warpZK63D"};
    ASSERT_EQ(WarpModes().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const WarpMode& m = WarpModes()[i];
        EXPECT_STREQ(m.name, names[i]);
        EXPECT_EQ(FindWarpMode(names[i]), &m);
        const bool plain = i < 5;
        EXPECT_EQ(m.capability, plain ? 0x28u : 0x16u);
        EXPECT_EQ(m.polygon != nullptr, plain) << names[i];
    }
    EXPECT_EQ(FindWarpMode("warp"), nullptr);
    // The processor groups share the MMX group's perspective polygon routine and span as listed.
    EXPECT_EQ(FindWarpMode("warpP5")->polygon, ZTexPersPolygonMX);
    EXPECT_EQ(FindWarpMode("warpMMX")->polygon, ZTexPersPolygonMX);
    EXPECT_EQ(FindWarpMode("warpPII")->polygon, ZTexPersPolygonII);
    EXPECT_EQ(FindWarpMode("warpPII")->span, WarpSpanMMX);
}

TEST(Wireframe, OutlinesEachFanTriangleInWhite) {
    CSystemMemorySurface target;
    target.Create(32, 32, CPixelFormat().SetNamed(kFormatR5G6B5));
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            reinterpret_cast<std::uint16_t*>(target.Row(y))[x] = 0;
    rasterTargetSurface = &target;
    WriteRasterClipState(ClipRect(0, 0, 20, 31));
    RasterVertexRestart();
    for (const auto& p :
         {std::pair{2.9f, 2.2f}, std::pair{28.0f, 2.0f}, std::pair{28.0f, 20.0f}, std::pair{2.0f, 20.0f}}) {
        RasterVertex v;
        v.x = p.first;
        v.y = p.second;
        RasterVertexAppend(v);
    }
    WireframePolygon();
    const auto at = [&](int x, int y) { return reinterpret_cast<std::uint16_t*>(target.Row(y))[x]; };
    EXPECT_EQ(at(2, 2), 0xffff);   // vertex 0, truncated
    EXPECT_EQ(at(2, 10), 0xffff);  // the left side, of the second triangle
    EXPECT_EQ(at(10, 2), 0xffff);  // the top side
    EXPECT_EQ(at(15, 11), 0xffff); // the diagonal shared by both triangles
    EXPECT_EQ(at(20, 2), 0xffff);  // the clip's right column
    EXPECT_EQ(at(21, 2), 0);       // beyond it
    EXPECT_EQ(at(10, 10), 0);      // inside
    BindRasterTarget(nullptr);
    WireframePolygon(); // no target: nothing
}

} // namespace raster_mode
} // namespace Velkgen
