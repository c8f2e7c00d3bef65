// The groups' edge cases, the entry check and the texture and colour-table guards, shared edges, and the
// groups held against each other.
#include "tests/engine/raster/group_test_support.h"

#include "engine/raster/span_start.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace Velkgen {
namespace group_cases {

using namespace GroupTest;

// Looks a record up by its name. A wrong name fails the test without ending it, and the first
// record is returned so that the reference stays valid, which needs a group with at least one
// record; later failures in such a test may follow from the wrong name.
const RasterMode& Record(const Group& group, const char* name) {
    for (const RasterMode& m : group.modes())
        if (std::string(m.name) == name)
            return m;
    ADD_FAILURE() << "no record " << name;
    return group.modes()[0];
}

// A screen-aligned rectangle whose pixel (x, y) reads texel (x - left, y - top) of a 64-texel square.
std::vector<RasterVertex> Rectangle(double left, double top, double right, double bottom,
                                    double intensity = 1, double u0 = 0, double v0 = 0) {
    // u and v count whole textures, so a rectangle from 2 to 10 covers 8 / 64 = 0.125 of a
    // 64-texel side, one texel a pixel.
    const double u1 = u0 + (right - left) / 64, v1 = v0 + (bottom - top) / 64;
    return {Vertex(left, top, 1, u0, v0, intensity), Vertex(right, top, 1, u1, v0, intensity),
            Vertex(right, bottom, 1, u1, v1, intensity), Vertex(left, bottom, 1, u0, v1, intensity)};
}

constexpr std::uint16_t kFullGreen = 0x07e0, kRed = 0xf800, kYellow = 0xffe0;

// One case: a record drawing a rectangle over prepared pixels, then one pixel read back.
struct EdgeCase {
    const char* what;
    const Group* group;
    const char* record;
    std::uint16_t texel;       // every texel of the 16-bit texture (index 1 of the 8-bit one has this colour)
    std::uint16_t destination; // the pixel before
    std::uint32_t storedZ;     // the depth entry before (16-bit entries for the depth-only records)
    // w is given to the four vertices alike, so depth is constant over the rectangle: w times 2^31
    // for 32-bit entries, 0x40000000 at 0.5, and 0x4000 for the 16-bit ones.
    double w, intensity;
    std::uint16_t pixel; // the pixel after
    // Compared only when the record's flags ask for a z-buffer; in the other rows the value has no
    // effect.
    std::uint32_t depth; // the depth entry after
};

TEST(GroupEdgeCases, OneTable) {
    constexpr std::uint32_t kHalf = 0x40000000; // w = 0.5
    // The subtractions clamp channel by channel: 0x0801 has red 1 and blue 1 and the pixel 0xf81f
    // has 31 in both, so each ends at 0. Shading at the full intensity 32767 turns green 63 into
    // 63 x 32767 / 32768, cut to 62; with 32 levels the top one is 31, and 63 x 31 / 32 is cut to
    // 61. In the 16-bit depth cases a larger entry is nearer: w = 0.5 gives 0x4000, which replaces
    // 0x3fff and not 0x4001.
    const EdgeCase cases[] = {
        {"Add saturates each channel: red + red", &kGroupC, "Texture1516LinearAddTransparency1516C", kRed,
         kRed, 0, 1, 0, kRed, 0},
        {"red + green gives yellow", &kGroupK63D, "Texture16LinearAddTransparency1516K63D", kRed, kFullGreen,
         0, 1, 0, kYellow, 0},
        {"SrcSubDest clamps at 0", &kGroupC, "Texture1516LinearSrcSubDestTransparency1516C", 0x0801, 0xf81f,
         0, 1, 0, 0, 0},
        {"DestSubSrc clamps at 0", &kGroupK63D, "Texture16LinearDestSubSrcTransparency1516K63D", 0xffff,
         0x1234, 0, 1, 0, 0, 0},
        {"a textured depth test draws an equal value", &kGroupC, "Zi32Texture1516Linear1516C", kRed, 0, kHalf,
         0.5, 0, kRed, kHalf},
        {"so does the K6-3D one", &kGroupK63D, "Zi32Texture16Linear1516K63D", kRed, 0, kHalf, 0.5, 0, kRed,
         kHalf},
        {"w = 1 gives 2^31, converted as the x87 did", &kGroupC, "Zi32Texture1516Linear1516C", kRed, 0, 0, 1,
         0, kRed, 0x80000000u},
        {"and saturated by the K6-3D conversion", &kGroupK63D, "Zi32Texture16Linear1516K63D", kRed, 0, 0, 1,
         0, kRed, 0x7fffffffu},
        {"Zi32FlatC does not", &kGroupC, "Zi32FlatC", 0, 0x1234, kHalf, 0.5, 0, 0x1234, kHalf},
        // A 16-bit depth entry written again with its own value cannot be told from one left alone.
        {"Zi32b15C writes a nearer entry", &kGroupC, "Zi32b15C", 0, 0x1234, 0x3fff, 0.5, 0, 0x1234, 0x4000},
        {"and leaves a farther one", &kGroupC, "Zi32b15C", 0, 0x1234, 0x4001, 0.5, 0, 0x1234, 0x4001},
        {"Zi32b15AsmMMX3 the same", &kGroupK63D, "Zi32b15AsmMMX3", 0, 0x1234, 0x3fff, 0.5, 0, 0x1234, 0x4000},
        {"both ways", &kGroupK63D, "Zi32b15AsmMMX3", 0, 0x1234, 0x4001, 0.5, 0, 0x1234, 0x4001},
        {"a transparent variant with depth leaves the depth buffer", &kGroupC,
         "Zi32Texture1516LinearAddTransparency1516C", kRed, 0, 0x100, 0.5, 0, kRed, 0x100},
        {"C Gouraudmono at 32767: full green 63 becomes 62", &kGroupC, "Texture1516LinearGouraudmono1516C",
         kFullGreen, 0, 0, 1, 1, 62 << 5, 0},
        {"K6-3D shades with 32 levels: 61", &kGroupK63D, "Texture16LinearGouraudmono1516K63D", kFullGreen, 0,
         0, 1, 1, 61 << 5, 0},
        {"Gouraudmono at 0 gives black", &kGroupC, "Texture1516LinearGouraudmono1516C", 0xffff, 0x1234, 0, 1,
         0, 0, 0},
        {"Add with Gouraudmono shades, then adds", &kGroupK63D,
         "Texture16LinearAddTransparencyGouraudmono1516K63D", kFullGreen, 0x0001, 0, 1, 1, (61 << 5) | 1, 0},
        {"Var with Gouraudmono and no weights leaves the pixel", &kGroupC,
         "Texture1516LinearVarTransparencyGouraudmono1516C", 0xffff, 0x1234, 0, 1, 1, 0x1234, 0},
        {"SrcSubDest with Var and no weights clears it", &kGroupC,
         "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C", 0xffff, 0x1234, 0, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(*c.group, k565, 16, 16);
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                rig.Texel16(x, y) = c.texel;
        rig.Pixel(5, 5) = c.destination;
        rig.Z32(5, 5) = c.storedZ;
        // Both depth buffers are filled, and the record uses the one of its own entry size. The
        // cast keeps the low 16 bits, which is exact for the 16-bit cases, whose values are 0x3fff
        // and 0x4001.
        rig.Z16(5, 5) = std::uint16_t(c.storedZ);
        const RasterMode& mode = Record(*c.group, c.record);
        rig.Select(mode);
        rig.rasterizer.SetColor(0);
        std::vector<RasterVertex> quad = Rectangle(2, 2, 10, 10, c.intensity);
        for (RasterVertex& v : quad)
            v.w = float(c.w);
        Rig::Draw(quad);
        EXPECT_EQ(rig.Pixel(5, 5), c.pixel);
        if (mode.flags & kStateZBuffer) {
            EXPECT_EQ((mode.flags & kStateDepthZi32b15) ? rig.Z16(5, 5) : rig.Z32(5, 5), c.depth);
        }
    }
}

TEST(GroupEdgeCases, TexturesRepeatInBothDirections) {
    for (const Group* group : {&kGroupC, &kGroupK63D})
        for (const bool perspective : {false, true}) {
            SCOPED_TRACE(group->name);
            Rig rig(*group, k565, 32, 32, 64, 64);
            // The texel packs its own coordinates, row in the upper bits and column in the lower
            // six, so a wrong pixel tells which texel was read instead.
            for (std::uint32_t y = 0; y < 64; ++y)
                for (std::uint32_t x = 0; x < 64; ++x)
                    rig.Texel16(x, y) = std::uint16_t(y << 6 | x);
            const RasterMode& mode = Record(
                *group, perspective ? (group->k63d ? "Texture16FastPerspective1516K63D"
                                                   : "Texture1516FastPerspective1516C")
                                    : (group->k63d ? "Texture16Linear1516K63D" : "Texture1516Linear1516C"));
            // Whole-number shifts move u and v by full textures in opposite directions, so the
            // picture must not change. Both signs occur in both directions, so an index has to
            // wrap below 0 as well as above 63.
            for (const double shift : {0.0, 1.0, -1.0, 3.0, -2.0}) {
                rig.Select(mode);
                Rig::Draw(Rectangle(0, 0, 32, 32, 1, shift, -shift));
                for (std::int32_t y = 0; y < 32; ++y)
                    for (std::int32_t x = 0; x < 32; ++x)
                        ASSERT_EQ(rig.Pixel(x, y), std::uint16_t(y << 6 | x))
                            << shift << " at " << x << "," << y;
            }
        }
}

TEST(GroupEdgeCases, OpacityWithEightBitTexturesComparesTheIndex) {
    for (const Group* group : {&kGroupC, &kGroupK63D}) {
        SCOPED_TRACE(group->name);
        Rig rig(*group, k565, 16, 16);
        // Indices 0 (the key) and 1 have the same colour; only index 0 is left out.
        rig.SetPlainColour(0, kRed);
        rig.SetPlainColour(1, kRed);
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                rig.Texel8(x, y) = std::uint8_t(x & 1);
        // Texel columns alternate between the two indices, so pixel 4 reads index 0 and is left
        // out, while pixel 5 reads index 1 and is drawn. A comparison of colours would drop both.
        rig.Select(
            Record(*group, group->k63d ? "Texture8LinearOpacity1516K63D" : "Texture8LinearOpacity1516C"));
        rasterColorKey = 0;
        Rig::Draw(Rectangle(0, 0, 16, 16));
        EXPECT_EQ(rig.Pixel(4, 4), 0u);
        EXPECT_EQ(rig.Pixel(5, 4), kRed);
    }
}

TEST(GroupEdgeCases, ANegativeIntensityKeepsToTheShadeRows) {
    // Nothing bounds a vertex intensity from below: the shade row of an 8-bit texel stays row 3.
    for (const Group* group : {&kGroupC, &kGroupK63D}) {
        SCOPED_TRACE(group->name);
        Rig rig(*group, k565, 16, 16);
        rig.SetPlainColour(1, kRed);
        // A colour of its own for row 3, index 1, so that a read from a lower row, such as the
        // plain colour in row 0, cannot pass.
        rig.TableEntry(3, 1) = 0x0123;
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                rig.Texel8(x, y) = 1;
        rig.Select(RowWithFlags(group->modes(), 0x108008));
        Rig::Draw(Rectangle(0, 0, 16, 16, -0.75));
        EXPECT_EQ(rig.Pixel(5, 5), 0x0123);
    }
}

TEST(GroupEdgeCases, ATextureOfOneTexelIsReadAtThatTexel) {
    // Its index shift is 32 bits: every position must still give texel 0.
    for (const Group* group : {&kGroupC, &kGroupK63D}) {
        SCOPED_TRACE(group->name);
        Rig rig(*group, k565, 16, 16, 1, 1);
        rig.Texel16(0, 0) = kRed;
        rig.Select(Record(*group, group->k63d ? "Texture16FastPerspective1516K63D"
                                              : "Texture1516FastPerspective1516C"));
        // u runs from 0.3 to 0.55 and v from 0.7 to 0.95, so the coordinates have fractions that
        // must not reach the index.
        Rig::Draw(Rectangle(0, 0, 16, 16, 1, 0.3, 0.7));
        for (std::int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(rig.Pixel(x, 9), kRed) << x;
    }
}

// The K6-3D group's own cases, on its spans directly: the left edge and the gradients are set by hand.
struct SpanRig {
    explicit SpanRig(const char* name) : rig(kGroupK63D, k565, 64, 1, 64, 64) {
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                rig.Texel16(x, y) = std::uint16_t(y << 6 | x);
        rig.Select(Record(kGroupK63D, name));
        // The tests call the span routine with no scanline routine before it, so the row pointers
        // it works from are set here. They point at row 0, the only row of the target, and the
        // callers also set the edge and gradients.
        rasterSpanRow = rig.target.Row(0);
        rasterSpanZRow = rig.z32.Row(0);
    }
    Rig rig;
};

TEST(K63DEdgeCases, IntensityStaysAt32767) {
    SpanRig s("Texture16LinearGouraudmono1516K63D");
    for (std::uint32_t x = 0; x < 64; ++x)
        s.rig.Texel16(x, 0) = kFullGreen;
    RasterEdge left;
    left.x = 1.0f; // the first pixel's centre, biased
    left.i = 31000;
    rasterDiDx = 700;
    rasterIStep = 700;
    rasterDuDx = rasterDvDx = 0;
    rasterUVStep64[0] = rasterUVStep64[1] = 0;
    rasterSpanRoutine(0, 9, &left, nullptr);
    // 31000, 31700, 32400, then 32767 each: levels 30, 30, 31, 31, ...; without the saturation the fourth
    // pixel would wrap to a negative intensity.
    const std::uint16_t expected[] = {59 << 5, 59 << 5, 61 << 5, 61 << 5, 61 << 5,
                                      61 << 5, 61 << 5, 61 << 5, 61 << 5};
    // Full green at level 30 is 63 x 30 / 32, cut to 59, and at level 31 it is 61. The level is
    // the intensity divided by 1024: 31700 gives 30 and 32400 gives 31.
    for (std::int32_t x = 0; x < 9; ++x)
        EXPECT_EQ(s.rig.Pixel(x, 0), expected[x]) << x;
}

TEST(K63DEdgeCases, ThirtyThreePixelsAreOneBlockAndTheBlockEnd) {
    SpanRig s("Texture16FastPerspective1516K63D");
    // w falls along the row: u = uw / w runs faster than linear. u in texels of a 64-wide texture.
    const float scale = rasterTexScaleU;
    RasterEdge left;
    left.x = 1.0f;
    left.w = 1.0f;
    left.u = 0;
    left.v = 0;
    rasterDwDx = -1.0f / 64;
    // The texture scale stands for one full texture width, so scale / 64 is one texel in the units
    // of the edge and gradients.
    rasterDuDx = scale / 64 / 2; // u x w grows by half a texel a pixel
    rasterDvDx = 0;
    // The block steps have to agree with the per-pixel ones: over 32 pixels w falls from 1 to 0.5
    // and u x w grows by 16 texels.
    rasterDwDx32 = rasterDwDx * 32;
    rasterDuDx32 = rasterDuDx * 32;
    rasterDvDx32 = 0;
    // 33 pixels are one block of 32 and a single pixel after it. At pixel 16 an exact division
    // would give 8 / 0.75, about 10.7 texels; the expected 16 shows that no division takes place
    // inside the block.
    rasterSpanRoutine(0, 33, &left, nullptr);
    // Pixel 32 is read at the block's end, where u x w / w is exact: 16 / 0.5 = 32 texels.
    EXPECT_EQ(s.rig.Pixel(32, 0), 32u);
    // Within the block the texels are interpolated linearly from 0 to 32.
    EXPECT_EQ(s.rig.Pixel(16, 0), 16u);
}

TEST(K63DEdgeCases, NarrowPerspectivePolygonsDrawWithTheLinearSibling) {
    Rig rig(kGroupK63D, k565, 64, 64, 64, 64);
    const RasterMode& perspective = Record(kGroupK63D, "Texture16FastPerspective1516K63D");
    rig.Select(perspective);
    rig.rasterizer.SelectState(perspective.flags); // with the small-polygon bit
    ASSERT_STREQ(rasterModeName, perspective.name);
    // Depends on the order of the record table: the linear sibling has to stand directly before
    // its perspective record. The next check confirms that their flags differ in no bits outside
    // 0x40200002.
    const RasterMode* linear = rig.rasterizer.currentMode - 1;
    EXPECT_EQ(linear->flags, perspective.flags & ~0x40200002u);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            rig.Texel16(x, y) = std::uint16_t(y << 6 | x);
    // A polygon 28 pixels wide whose w varies: the linear sibling interpolates u and v themselves.
    std::vector<RasterVertex> polygon = Rectangle(2, 2, 30, 30);
    // Halving w at the two right-hand vertices makes perspective and linear interpolation give
    // different texels, so the comparison below can tell which one drew.
    polygon[1].w = polygon[2].w = 0.5f;
    RasterVertexRestart();
    for (const RasterVertex& v : polygon)
        RasterVertexAppend(v);
    rig.rasterizer.DrawPerspectivePolygon();
    EXPECT_STREQ(rasterModeName, perspective.name) << "the perspective record is current again";
    // Copies the picture and zeroes the target in one pass: std::exchange returns the old pixel
    // and leaves 0, so the second drawing starts on an empty target and cannot pass on leftovers.
    const std::vector<std::uint16_t> drawn = [&] {
        std::vector<std::uint16_t> out;
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                out.push_back(std::exchange(rig.Pixel(x, y), 0));
        return out;
    }();
    rig.Select(*linear);
    Rig::Draw(polygon);
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(rig.Pixel(x, y), drawn[std::size_t(y * 64 + x)]) << x << "," << y;
}

// ---- Entry check and guards.

struct Refusal {
    const char* what;
    // Gets a rig with its mode selected and a valid polygon, and spoils one thing in either. The
    // lambdas in the table capture nothing, as a plain function pointer requires.
    void (*spoil)(Rig& rig, std::vector<RasterVertex>& polygon);
};

TEST(GroupEntryCheck, RefusedPolygonsDrawNothing) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(),
                    kInf = std::numeric_limits<float>::infinity();
    // The target is 16 x 16 and clip rectangles include their last row and column, so 15 is the
    // highest allowed value and 16 is one too many. A coordinate of -2^31 is refused too, though a
    // 32-bit integer could still hold it.
    const Refusal refusals[] = {
        {"a NaN x", [](Rig&, std::vector<RasterVertex>& p) { p[1].x = kNaN; }},
        {"an infinite y", [](Rig&, std::vector<RasterVertex>& p) { p[2].y = -kInf; }},
        {"x of 2^31", [](Rig&, std::vector<RasterVertex>& p) { p[0].x = 2147483648.0f; }},
        {"y of -2^31", [](Rig&, std::vector<RasterVertex>& p) { p[0].y = -2147483648.0f; }},
        {"a clip rectangle upside down",
         [](Rig& r, std::vector<RasterVertex>&) { r.rasterizer.SetClipRect(ClipRect(0, 20, 15, 10)); }},
        {"clip rows beyond the target",
         [](Rig& r, std::vector<RasterVertex>&) { r.rasterizer.SetClipRect(ClipRect(0, 0, 15, 16)); }},
        {"clip columns beyond the target",
         [](Rig& r, std::vector<RasterVertex>&) { r.rasterizer.SetClipRect(ClipRect(0, 0, 16, 15)); }},
        {"a negative clip column",
         [](Rig& r, std::vector<RasterVertex>&) { r.rasterizer.SetClipRect(ClipRect(-1, 0, 15, 15)); }},
        {"a z-buffer smaller than the clip rectangle",
         [](Rig& r, std::vector<RasterVertex>&) {
             r.z32.Create(15, 16, Named(kFormatZ32));
             r.rasterizer.ZBuffer(&r.z32);
             r.rasterizer.BeginScene(0);
         }},
        {"a z-buffer of 16-bit entries for 32-bit depth",
         [](Rig& r, std::vector<RasterVertex>&) {
             r.rasterizer.ZBuffer(&r.z16);
             r.rasterizer.BeginScene(0);
         }},
        {"texels of the panorama renderer since the texture set-up",
         [](Rig& r, std::vector<RasterVertex>&) { rasterTexels = r.texture8.Row(1); }},
    };
    for (const Group* group : {&kGroupC, &kGroupK63D})
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(std::string(group->name) + ": " + refusal.what);
            Rig rig(*group, k565, 16, 16);
            // A guard frame around the target: the target is the inside of a larger surface.
            for (std::int32_t y = 0; y < 16; ++y)
                for (std::int32_t x = 0; x < 16; ++x)
                    rig.Pixel(x, y) = 0x5555;
            const RasterMode& mode = Record(*group, group->k63d ? "Zi32Texture16FastPerspective1516K63D"
                                                                : "Zi32Texture1516FastPerspective1516C");
            rig.Select(mode);
            // Reaches 4 pixels past the target on all sides, so a polygon drawn despite the check
            // would change pixels all over it.
            std::vector<RasterVertex> polygon = Rectangle(-4, -4, 20, 20);
            refusal.spoil(rig, polygon);
            // Selected again after the spoiling, so the refusal has to hold for a state chosen
            // with the bad surface or clip rectangle in place. The polygon itself is handed over
            // at drawing time.
            rig.rasterizer.SelectState(mode.flags & ~kStateLinearSibling);
            Rig::Draw(polygon);
            for (std::int32_t y = 0; y < 16; ++y)
                for (std::int32_t x = 0; x < 16; ++x)
                    ASSERT_EQ(rig.Pixel(x, y), 0x5555) << x << "," << y;
        }
}

TEST(GroupEntryCheck, AnEightBitTextureIsNotReadAsSixteenBit) {
    for (const Group* group : {&kGroupC, &kGroupK63D}) {
        Rig rig(*group, k565, 16, 16);
        rig.Pixel(5, 5) = 0x5555;
        rig.Select(Record(*group, group->k63d ? "Texture16Linear1516K63D" : "Texture1516Linear1516C"));
        rig.rasterizer.SetTexture(&rig.texture8); // accepted for its own texel size
        EXPECT_NE(rig.rasterizer.texture, nullptr);
        // 0x8 asks for 16-bit texels while the texture holds 8-bit ones. SetTexture has accepted
        // it, so the mismatch has to be caught later; reading two bytes a texel would run past the
        // end of the surface.
        rig.rasterizer.SelectState(0x8);
        Rig::Draw(Rectangle(0, 0, 16, 16));
        EXPECT_EQ(rig.Pixel(5, 5), 0x5555) << group->name;
    }
}

TEST(GroupGuards, TexturesAndTablesThatDoNotCoverTheirAddressingCountAsNone) {
    // Rows are addressed at the next power of two: 100 texels need rows 128 apart, so a pitch of
    // 100 is refused and 128 accepted. In the same way 3 x 5 would be addressed as 4 x 8. A
    // refused texture leaves the rasterizer with none.
    const struct {
        const char* what;
        std::uint32_t width, height;
        std::int32_t pitch;
        int format;
        bool accepted;
    } textures[] = {
        {"64 x 32 at pitch 64", 64, 32, 64, kFormatR5G6B5, true},
        {"100 wide at pitch 100: rows 128 apart", 100, 64, 100, kFormatR5G6B5, false},
        {"100 wide at pitch 128", 100, 64, 128, kFormatR5G6B5, true},
        {"bottom-up rows", 64, 32, -64, kFormatR5G6B5, false},
        {"one texel", 1, 1, 1, kFormatR5G6B5, true},
        {"8-bit, 3 x 5", 3, 5, 3, kFormatPalette8, false},
        {"8-bit, 4 x 8", 4, 8, 4, kFormatPalette8, true},
    };
    for (const auto& t : textures) {
        SCOPED_TRACE(t.what);
        Rig rig(kGroupC, k565, 16, 16);
        CSystemMemorySurface texture;
        texture.Create(t.width, t.height, Named(t.format), t.pitch);
        rig.rasterizer.SetTexture(&texture);
        EXPECT_EQ(rig.rasterizer.texture, t.accepted ? &texture : nullptr);
        rig.rasterizer.SelectState(0x8);
        // Without a texture the state 0x8 falls back to the record named wireframe, so a refusal
        // shows in the mode as well as in the pointer.
        EXPECT_STREQ(rasterModeName, t.accepted ? "Texture1516Linear1516C" : "wireframe");
    }
    // Level 15 reads row 18, so 32 shade levels take rows 3 to 34 and a table needs 35 rows of 256
    // entries, 16 bits each. Larger tables pass, since extra rows and entries are not reached.
    const struct {
        const char* what;
        std::uint32_t entries, rows;
        int format;
        bool accepted;
    } tables[] = {
        {"256 x 35", 256, 35, kFormatR5G6B5, true},
        {"255 entries", 255, 35, kFormatR5G6B5, false},
        {"34 rows", 256, 34, kFormatR5G6B5, false},
        {"32-bit entries", 256, 35, kFormatX8R8G8B8, false},
        {"wider and taller", 300, 40, kFormatR5G5B5, true},
    };
    for (const Group* group : {&kGroupC, &kGroupK63D, &kGroupMX, &kGroupII})
        for (const auto& t : tables) {
            SCOPED_TRACE(std::string(group->name) + ": " + t.what);
            Rig rig(*group, k565, 16, 16);
            CSystemMemorySurface table;
            table.Create(t.entries, t.rows, Named(t.format));
            rig.rasterizer.SetTexture(&rig.texture8);
            rig.rasterizer.SetTexturePalette(&table);
            EXPECT_EQ(rig.rasterizer.colorTable, t.accepted ? &table : nullptr);
            // 0x8008 needs both texels and a table. The 8-bit texture is valid here, so wireframe
            // can come from the refused table alone.
            rig.rasterizer.SelectState(0x8008);
            EXPECT_STREQ(rasterModeName,
                         t.accepted ? RowWithFlags(group->modes(), 0x8008).name : "wireframe");
        }
}

TEST(GroupGuards, AColourTableAwayFromItsTexelsDrawsRight) {
    // The table in a surface of its own: every group reads it through its address.
    for (const Group* group : {&kGroupC, &kGroupK63D, &kGroupMX, &kGroupII}) {
        SCOPED_TRACE(group->name);
        Rig rig(*group, k565, 16, 16);
        CSystemMemorySurface texels, table;
        texels.Create(64, 32, Named(kFormatPalette8));
        table.Create(256, 35, Named(kFormatR5G6B5));
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                texels.Row(y)[x] = std::uint8_t(x);
        // An entry is its column plus 1000 times its row, at most 34255, so it fits 16 bits and
        // names both the row and the index that were read.
        for (std::uint32_t row = 0; row < 35; ++row)
            for (std::uint32_t k = 0; k < 256; ++k)
                reinterpret_cast<std::uint16_t*>(table.Row(row))[k] =
                    std::uint16_t(row == 0 ? k : k + 1000 * row);
        // The mode is chosen once with the rig's own surfaces and again after the new ones are
        // set, so the drawing state belongs to the separate texels and table.
        rig.Select(RowWithFlags(group->modes(), 0x108008));
        rig.rasterizer.SetTexture(&texels);
        rig.rasterizer.SetTexturePalette(&table);
        rig.rasterizer.SelectState(0x108008);
        // Intensity 0.5: level 15, row 18.
        Rig::Draw(Rectangle(0, 0, 16, 16, 0.5));
        EXPECT_EQ(rig.Pixel(7, 3), 7 + 18000);
    }
}

// ---- Shared edges, twins, and the groups against each other.

std::vector<std::uint16_t> Pixels(Rig& rig) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t y = 0; y < rig.target.height; ++y)
        for (std::uint32_t x = 0; x < rig.target.width; ++x)
            out.push_back(rig.Pixel(std::int32_t(x), std::int32_t(y)));
    return out;
}

TEST(GroupSharedEdges, NoGapAndNoOverlap) {
    // An Add record over a cleared target with texels of blue 1 counts the times each pixel is drawn.
    for (const Group* group : {&kGroupC, &kGroupK63D}) {
        SCOPED_TRACE(group->name);
        Rig rig(*group, k565, 64, 64);
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                rig.Texel16(x, y) = 1;
        std::mt19937 random(11);
        // Reaches 8 beyond the 64 x 64 target, so that shared edges can also be cut by its
        // borders.
        const auto coordinate = [&] { return std::uniform_real_distribution<double>(-8, 72)(random); };
        for (int pair = 0; pair < 300; ++pair) {
            rig.Select(Record(*group, group->k63d ? "Texture16LinearAddTransparency1516K63D"
                                                  : "Texture1516LinearAddTransparency1516C"));
            for (std::int32_t y = 0; y < 64; ++y)
                for (std::int32_t x = 0; x < 64; ++x)
                    rig.Pixel(x, y) = 0;
            // a, b shared; c and d on either side of the line through them.
            const RasterVertex a = Vertex(coordinate(), coordinate()), b = Vertex(coordinate(), coordinate());
            const RasterVertex c = Vertex(coordinate(), coordinate()), d = Vertex(coordinate(), coordinate());
            // The sign tells on which side of the line through a and b the point p lies. Pairs
            // with c and d on the same side, or with one on the line, would overlap or be flat,
            // and are passed over.
            const auto side = [&](const RasterVertex& p) {
                return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
            };
            if (side(c) * side(d) >= 0)
                continue;
            // The shared edge is handed over as a to b and then as b to a, so the two triangles
            // must agree on its pixels whichever way it runs.
            Rig::Draw({a, b, c});
            Rig::Draw({b, a, d});
            for (std::int32_t y = 0; y < 64; ++y)
                for (std::int32_t x = 0; x < 64; ++x) {
                    ASSERT_LE(rig.Pixel(x, y), 1) << "pair " << pair << " overlaps at " << x << "," << y;
                    // Inside the quadrilateral away from its outer edges: drawn once.
                    const RasterVertex t1[3] = {a, b, c}, t2[3] = {b, a, d};
                    // The reference sampler decides what must be drawn. Pixels with a margin of
                    // 1/256 or less are checked for overlap but not for gaps, because rounding may
                    // put them on either side of an edge.
                    const Sample s1 = SampleTriangle(t1, x, y, false, 1, 1),
                                 s2 = SampleTriangle(t2, x, y, false, 1, 1);
                    const bool inside =
                        (s1.inside && s1.margin > 1.0 / 256) || (s2.inside && s2.margin > 1.0 / 256);
                    if (inside) {
                        ASSERT_EQ(rig.Pixel(x, y), 1)
                            << "pair " << pair << " leaves a gap at " << x << "," << y;
                    }
                }
        }
    }
}

std::vector<RasterVertex> RandomTriangle(std::mt19937& random, double size, double lowW = 0.3,
                                         double uvLow = -1, double uvHigh = 2) {
    // w stays well above 0, as the perspective division needs, and u and v run past 0 to 1 by
    // default so that textures repeat.
    std::uniform_real_distribution<double> pos(-4, size + 4), w(lowW, 1.0), uv(uvLow, uvHigh), i(0, 1);
    std::vector<RasterVertex> t;
    for (int k = 0; k < 3; ++k)
        t.push_back(Vertex(pos(random), pos(random), w(random), uv(random), uv(random), i(random)));
    return t;
}

TEST(GroupTwins, EightBitAndSixteenBitTexturesDrawTheSame) {
    // The 16-bit texture holds the colours that the 8-bit one's indices name, index 0 (the key) the only
    // black: records without Gouraudmono draw alike.
    for (const Group* group : {&kGroupC, &kGroupK63D}) {
        Rig rig(*group, k565, 48, 48);
        // The colours differ from one another and the highest, 0x100 + 255 x 251 = 64261, still
        // fits 16 bits. None but index 0 is black, so a key of 0 leaves out the same texels
        // whether an index or a colour is compared.
        for (std::uint32_t k = 0; k < 256; ++k)
            rig.SetPlainColour(k, k == 0 ? 0 : std::uint16_t(0x100 + k * 251));
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                const auto index = std::uint8_t((x * 7 + y * 13) % 256);
                rig.Texel8(x, y) = index;
                rig.Texel16(x, y) = rig.TableEntry(0, index);
            }
        int compared = 0;
        for (const RasterMode& mode8 : group->modes()) {
            // Shaded records are left out: an 8-bit texel takes its shade from a row of the colour
            // table, while a 16-bit one has no table to read.
            if ((mode8.flags & kStateTexture8) == 0 || (mode8.flags & kStateGouraudmono) != 0)
                continue;
            const RasterMode* mode16 = nullptr;
            for (const RasterMode& m : group->modes())
                if (m.flags == (mode8.flags & ~kStateTexture8))
                    mode16 = &m;
            ASSERT_NE(mode16, nullptr) << mode8.name;
            std::mt19937 random(5);
            for (int n = 0; n < 6; ++n) {
                const std::vector<RasterVertex> t = RandomTriangle(random, 48);
                std::vector<std::uint16_t> results[2];
                for (int kind = 0; kind < 2; ++kind) {
                    for (std::int32_t y = 0; y < 48; ++y)
                        for (std::int32_t x = 0; x < 48; ++x) {
                            rig.Pixel(x, y) = std::uint16_t(x * 1000 + y);
                            // Pixels and depth start out the same for both drawings. The depths
                            // rise from 0 at the left to 1880000000 at the right, while w from 0.3
                            // to 1 gives about 644 million to 2147 million, so depth tests can
                            // both pass and fail.
                            rig.Z32(x, y) = std::uint32_t(x * 40000000u);
                        }
                    rig.Select(kind == 0 ? mode8 : *mode16);
                    rasterColorKey = 0;
                    Rig::Draw(t);
                    results[kind] = Pixels(rig);
                }
                ASSERT_EQ(results[0], results[1]) << mode8.name << " against " << mode16->name;
                ++compared;
            }
        }
        // Keeps the test from passing when few records were found: at six comparisons a record it
        // needs 17 or more.
        EXPECT_GT(compared, 100);
    }
}

TEST(GroupK63DAgainstC, SameCoverageTexelsWithinOne) {
    Rig rigC(kGroupC, k565, 48, 48, 64, 64), rigK(kGroupK63D, k565, 48, 48, 64, 64);
    for (Rig* rig : {&rigC, &rigK})
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                rig->Texel16(x, y) = std::uint16_t(y << 6 | x);
    // The largest texel is 63 << 6 | 63 = 4095, so 0xffff cannot be mistaken for a drawn pixel.
    constexpr std::uint16_t kUntouched = 0xffff;
    std::mt19937 random(3);
    int compared = 0;
    for (const bool perspective : {false, true})
        for (int n = 0; n < 150; ++n) {
            // Texels of at most about one a pixel, so that one texel of difference means something.
            const std::vector<RasterVertex> t = RandomTriangle(random, 48, 0.5, 0, 0.75);
            // No ties: three different rows.
            const auto row = [](const RasterVertex& v) { return std::int32_t(std::trunc(v.y + 0.5)); };
            if (row(t[0]) == row(t[1]) || row(t[1]) == row(t[2]) || row(t[0]) == row(t[2]))
                continue;
            std::vector<std::uint16_t> results[2];
            for (int k = 0; k < 2; ++k) {
                Rig& rig = k == 0 ? rigC : rigK;
                for (std::int32_t y = 0; y < 48; ++y)
                    for (std::int32_t x = 0; x < 48; ++x)
                        rig.Pixel(x, y) = kUntouched;
                rig.Select(Record(
                    k == 0 ? kGroupC : kGroupK63D,
                    perspective
                        ? (k == 0 ? "Texture1516FastPerspective1516C" : "Texture16FastPerspective1516K63D")
                        : (k == 0 ? "Texture1516Linear1516C" : "Texture16Linear1516K63D")));
                Rig::Draw(t);
                results[k] = Pixels(rig);
            }
            const RasterVertex tri[3] = {t[0], t[1], t[2]};
            for (std::int32_t y = 0; y < 48; ++y)
                for (std::int32_t x = 0; x < 48; ++x) {
                    const Sample s = SampleTriangle(tri, x, y, perspective, 64, 64);
                    if (s.margin < 1.0 / 1024)
                        continue;
                    const std::uint16_t c = results[0][std::size_t(y * 48 + x)],
                                        k = results[1][std::size_t(y * 48 + x)];
                    ASSERT_EQ(c == kUntouched, k == kUntouched) << n << " at " << x << "," << y;
                    // Texels within one where the texture moves less than a texel a pixel (a thin triangle
                    // can have gradients of many texels a pixel, where its precision shows).
                    const Sample right = SampleTriangle(tri, x + 1, y, perspective, 64, 64);
                    const Sample below = SampleTriangle(tri, x, y + 1, perspective, 64, 64);
                    // The samples at the next pixel to the right and below give the change of u
                    // and v a pixel; the largest of the four differences decides whether a
                    // tolerance of one texel is meaningful.
                    const double gradient = std::max({std::fabs(right.u - s.u), std::fabs(right.v - s.v),
                                                      std::fabs(below.u - s.u), std::fabs(below.v - s.v)});
                    if (c == kUntouched || gradient > 1)
                        continue;
                    // The texture repeats every 64 texels, so 63 and 0 are neighbours and a
                    // difference of 63 counts as one.
                    const auto near = [](std::int32_t a, std::int32_t b) {
                        const std::int32_t d = std::abs(a - b);
                        return d <= 1 || d == 63;
                    };
                    ASSERT_TRUE(near(c & 63, k & 63) && near(c >> 6, k >> 6))
                        << n << " at " << x << "," << y << ": C " << c << " K6-3D " << k;
                    ++compared;
                }
        }
    // So many cases can be skipped above that a minimum is needed, or the test could pass having
    // compared almost nothing.
    EXPECT_GT(compared, 10000);
}

} // namespace group_cases
} // namespace Velkgen
