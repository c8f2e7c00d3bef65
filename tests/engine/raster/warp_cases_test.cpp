// The panorama modes on small polygons with known pictures: coverage, clipping, spans and their blocks.
#include "tests/engine/raster/warp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

namespace Velkgen {
namespace warp_cases {

using namespace WarpTest;

// A face whose texels give their column (bits 0-8) and the low bits of their row.
std::uint16_t ColumnTexel(std::int32_t column, std::int32_t row) {
    // Column 300 in row 70 gives 300 | 6 << 9 = 3372, from which ColumnOf takes 300 back. A column
    // above 511 would run into the row bits.
    return std::uint16_t(column | (row & 0x3f) << 9);
}
std::int32_t ColumnOf(std::uint16_t texel) {
    return texel & 0x1ff;
}

// The coverage rule evaluated on the exact polygon: row r is drawn where top < r + 0.5 <= bottom, and in
// it the columns c with left x < c + 0.5 <= right x, for each fan triangle.
std::string CoverageRule(const std::vector<Vertex>& polygon, const ClipRect& clip, std::int32_t width,
                         std::int32_t height) {
    Target expected{std::uint32_t(width), std::uint32_t(height)};
    expected.Clear();
    // The triangles are marked into one target, so a pixel covered by two of them shows only once;
    // the case with the shared diagonal checks for double drawing separately.
    for (std::size_t k = 2; k < polygon.size(); ++k) {
        const Vertex* t[3] = {&polygon[0], &polygon[k - 1], &polygon[k]};
        for (std::int32_t r = clip.top; r <= clip.bottom; ++r) {
            const double y = r + 0.5;
            double lo = 1e300, hi = -1e300;
            const double top = std::min({t[0]->y, t[1]->y, t[2]->y}),
                         bottom = std::max({t[0]->y, t[1]->y, t[2]->y});
            // Row 10 has its centre at 10.5: a triangle whose top is exactly 10.5 skips it, and
            // one whose bottom is exactly 10.5 keeps it.
            if (!(top < y && y <= bottom))
                continue;
            for (int e = 0; e < 3; ++e) {
                const Vertex& p = *t[e];
                const Vertex& q = *t[(e + 1) % 3];
                // A level edge would divide by zero below, and its ends are reached through the
                // other two edges anyway. Both ends of an edge count, so a centre level with a
                // vertex still finds its boundary.
                if (p.y == q.y || y < std::min(p.y, q.y) || y > std::max(p.y, q.y))
                    continue;
                const double x = p.x + (y - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            // For kTriangle in row 10 the edges cross y = 10.5 at lo = 10 and hi = 19.5. Column 10
            // (centre 10.5) is the first past lo and column 19 (centre 19.5) just meets hi, which
            // gives 10-19.
            for (std::int32_t c = clip.left; c <= clip.right; ++c)
                if (c + 0.5 > lo && c + 0.5 <= hi)
                    expected.At(c, r) = 0;
        }
    }
    return Picture(expected);
}

// The exact texel column at a pixel centre, from u*w and w interpolated over the first three vertices.
double ExactColumn(const std::vector<Vertex>& polygon, double x, double y) {
    const Vertex &a = polygon[0], &b = polygon[1], &c = polygon[2];
    // det is twice the signed area, so either winding works but a polygon whose first three
    // vertices lie on a line does not. s and t are the weights of b and c.
    const double det = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
    const double s = ((x - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (y - a.y)) / det;
    const double t = ((double(b.x) - a.x) * (y - a.y) - (x - a.x) * (double(b.y) - a.y)) / det;
    const auto at = [&](double pa, double pb, double pc) { return pa + s * (pb - pa) + t * (pc - pa); };
    // u itself is not linear on the screen, but u*w and w are, so both are interpolated and then
    // divided. Halfway along the top edge of kPerspectiveRow32, u*w = 0.06875 and w = 0.5625 give
    // u = 0.122, where plain interpolation of u would give 0.375.
    const double w = at(a.w, b.w, c.w);
    return at(double(a.u) * a.w, double(b.u) * b.w, double(c.u) * c.w) / w * kSide;
}

bool IsMode(const PlainMode& mode, std::string_view name) {
    return mode.name == name;
}

struct Case {
    const char* name;
    std::int32_t width, height;
    ClipRect clip; // left, top, right, bottom
    std::vector<Vertex> polygon;
    // Called after the polygon is drawn into the target. The mode is passed because some pictures
    // differ between modes.
    std::function<void(const PlainMode&, Target&, const Case&)> check;
};

// Draws the case's polygon with the C set-up and scanline and the given span; keeps one row of it.
void DrawRow(RasterSpanRoutine span, const Case& c, std::vector<std::uint16_t>* row, std::int32_t rowIndex) {
    static Face face;
    face.Fill(ColumnTexel);
    Target target(std::uint32_t(c.width), std::uint32_t(c.height));
    UseMode(kPlainModes[0], face, target, c.clip);
    // Set after UseMode, so that the given span is in force when Draw runs. Two calls that differ
    // only in the span thus share the same edges, and a difference in the row comes from the span.
    rasterSpanRoutine = span;
    Draw(c.polygon);
    for (std::int32_t x = 0; x < c.width; ++x)
        row->push_back(target.At(x, rowIndex));
}

// The text is captured by value because the returned check is stored in kCases and runs long after
// this call has ended.
auto Shows(std::string expected) {
    return
        [expected](const PlainMode&, Target& target, const Case&) { EXPECT_EQ(Picture(target), expected); };
}

auto FollowsTheCoverageRule() {
    return [](const PlainMode&, Target& target, const Case& c) {
        const std::string expected = CoverageRule(c.polygon, c.clip, c.width, c.height);
        // If the rule itself gave an empty picture, a mode that draws nothing would pass
        // unnoticed.
        EXPECT_NE(expected, "");
        EXPECT_EQ(Picture(target), expected);
    };
}

// Builds text in the form Picture gives, both end rows included: row 10 with columns "10-19"
// becomes "10: 10-19" and a line break.
std::string Rows(std::int32_t from, std::int32_t to, std::function<std::string(std::int32_t)> columns) {
    std::string text;
    for (std::int32_t r = from; r <= to; ++r)
        text.append(std::to_string(r)).append(": ").append(columns(r)).append("\n");
    return text;
}

const std::vector<Vertex> kTriangle = {{10, 10}, {20, 10}, {10, 20}};
const std::vector<Vertex> kQuad = {{10, 10}, {30, 12}, {28, 30}, {8, 25}};
// A row of 32 pixels (8 to 39) on row 4 under strong perspective: w falls from 1 to 1/8 along x.
const std::vector<Vertex> kPerspectiveRow32 = {
    {8, 4, 1, 0.05f, 0.5f}, {40, 4, 0.125f, 0.7f, 0.5f}, {8, 36, 1, 0.05f, 0.5f}};
// A row of 96 pixels (0 to 95) on row 2.
const std::vector<Vertex> kPerspectiveRow96 = {
    {0, 2, 1, 0.0625f, 0.5f}, {96, 2, 0.25f, 0.5625f, 0.5f}, {0, 98, 1, 0.0625f, 0.5f}};
// The vertices at y 10.2 and 10.4 both end above the centre of row 10 (10.5), so the bottom counts
// as flat, and their x is the same -100. In row 2 the long edges cross y = 2.5 at 133.3 and 134.7,
// which leaves columns 133 and 134; rows 0 and 1 have no pixel centre between the edges.
const std::vector<Vertex> kSliver = {{-100, 10.2f}, {200, 0.3f}, {-100, 10.4f}};
const std::vector<Vertex> kSliverSwapped = {{-100, 10.4f}, {200, 0.3f}, {-100, 10.2f}};

const Case kCases[] = {
    {"three vertices draw one triangle", 64, 64, ClipRect(0, 0, 63, 63), kTriangle,
     Shows(Rows(10, 19, [](std::int32_t r) { return std::string("10-").append(std::to_string(29 - r)); }))},
    {"pixel-centre vertices: top and left boundaries are not drawn, bottom and right ones are",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{10.5f, 10.5f}, {20.5f, 10.5f}, {10.5f, 20.5f}},
     Shows(Rows(11, 19, [](std::int32_t r) { return std::string("11-").append(std::to_string(30 - r)); }))},
    {"four vertices draw two triangles sharing the diagonal from vertex 0 to vertex 2", 64, 64,
     ClipRect(0, 0, 63, 63), kQuad,
     [](const PlainMode& mode, Target& target, const Case& c) {
         // The target already holds the whole quad; its two triangles are drawn again here, each
         // into its own target, to see which one covers a pixel.
         Target first(64, 64), second(64, 64);
         static Face face;
         face.Fill(ColumnTexel);
         UseMode(mode, face, first, c.clip);
         Draw({kQuad[0], kQuad[1], kQuad[2]});
         UseMode(mode, face, second, c.clip);
         Draw({kQuad[0], kQuad[2], kQuad[3]});
         for (std::int32_t y = 0; y < 64; ++y)
             for (std::int32_t x = 0; x < 64; ++x) {
                 // No pixel along the diagonal may belong to both triangles, and the next check
                 // shows that none is lost between them.
                 EXPECT_FALSE(first.Drawn(x, y) && second.Drawn(x, y)) << x << "," << y;
                 EXPECT_EQ(target.Drawn(x, y), first.Drawn(x, y) || second.Drawn(x, y)) << x << "," << y;
             }
         // Rounding toward zero moves the pixel centres that lie exactly on an edge.
         if (IsMode(mode, "warpC")) {
             EXPECT_EQ(Picture(target), CoverageRule(kQuad, c.clip, 64, 64));
         }
     }},
    {"all three vertices within one row draw nothing",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{10, 10.1f}, {20, 10.3f}, {15, 10.45f}},
     Shows("")},
    {"flat top draws through the lower edge alone",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{10, 10}, {30, 10}, {20, 30}},
     FollowsTheCoverageRule()},
    {"flat top, vertices in another order",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{20, 30}, {30, 10}, {10, 10}},
     FollowsTheCoverageRule()},
    {"flat bottom has no lower pair",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{20, 10}, {10, 30}, {30, 30}},
     FollowsTheCoverageRule()},
    {"middle vertex left of the long edge",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{30, 5}, {5, 22.25f}, {40, 50}},
     FollowsTheCoverageRule()},
    {"middle vertex right of the long edge",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{10, 5}, {50, 18.5f}, {20, 50}},
     FollowsTheCoverageRule()},
    {"clip rows and columns are inclusive", 64, 64, ClipRect(12, 12, 15, 15), kTriangle,
     Shows("12: 12-15\n13: 12-15\n14: 12-15\n15: 12-14\n")},
    {"the part above the middle vertex clipped away",
     64,
     64,
     ClipRect(0, 20, 63, 63),
     {{30, 5}, {5, 12.25f}, {40, 50}},
     FollowsTheCoverageRule()},
    {"the middle vertex below the clip bottom",
     64,
     64,
     ClipRect(0, 0, 63, 20),
     {{30, 5}, {5, 40.25f}, {40, 50}},
     FollowsTheCoverageRule()},
    {"a face covering the screen fills every row and column of the clip rectangle",
     640,
     480,
     ClipRect(0, 0, 639, 479),
     {{-5, -5}, {650, -5}, {650, 490}, {-5, 490}},
     Shows(Rows(0, 479, [](std::int32_t) { return std::string("0-639"); }))},
    {"an edge that starts within the last clip row still draws it",
     640,
     480,
     ClipRect(0, 0, 639, 479),
     {{100, 479.2f}, {300, 479.2f}, {200, 600}},
     Shows("479: 100-299\n")},
    {"a triangle below the clip top is dropped",
     64,
     64,
     ClipRect(0, 3, 63, 63),
     {{10, -5}, {20, -5}, {15, 2.4f}},
     Shows("")},
    {"a triangle whose top lies in the row after the clip bottom is dropped",
     64,
     64,
     ClipRect(0, 0, 63, 40),
     {{10, 40.5f}, {20, 40.5f}, {15, 60}},
     Shows("")},
    {"flat bottom with equal negative x: the processor groups settle the tie by the sign", 640, 480,
     ClipRect(0, 0, 639, 479), kSliver,
     [](const PlainMode& mode, Target& target, const Case&) {
         // Which modes draw nothing depends on the order of the two left vertices: these two here,
         // warpP5 and warpMMX when they are exchanged. warpC draws the sliver both ways.
         if (IsMode(mode, "warpPII") || IsMode(mode, "warpK63D"))
             EXPECT_EQ(Picture(target), "");
         else
             EXPECT_EQ(Picture(target).substr(0, 12), "2: 133-134\n3");
     }},
    {"the same with vertices 0 and 2 exchanged", 640, 480, ClipRect(0, 0, 639, 479), kSliverSwapped,
     [](const PlainMode& mode, Target& target, const Case&) {
         if (IsMode(mode, "warpP5") || IsMode(mode, "warpMMX"))
             EXPECT_EQ(Picture(target), "");
         else
             EXPECT_EQ(Picture(target).substr(0, 12), "2: 133-134\n3");
     }},
    {"a span of one pixel draws the texel at its start position",
     64,
     64,
     ClipRect(0, 0, 63, 63),
     {{20, 4, 0.5f, 0.30f, 0.5f}, {21, 4, 0.5f, 0.32f, 0.5f}, {20, 5, 0.5f, 0.30f, 0.5f}},
     [](const PlainMode&, Target& target, const Case& c) {
         EXPECT_EQ(Picture(target), "4: 20-20\n");
         // The centre lies halfway along both sides, so with w constant u is 0.30 + 0.5 * 0.02 =
         // 0.31. The texel must be that column truncated, with no tolerance.
         EXPECT_EQ(ColumnOf(target.At(20, 4)), std::int32_t(ExactColumn(c.polygon, 20.5, 4.5)));
     }},
    {"a span of 32 pixels: one block in the C and K6-3D spans, all tail in the others", 64, 64,
     ClipRect(0, 0, 63, 63), kPerspectiveRow32,
     [](const PlainMode& mode, Target& target, const Case& c) {
         const double first = ExactColumn(c.polygon, 8.5, 4.5), last = ExactColumn(c.polygon, 39.5, 4.5);
         const double after = ExactColumn(c.polygon, 40.5, 4.5);
         // A whole block steps evenly from the exact position at its first pixel to the one 32
         // pixels on, so pixel 39 lies 31/32 of the way. Here that is u of about 0.77, while the
         // exact value at pixel 39 is about 0.63.
         const double towardNext = first + (after - first) * 31 / 32;
         ASSERT_GT(towardNext - last, 20); // the two rules give plainly different pictures
         EXPECT_NEAR(ColumnOf(target.At(8, 4)), first, 1.0);
         const bool wholeBlock = IsMode(mode, "warpC") || IsMode(mode, "warpK63D");
         // The tolerance is far below the gap of 20 texels asserted above, so a span that follows
         // the other rule cannot pass.
         EXPECT_NEAR(ColumnOf(target.At(39, 4)), wholeBlock ? towardNext : last, 1.5);
     }},
    {"the P5 and C spans agree on every block before the last", 128, 128, ClipRect(0, 0, 127, 127),
     kPerspectiveRow96,
     [](const PlainMode& mode, Target&, const Case& c) {
         // The check draws both rows itself and ignores the target, so one run, under warpP5, is
         // enough.
         if (!IsMode(mode, "warpP5"))
             return;
         // Both spans on the same edges: the C set-up's.
         std::vector<std::uint16_t> plain, p5;
         DrawRow(WarpSpanC, c, &plain, 2);
         DrawRow(WarpSpanP5, c, &p5, 2);
         // The row's 96 pixels are three blocks of 32, so the first 64 are the blocks before the
         // last.
         for (std::size_t x = 0; x < 64; ++x)
             EXPECT_EQ(p5[x], plain[x]) << x;
         EXPECT_NE(p5, plain); // the last block differs by the tail rule
     }},
};

TEST(WarpModes, CasesOfThePolygonSetUpScanlineAndSpan) {
    Face face;
    face.Fill(ColumnTexel);
    for (const Case& c : kCases)
        for (const PlainMode& mode : kPlainModes) {
            SCOPED_TRACE(testing::Message() << c.name << " / " << mode.name);
            Target target(std::uint32_t(c.width), std::uint32_t(c.height));
            // The state is set again for each pair because a check may have called UseMode with
            // targets of its own, which are gone once it returns.
            UseMode(mode, face, target, c.clip);
            Draw(c.polygon);
            c.check(mode, target, c);
        }
}

} // namespace warp_cases
} // namespace Velkgen
