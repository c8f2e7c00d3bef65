// The Texture16 and Zi32Texture16 spans of the Pentium MMX and Pentium II groups: their edge cases called
// directly with the state a scanline routine leaves, the texture positions of the perspective subdivision,
// the colour operations over every channel pair in both layouts (and Add against pixman), the twin rows,
// and the rows in the live mode table.
#include "engine/raster/group_spans.h"
#include "engine/raster/pentium_spans.h"
#include "platform/x86.h"
#include "tests/engine/raster/pentium_span_support.h"

#include <pixman.h>

#include <cfenv>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace Velkgen {
namespace pentium_span {

using namespace GroupTest;

// The Texture16 rows of a group, in table order.
std::vector<const RasterMode*> Texture16Rows(const Group& group) {
    // The pointers aim at the group's own table rows, so their order is the table's. The twin
    // tests rely on this: they step through the list two at a time and take entries k and k + 1 as
    // a Linear row and its FastPerspective sibling.
    std::vector<const RasterMode*> rows;
    for (const RasterMode& m : group.modes())
        if ((m.flags & (kStateTextured | kStateTexture8)) == kStateTextured)
            rows.push_back(&m);
    return rows;
}

// A texel that shows its column (green) and row (red and blue) in 5-6-5.
std::uint16_t PositionTexel(std::uint32_t u, std::uint32_t v) {
    // Both arguments must stay below 64. The column fills the six green bits, while the six row
    // bits are split: the low five go to red, the sixth to the lowest blue bit. Column 4 of row 5
    // gives 0x2880 and column 4 of row 37 gives 0x2881, so no two texels of the 64 x 64 texture
    // are alike.
    return std::uint16_t((v & 31) << 11 | u << 5 | (v >> 5));
}

// ---- Edge cases of single pixels, both layouts.

TEST(PentiumSpans, PixelCasesInBothLayouts) {
    constexpr std::uint32_t kLinGour = 0x100008, kLinPlain = 0x8, kLinAdd = 0x2000008, kLinSrcSub = 0x4000008,
                            kLinDestSub = 0x8000008, kZLin = 0x10e, kZLinOpacity = 0x40010e,
                            kZLinAdd = 0x200010e, kZLinAddGour = 0x210010e, kZLinSrcSubVar = 0x1400010e,
                            kPersPlain = 0x20000a, kAddVar = 0x12000008, kSrcSubVar = 0x14000008,
                            kDestSubVar = 0x18000008, kVarGour = 0x10100008, kZPers = 0x20010e;
    // The shaded values follow from lane >> 10 as a level in 32nds. Lane 32767 is level 31: 31 x
    // 31 >> 5 = 30 in red and blue and 63 x 31 >> 5 = 61 in green, hence 0xf7be. Lane 40000 is
    // level 39: 31 x 39 >> 5 = 37, which wraps to 5, and 63 x 39 >> 5 = 76, which wraps to 12,
    // hence 0x2985.
    const struct {
        const char* name;
        const Layout* layout;
        std::uint32_t flags;
        std::uint16_t texel, dst;
        // The entry already in the z row. A pixel is drawn when its own depth is at least this
        // value, compared unsigned, which is why 0 blocks nothing and 0xffffffff is passed only by
        // itself.
        std::uint32_t zEntry;
        // The linear rows take the whole part of w as their depth, so -2 reads as 0xfffffffe. The
        // perspective rows scale w by 2^31, so 0.75 becomes 0x60000000.
        float w, lane;
        std::uint16_t pixel; // expected
        // Compared only when the selected row has a z buffer; in the other cases the 0 is a
        // filler.
        std::uint32_t z;     // expected
    } cases[] = {
        {"lane 32767 scales each channel by 31/32", &k565, kLinGour, 0xffff, 0x1234, 0, 0, 32767, 0xf7be, 0},
        {"lane 32768 leaves the texel", &k565, kLinGour, 0xffff, 0x1234, 0, 0, 32768, 0xffff, 0},
        {"lane 0 gives black", &k565, kLinGour, 0xffff, 0x1234, 0, 0, 0, 0x0000, 0},
        {"lane 32767, 5-5-5", &k555, kLinGour, 0x7fff, 0x1234, 0, 0, 32767, 0x7bde, 0},
        {"lane 32768, 5-5-5", &k555, kLinGour, 0x7fff, 0x1234, 0, 0, 32768, 0x7fff, 0},
        {"lane 0, 5-5-5", &k555, kLinGour, 0x7fff, 0x1234, 0, 0, 0, 0x0000, 0},
        {"a start lane past 32767 wraps the channels", &k565, kLinGour, 0xffff, 0, 0, 0, 40000, 0x2985, 0},
        {"Add saturates every channel, 5-6-5", &k565, kLinAdd, 0x8410, 0x8410, 0, 0, 0, 0xffff, 0},
        {"Add saturates every channel, 5-5-5", &k555, kLinAdd, 0x4210, 0x4210, 0, 0, 0, 0x7fff, 0},
        {"SrcSubDest of black is black", &k565, kLinSrcSub, 0x0000, 0xabcd, 0, 0, 0, 0x0000, 0},
        {"SrcSubDest of black is black, 5-5-5", &k555, kLinSrcSub, 0x0000, 0x2bcd, 0, 0, 0, 0x0000, 0},
        {"DestSubSrc of black leaves the pixel", &k565, kLinDestSub, 0x0000, 0xabcd, 0, 0, 0, 0xabcd, 0},
        {"DestSubSrc of black leaves the pixel, 5-5-5", &k555, kLinDestSub, 0x0000, 0x2bcd, 0, 0, 0, 0x2bcd,
         0},
        {"a copied 5-5-5 texel keeps bit 15", &k555, kLinPlain, 0x8421, 0, 0, 0, 0, 0x8421, 0},
        {"a shaded 5-5-5 texel loses bit 15", &k555, kLinGour, 0x8421, 0, 0, 0, 32768, 0x0421, 0},
        {"an added 5-5-5 texel loses bit 15", &k555, kLinAdd, 0x8421, 0x0000, 0, 0, 0, 0x0421, 0},
        {"a subtracted 5-5-5 pixel loses bit 15", &k555, kLinDestSub, 0x0000, 0x8421, 0, 0, 0, 0x0421, 0},
        {"the key leaves pixel and z", &k565, kZLinOpacity, 0x0000, 0x1234, 5, 1000, 0, 0x1234, 5},
        {"the key in 5-5-5", &k555, kZLinOpacity, 0x0000, 0x1234, 5, 1000, 0, 0x1234, 5},
        {"an equal z passes and is written", &k565, kZLin, 0x5555, 0x1234, 1000, 1000, 0, 0x5555, 1000},
        {"a greater z entry blocks", &k565, kZLin, 0x5555, 0x1234, 1001, 1000, 0, 0x1234, 1001},
        {"an entry of 0 never blocks", &k565, kZLin, 0x5555, 0x1234, 0, 0, 0, 0x5555, 0},
        {"0xffffffff blocks 0xfffffffe", &k565, kZLin, 0x5555, 0x1234, 0xffffffff, -2, 0, 0x1234, 0xffffffff},
        {"0xffffffff passes itself", &k565, kZLin, 0x5555, 0x1234, 0xffffffff, -1, 0, 0x5555, 0xffffffff},
        {"a one-pixel perspective span tests its start depth", &k565, kZPers, 0x5555, 0x1234, 0, 0.75f, 0,
         0x5555, 0x60000000},
        {"Add tests z and never writes it", &k565, kZLinAdd, 0x0001, 0x0001, 5, 1000, 0, 0x0002, 5},
        {"Add with Gouraudmono never writes z", &k565, kZLinAddGour, 0x0010, 0x0001, 5, 1000, 32767, 0x0010,
         5},
        {"a Var blend never writes z", &k565, kZLinSrcSubVar, 0x5555, 0x1234, 5, 1000, 0, 0x0000, 5},
        {"AddVar at 0 leaves the pixel", &k565, kAddVar, 0xffff, 0x1234, 0, 0, 0, 0x1234, 0},
        {"SrcSubDestVar at 0 writes black", &k565, kSrcSubVar, 0xffff, 0x1234, 0, 0, 0, 0x0000, 0},
        {"DestSubSrcVar at 0 leaves the pixel", &k565, kDestSubVar, 0xffff, 0x1234, 0, 0, 0, 0x1234, 0},
        {"VarTransparency at 0 leaves the pixel", &k555, kVarGour, 0x7fff, 0x1234, 0, 0, 32767, 0x1234, 0},
        {"a one-pixel perspective span", &k565, kPersPlain, 0x0bad, 0x1234, 0, 1, 0, 0x0bad, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(*c.layout);
        d.Select(RowWith(kGroupMX, c.flags));
        d.FillTexture(c.texel);
        // Black is the key here, but it only has meaning for the Opacity rows. The subtracting
        // cases also use a black texel and must still blend it.
        rasterColorKey = 0;
        d.CheckOnePixel(c.dst, c.zEntry, c.w, c.lane, c.pixel, c.z);
    }
}

// The start values: xl = 10 with the edge's x field 10.5 is half a pixel from the edge.
TEST(PentiumSpans, StartHalfAPixelFromTheEdge) {
    // An edge whose x field is the first column plus 1 lies on the centre of the first pixel. With
    // 10.5 against 11, half a step remains, so u starts at 3 + 0.5 x 2 = 4. At a w of 1 the linear
    // and the perspective row must agree on every pixel.
    for (const std::uint32_t flags : {0x8u, 0x20000au}) {
        Direct d(k565);
        d.Select(RowWith(kGroupMX, flags));
        for (std::uint32_t v = 0; v < kTexSide; ++v)
            for (std::uint32_t u = 0; u < kTexSide; ++u)
                d.rig.Texel16(u, v) = PositionTexel(u, v);
        // u = 3 texels at the edge, 2 per pixel: 4 at the centre of pixel 10, then 6, 8, ...
        d.Span(10, 14, Edge(10.5f, 1, float(3 * kColumn), float(5.5 * kRow)), Gradients{2 * kColumn});
        for (std::int32_t x = 10; x < 14; ++x)
            EXPECT_EQ(d.rig.Pixel(x, 0), PositionTexel(std::uint32_t(4 + 2 * (x - 10)), 5))
                << flags << " " << x;
    }
}

// A 64 x 64 texture repeats: column 64.5 is column 0 and column -0.5 column 63 of the same row.
TEST(PentiumSpans, TexturesRepeat) {
    Direct d(k565);
    d.Select(RowWith(kGroupMX, 0x8));
    for (std::uint32_t v = 0; v < kTexSide; ++v)
        for (std::uint32_t u = 0; u < kTexSide; ++u)
            d.rig.Texel16(u, v) = PositionTexel(u, v);
    d.Span(0, 1, Edge(1, 1, float(64.5 * kColumn), float(7.5 * kRow)), Gradients{});
    EXPECT_EQ(d.rig.Pixel(0, 0), PositionTexel(0, 7));
    // The wrap must act on the whole fixed-point coordinate. Half a column left of the edge is
    // -8192, whose column is -1 when rounded down and 63 once masked; cutting the column itself
    // toward zero would give 0. Row 70.5 falls in row 70, which is 6 modulo 64.
    d.Span(0, 1, Edge(1, 1, float(-0.5 * kColumn), float(70.5 * kRow)), Gradients{});
    EXPECT_EQ(d.rig.Pixel(0, 0), PositionTexel(63, 6));
}

// ---- The perspective subdivision, as runs of constant steps.

struct Piece {
    // The number of pixels in the run, which share one constant step.
    std::int32_t n;
    // Texture positions and steps carry six more fraction bits than the edge and gradient values,
    // hence the << 6 in the expectations. They are unsigned and wrap modulo 2^32, so a negative
    // step is compared as its two's complement.
    std::uint32_t u, v, du, dv;
    bool operator==(const Piece&) const = default;
};

// Stands in for the pixel loop of a span: the subdivision calls Run once for each stretch of
// constant steps, and the recorder keeps the arguments instead of drawing. This lets the tests
// check positions exactly, without a texture or a target hiding small errors.
struct Recorder {
    std::vector<Piece> runs;
    void Run(std::int32_t n, std::uint32_t u, std::uint32_t v, std::uint32_t du, std::uint32_t dv) {
        runs.push_back({n, u, v, du, dv});
    }
};

std::vector<Piece> PerspectiveRuns(std::int32_t count, const RasterEdge& left, const Gradients& g) {
    // The subdivision reads its gradients from the raster globals, so they must be written before
    // it runs. The rounding mode is switched only afterwards, in the same order as in
    // Direct::Span, and goes back when the function returns.
    g.Write(true);
    Recorder r;
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    GroupSpans::Positions<GroupSpans::GroupMMX, true>(0, count, left, r);
    return r.runs;
}

TEST(PentiumSpans, PerspectiveRunLengths) {
    // Runs hold 32 pixels until fewer than 32 are left, and the rest forms the last run. An exact
    // multiple leaves no empty run behind: 64 gives two runs, 65 gives a third of one pixel. An
    // empty list means that only the sum of the run lengths and their start positions are checked.
    const struct {
        std::int32_t count;
        std::vector<std::int32_t> runs;
    } cases[] = {
        {1, {1}},
        {2, {2}},
        {31, {31}},
        {32, {32}},
        {33, {32, 1}},
        {64, {32, 32}},
        {65, {32, 32, 1}},
        {100, {32, 32, 32, 4}},
        {130, {32, 32, 32, 32, 2}},
        {4480, {}},
        {5000, {}},
    };
    for (const auto& c : cases) {
        const auto runs = PerspectiveRuns(c.count, Edge(1, 1, 0, 0), Gradients{1000, 0, 0});
        std::int32_t total = 0;
        for (const Piece& r : runs)
            total += r.n;
        EXPECT_EQ(total, c.count);
        if (!c.runs.empty()) {
            // An assertion rather than an expectation, because the loop below indexes both lists
            // by the same k and would read past the end of the shorter expected list.
            ASSERT_EQ(runs.size(), c.runs.size()) << c.count;
            for (std::size_t k = 0; k < runs.size(); ++k)
                EXPECT_EQ(runs[k].n, c.runs[k]) << c.count << " run " << k;
        }
        // Runs start where the exact positions lie: u = 1000 x their first pixel.
        std::int32_t at = 0;
        for (const Piece& r : runs) {
            // With w constant at 1 the division by w changes nothing, so the start of a run must
            // be exact and not the sum of earlier truncated steps. For 33 pixels the second run
            // starts at pixel 32, that is at 32000 << 6.
            EXPECT_EQ(r.u, std::uint32_t(1000 * at) << 6) << c.count;
            at += r.n;
        }
    }
}

TEST(PentiumSpans, PerspectiveSteps) {
    // Block steps from the ends' whole parts over 32: 64 and 95 give 0, 63 and 96 give 2.
    auto runs = PerspectiveRuns(33, Edge(1, 1, 64, 0), Gradients{31.0 / 32});
    ASSERT_EQ(runs.size(), 2u);
    // The step is the difference of the two ends after each was divided by 32 and cut to a whole
    // number: 95 >> 5 and 64 >> 5 are both 2, so a run that really moves by 31 units has a step of
    // 0.
    EXPECT_EQ(runs[0], (Piece{32, 64 << 6, 0, 0, 0}));
    EXPECT_EQ(runs[1], (Piece{1, 95 << 6, 0, 0, 0})); // one pixel: no step
    runs = PerspectiveRuns(33, Edge(1, 1, 63, 0), Gradients{33.0 / 32});
    ASSERT_EQ(runs.size(), 2u);
    // Here 96 >> 5 is 3 and 63 >> 5 is 1, which gives 2, although the distance of 33 divided by 32
    // would give 1. Dividing the difference instead of the ends would therefore change the result.
    EXPECT_EQ(runs[0].du, 2u << 6);
    // The next run starts at the exact 96 and not at 63 + 32 x 2 = 127, where the steps of the
    // first run would have led. The error of a rounded step thus ends with its run.
    EXPECT_EQ(runs[1].u, 96u << 6);
    // The last run goes to its own last pixel; the float 1/31 lies below 1/31, so 1000 a pixel truncates
    // to 999.
    runs = PerspectiveRuns(64, Edge(1, 1, 0, 0), Gradients{1000, -500});
    ASSERT_EQ(runs.size(), 2u);
    // A full run that has another after it steps toward the start of that next run, 32 pixels on:
    // 32000 / 32 = 1000 and -16000 / 32 = -500, both without a remainder.
    EXPECT_EQ(runs[0], (Piece{32, 0, 0, 1000u << 6, std::uint32_t(-500) << 6}));
    // The last run covers pixels 32 to 63, so 31 steps lie between its ends. u moves by 63000 -
    // 32000 = 31000, and v by -15500; the product with the slightly low 1/31 is cut toward zero,
    // so v gives -499 and not -500.
    EXPECT_EQ(runs[1],
              (Piece{32, 32000u << 6, std::uint32_t(-16000) << 6, 999u << 6, std::uint32_t(-499) << 6}));
    // In perspective: u = 2000 x / (1 + x / 64) at pixel x, exact at 0, 32 and 64 and the last run's end.
    const auto exact = [](double x) { return 2000 * x / (1 + x / 64); };
    runs = PerspectiveRuns(70, Edge(1, 1, 0, 0), Gradients{2000, 0, 1.0 / 64});
    // 70 pixels split into 32, 32 and 6. The exact positions are about 42667 at pixel 32, 64000 at
    // 64 and 66406 at 69.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(double(runs[1].u >> 6), exact(32), 1);
    EXPECT_NEAR(double(runs[2].u >> 6), exact(64), 1);
    // The six pixels of the last run are joined by five steps, each of which may lose just under
    // one unit to truncation. Together with the one unit allowed at the start of the run, this
    // makes the tolerance of 6.
    EXPECT_NEAR(double(runs[2].u >> 6) + 5 * double(runs[2].du >> 6), exact(69), 6);
}

// A span far longer than any screen row: every pixel in bounds and on its texel.
TEST(PentiumSpans, LongSpansStayInBounds) {
    constexpr std::int32_t kLength = 5000;
    for (const std::uint32_t flags : {0x20000au, 0x20010eu}) {
        // Two columns more than the span leave an untouched pixel at either end, 0 and kLength +
        // 1, which show a write outside the span.
        Direct d(k565, kLength + 2);
        d.Select(RowWith(kGroupMX, flags));
        for (std::uint32_t v = 0; v < kTexSide; ++v)
            for (std::uint32_t u = 0; u < kTexSide; ++u)
                d.rig.Texel16(u, v) = PositionTexel(u, v);
        // Depth entries of 0 block nothing, so the row with a z buffer must draw every pixel too.
        d.FillTarget(0x1234, 0);
        // A quarter texel a pixel, w constant.
        d.Span(1, kLength + 1, Edge(2, 0.5f, float(0.1 * kColumn * 0.5), float(3.5 * kRow * 0.5)),
               Gradients{kColumn / 4 * 0.5});
        EXPECT_EQ(d.rig.Pixel(0, 0), 0x1234);
        EXPECT_EQ(d.rig.Pixel(kLength + 1, 0), 0x1234);
        for (std::int32_t x = 1; x <= kLength; ++x) {
            // The start at a tenth of a texel puts the four pixels of each texel at 0.1, 0.35, 0.6
            // and 0.85 of its width. None lies on a boundary, so small rounding errors cannot move
            // a pixel to the neighbouring texel. Pixel 5, for example, reads u = 0.1 + 4 x 0.25 =
            // 1.1, column 1.
            const auto u = std::uint32_t((x - 1) / 4) % kTexSide;
            ASSERT_EQ(d.rig.Pixel(x, 0), PositionTexel(u, 3)) << x;
        }
    }
}

// ---- Lanes, keys and depths pixel by pixel.

// Level = lane >> 10 of the lane as an unsigned 16-bit value; channels wrap past 32.
std::uint16_t Scaled565(std::uint16_t texel, std::uint32_t lane) {
    // The lane must lie between 0 and 65535, which gives levels from 0 to 63. Level 32 returns the
    // texel unchanged. Above it a bright channel outgrows its bits and the masks cut it: 31 at
    // level 63 gives 61, which wraps to 29.
    const std::uint32_t level = lane >> 10;
    const std::uint32_t r = ((texel >> 11) * level >> 5) & 31, g = (((texel >> 5) & 63) * level >> 5) & 63,
                        b = ((texel & 31) * level >> 5) & 31;
    return std::uint16_t(r << 11 | g << 5 | b);
}

TEST(PentiumSpans, IntensityLanes) {
    // Lanes advance in pairs. The first pair holds the start and the start plus one step, added
    // with 16-bit wrap; after that each lane grows by twice the step, with signed saturation. From
    // 32767 by 256, the second lane wraps to 33023, which is -32513 signed, and goes on to 33535,
    // while the first lane stays at 32767. From -32000 by -1000, the first lane stops at -32768,
    // read as 32768, while the second has wrapped to 32536 and falls to 30536.
    const struct {
        const char* name;
        std::int32_t start, step;
        std::vector<std::uint32_t> lanes;
    } cases[] = {
        // The first pair unsaturated, then saturating steps of twice the step.
        {"the second lane of the first pair passes 32767",
         32767,
         256,
         {32767, 33023, 32767, 33535, 32767, 34047}},
        {"a falling lane reads as a high level below 0", 1000, -1000, {1000, 0, 64536, 63536, 62536, 61536}},
        {"the first pair wraps, later lanes stop at -32768",
         -32000,
         -1000,
         {33536, 32536, 32768, 30536, 32768, 28536}},
        {"steps of 1", 5000, 1, {5000, 5001, 5002, 5003, 5004, 5005}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(k565);
        d.Select(RowWith(kGroupMX, 0x100008));
        // With a white texel every channel is at its maximum, so the pixel depends on the level
        // alone.
        d.FillTexture(0xffff);
        Gradients g;
        g.di = c.step;
        d.Span(0, std::int32_t(c.lanes.size()), Edge(1, 1, 0, 0, float(c.start)), g);
        for (std::size_t j = 0; j < c.lanes.size(); ++j)
            EXPECT_EQ(d.rig.Pixel(std::int32_t(j), 0), Scaled565(0xffff, c.lanes[j])) << j;
    }
}

// Depth test, key, lane and depth of every pixel on its own, whatever its pair's other pixel did.
TEST(PentiumSpans, EveryPixelItsOwnValues) {
    for (const bool perspective : {false, true}) {
        Direct d(k565, 80);
        d.Select(RowWith(kGroupMX, perspective ? 0x30010eu | kStateOpacity : 0x50010eu));
        // Every third column is the key while pixels are handled in pairs, so the key falls on the
        // second pixel of one pair (column 1), on neither of the next (2 and 3) and on the first
        // of another (4). The remaining texels of row 9 are never 0, since the row number sits in
        // their red channel.
        for (std::uint32_t v = 0; v < kTexSide; ++v)
            for (std::uint32_t u = 0; u < kTexSide; ++u)
                d.rig.Texel16(u, v) = u % 3 == 1 ? 0x0000 : PositionTexel(u, v);
        rasterColorKey = 0;
        // 70 pixels cross the right edge of the 64-column texture once, and in perspective they
        // take three runs, so the boundaries between runs are covered as well.
        CheckEveryPixelItsOwnValues(
            d, perspective, 70,
            [](std::uint32_t u, std::uint32_t lane) { return Scaled565(PositionTexel(u, 9), lane); },
            [](std::uint32_t u) { return u % 3 == 1; });
    }
}

// ---- Colour operations over every channel pair.

std::uint32_t Shift(std::uint32_t mask) {
    // The mask must not be 0, because __builtin_ctz has no defined result for it.
    return static_cast<std::uint32_t>(__builtin_ctz(mask));
}

// Value v in every channel, as far as the channel holds it.
std::uint16_t Channels(std::uint32_t v, const Layout& layout) {
    // Bits that do not fit are dropped, not clamped. In 5-6-5 the value 40 stays 40 in green but
    // becomes 8 in red and blue, so values 0 to 63 cover all of green and run through red and blue
    // twice.
    std::uint32_t out = 0;
    for (const std::uint32_t m : layout.mask)
        out |= (v << Shift(m)) & m;
    return std::uint16_t(out);
}

// The per-channel formulas of a row's stages, on channel values: the Gouraudmono level lane >> 10 with
// channels wrapping; Add, SrcSubDest and DestSubSrc saturating; the Var weights F (green in 16ths, red and
// blue doubled in 32nds) and the VarTransparency mix D + floor((S' - D) F / 32). A copy keeps all 16 bits.
std::uint16_t Expected(std::uint32_t flags, std::uint16_t src, std::uint16_t dst, std::uint32_t lane,
                       const Layout& layout, const std::uint32_t weights[3]) {
    const bool gouraud = (flags & kStateGouraudmono) != 0, var = (flags & kStateVar) != 0;
    const bool add = (flags & kStateAdd) != 0, srcSub = (flags & kStateSrcSubDest) != 0,
               destSub = (flags & kStateDestSubSrc) != 0;
    // A plain copy must return before the channel loop, since the loop rebuilds the pixel from the
    // three masks and would lose bit 15 of a 5-5-5 texel.
    if (!gouraud && !var && !add && !srcSub && !destSub)
        return src;
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t m = layout.mask[c], shift = Shift(m);
        const std::int64_t max = m >> shift, d = (dst & m) >> shift, f = weights[c];
        std::int64_t s = (src & m) >> shift;
        // Shading comes first, and the weights and blends below work on the shaded value. The mask
        // makes a level above 32 wrap instead of saturating.
        if (gouraud)
            s = (s * (lane >> 10) >> 5) & max;
        // With the weights 7, 16 and 32, a red of 31 becomes (217 >> 5) x 2 = 12, green passes
        // unchanged, and blue doubles up to its maximum, so 20 gives 31. This product serves only
        // the weighted add and subtractions; the mix below uses F directly.
        const std::int64_t w = std::min(max, c == 1 ? (s * f) >> 4 : ((s * f) >> 5) * 2);
        std::int64_t r = s;
        // The three blends are tested before Var because Var can be set together with each of
        // them, where it only selects the weighted source. Var without a blend is the mix.
        if (add)
            r = std::min(max, d + (var ? w : s));
        else if (srcSub)
            r = std::max<std::int64_t>(0, (var ? w : s) - d);
        else if (destSub)
            r = std::max<std::int64_t>(0, d - (var ? w : s));
        else if (var) {
            // Integer division in C++ cuts toward zero, so a negative product needs its own branch
            // to round down. With s - d = -1 and F = 7, t is -7 and -((7 + 31) / 32) gives -1,
            // where -7 / 32 would give 0.
            const std::int64_t t = (s - d) * f;
            r = d + (t >= 0 ? t / 32 : -((-t + 31) / 32));
        }
        // No mask is needed here: each branch keeps r between 0 and the channel's maximum as long
        // as the weights do not exceed 32.
        out |= std::uint32_t(r) << shift;
    }
    return std::uint16_t(out);
}

// A screen-aligned square whose pixel (x, y) reads texel (x, y), at one intensity and depth.
std::vector<RasterVertex> Square(double intensity, double w = 1) {
    // The side equals that of the texture, and u and v run from 0 to 1 across it, so one pixel is
    // one texel. One w for all corners makes the perspective rows sample the same positions as the
    // linear ones.
    const double side = kTexSide;
    return {Vertex(0, 0, w, 0, 0, intensity), Vertex(side, 0, w, 1, 0, intensity),
            Vertex(side, side, w, 1, 1, intensity), Vertex(0, side, w, 0, 1, intensity)};
}

// Column x of the texture holds source value x, row y of the target destination value y.
void FillChannelSquare(Rig& rig) {
    for (std::uint32_t x = 0; x < kTexSide; ++x)
        for (std::uint32_t y = 0; y < kTexSide; ++y)
            rig.Texel16(x, y) = Channels(x, rig.layout());
    for (std::int32_t y = 0; y < std::int32_t(kTexSide); ++y)
        for (std::int32_t x = 0; x < std::int32_t(kTexSide); ++x) {
            // With the source value fixed by the column and the destination value by the row, a
            // single draw of the square meets every pair of the 64 values. The rig's target and
            // texture must both be at least kTexSide on each side.
            rig.Pixel(x, y) = Channels(std::uint32_t(y), rig.layout());
            rig.Z32(x, y) = 0;
        }
}

TEST(PentiumColours, EveryChannelPairInBothLayouts) {
    constexpr std::uint32_t kNoWeights[3] = {0, 0, 0};
    constexpr std::uint32_t kWeights[3] = {7, 16, 32};
    for (const Layout* layout : {&k565, &k555})
        for (const RasterMode* row : Texture16Rows(kGroupMX)) {
            const bool shaded = (row->flags & kStateGouraudmono) != 0;
            for (const double intensity : {0.3, 0.77, 1.0}) {
                for (const std::uint32_t* weights : {kNoWeights, kWeights}) {
                    // A new rig for each combination, because the draw overwrites the destination
                    // values that the next one needs.
                    Rig rig(kGroupMX, *layout, kTexSide, kTexSide, kTexSide, kTexSide);
                    FillChannelSquare(rig);
                    rig.Select(*row);
                    ASSERT_STREQ(rasterModeName, row->name);
                    rasterColorKey = 0;
                    std::copy(weights, weights + 3, rasterVarWeights);
                    Rig::Draw(Square(intensity));
                    // The expected lane takes the same route through float and truncation: 0.3
                    // gives 9830, level 9; 0.77 gives 25230, level 24; and 1.0 gives 32767, level
                    // 31, so full intensity still darkens slightly.
                    const auto lane = static_cast<std::uint32_t>(static_cast<float>(intensity * 32767.0));
                    int wrong = 0;
                    for (std::uint32_t y = 0; y < kTexSide && wrong < 5; ++y)
                        for (std::uint32_t x = 0; x < kTexSide && wrong < 5; ++x) {
                            const std::uint16_t src = Channels(x, *layout), dst = Channels(y, *layout);
                            // The key is compared as a whole texel. In 5-5-5, column 32 has no bit
                            // left in any channel, so it is 0 and keyed just like column 0; in
                            // 5-6-5 it still has its green bit.
                            const bool keyed = (row->flags & kStateOpacity) != 0 && src == 0;
                            const std::uint16_t want =
                                keyed ? dst : Expected(row->flags, src, dst, lane, *layout, weights);
                            const std::uint16_t got = rig.Pixel(std::int32_t(x), std::int32_t(y));
                            // The increment is part of the condition and is true whenever it is
                            // reached, so it only counts. The loops stop at five wrong pixels to
                            // keep a broken row from flooding the output.
                            if (got != want && ++wrong)
                                ADD_FAILURE() << row->name << " " << layout->name << " src " << std::hex
                                              << src << " dst " << dst << " lane " << std::dec << lane << ": "
                                              << std::hex << got << " expected " << want;
                        }
                    // Rows without Var ignore the weights, so one pass is enough for them; in the
                    // same way unshaded rows stop after the first intensity.
                    if ((row->flags & kStateVar) == 0)
                        break;
                }
                if (!shaded)
                    break;
            }
        }
}

// pixman's ADD operator on r5g6b5 and x1r5g5b5 pixels is the same saturating sum.
TEST(PentiumColours, AddAgainstPixman) {
    // The fourth bit of x1r5g5b5 carries no colour, so bit 15 is cleared in pixman's result. The
    // span's pixel is not masked, which means that it must have bit 15 clear by itself.
    const struct {
        const Layout* layout;
        pixman_format_code_t format;
        std::uint16_t compared;
    } layouts[] = {{&k565, PIXMAN_r5g6b5, 0xffff}, {&k555, PIXMAN_x1r5g5b5, 0x7fff}};
    for (const auto& l : layouts)
        for (const std::uint32_t flags : {0x2000008u, 0x220000au, 0x200010eu, 0x220010eu}) {
            Rig rig(kGroupMX, *l.layout, kTexSide, kTexSide, kTexSide, kTexSide);
            FillChannelSquare(rig);
            // Both squares are copied before the draw, because Rig::Draw blends into the target
            // and the original destination would be gone.
            std::vector<std::uint16_t> src(kTexSide * kTexSide), dst(kTexSide * kTexSide);
            for (std::uint32_t y = 0; y < kTexSide; ++y)
                for (std::uint32_t x = 0; x < kTexSide; ++x) {
                    src[y * kTexSide + x] = rig.Texel16(x, y);
                    dst[y * kTexSide + x] = rig.Pixel(std::int32_t(x), std::int32_t(y));
                }
            // pixman takes the pixels as 32-bit words and the stride in bytes, here 64 x 2 = 128,
            // which must be a multiple of 4. The images only borrow the vectors' storage, so
            // releasing them leaves the result in dst.
            pixman_image_t* s = pixman_image_create_bits(
                l.format, kTexSide, kTexSide, reinterpret_cast<std::uint32_t*>(src.data()), kTexSide * 2);
            pixman_image_t* d = pixman_image_create_bits(
                l.format, kTexSide, kTexSide, reinterpret_cast<std::uint32_t*>(dst.data()), kTexSide * 2);
            pixman_image_composite32(PIXMAN_OP_ADD, s, nullptr, d, 0, 0, 0, 0, 0, 0, kTexSide, kTexSide);
            pixman_image_unref(s);
            pixman_image_unref(d);

            const RasterMode& row = RowWith(kGroupMX, flags);
            rig.Select(row);
            ASSERT_STREQ(rasterModeName, row.name);
            Rig::Draw(Square(1.0, 0.5));
            int wrong = 0;
            for (std::uint32_t y = 0; y < kTexSide && wrong < 5; ++y)
                for (std::uint32_t x = 0; x < kTexSide && wrong < 5; ++x) {
                    const std::uint16_t got = rig.Pixel(std::int32_t(x), std::int32_t(y));
                    if (got != (dst[y * kTexSide + x] & l.compared) && ++wrong)
                        ADD_FAILURE() << row.name << " " << l.layout->name << " at " << x << "," << y << ": "
                                      << std::hex << got << " pixman " << dst[y * kTexSide + x];
                }
        }
}

// ---- Twin rows and the depth writes.

// Random texels (a few of them the key) over a random target, drawn by one row.
struct TwinRun {
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint32_t> z;
};

// The generator yields the same sequence for the same seed, so two rows drawn with one seed see
// identical texels, pixels and depths. That holds only while the order of the random calls does
// not depend on the row.
TwinRun DrawRandom(const RasterMode& row, const Layout& layout, std::uint32_t seed) {
    Rig rig(kGroupMX, layout, kTexSide, kTexSide, kTexSide, kTexSide);
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < kTexSide; ++y)
        for (std::uint32_t x = 0; x < kTexSide; ++x)
            rig.Texel16(x, y) = random() % 7 == 0 ? 0x1111 : std::uint16_t(random());
    for (std::int32_t y = 0; y < std::int32_t(kTexSide); ++y)
        for (std::int32_t x = 0; x < std::int32_t(kTexSide); ++x) {
            rig.Pixel(x, y) = std::uint16_t(random() & 0x7fff);
            // The square's w of 0.5 is the depth 0x40000000. About a fifth of the entries lie
            // above it and block, the others are 0 and let it pass, so a written entry differs
            // from both initial values.
            rig.Z32(x, y) = random() % 5 == 0 ? 0x7fffffffu : 0u;
        }
    rig.Select(row);
    EXPECT_STREQ(rasterModeName, row.name);
    rasterColorKey = 0x1111;
    rasterVarWeights[0] = 7;
    rasterVarWeights[1] = 16;
    rasterVarWeights[2] = 32;
    Rig::Draw(Square(0.6, 0.5));
    TwinRun out;
    for (std::int32_t y = 0; y < std::int32_t(kTexSide); ++y)
        for (std::int32_t x = 0; x < std::int32_t(kTexSide); ++x) {
            out.pixels.push_back(rig.Pixel(x, y));
            out.z.push_back(rig.Z32(x, y));
        }
    return out;
}

TEST(PentiumTwins, LinearAndPerspectiveSiblingsGiveTheSameStages) {
    const auto rows = Texture16Rows(kGroupMX);
    ASSERT_EQ(rows.size(), 52u);
    for (const Layout* layout : {&k565, &k555})
        for (std::size_t k = 0; k < rows.size(); k += 2) {
            const RasterMode &linear = *rows[k], &perspective = *rows[k + 1];
            // The loop step of 2 is only right if each Linear row is followed directly by its
            // sibling. This stops the test at the first pair out of order instead of comparing
            // unrelated rows.
            ASSERT_EQ(linear.flags | kStateFastPerspective | kStateInterpolateW | kStateLinearSibling,
                      perspective.flags);
            const TwinRun a = DrawRandom(linear, *layout, std::uint32_t(k)),
                          b = DrawRandom(perspective, *layout, std::uint32_t(k));
            // With w constant over the square, both siblings compute the same texel for each
            // pixel, so the pictures must match bit for bit and not just closely.
            EXPECT_EQ(a.pixels, b.pixels) << linear.name << " " << layout->name;
            EXPECT_EQ(a.z, b.z) << linear.name << " " << layout->name;
        }
    // Their names order the words differently; they are a pair all the same.
    const RasterMode& a = RowNamed(kGroupMX, "Texture16LinearGouraudmonoOpacity1516MX");
    const RasterMode& b = RowNamed(kGroupMX, "Texture16FastPerspectiveOpacityGouraudmono1516MX");
    EXPECT_EQ(&a + 1, &b);
    EXPECT_EQ(DrawRandom(a, k565, 9).pixels, DrawRandom(b, k565, 9).pixels);
}

TEST(PentiumTwins, BlendsTestDepthAndNeverWriteIt) {
    for (const RasterMode* row : Texture16Rows(kGroupMX)) {
        if ((row->flags & kStateZBuffer) == 0)
            continue;
        const bool blends = (row->flags & (kStateAdd | kStateSrcSubDest | kStateDestSubSrc | kStateVar)) != 0;
        const bool keyed = (row->flags & kStateOpacity) != 0;
        const TwinRun run = DrawRandom(*row, k565, 77);
        std::size_t written = 0;
        for (const std::uint32_t z : run.z) {
            written += z == 0x40000000u;
            // A blend leaves every entry; the others write where they draw.
            const bool left = z == 0x7fffffffu || z == 0;
            // An entry may keep one of its two initial values, or hold the square's depth if the
            // row is one that writes depth. Any other value is an error.
            EXPECT_TRUE(left || (!blends && z == 0x40000000u)) << row->name << " " << z;
            // An entry of 0 blocks nothing, so it can only survive if the row never writes depth
            // or the texel was the key.
            EXPECT_TRUE(z != 0 || blends || keyed) << row->name;
        }
        if (blends) {
            EXPECT_EQ(written, 0u) << row->name;
        } else {
            // About 4/5 of the entries let the square pass and, in a keyed row, about 6/7 of the
            // texels are not the key. That leaves roughly two thirds written, comfortably more
            // than the half asked for.
            EXPECT_GT(written, run.z.size() / 2) << row->name;
        }
    }
}

// ---- The texture guard: the spans read only textures whose storage holds every texel their masked
// addressing reaches (rows 2^lw texels apart); any other counts as none and the request ends at
// "wireframe".

TEST(PentiumGuards, SpansReadOnlyTexturesThatCoverTheirAddressing) {
    const struct {
        // The width is rounded up to a power of two to get the distance of the rows: 100 becomes
        // 128, so a pitch of 100 is too short and 128 is enough. A width of 3 needs 4, and a
        // negative pitch is refused whatever its size.
        const char* what;
        std::uint32_t width, height;
        std::int32_t pitch;
        bool accepted;
    } textures[] = {
        {"64 x 32 at pitch 64", 64, 32, 64, true},
        {"100 wide at pitch 100: rows 128 apart", 100, 64, 100, false},
        {"100 wide at pitch 128", 100, 64, 128, true},
        {"bottom-up rows", 64, 32, -64, false},
        {"one texel", 1, 1, 1, true},
        {"3 x 5", 3, 5, 3, false},
    };
    for (const Group* group : {&kGroupMX, &kGroupII})
        for (const std::uint32_t flags : {0x20000au, 0x10eu}) {
            const RasterMode& row = RowWith(*group, flags);
            for (const auto& t : textures) {
                SCOPED_TRACE(std::string(row.name) + ": " + t.what);
                Rig rig(*group, k565, 16, 16);
                CSystemMemorySurface texture;
                texture.Create(t.width, t.height, Named(kFormatR5G6B5), t.pitch);
                for (std::uint32_t y = 0; y < t.height; ++y)
                    std::fill_n(reinterpret_cast<std::uint16_t*>(texture.Row(y)), t.width,
                                std::uint16_t(0x1234));
                for (std::int32_t y = 0; y < 16; ++y)
                    for (std::int32_t x = 0; x < 16; ++x)
                        rig.Pixel(x, y) = 0xffff;
                // The calls are made one by one so that the texture under test is bound before
                // SelectState. The row that the request ends at depends on this texture, so the
                // order matters.
                rig.rasterizer.SetTexture(&texture);
                rig.rasterizer.ZBuffer(&rig.z32);
                rig.rasterizer.BeginScene(0);
                rig.rasterizer.SelectState(flags);
                EXPECT_STREQ(rasterModeName, t.accepted ? row.name : "wireframe");
                // A refused texture leaves no textured row selected, so there is no span whose
                // reads could be checked.
                if (!t.accepted)
                    continue;
                // The texture repeated five times each way over the target: every read stays inside it.
                Rig::Draw({Vertex(0, 0, 1, -2, -2), Vertex(16, 0, 0.5, 3, -2), Vertex(16, 16, 0.25, 3, 3),
                           Vertex(0, 16, 1, -2, 3)});
                EXPECT_EQ(rig.Pixel(8, 8), 0x1234);
            }
        }
}

// ---- The rows in the live table.

TEST(PentiumTable, SelectionFindsEveryTexture16Row) {
    const auto mx = Texture16Rows(kGroupMX), ii = Texture16Rows(kGroupII);
    ASSERT_EQ(mx.size(), 52u);
    ASSERT_EQ(ii.size(), 52u);
    std::set<RasterSpanRoutine> spans;
    for (std::size_t k = 0; k < mx.size(); ++k) {
        EXPECT_EQ(mx[k]->flags, ii[k]->flags);
        // Rows at the same position in both groups share one span function, and looking it up by
        // flags alone must return that same function.
        EXPECT_EQ(mx[k]->span, ii[k]->span);
        EXPECT_NE(mx[k]->span, nullptr);
        EXPECT_EQ(mx[k]->span, PentiumTexture16Span(mx[k]->flags));
        spans.insert(mx[k]->span);
    }
    // As many different functions as rows: no two sets of flags may share a span.
    EXPECT_EQ(spans.size(), 52u);
    for (const Group* group : {&kGroupMX, &kGroupII}) {
        Rig rig(*group, k565, 8, 8);
        for (const RasterMode* row : Texture16Rows(*group)) {
            rig.Select(*row);
            EXPECT_STREQ(rasterModeName, row->name);
            EXPECT_EQ(rasterPolygonRoutine, row->polygon);
            EXPECT_EQ(rasterSpanRoutine, row->span);
            // Each FastPerspective record of the table follows its Linear sibling.
            if (row->flags & kStateLinearSibling) {
                // currentMode points into the live table, so the record before it can be reached
                // by pointer. DrawPerspectivePolygon depends on this neighbourhood, and rows
                // without the sibling flag are skipped because nothing is promised about their
                // predecessor.
                EXPECT_EQ((rig.rasterizer.currentMode - 1)->flags | kStateFastPerspective |
                              kStateInterpolateW | kStateLinearSibling,
                          rig.rasterizer.currentMode->flags);
            }
        }
    }
    EXPECT_EQ(PentiumTexture16Span(0x8008), nullptr);
    EXPECT_EQ(PentiumTexture16Span(0x806), nullptr);
}

// DrawPerspectivePolygon steps to the Linear sibling for a polygon no wider than 32 pixels.
TEST(PentiumTable, NarrowPerspectivePolygonsUseTheLinearSibling) {
    for (const Group* group : {&kGroupMX, &kGroupII}) {
        const RasterMode& perspective = RowWith(*group, 0x20010e);
        const RasterMode& linear = RowWith(*group, 0x10e);
        // Draws one polygon on a new rig and returns the whole target. With viaRule the call goes
        // through DrawPerspectivePolygon, which may choose the sibling; without it the selected
        // row's polygon routine runs directly, so the caller knows which row made the picture.
        const auto draw = [&](const RasterMode& row, const std::vector<RasterVertex>& polygon, bool viaRule) {
            Rig rig(*group, k565, 64, 64, kTexSide, kTexSide);
            for (std::uint32_t y = 0; y < kTexSide; ++y)
                for (std::uint32_t x = 0; x < kTexSide; ++x)
                    rig.Texel16(x, y) = PositionTexel(x, y);
            rig.Select(row);
            // The vertex list is shared state, so it is emptied before the polygon's corners are
            // appended.
            RasterVertexRestart();
            for (const RasterVertex& v : polygon)
                RasterVertexAppend(v);
            if (viaRule) {
                rig.rasterizer.DrawPerspectivePolygon();
                // The step to the sibling lasts for one polygon: afterwards the perspective row
                // must be current again, or the next wide polygon would be drawn linearly.
                EXPECT_EQ(rig.rasterizer.currentMode->span, perspective.span);
            } else {
                rasterPolygonRoutine();
            }
            std::vector<std::uint16_t> out;
            for (std::int32_t y = 0; y < 64; ++y)
                for (std::int32_t x = 0; x < 64; ++x)
                    out.push_back(rig.Pixel(x, y));
            return out;
        };
        // From x = 2 to 34 this is exactly 32 pixels wide, the widest polygon that still takes the
        // sibling; the other one spans 58. The corners have different w, so linear and perspective
        // drawing give different pictures.
        const std::vector<RasterVertex> narrow = {Vertex(2, 2, 1.0, 0, 0), Vertex(34, 10, 0.2, 1, 0),
                                                  Vertex(10, 60, 0.5, 0, 1)};
        const std::vector<RasterVertex> wide = {Vertex(2, 2, 1.0, 0, 0), Vertex(60, 10, 0.2, 1, 0),
                                                Vertex(10, 60, 0.5, 0, 1)};
        const auto narrowLinear = draw(linear, narrow, false);
        EXPECT_EQ(draw(perspective, narrow, true), narrowLinear) << group->name;
        // Shows that the comparison above means something: drawn directly, the perspective row
        // gives another picture, so the match can only come from the step to the sibling. The wide
        // polygon then checks the opposite, that the rule leaves the perspective row in place.
        EXPECT_NE(draw(perspective, narrow, false), narrowLinear) << group->name;
        EXPECT_EQ(draw(perspective, wide, true), draw(perspective, wide, false)) << group->name;
    }
}

} // namespace pentium_span
} // namespace Velkgen
