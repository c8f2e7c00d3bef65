// The Pentium MMX and Pentium II groups' rows and their polygon and scanline routines, driven directly with a
// recording span: the triangle set-up, the row walk, the values handed to the spans, and the twins against
// each other and against the double-precision reference.
#include "engine/raster/raster_group_pentium.h"

#include "engine/raster/polygon_setup.h"
#include "platform/headless/display_headless.h"
#include "platform/x86.h"
#include "tests/engine/raster/group_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace Velkgen {
namespace pentium_group {

using GroupTest::Vertex;

// What a FastPerspective row has beyond its Linear sibling. Use it with OR: rows with depth hold
// part of it already, as 0x10e against 0x20010e shows, where only 0x200000 is new.
constexpr std::uint32_t kLinearPerspectiveBits =
    kStateFastPerspective | kStateInterpolateW | kStateLinearSibling;

// One span call with everything handed over.
struct SpanCall {
    // Pixels run from first up to but not including end. The row is -1 when the span was called
    // without a target row, as by the depth-only pair.
    std::int32_t row, first, end, spanX, spanXEnd;
    // Held by value, so the record keeps the edge as it stood at the call, whatever happens to the
    // edge afterwards.
    RasterEdge left;
    float duDx, dvDx, dwDx, diDx, duDx32, dvDx32, dwDx32;
    std::int32_t uvStep[2], uPair[2], vPair[2], iStep, zStep;
    std::uint16_t iPair[4];
    const std::uint8_t* zRow;
    // A comparison of bytes, stricter than one of floats: 0.0 and -0.0 differ, a NaN equals
    // itself, and any padding counts too. The twins must agree to the last bit, pointers included,
    // so both have to draw into the same Target.
    bool operator==(const SpanCall& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// Filled by RecordSpan and shared by all tests. Install does not empty it, so a test clears it
// before the draw whose calls it looks at.
std::vector<SpanCall> calls;
// Counts per pixel of the target drawn by FillSpan; its colour is fillColour.
std::uint16_t fillColour = 1;

// A target of 16-bit pixels with guard rows and columns around it, and a 32-bit and a 16-bit z-buffer.
struct Target {
    // Wide enough to catch a write up to eight pixels outside the target within the vectors, where
    // a test can find it as a nonzero guard value.
    static constexpr std::int32_t kGuard = 8;
    std::int32_t width, height, pitch;
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint32_t> z32;
    std::vector<std::uint16_t> z16;
    // The initialisers depend on the order of the members: pitch is needed by pixels, and pixels
    // by both z-buffers. For 640 by 480 the pitch is 656 and each vector has 656 * 496 = 325376
    // elements, all starting at zero.
    Target(std::int32_t w, std::int32_t h)
        : width(w), height(h), pitch(w + 2 * kGuard), pixels(std::size_t(pitch) * (h + 2 * kGuard)),
          z32(pixels.size()), z16(pixels.size()) {}
    // Valid from -8 to width + 7 and height + 7. The guard is added before the cast to an unsigned
    // type, so a negative coordinate inside the guard still gives a proper index. All three
    // buffers use the same offset, in elements.
    std::size_t Offset(std::int32_t x, std::int32_t y) const {
        return std::size_t(y + kGuard) * pitch + std::size_t(x + kGuard);
    }
    std::uint16_t& At(std::int32_t x, std::int32_t y) { return pixels[Offset(x, y)]; }
};

// Set by Install and read by RowOf, so the Target installed last must still exist while its spans
// are recorded.
Target* current = nullptr;

// Turns a row pointer back into its number: the distance in bytes from pixel (0, 0), divided by
// the bytes of a row with its guard columns. The pointer must lie in the current target's pixels.
std::int32_t RowOf(const std::uint8_t* row) {
    return std::int32_t((row - reinterpret_cast<std::uint8_t*>(&current->At(0, 0))) / (current->pitch * 2));
}

// Draws nothing. The parameters carry only the columns and edges; the steps and row pointers reach
// a span through module variables, so they are copied here while the call is running.
void RecordSpan(std::int32_t first, std::int32_t end, const RasterEdge* left, const RasterEdge*) {
    SpanCall c{};
    c.row = rasterSpanRow != nullptr ? RowOf(rasterSpanRow) : -1;
    c.first = first;
    c.end = end;
    c.spanX = rasterSpanX;
    c.spanXEnd = rasterSpanXEnd;
    c.left = *left;
    c.duDx = rasterDuDx;
    c.dvDx = rasterDvDx;
    c.dwDx = rasterDwDx;
    c.diDx = rasterDiDx;
    c.duDx32 = rasterDuDx32;
    c.dvDx32 = rasterDvDx32;
    c.dwDx32 = rasterDwDx32;
    // Eight bytes each: two 32-bit lanes for the texture steps and four 16-bit lanes for the
    // intensity pairs.
    std::memcpy(c.uvStep, rasterUVStep64, sizeof c.uvStep);
    std::memcpy(c.uPair, rasterUPairStep64, sizeof c.uPair);
    std::memcpy(c.vPair, rasterVPairStep64, sizeof c.vPair);
    std::memcpy(c.iPair, rasterIPairStep64, sizeof c.iPair);
    c.iStep = rasterIStep;
    c.zStep = rasterZStep;
    c.zRow = rasterSpanZRow;
    calls.push_back(c);
}

// Adds fillColour to every pixel of the span: 1 counts coverage, other values paint. The depth-only pair
// has no target row: it counts in the 16-bit z-buffer.
void FillSpan(std::int32_t first, std::int32_t end, const RasterEdge*, const RasterEdge*) {
    // The row pointer stands at column 0, so the span's absolute columns index it directly.
    // Because the colour is added to what is there, a pixel drawn twice holds 2 when counting, and
    // a painted picture shows the true colours only on a zeroed target without overlaps.
    auto* out = reinterpret_cast<std::uint16_t*>(rasterSpanRow != nullptr ? rasterSpanRow : rasterSpanZRow);
    for (std::int32_t x = first; x < end; ++x)
        out[x] = static_cast<std::uint16_t>(out[x] + fillColour);
}

// Neither RecordSpan nor FillSpan reads a texel or a colour, so these only give Install real
// addresses to put into the module state.
std::uint16_t texels[4];
std::uint16_t colourTable[256 * kColorTableRows];

// Points the module state at the target and installs a row's routines with the given span.
// The whole target unless a clip rectangle is given.
void Install(Target& t, const RasterMode& row, RasterSpanRoutine span,
             ClipRect clip = ClipRect(0, 0, -1, -1)) {
    current = &t;
    // Column 0 of row 0 lies inside the guard, and the row length includes the guard columns. A
    // stray write slightly left of or above the target thus stays within the vector.
    rasterTargetPixels = reinterpret_cast<std::uint8_t*>(&t.At(0, 0));
    rasterTargetRowBytes = t.pitch * 2;
    rasterTargetWidth = t.width;
    rasterTargetHeight = t.height;
    rasterTargetEntryBytes = 2;
    // The depth-only row works on 16-bit depth, the other rows on 32-bit. The entry size and the
    // row length have to change together with the pointer.
    const bool z16 = (row.flags & kStateDepthZi32b15) != 0;
    rasterZPixels = z16 ? reinterpret_cast<std::uint8_t*>(&t.z16[t.Offset(0, 0)])
                        : reinterpret_cast<std::uint8_t*>(&t.z32[t.Offset(0, 0)]);
    rasterZRowBytes = t.pitch * (z16 ? 2 : 4);
    rasterZWidth = t.width;
    rasterZHeight = t.height;
    rasterZEntryBytes = z16 ? 2 : 4;
    // Only the columns decide whether the default is meant. A rectangle whose bottom lies above
    // its top, such as (0, 20, 63, 10), is passed on as it is, and RefusedPolygonsDrawNothing
    // depends on that.
    if (clip.right < clip.left)
        clip = ClipRect(0, 0, t.width - 1, t.height - 1);
    WriteRasterClipState(clip);
    rasterTexels = reinterpret_cast<std::uint8_t*>(texels);
    rasterCheckedTexels = rasterTexels;
    rasterTexelsAddressed = 1;
    rasterTexelBytes = sizeof texels;
    rasterColorTable = colourTable;
    // The shade rows begin at row 3 of the table, 256 entries to a row, as in the Rig's table.
    rasterShadeRows = colourTable + 3 * 256;
    // These are 2^18 and 2^26. A texture coordinate running from 0 to 1 across 256 pixels so gives
    // a u gradient of 1024 and a v gradient of 262144, the numbers GradientAndStepCases expects.
    rasterTexScaleU = 262144.0f;
    rasterTexScaleV = 67108864.0f;
    rasterSelectedState = row.flags & ~kStateLinearSibling;
    // The polygon and scanline routines come from the row under test, and only the span is
    // replaced, so the whole way down to the span call runs as it would for that row.
    rasterPolygonRoutine = row.polygon;
    rasterScanlineRoutine = row.scanline;
    rasterSpanRoutine = span;
}

// The calls' rows record z rows in 32-bit units; a test of the depth-only pair reads the 16-bit one.
void Draw(const std::vector<RasterVertex>& polygon) {
    // The list is refilled for each draw because the polygon routine rewrites its vertices in
    // place. The caller's polygon keeps its original values and can be drawn again or given to the
    // reference.
    RasterVertexRestart();
    for (const RasterVertex& v : polygon)
        RasterVertexAppend(v);
    rasterPolygonRoutine();
}

struct Group {
    const char* name;
    std::span<const RasterMode> (*rows)();
};
// MX comes first: TwinsAgree takes entry 0 as the MX side and entry 1 as the II side.
const Group kGroups[] = {{"MX", MMXModeRows}, {"II", PentiumIIModeRows}};

// The row of a group with these flags (without the sibling bit).
const RasterMode& RowWith(const Group& g, std::uint32_t flags) {
    // Flags without a row add a test failure and return row 0, the depth-only one, so the test
    // runs on with a valid row.
    return GroupTest::RowWithFlags(g.rows(), flags);
}

constexpr std::uint32_t kTexLin = 0x8, kTexPers = 0x20000a, kZTexLin = 0x10e, kZTexPers = 0x20010e,
                        kTexLinGour = 0x100008, kZTexPersGour = 0x30010e;

// ---- The rows.

TEST(PentiumRows, NamesFlagsAndRoutinePairs) {
    const auto mx = MMXModeRows(), ii = PentiumIIModeRows();
    ASSERT_EQ(mx.size(), 105u);
    ASSERT_EQ(ii.size(), 105u);
    EXPECT_STREQ(mx[0].name, "Zi32b15AsmMMX3");
    EXPECT_STREQ(ii[0].name, "Zi32b15AsmMMX3");
    EXPECT_EQ(mx[0].flags, 0x806u);
    EXPECT_STREQ(mx[11].name, "Zi32Texture8Linear1516MX");
    EXPECT_EQ(mx[11].flags, 0x810eu);
    EXPECT_STREQ(mx[42].name, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5MX");
    EXPECT_STREQ(ii[42].name, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5II");
    EXPECT_STREQ(mx[104].name, "Texture16FastPerspectiveDestSubSrcTransparency1516MX");
    EXPECT_STREQ(mx[22].name, "Zi32Texture8FastPerspectiveAddVarTransparency1516MX");
    EXPECT_EQ(mx[22].flags, 0x5220810eu);
    std::set<std::uint32_t> seen;
    std::map<std::uint32_t, std::pair<RasterPolygonRoutine, RasterScanlineRoutine>> pairOf;
    // Both sizes are asserted before this loop, so the fixed bound is a valid index into either
    // group. The twins must share their flags and spans row by row, and differ in the id, the name
    // suffix and the two routines.
    for (std::size_t i = 0; i < 105; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mx[i].id, 0x604u);
        EXPECT_EQ(ii[i].id, 0x608u);
        EXPECT_EQ(mx[i].flags, ii[i].flags);
        EXPECT_EQ(mx[i].span, ii[i].span);
        const std::string m = mx[i].name, p = ii[i].name;
        if (i > 0) {
            ASSERT_EQ(m.substr(m.size() - 2), "MX");
            EXPECT_EQ(p, m.substr(0, m.size() - 2) + "II");
            EXPECT_LE(m.size(), 59u);
        }
        EXPECT_TRUE(seen.insert(mx[i].flags & ~kStateLinearSibling).second);
        // FastPerspective rows at even positions, their Linear sibling directly before.
        if (mx[i].flags & kStateFastPerspective) {
            EXPECT_EQ(i % 2, 0u);
            // Row 0 has no FastPerspective bit, so i is at least 1 here and the row before exists.
            EXPECT_EQ(mx[i - 1].flags | kLinearPerspectiveBits, mx[i].flags);
            EXPECT_NE(m.find("FastPerspective"), std::string::npos);
        } else if (i > 0) {
            EXPECT_NE(m.find("Linear"), std::string::npos);
        }
        // The routines depend on z, FastPerspective and Gouraudmono alone; the twins differ.
        const std::uint32_t key =
            mx[i].flags & (kStateZBuffer | kStateFastPerspective | kStateGouraudmono | kStateDepthZi32b15);
        // The first row with a key enters its routines; for later rows try_emplace leaves that
        // entry alone, and they are compared with it. Eight textured combinations and the
        // depth-only row make the nine keys counted below.
        const auto [it, fresh] = pairOf.try_emplace(key, mx[i].polygon, mx[i].scanline);
        EXPECT_EQ(it->second.first, mx[i].polygon);
        EXPECT_EQ(it->second.second, mx[i].scanline);
        EXPECT_NE(mx[i].polygon, ii[i].polygon);
        EXPECT_NE(mx[i].scanline, ii[i].scanline);
    }
    EXPECT_EQ(pairOf.size(), 9u);
}

TEST(PentiumRows, SelectionOnATableBuiltFromThem) {
    // The rows are copied in the order C, K6-3D, II, MX, so the MX group is the last 105 records.
    // A match points into this vector, which must not grow once the buckets are built.
    std::vector<RasterMode> table(PlainCModes().begin(), PlainCModes().end());
    for (const auto rows : {K63DModes(), PentiumIIModeRows(), MMXModeRows()})
        table.insert(table.end(), rows.begin(), rows.end());
    const RasterMode* buckets[256];
    BuildRasterModeBuckets(table, buckets);
    const auto find = [&](std::uint32_t want, std::uint32_t index) {
        return FindRasterMode(table, buckets, want, index);
    };
    // The low byte of the index picks the group: 0x04 stands in the MX ids 0x604, and 0x08 in the
    // II ids 0x608.
    const RasterModeMatch mx = find(0x810e, 0x404);
    EXPECT_STREQ(mx.mode->name, "Zi32Texture8Linear1516MX");
    EXPECT_EQ(mx.mode, &table[table.size() - 105 + 11]);
    const RasterModeMatch ii = find(0x810e, 0x408);
    EXPECT_STREQ(ii.mode->name, "Zi32Texture8Linear1516II");
    EXPECT_EQ(ii.mode->polygon, PentiumIIModeRows()[11].polygon);
    EXPECT_EQ(ii.mode->span, mx.mode->span);
    for (const std::uint32_t want : {0x1u, 0x40000u}) {
        // The Pentium groups have no flat or wireframe row. The search then ends in the C group,
        // and the index it reports has its low byte changed to match: 0x404 becomes 0x401.
        const RasterModeMatch fallback = find(want, 0x404);
        EXPECT_EQ(fallback.mode->id & 0xff, 0x01u) << want;
        EXPECT_EQ(fallback.index, 0x401u);
    }
    // The small-polygon rule steps back one record, to the Linear sibling.
    const RasterModeMatch pers = find(0x20810e | 0x2, 0x404);
    EXPECT_EQ((pers.mode - 1)->flags | kLinearPerspectiveBits, pers.mode->flags);
    // The two triangles differ only in the x of one vertex, which puts the limit on their width
    // between 32.9 and 33.0.
    RasterVertex narrow[3] = {Vertex(0, 0), Vertex(32.9, 5), Vertex(1, 9)};
    RasterVertex wide[3] = {Vertex(0, 0), Vertex(33.0, 5), Vertex(1, 9)};
    EXPECT_TRUE(UseLinearSibling(narrow));
    EXPECT_FALSE(UseLinearSibling(wide));
}

// ---- Coverage and the row walk, both groups.

struct Cover {
    const char* name;
    std::vector<RasterVertex> polygon;
    ClipRect clip;
    std::vector<std::array<std::int32_t, 3>> rows; // row, first, end of every call
};

std::vector<std::array<std::int32_t, 3>> Wedge(std::int32_t top, std::int32_t bottom, std::int32_t first,
                                               std::int32_t endAtTop) {
    // Each row down, the end moves left by one, as along a 45-degree right edge. Wedge(10, 19, 10,
    // 20) runs from {10, 10, 20} to {19, 10, 11}.
    std::vector<std::array<std::int32_t, 3>> r;
    for (std::int32_t y = top; y <= bottom; ++y)
        r.push_back({y, first, endAtTop - (y - top)});
    return r;
}

TEST(PentiumPolygon, CoverageCasesInBothGroups) {
    const ClipRect full(0, 0, 639, 479);
    // In "centres" the vertices lie exactly on pixel centres. Centres on the left edge or the top
    // row are left out and those on the right edge are drawn, so row 11 covers columns 11 to 19.
    // "One row" spans y 10.1 to 10.45 and meets no centre. "Below the clip" touches the centre of
    // row 9 only with its top vertex, which does not count.
    std::vector<Cover> cases = {
        {"triangle", {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)}, full, Wedge(10, 19, 10, 20)},
        {"reordered", {Vertex(10, 20), Vertex(20, 10), Vertex(10, 10)}, full, Wedge(10, 19, 10, 20)},
        {"centres",
         {Vertex(10.5, 10.5), Vertex(20.5, 10.5), Vertex(10.5, 20.5)},
         full,
         Wedge(11, 19, 11, 20)},
        {"clipped", {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)}, ClipRect(12, 12, 15, 15), {}},
        {"one row", {Vertex(10, 10.1), Vertex(20, 10.3), Vertex(15, 10.45)}, full, {}},
        {"above the clip", {Vertex(10, 0), Vertex(20, 1), Vertex(15, 2.4)}, ClipRect(0, 3, 639, 479), {}},
        {"below the clip", {Vertex(10, 9.5), Vertex(20, 12), Vertex(15, 14)}, ClipRect(0, 0, 639, 9), {}},
    };
    // Entry 3 is the clipped case. Unclipped, row 12 would end at 18 and is cut to 16, one past
    // the clip's last column; row 15 ends at 15 by itself.
    cases[3].rows = {{12, 12, 16}, {13, 12, 16}, {14, 12, 16}, {15, 12, 15}};
    for (const Group& g : kGroups)
        for (const Cover& c : cases) {
            SCOPED_TRACE(std::string(g.name) + " " + c.name);
            Target t(640, 480);
            Install(t, RowWith(g, kTexLin), RecordSpan, c.clip);
            calls.clear();
            Draw(c.polygon);
            std::vector<std::array<std::int32_t, 3>> got;
            for (const SpanCall& call : calls) {
                got.push_back({call.row, call.first, call.end});
                EXPECT_EQ(call.spanX, call.first);
                EXPECT_EQ(call.spanXEnd, call.end);
            }
            EXPECT_EQ(got, c.rows);
        }
}

TEST(PentiumPolygon, EdgeAndRowWalkValues) {
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        Target t(640, 480);
        // Right edge (10, 10) to (20, 30): dxdy 0.5 and x 10.75 at row 10, 13.25 at row 15.
        Install(t, RowWith(g, kTexLin), RecordSpan);
        calls.clear();
        Draw({Vertex(0, 10), Vertex(10, 10), Vertex(20, 30)});
        ASSERT_EQ(calls.size(), 20u);
        EXPECT_EQ(calls[0].row, 10);
        EXPECT_EQ(calls[0].end, 10);
        EXPECT_EQ(calls[5].end, 13);
        // Together these two checks hold the stored slope just below the exact one: strictly under
        // 0.5, but by no more than a millionth.
        EXPECT_NEAR(rasterEdges[1].dxdy, 0.5, 1e-6);
        EXPECT_LT(rasterEdges[1].dxdy, 0.5f);
        // A quad: along its diagonal every pixel belongs to exactly one triangle.
        Install(t, RowWith(g, kTexLin), FillSpan);
        fillColour = 1;
        // The fan splits this quad along the line from vertex 0 to vertex 2. Only counts above 1
        // are failures, since the scanned area also includes pixels outside the quad.
        Draw({Vertex(10, 10), Vertex(30, 12), Vertex(28, 30), Vertex(8, 25)});
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 40; ++x)
                EXPECT_LE(t.At(x, y), 1) << x << "," << y;
        // A middle vertex inside the clip rows: no row skipped or repeated across the switch.
        Install(t, RowWith(g, kTexLin), RecordSpan);
        calls.clear();
        Draw({Vertex(50, 100), Vertex(90, 140), Vertex(20, 200)});
        // Each call must be exactly one row below the last, also at the middle vertex near row
        // 140, where one side changes to its second edge.
        for (std::size_t k = 1; k < calls.size(); ++k)
            EXPECT_EQ(calls[k].row, calls[k - 1].row + 1);
        EXPECT_EQ(calls.front().row, 101); // row 100 holds only the apex
        EXPECT_EQ(calls.back().row, 199);
        // Clip columns 12 to 15 on a row whose edges give 10 and 30.
        Install(t, RowWith(g, kTexLin), RecordSpan, ClipRect(12, 0, 15, 479));
        calls.clear();
        Draw({Vertex(0, 50), Vertex(40, 50), Vertex(20, 51)});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, 12);
        EXPECT_EQ(calls[0].end, 16);
    }
}

// The sliver of equal negative x on the shared row: one group draws it, the other not.
TEST(PentiumPolygon, NegativeTieSliverBothWays) {
    const std::vector<RasterVertex> sliver = {Vertex(-100, 10.2), Vertex(200, 0.3), Vertex(-100, 10.4)};
    const std::vector<RasterVertex> swapped = {Vertex(-100, 10.4), Vertex(200, 0.3), Vertex(-100, 10.2)};
    const std::vector<RasterVertex> positive = {Vertex(100, 10.2), Vertex(400, 0.3), Vertex(100, 10.4)};
    for (const Group& g : kGroups) {
        const bool mx = g.name[0] == 'M';
        for (const auto* polygon : {&sliver, &swapped, &positive}) {
            Target t(640, 480);
            Install(t, RowWith(g, kTexLin), RecordSpan);
            calls.clear();
            Draw(*polygon);
            // The MX group draws the sliver and the II group the swapped one. The third polygon,
            // the first moved 200 to the right so that its tied x is positive, is drawn by
            // neither.
            const bool drawn = (polygon == &sliver) == mx && polygon != &positive;
            SCOPED_TRACE(std::string(g.name) + (polygon == &sliver ? " sliver" : " other"));
            if (!drawn) {
                EXPECT_TRUE(calls.empty());
                continue;
            }
            ASSERT_EQ(calls.size(), 5u);
            EXPECT_EQ(calls[0].row, 2);
            // Row 2 has its centre at y 2.5. There the edges stand at 200 - 300 * 2.2 / 9.9 =
            // 133.33 and 200 - 300 * 2.2 / 10.1 = 134.65; with 0.5 added and truncated they give
            // 133 and 135. The pixels of row 1 collapse to nothing, and from row 7 on the sliver
            // lies left of the target, which leaves five rows.
            EXPECT_EQ(calls[0].first, 133);
            EXPECT_EQ(calls[0].end, 135);
            EXPECT_EQ(calls[4].row, 6);
        }
    }
}

// ---- Gradients and steps.

TEST(PentiumScanline, GradientAndStepCases) {
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        Target t(640, 480);
        Install(t, RowWith(g, kTexLinGour), RecordSpan);
        calls.clear();
        Draw({Vertex(0, 0, 1, 0, 0, 0), Vertex(32, 0, 1, 0, 0, 1), Vertex(0, 32, 1, 0, 0, 0)});
        ASSERT_FALSE(calls.empty());
        // Intensity 1 becomes 32767, and 32767 / 32 = 1023.96875. The integer step is truncated to
        // 1023, and the pair step is twice that truncated value, 2046 or 0x7fe, not 2047.
        EXPECT_FLOAT_EQ(calls[0].diDx, 1023.96875f);
        EXPECT_EQ(calls[0].iStep, 0x3ff);
        EXPECT_EQ(calls[0].iPair[0], 0x7fe);
        EXPECT_EQ(calls[0].iPair[3], 0x7fe);
        calls.clear();
        Draw({Vertex(0, 0, 1, 0, 0, 1), Vertex(32, 0, 1, 0, 0, 0), Vertex(0, 32, 1, 0, 0, 1)});
        ASSERT_FALSE(calls.empty());
        EXPECT_FLOAT_EQ(calls[0].diDx, -1023.96875f);
        // -1023 is kept as its low 16 bits: 65536 - 1023 = 0xfc01. Twice the step, -2046, is
        // 0xf802 in each 16-bit lane.
        EXPECT_EQ(calls[0].iStep, 0xfc01);
        EXPECT_EQ(calls[0].iPair[1], 0xf802);

        Install(t, RowWith(g, kTexLin), RecordSpan);
        calls.clear();
        Draw({Vertex(0, 0, 1, 0, 0), Vertex(256, 0, 1, 1, 0), Vertex(0, 256, 1, 0, 1)});
        ASSERT_FALSE(calls.empty());
        EXPECT_FLOAT_EQ(calls[0].duDx, 1024);
        EXPECT_FLOAT_EQ(calls[0].dvDx, 0);
        // The step is the truncated gradient times 64: 1024 * 64 = 0x10000. The pair step for two
        // pixels is twice that, in both lanes.
        EXPECT_EQ(calls[0].uvStep[0], 0x10000);
        EXPECT_EQ(calls[0].uvStep[1], 0);
        EXPECT_EQ(calls[0].uPair[0], 0x20000);
        EXPECT_EQ(calls[0].uPair[1], 0x20000);
        calls.clear();
        Draw({Vertex(0, 0, 1, 0, 0), Vertex(256, 0, 1, 0, 1), Vertex(0, 256, 1, 1, 0)});
        ASSERT_FALSE(calls.empty());
        EXPECT_FLOAT_EQ(calls[0].dvDx, 262144);
        EXPECT_EQ(calls[0].uvStep[1], 0x1000000);
        EXPECT_EQ(calls[0].vPair[0], 0x2000000);
        EXPECT_EQ(calls[0].vPair[1], 0x2000000);
        // A negative u gradient of -2.5 texel units: truncated to -2.
        rasterTexScaleU = 1;
        calls.clear();
        Draw({Vertex(0, 0, 1, 250, 0), Vertex(100, 0, 1, 0, 0), Vertex(0, 100, 1, 250, 0)});
        ASSERT_FALSE(calls.empty());
        // Truncation comes before the multiplication: -2.5 becomes -2, and -2 * 64 = -128 is
        // 0xffffff80. Multiplying first would give -160.
        EXPECT_EQ(std::uint32_t(calls[0].uvStep[0]), 0xffffff80u);

        Install(t, RowWith(g, kZTexLin), RecordSpan);
        calls.clear();
        Draw({Vertex(0, 0, 0.5), Vertex(100, 0, 0.25), Vertex(0, 100, 0.5)});
        ASSERT_FALSE(calls.empty());
        // In a Linear row with depth, w is scaled by 2^31 before the gradient is taken: -0.25 *
        // 2^31 / 100 is about -5368709.
        EXPECT_FLOAT_EQ(calls[0].dwDx, -5368709.0f);
        EXPECT_EQ(calls[0].zStep, -5368709);
        EXPECT_EQ(calls[0].zRow, reinterpret_cast<std::uint8_t*>(&t.z32[t.Offset(0, calls[0].row)]));
        Install(t, RowWith(g, kZTexPers), RecordSpan);
        calls.clear();
        Draw({Vertex(0, 0, 0.5), Vertex(100, 0, 0.25), Vertex(0, 100, 0.5)});
        ASSERT_FALSE(calls.empty());
        // A perspective row keeps w unscaled for the division, so the gradient is -0.25 / 100 and
        // the step over 32 pixels is -0.08. The depth step is still in units of 2^31 and equals
        // that of the Linear row.
        EXPECT_NEAR(calls[0].dwDx, -0.0025, 1e-9);
        EXPECT_NEAR(calls[0].dwDx32, -0.08, 1e-8);
        EXPECT_EQ(calls[0].zStep, -5368709);
    }
}

TEST(PentiumPolygon, VertexPreparation) {
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        Target t(640, 480);
        Install(t, RowWith(g, kZTexPersGour), RecordSpan);
        Draw({Vertex(10, 10, 0.5, 1, 0, 1.5), Vertex(40, 10, 1, 0, 0, 0.5), Vertex(10, 40, 1, 0, 0, 0)});
        // The prepared vertices are read back after the draw. Half a pixel is added to x and y; u
        // becomes 1 * 262144 * 0.5 because perspective rows multiply it by w; intensity 1.5 is
        // limited to 1 and so gives 32767.
        EXPECT_FLOAT_EQ(rasterVertices[0].x, 10.5f);
        EXPECT_FLOAT_EQ(rasterVertices[0].y, 10.5f);
        EXPECT_FLOAT_EQ(rasterVertices[0].u, 131072.0f);
        EXPECT_FLOAT_EQ(rasterVertices[0].b, 32767.0f);
        EXPECT_FLOAT_EQ(rasterVertices[1].b, 16383.5f);
        EXPECT_FLOAT_EQ(rasterVertices[0].w, 0.5f);
        Install(t, RowWith(g, kZTexLin), RecordSpan);
        Draw({Vertex(10, 10, 0.5), Vertex(40, 10, 1), Vertex(10, 40, 0)});
        // 0.5 * 2^31. The vertex with w 0 comes out as 2^-96 instead, tiny but still positive.
        EXPECT_FLOAT_EQ(rasterVertices[0].w, 1073741824.0f);
        EXPECT_FLOAT_EQ(rasterVertices[2].w, std::ldexp(1.0f, -96));
    }
}

// ---- Refusals: nothing drawn, nothing written outside.

TEST(PentiumPolygon, RefusedPolygonsDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<RasterVertex>> bad = {
        {Vertex(10, 10), Vertex(20, 20), Vertex(30, 30)},          // collinear, equal slopes
        {Vertex(10, 10), Vertex(10, 10), Vertex(10, 30)},          // two equal vertices
        {Vertex(10, 10), Vertex(inf, 20), Vertex(10, 30)},         // infinite x
        {Vertex(10, 10), Vertex(20, nan), Vertex(10, 30)},         // NaN y
        {Vertex(10, 10), Vertex(2147483648.0, 20), Vertex(10, 30)} // x of 2^31
    };
    for (const Group& g : kGroups)
        for (const std::uint32_t flags : {kTexLin, kZTexPers, kTexLinGour, 0x806u}) {
            SCOPED_TRACE(std::string(g.name) + " " + std::to_string(flags));
            Target t(64, 48);
            Install(t, RowWith(g, flags), FillSpan);
            fillColour = 1;
            for (const auto& polygon : bad)
                Draw(polygon);
            // Upside down, or beyond the target or the z-buffer.
            const std::vector<RasterVertex> fine = {Vertex(-10, -10), Vertex(100, -10), Vertex(-10, 100)};
            // The first rectangle has its bottom above its top. The other two go one column or one
            // row past the last one of a 64 by 48 target, which must refuse the whole polygon, not
            // trim it.
            for (const ClipRect clip :
                 {ClipRect(0, 20, 63, 10), ClipRect(0, 0, 64, 47), ClipRect(0, 0, 63, 48)}) {
                Install(t, RowWith(g, flags), FillSpan, clip);
                Draw(fine);
            }
            // Here the target fits the clip rectangle but the z-buffer is only 32 wide. This
            // matters only to rows that use depth, hence the condition.
            if (flags & kStateZBuffer) {
                Install(t, RowWith(g, flags), FillSpan);
                rasterZWidth = 32;
                Draw(fine);
            }
            // The refused draws all went into the same target, so one look at the end covers them.
            // The vectors include the guard, so a write outside the picture is found as well.
            for (const std::uint16_t p : t.pixels)
                ASSERT_EQ(p, 0);
            for (const std::uint16_t z : t.z16)
                ASSERT_EQ(z, 0);
            // The same fine triangle with everything in order draws.
            Install(t, RowWith(g, flags), flags == 0x806u ? RecordSpan : FillSpan);
            calls.clear();
            Draw(fine);
            // The depth-only row has no target pixels to look at, so its span calls are counted:
            // the triangle reaches every one of the 48 rows, one call each.
            if (flags == 0x806u)
                EXPECT_EQ(calls.size(), 48u);
            else
                EXPECT_EQ(t.At(0, 0), 1);
        }
}

TEST(PentiumPolygon, RoundingModeUnchanged) {
    for (const Group& g : kGroups)
        for (const RasterMode& row : g.rows()) {
            Target t(32, 32);
            Install(t, row, RecordSpan);
            // Two modes, so that a routine which merely left the usual one behind would fail under
            // FE_UPWARD. Rounding to nearest is put back afterwards because the mode outlives the
            // test.
            for (const int mode : {FE_TONEAREST, FE_UPWARD}) {
                std::fesetround(mode);
                Draw({Vertex(1, 1, 0.5, 0.2, 0.1, 0.5), Vertex(30, 4, 1), Vertex(5, 30, 0.25)});
                EXPECT_EQ(std::fegetround(), mode) << row.name;
            }
            std::fesetround(FE_TONEAREST);
        }
}

// ---- The depth-only pair.

TEST(PentiumDepthOnly, HandsOverTheZRowAlone) {
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        Target t(64, 48);
        Install(t, g.rows()[0], RecordSpan, ClipRect(4, 2, 59, 45));
        // Cleared after Install, which sets it. The draw must still go through, and RecordSpan
        // then sees no target row and reports -1.
        rasterTargetPixels = nullptr; // no target needed
        calls.clear();
        Draw({Vertex(0, 0, 1), Vertex(63, 0, 0.5), Vertex(0, 47, 1)});
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].row, -1);
        EXPECT_EQ(calls[0].first, 4);
        // The clip's top is 2, so call k belongs to row 2 + k. The pointer is that of column 0,
        // although the span begins at column 4.
        for (std::size_t k = 0; k < calls.size(); ++k)
            EXPECT_EQ(calls[k].zRow,
                      reinterpret_cast<std::uint8_t*>(&t.z16[t.Offset(0, std::int32_t(2 + k))]));
        // w falls by half of 2^31 over 63 pixels, about -17043521. Floats above 2^24 are two
        // apart, hence the tolerance of 2.
        EXPECT_NEAR(calls[0].zStep, -1073741824.0 / 63, 2.0); // through a float
        EXPECT_FLOAT_EQ(rasterVertices[0].w, 2147483648.0f);
        EXPECT_FLOAT_EQ(rasterVertices[1].x, 63.5f);
    }
}

// ---- Random polygons.

// One row of each of the nine pairs.
std::vector<const RasterMode*> OnePerPair(const Group& g) {
    // Tells the pairs apart by the polygon routine alone and keeps table order. As the twins have
    // the same flags row by row, entry k of one group's list corresponds to entry k of the
    // other's.
    std::vector<const RasterMode*> out;
    std::set<RasterPolygonRoutine> seen;
    for (const RasterMode& m : g.rows())
        if (seen.insert(m.polygon).second)
            out.push_back(&m);
    return out;
}

// Rows are y truncated toward zero, so the coverage rule holds for y >= 0; x may be negative.
RasterVertex RandomVertex(std::mt19937& rng, float lo, float hiX, float hiY, float loY = 0) {
    // w stays at or above 0.1, so the random tests never come near the w of 0 that
    // VertexPreparation treats.
    std::uniform_real_distribution<float> x(lo, hiX), y(loY, hiY), unit(0.0f, 1.0f), w(0.1f, 1.0f);
    return Vertex(x(rng), y(rng), w(rng), unit(rng), unit(rng), unit(rng));
}

// A triangle with two vertices in one row is set up as flat, its sides chosen by the x of those two
// vertices alone; when their y differ, that choice can disagree with the edges' order below them, and the
// stated behaviour is then to draw nothing. True for such a sliver.
bool FlatSidesSwapped(const RasterVertex& p0, const RasterVertex& p1, const RasterVertex& p2) {
    const RasterVertex* v[3] = {&p0, &p1, &p2};
    // The row number as the set-up takes it, after half a pixel is added: y 10.2 and 10.4 both
    // give row 10.
    const auto row = [](const RasterVertex* p) { return x86::TruncToInt32(double(p->y) + 0.5); };
    for (int apex = 0; apex < 3; ++apex) {
        const RasterVertex *p = v[(apex + 1) % 3], *q = v[(apex + 2) % 3], *r = v[apex];
        // Needs exactly one pair in a common row with the third vertex, the apex, elsewhere. All
        // three in one row, or all in different rows, is no flat triangle. At most one apex can
        // qualify, so the first answer is final.
        if (row(p) != row(q) || row(p) == row(r))
            continue;
        // The pixel centre nearest to the shared row on the apex's side. For row 10 that is 10.5
        // with the apex below and 9.5 with it above.
        const double yc = row(r) > row(p) ? row(p) + 0.5 : row(p) - 0.5;
        // The x of the edge from this vertex to the apex at that height. The two rows differ, so
        // the y differ as well and the divisor is not zero.
        const auto at = [&](const RasterVertex* a) {
            return a->x + (yc - a->y) * (double(r->x) - a->x) / (double(r->y) - a->y);
        };
        // The order of the vertices against the order of their edges at the first centre: if they
        // disagree, the sides are exchanged.
        return (p->x < q->x) != (at(p) < at(q));
    }
    return false;
}

// Reads the buffer FillSpan counted in: the 16-bit z-buffer for the depth-only pair, the target
// otherwise.
std::uint16_t& CountAt(Target& t, bool depthOnly, std::int32_t x, std::int32_t y) {
    return depthOnly ? t.z16[t.Offset(x, y)] : t.At(x, y);
}

// Every pixel whose centre lies clearly inside or outside is drawn as often as the reference says.
TEST(PentiumRandom, CoverageAgainstTheReference) {
    constexpr std::int32_t kW = 32, kH = 24;
    std::mt19937 rng(23);
    for (const Group& g : kGroups)
        for (const RasterMode* row : OnePerPair(g)) {
            SCOPED_TRACE(std::string(g.name) + " " + row->name);
            const bool depthOnly = row->flags == kDepthOnlyState;
            std::int64_t checked = 0;
            for (int n = 0; n < 750; ++n) {
                Target t(kW, kH);
                Install(t, *row, FillSpan);
                fillColour = 1;
                // 600 triangles first, then 150 fans of three to six vertices. The corners are in
                // random order, so a fan may fold over itself and cover a pixel more than once.
                const std::size_t count = n < 600 ? 3 : 3 + rng() % 4;
                std::vector<RasterVertex> polygon;
                for (std::size_t k = 0; k < count; ++k)
                    polygon.push_back(RandomVertex(rng, -6, kW + 6, kH + 6));
                bool sliver = false;
                // One such sliver in the fan drops the whole polygon from the comparison; it is
                // still drawn.
                for (std::size_t k = 2; k < count; ++k)
                    sliver |= FlatSidesSwapped(polygon[0], polygon[k - 1], polygon[k]);
                Draw(polygon);
                // The scan takes in the guard. There onTarget is false and the expected count
                // stays 0, so a span past the clip rectangle fails the test.
                for (std::int32_t y = -Target::kGuard; !sliver && y < kH + Target::kGuard; ++y)
                    for (std::int32_t x = -Target::kGuard; x < kW + Target::kGuard; ++x) {
                        const bool onTarget = x >= 0 && y >= 0 && x < kW && y < kH;
                        int expected = 0;
                        bool close = false;
                        // The expected count is the number of the fan's triangles that contain the
                        // centre, not just whether one does.
                        for (std::size_t k = 2; onTarget && k < count; ++k) {
                            const RasterVertex tri[3] = {polygon[0], polygon[k - 1], polygon[k]};
                            const GroupTest::Sample s = GroupTest::SampleTriangle(tri, x, y, false, 1, 1);
                            // This close to an edge or a vertex row, rounding may decide either
                            // way, so such a pixel is not judged.
                            close |= s.margin <= 1.0 / 65536;
                            expected += s.inside;
                        }
                        if (close)
                            continue;
                        ++checked;
                        ASSERT_EQ(CountAt(t, depthOnly, x, y), expected) << n << " at " << x << "," << y;
                    }
            }
            // Each polygon offers 48 * 40 = 1920 positions, 1440000 for the 750. About half must
            // have been compared, or the skips have emptied the test.
            EXPECT_GT(checked, 700 * 1000);
        }
}

// Two triangles sharing an edge: every pixel of their union is drawn exactly once.
TEST(PentiumRandom, SharedEdgesNeitherOverlapNorCrack) {
    constexpr std::int32_t kW = 32, kH = 24;
    std::mt19937 rng(2323);
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        for (int n = 0; n < 1500; ++n) {
            Target t(kW, kH);
            Install(t, RowWith(g, kTexLin), FillSpan);
            fillColour = 1;
            const RasterVertex a = RandomVertex(rng, -4, kW + 4, kH + 4),
                               b = RandomVertex(rng, -4, kW + 4, kH + 4),
                               c = RandomVertex(rng, -4, kW + 4, kH + 4),
                               d = RandomVertex(rng, -4, kW + 4, kH + 4);
            // d on the other side of the shared edge b-c from a.
            const auto side = [&](const RasterVertex& p) {
                // A cross product: its sign tells on which side of the line through b and c the
                // point lies, and 0 means on it.
                return (double(c.x) - b.x) * (double(p.y) - b.y) - (double(c.y) - b.y) * (double(p.x) - b.x);
            };
            // A product that is not negative puts a and d on the same side, where the triangles
            // would overlap, or makes one of them degenerate.
            if (side(a) * side(d) >= 0 || FlatSidesSwapped(a, b, c) || FlatSidesSwapped(d, c, b))
                continue;
            Draw({a, b, c});
            // The shared edge runs from c to b here and from b to c in the first triangle, so the
            // result may not depend on its direction.
            Draw({d, c, b});
            for (std::int32_t y = 0; y < kH; ++y)
                for (std::int32_t x = 0; x < kW; ++x) {
                    const RasterVertex t1[3] = {a, b, c}, t2[3] = {d, c, b};
                    const GroupTest::Sample s1 = GroupTest::SampleTriangle(t1, x, y, false, 1, 1);
                    const GroupTest::Sample s2 = GroupTest::SampleTriangle(t2, x, y, false, 1, 1);
                    ASSERT_LE(t.At(x, y), 1) << n << " at " << x << "," << y;
                    // Inside the union and clear of its outer edges: drawn.
                    const bool inside = s1.inside || s2.inside;
                    // The margin counts the shared edge too, so centres right beside it get only
                    // the check above against double drawing.
                    if (inside && std::min(s1.margin, s2.margin) > 1.0 / 65536) {
                        ASSERT_EQ(t.At(x, y), 1) << n << " at " << x << "," << y;
                    }
                }
        }
    }
}

// The plane gradient of attribute a over the triangle, in double precision.
double PlaneGradient(const RasterVertex (&t)[3], float RasterVertex::*a) {
    // Twice the signed area. The numerator below changes sign with the winding as well, so the
    // order of the corners does not affect the quotient.
    const double det = (double(t[1].x) - t[0].x) * (double(t[2].y) - t[0].y) -
                       (double(t[2].x) - t[0].x) * (double(t[1].y) - t[0].y);
    return ((double(t[1].*a) - t[0].*a) * (double(t[2].y) - t[0].y) -
            (double(t[2].*a) - t[0].*a) * (double(t[1].y) - t[0].y)) /
           det;
}

TEST(PentiumRandom, GradientsAndStepsAgainstADoubleReference) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586), radius(8, 20);
    for (const Group& g : kGroups)
        for (const std::uint32_t flags : {kZTexPersGour, 0x10010eu, kTexLin}) {
            SCOPED_TRACE(std::string(g.name) + " " + std::to_string(flags));
            for (int n = 0; n < 400; ++n) {
                Target t(64, 64);
                Install(t, RowWith(g, flags), RecordSpan);
                // Written after Install, which sets its own scales. These smaller ones are also
                // the ranges used for the tolerances below.
                rasterTexScaleU = 4096;
                rasterTexScaleV = 1024;
                // Well-shaped triangles: corners spread around a circle.
                const double a0 = angle(rng), r = radius(rng);
                std::vector<RasterVertex> tri;
                for (int k = 0; k < 3; ++k) {
                    // The corners are a third of a turn apart, each moved by at most 0.4, so two
                    // of them are never closer than about 1.29 radians. With radius 8 to 20 round
                    // (32, 32) they stay between 12 and 52, clear of the target's borders.
                    const double a = a0 + k * 2.0944 + std::uniform_real_distribution<double>(-0.4, 0.4)(rng);
                    RasterVertex v = RandomVertex(rng, 0, 1, 1);
                    v.x = float(32 + r * std::cos(a));
                    v.y = float(32 + r * std::sin(a));
                    tri.push_back(v);
                }
                calls.clear();
                Draw(tri);
                if (calls.empty())
                    continue;
                // Taken after the draw: these are the prepared vertices, already scaled, and the
                // gradients handed to the span refer to them. The half pixel added to x and y
                // cancels out in the differences.
                const RasterVertex p[3] = {rasterVertices[0], rasterVertices[1], rasterVertices[2]};
                const SpanCall& c = calls[0];
                // The allowance grows with the attribute's range divided by the triangle's radius,
                // the usual size of its gradient, so near-zero gradients are not held to an
                // impossible relative error.
                const auto near = [&](double got, double want, double range) {
                    EXPECT_NEAR(got, want, 1e-4 * range + 1e-6 * std::fabs(want)) << n;
                };
                near(c.duDx, PlaneGradient(p, &RasterVertex::u), 4096 / r);
                near(c.dvDx, PlaneGradient(p, &RasterVertex::v), 1024 / r);
                if (flags & kStateFastPerspective) {
                    EXPECT_NEAR(c.duDx32, double(c.duDx) * 32, 1e-5 * std::fabs(c.duDx32)) << n;
                }
                // This row has neither depth nor intensity, so its comparison ends with the
                // texture steps.
                if (flags == kTexLin) {
                    EXPECT_EQ(c.uvStep[0], x86::TruncToInt32(double(c.duDx)) * 64) << n;
                    EXPECT_EQ(c.uPair[1], c.uvStep[0] * 2);
                    continue;
                }
                const double dw = PlaneGradient(p, &RasterVertex::w);
                const bool perspective = (flags & kStateFastPerspective) != 0;
                near(c.dwDx, dw, perspective ? 1 / r : 2147483648.0 / r);
                // In a Linear row the prepared w already carries the factor 2^31; in a perspective
                // row only the depth step does.
                near(c.zStep, perspective ? dw * 2147483648.0 : dw, 2147483648.0 / r);
                near(c.diDx, PlaneGradient(p, &RasterVertex::b), 32767 / r);
                EXPECT_EQ(c.iStep, x86::TruncToInt32(double(c.diDx)) & 0xffff) << n;
                EXPECT_EQ(c.iPair[2], (c.iStep * 2) & 0xffff) << n;
            }
        }
}

// The twins: the same span calls, handed-over values and rewritten vertices on polygons without ties.
TEST(PentiumRandom, TwinsAgree) {
    constexpr std::int32_t kW = 24, kH = 16;
    std::mt19937 rng(4242);
    const auto mx = OnePerPair(kGroups[0]), ii = OnePerPair(kGroups[1]);
    ASSERT_EQ(mx.size(), ii.size());
    std::vector<SpanCall> first;
    std::int64_t spans = 0;
    for (int n = 0; n < 100000; ++n) {
        const std::size_t pair = std::size_t(n) % mx.size();
        // Every fifth polygon is a quad, the others are triangles, while n modulo 9 goes through
        // the routine pairs.
        const std::size_t count = n % 5 == 0 ? 4 : 3;
        std::vector<RasterVertex> polygon;
        // The y values start at -8 here. The twins are only held against each other, so the
        // reference's limit to y of 0 and above does not apply.
        for (std::size_t k = 0; k < count; ++k)
            polygon.push_back(RandomVertex(rng, -8, kW + 8, kH + 8, -8));
        Target t(kW, kH);
        RasterVertex prepared[2][6];
        for (int side = 0; side < 2; ++side) {
            // Both sides draw into the same Target. The recorded calls contain z row addresses,
            // which could not be equal with two of them.
            Install(t, side == 0 ? *mx[pair] : *ii[pair], RecordSpan, ClipRect(2, 3, kW - 3, kH - 2));
            calls.clear();
            Draw(polygon);
            // Saved before the second side's draw refills the vertex list.
            std::copy_n(rasterVertices, count, prepared[side]);
            // Keeps the MX calls in first, so that after the loop calls holds the II ones.
            if (side == 0)
                first.swap(calls);
        }
        spans += std::int64_t(calls.size());
        ASSERT_EQ(calls.size(), first.size()) << n;
        for (std::size_t k = 0; k < calls.size(); ++k)
            ASSERT_TRUE(calls[k] == first[k]) << n << " call " << k;
        ASSERT_EQ(std::memcmp(prepared[0], prepared[1], count * sizeof(RasterVertex)), 0) << n;
    }
    // Guards against agreement on nothing: with many polygons outside the clip, equal empty lists
    // would pass every check above.
    EXPECT_GT(spans, 200000);
}

// Meshes and fans of random triangles, each with its own colour, by both groups: for a person to look at.
TEST(PentiumRandom, MeshesWithoutCracksOrOverlaps) {
    constexpr std::int32_t kW = 320, kH = 240, kCell = 20;
    std::mt19937 rng(7);
    platform::CapturedFrame frame;
    // The two groups' pictures stand side by side, MX on the left.
    frame.width = 2 * kW;
    frame.height = kH;
    frame.format.bitCount = 16;
    frame.format.redMask = 0xf800;
    frame.format.greenMask = 0x07e0;
    frame.format.blueMask = 0x001f;
    std::vector<Target> pictures;
    // Jittered grid corners, then two fans round centres.
    std::uniform_real_distribution<float> jitter(-7, 7);
    std::vector<std::vector<RasterVertex>> corners(kH / kCell + 1, std::vector<RasterVertex>(kW / kCell + 1));
    for (std::size_t j = 0; j < corners.size(); ++j)
        for (std::size_t i = 0; i < corners[j].size(); ++i) {
            const bool border = j == 0 || i == 0 || j + 1 == corners.size() || i + 1 == corners[j].size();
            // Inner corners move by at most 7 in each direction, so neighbours 20 apart stay at
            // least 6 apart. Border corners stay in place, so that the mesh fills the target
            // exactly and every pixel can be expected to hold 1.
            corners[j][i] =
                Vertex(i * kCell + (border ? 0 : jitter(rng)), j * kCell + (border ? 0 : jitter(rng)));
        }
    for (const Group& g : kGroups) {
        SCOPED_TRACE(g.name);
        // The first pass counts and is checked, the second paints and is kept for the picture.
        // Each has a fresh, zeroed target.
        for (const bool paint : {false, true}) {
            Target t(kW, kH);
            Install(t, RowWith(g, kTexLin), FillSpan);
            std::uint16_t colour = 0x1234;
            const auto draw = [&](std::vector<RasterVertex> polygon) {
                // The multiplication scatters the previous colour's bits. ORing in 0x0821 sets the
                // lowest bit of red, green and blue, so no triangle is black like an undrawn
                // pixel. Each pass starts from the same value, so both groups give a triangle the
                // same colour.
                colour = static_cast<std::uint16_t>(colour * 2654435761u >> 7 | 0x0821);
                fillColour = paint ? colour : 1;
                Draw(polygon);
            };
            for (std::size_t j = 0; j + 1 < corners.size(); ++j)
                for (std::size_t i = 0; i + 1 < corners[j].size(); ++i) {
                    // Both halves of a cell share the diagonal from its first corner to the
                    // opposite one.
                    draw({corners[j][i], corners[j][i + 1], corners[j + 1][i + 1]});
                    draw({corners[j][i], corners[j + 1][i + 1], corners[j + 1][i]});
                }
            if (!paint) {
                for (std::int32_t y = 0; y < kH; ++y)
                    for (std::int32_t x = 0; x < kW; ++x)
                        ASSERT_EQ(t.At(x, y), 1) << x << "," << y;
                for (std::int32_t x = -Target::kGuard; x < 0; ++x)
                    ASSERT_EQ(t.At(x, 5), 0);
                continue;
            }
            pictures.push_back(std::move(t));
        }
    }
    // Row by row, first the MX picture's pixels, then the II one's, which sets the two next to
    // each other. Each 16-bit pixel goes in low byte first.
    for (std::int32_t y = 0; y < kH; ++y)
        for (Target& t : pictures)
            for (std::int32_t x = 0; x < kW; ++x) {
                frame.pixels.push_back(std::uint8_t(t.At(x, y)));
                frame.pixels.push_back(std::uint8_t(t.At(x, y) >> 8));
            }
    const auto folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::WriteFramePng(frame, (folder / "pentium_mesh.png").string()));
}

} // namespace pentium_group
} // namespace Velkgen
