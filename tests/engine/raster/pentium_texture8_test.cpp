// The Texture8 and Zi32Texture8 spans and the depth-only mode of the Pentium MMX and Pentium II groups:
// colour tables built from random palettes by the shade-row rule, the spans' cases called directly, every
// Texture8 row against its Texture16 twin on random triangles, the depth-only mode against a per-pixel
// reference, and the complete groups in the live mode table.
#include "engine/raster/pentium_spans.h"
#include "tests/engine/raster/pentium_span_support.h"

#include <cstring>
#include <random>
#include <set>

namespace Velkgen {
namespace pentium_texture8 {

using namespace GroupTest;

// ---- Colour tables by the shade-row rule.

bool SixBitGreen(const Layout& layout) {
    // The green mask alone decides the format: 0x07e0 means six green bits, and a layout with
    // another green mask is treated as 5-5-5.
    return layout.mask[1] == 0x07e0;
}

// Row 0 holds the palette as given, rows 1 and 2 its x8r8g8b8 forms (channels widened by repeating their
// top bits), shade row k (row 3 + k) each colour from the five high bits r, g, b of its 8-bit channels:
// r k / 32, g k / 32 and b k / 32, green g k / 16 in the six bits of 5-6-5.
void BuildTable(CSurface& table, const std::vector<std::uint16_t>& palette, const Layout& layout) {
    // Red sits one bit higher in 5-6-5 because green takes an extra bit, so both the shift and the
    // green arithmetic below depend on this flag.
    const bool six = SixBitGreen(layout);
    const unsigned redShift = six ? 11 : 10;
    const auto entry = [&](std::uint32_t row, std::uint32_t t) -> std::uint16_t& {
        return reinterpret_cast<std::uint16_t*>(table.Row(row))[t];
    };
    for (std::uint32_t t = 0; t < 256; ++t) {
        const std::uint32_t c = palette[t];
        const std::uint32_t r5 = (c >> redShift) & 31, g = (c >> 5) & (six ? 63 : 31), b5 = c & 31;
        // Repeating the top bits maps the ends of the range exactly: 31 becomes 248 | 7 = 255, 0
        // stays 0, and 16 becomes 128 | 4 = 132.
        const std::uint32_t r8 = r5 << 3 | r5 >> 2, b8 = b5 << 3 | b5 >> 2;
        const std::uint32_t g8 = six ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
        entry(0, t) = std::uint16_t(c);
        const std::uint32_t word = r8 << 16 | g8 << 8 | b8;
        // A 32-bit form takes two 16-bit words, low word first, so a row of 256 words holds 128
        // colours. Index 200 lands in row 2, at words 144 and 145.
        entry(1 + t / 128, (t % 128) * 2) = std::uint16_t(word);
        entry(1 + t / 128, (t % 128) * 2 + 1) = std::uint16_t(word >> 16);
        // Red and blue come back as their original five bits, but a six-bit green loses its lowest
        // bit: greens 32 and 33 widen to 130 and 134, and both give 16. The twin comparison has to
        // allow for this loss.
        const std::uint32_t r = r8 >> 3, gh = g8 >> 3, bl = b8 >> 3;
        // Level 0 is black and level 31 stays just short of the full colour. White in 5-6-5 at k =
        // 31 gives 31 * 31 >> 5 = 30 for red and blue and 31 * 31 >> 4 = 60 for green, packed as
        // 0xf79e. Bit 15 of a 5-5-5 colour never reaches these rows.
        for (std::uint32_t k = 0; k < kColorTableShadeLevels; ++k)
            entry(3 + k, t) = std::uint16_t(six ? (r * k >> 5) << 11 | (gh * k >> 4) << 5 | (bl * k >> 5)
                                                : (r * k >> 5) << 10 | (gh * k >> 5) << 5 | (bl * k >> 5));
    }
}

// 256 distinct random colours; bit 15 of a 5-5-5 colour as it falls. With evenGreen, every six-bit green
// is even.
std::vector<std::uint16_t> RandomPalette(std::mt19937& random, bool evenGreen = false) {
    // The set only rejects repeats, while the vector keeps the order of drawing. Distinct colours
    // matter twice: a wrong index shows up as a wrong pixel, and a 16-bit colour key picks out
    // exactly the texels of one index.
    std::set<std::uint16_t> seen;
    std::vector<std::uint16_t> palette;
    while (palette.size() < 256) {
        auto c = std::uint16_t(random());
        if (evenGreen)
            c = std::uint16_t(c & ~0x20u);
        // The insertion comes after the masking, so the colours are distinct in their final form.
        // Clearing bit 5 still leaves 32768 possible values, far more than the 256 needed.
        if (seen.insert(c).second)
            palette.push_back(c);
    }
    return palette;
}

std::uint16_t ShadeRowEntry(CSystemMemorySurface& texture8, std::uint32_t level, std::uint32_t t) {
    // Skips the palette row and the two 32-bit rows. The level must be below
    // kColorTableShadeLevels, the number of shade rows BuildTable fills.
    return reinterpret_cast<std::uint16_t*>(texture8.ColorTable().Row(3 + level))[t];
}

// The Texture8 rows of a group in table order, and the twin of a row.
std::vector<const RasterMode*> Texture8Rows(const Group& group) {
    std::vector<const RasterMode*> rows;
    // Both bits must be set for a row to count, and the table order is kept, so the first pointer
    // can serve as the origin for row distances.
    for (const RasterMode& m : group.modes())
        if ((m.flags & (kStateTextured | kStateTexture8)) == (kStateTextured | kStateTexture8))
            rows.push_back(&m);
    return rows;
}

const RasterMode& Twin(const Group& group, const RasterMode& row) {
    // The sibling bit is cleared along with the Texture8 bit so that the remaining flags describe
    // the Texture16 row with the same depth, key, shading and blend settings.
    return RowWith(group, row.flags & ~(kStateTexture8 | kStateLinearSibling));
}

void FillIndex(Direct& d, std::uint8_t index) {
    // With the same index in every texel, the result of a span does not depend on which texel it
    // fetches, only on the table, the key and the lane.
    for (std::uint32_t v = 0; v < kTexSide; ++v)
        for (std::uint32_t u = 0; u < kTexSide; ++u)
            d.rig.Texel8(u, v) = index;
}

// ---- Single pixels, both layouts.

TEST(PentiumTexture8Spans, PixelCases) {
    // These flag words share the Texture8 bit 0x8000 with all the literal flags in the table
    // below.
    constexpr std::uint32_t kLinGour = 0x108008, kZLinOpacity = 0x40810e, kLinOpacity = 0x408008;
    // Each case fixes one index and its row 0 colour, the pixel and z entry already in place, and
    // the incoming depth and intensity lane. The shade level is bits 10 to 14 of the lane: 40000
    // >> 10 is 39, which wraps to 7, and white at level 7 gives 6, 13, 6, packed as 0x31a6.
    const struct {
        const char* name;
        const Layout* layout;
        std::uint32_t flags;
        std::uint8_t index;
        std::uint16_t colour; // row 0 entry of the index
        std::uint16_t dst;
        // The key is compared with the 8-bit index, not with the colour, so values of 256 and
        // above cannot match.
        std::uint32_t zEntry, key;
        // The depth w is compared with zEntry: 1000 is blocked by an entry of 1001 and passes over
        // an entry of 5.
        float w, lane;
        std::uint16_t pixel; // expected
        std::uint32_t z;     // expected
    } cases[] = {
        {"index 255 is the key: pixel and z stay", &k565, kZLinOpacity, 255, 0x1234, 0x5555, 5, 255, 1000, 0,
         0x5555, 5},
        {"index 0 is drawn with its entry 0x00ff", &k565, kZLinOpacity, 0, 0x00ff, 0x5555, 5, 255, 1000, 0,
         0x00ff, 1000},
        {"the key in 5-5-5", &k555, kZLinOpacity, 255, 0x1234, 0x5555, 5, 255, 1000, 0, 0x5555, 5},
        {"a key of 256 or more matches no index", &k565, kLinOpacity, 255, 0x0bad, 0x5555, 0, 0xffff, 0, 0,
         0x0bad, 0},
        {"the key 256", &k555, kLinOpacity, 0, 0x0bad, 0x5555, 0, 256, 0, 0, 0x0bad, 0},
        {"5-6-5 level 31 gives 0xf79e", &k565, kLinGour, 7, 0xffff, 0x1234, 0, 0, 0, 32767, 0xf79e, 0},
        {"lane 1023 is level 0", &k565, kLinGour, 7, 0xffff, 0x1234, 0, 0, 0, 1023, 0x0000, 0},
        {"lane 0 is level 0", &k565, kLinGour, 7, 0xffff, 0x1234, 0, 0, 0, 0, 0x0000, 0},
        {"lane 32768 selects shade row 0", &k565, kLinGour, 7, 0xffff, 0x1234, 0, 0, 0, 32768, 0x0000, 0},
        {"lane 40000 takes level 39 mod 32", &k565, kLinGour, 7, 0xffff, 0x1234, 0, 0, 0, 40000, 0x31a6, 0},
        {"lane 65535 is level 31", &k565, kLinGour, 7, 0xffff, 0x1234, 0, 0, 0, 65535, 0xf79e, 0},
        {"5-5-5 level 16 gives 0x3def", &k555, kLinGour, 7, 0x7fff, 0x1234, 0, 0, 0, 16384, 0x3def, 0},
        {"5-5-5 bit 15 kept by a copy", &k555, 0x8008, 9, 0x8421, 0x1234, 0, 0, 0, 0, 0x8421, 0},
        {"and by a copy with z", &k555, 0x810e, 9, 0x8421, 0x1234, 0, 0, 1000, 0, 0x8421, 1000},
        {"a shade row has no bit 15", &k555, kLinGour, 9, 0x8421, 0x1234, 0, 0, 0, 32767, 0x0000, 0},
        {"Add of the shade row", &k565, 0x2108008, 7, 0xffff, 0x0841, 0, 0, 0, 16384, 0x8430, 0},
        {"Add of row 0 saturates", &k565, 0x2008008, 7, 0x8410, 0x8410, 0, 0, 0, 0, 0xffff, 0},
        {"Add in 5-5-5", &k555, 0x2008008, 7, 0x4210, 0x4210, 0, 0, 0, 0, 0x7fff, 0},
        {"DestSubSrc of black leaves the pixel", &k565, 0x8008008, 7, 0x0000, 0xabcd, 0, 0, 0, 0, 0xabcd, 0},
        {"a blend tests z and never writes it", &k565, 0x200810e, 7, 0x0001, 0x0001, 5, 0, 1000, 0, 0x0002,
         5},
        {"a greater entry blocks", &k565, 0x810e, 7, 0x5555, 0x1234, 1001, 0, 1000, 0, 0x1234, 1001},
        {"SrcSubDestVar at 0 writes black", &k565, 0x14008008, 7, 0xffff, 0x1234, 0, 0, 0, 0, 0x0000, 0},
        {"VarTransparency at 0 leaves the pixel", &k555, 0x10108008, 7, 0x7fff, 0x1234, 0, 0, 0, 32767,
         0x1234, 0},
    };
    // One generator runs through all the cases, so adding or moving a case changes the palettes of
    // those after it. The expected values survive that, because they rest only on the entry
    // overwritten for c.index.
    std::mt19937 random(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(*c.layout);
        d.Select(RowWith(kGroupMX, c.flags));
        std::vector<std::uint16_t> palette = RandomPalette(random);
        // The overwrite has to precede BuildTable, since the shade rows are derived from the
        // palette and must follow the case's colour too.
        palette[c.index] = c.colour;
        BuildTable(d.rig.texture8.ColorTable(), palette, *c.layout);
        FillIndex(d, c.index);
        // Written straight into the global, and after Select: a key that goes through the
        // rasterizer's setter does not arrive as a plain index, as the next test shows.
        rasterColorKey = c.key;
        d.CheckOnePixel(c.dst, c.zEntry, c.w, c.lane, c.pixel, c.z);
    }
}

// The key set before the target is repacked into a 16-bit colour by the target: it matches no index.
TEST(PentiumTexture8Spans, KeyRepackedByTheTargetMatchesNothing) {
    Direct d(k565);
    // This is the only test here that sets the key through the rasterizer instead of the global,
    // and it does so before Select so that the conversion takes place.
    d.rig.rasterizer.SetColorKey(255);
    d.Select(RowWith(kGroupMX, 0x408008));
    EXPECT_EQ(rasterColorKey, 0xffffu);
    std::mt19937 random(2);
    std::vector<std::uint16_t> palette = RandomPalette(random);
    BuildTable(d.rig.texture8.ColorTable(), palette, k565);
    // The whole texture holds the index that was asked for as the key. Had 255 survived as the
    // key, the span would leave the fill colour 0x1234 in place.
    FillIndex(d, 255);
    d.FillTarget(0x1234, 0);
    // Zero gradients keep the texel and depth constant over the eight pixels, so one expected
    // colour serves for all of them.
    d.Span(0, 8, Edge(1, 1, 0, 0), Gradients{});
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(d.rig.Pixel(x, 0), palette[255]) << x;
}

// Every pixel with its own values; a perspective span of 32 k + 1 pixels shades its last pixel with its
// own lane.
TEST(PentiumTexture8Spans, EveryPixelItsOwnValues) {
    // Lengths 33 and 65 are one and two blocks of 32 with a single pixel left over, and 70 leaves
    // a run of six, so both a lone last pixel and a longer tail are covered.
    for (const bool perspective : {false, true})
        for (const std::int32_t length : {33, 65, 70}) {
            Direct d(k565, 80);
            // The two flag words differ only in bit 0x200000, which selects the perspective row.
            d.Select(RowWith(kGroupMX, perspective ? 0x70810eu : 0x50810eu));
            std::mt19937 random{std::uint32_t(length)};
            BuildTable(d.rig.texture8.ColorTable(), RandomPalette(random), k565);
            // Every third column is keyed and the others cannot be by accident, as a remainder
            // modulo 255 stops at 254. Columns 0, 1 and 2 hold 3, 255 and 17.
            const auto index = [](std::uint32_t u) { return u % 3 == 1 ? 255u : (u * 7 + 3) % 255; };
            for (std::uint32_t v = 0; v < kTexSide; ++v)
                for (std::uint32_t u = 0; u < kTexSide; ++u)
                    d.rig.Texel8(u, v) = std::uint8_t(index(u));
            // Set after Select, so the raw index is what the span compares.
            rasterColorKey = 255;
            CheckEveryPixelItsOwnValues(
                d, perspective, length,
                [&](std::uint32_t u, std::uint32_t lane) {
                    // Looks up the expected colour in the same table the span reads, with the
                    // level taken from bits 10 to 14 of the lane: lane 16384 is level 16.
                    return ShadeRowEntry(d.rig.texture8, (lane >> 10) & 31, index(u));
                },
                [&](std::uint32_t u) { return index(u) == 255; });
        }
}

// A 130-pixel perspective span (four blocks and a last run of two) fetches exactly its twin's texels.
TEST(PentiumTexture8Spans, LongPerspectiveSpanFetchesTheTwinsTexels) {
    constexpr std::int32_t kLength = 130;
    for (const Layout* layout : {&k565, &k555}) {
        std::mt19937 random(130);
        const std::vector<std::uint16_t> palette = RandomPalette(random);
        // Element 0 collects the row drawn from indices and element 1 the row drawn from 16-bit
        // colours.
        std::vector<std::uint16_t> drawn[2];
        for (const bool paletted : {true, false}) {
            Direct d(*layout, kLength + 4);
            // The two flag words differ only in the Texture8 bit.
            d.Select(RowWith(kGroupMX, paletted ? 0x20800au : 0x20000au));
            BuildTable(d.rig.texture8.ColorTable(), palette, *layout);
            for (std::uint32_t v = 0; v < kTexSide; ++v)
                for (std::uint32_t u = 0; u < kTexSide; ++u) {
                    // Neighbouring texels differ by 5 along u and by 67 along v, modulo 256. As
                    // the palette has no repeated colour, a fetch one texel off in either
                    // direction changes the pixel.
                    const auto t = std::uint8_t(u * 5 + v * 67);
                    d.rig.Texel8(u, v) = t;
                    d.rig.Texel16(u, v) = palette[t];
                }
            d.FillTarget(0x1234, 0);
            // u and v in perspective: w falls from 1 to about 0.35 along the span.
            Gradients g{kColumn * 0.61, kRow * 0.13, -0.005};
            // The span covers pixels 1 to 130 of a row of 134, leaving one pixel before it and
            // three after it outside.
            d.Span(1, kLength + 1, Edge(1.7f, 1.0f, float(3.2 * kColumn), float(5.9 * kRow)), g);
            // The whole row is collected, including the pixels outside the span, so a write past
            // either end by just one of the two rows shows up as a difference.
            for (std::int32_t x = 0; x < kLength + 4; ++x)
                drawn[paletted ? 0 : 1].push_back(d.rig.Pixel(x, 0));
        }
        EXPECT_EQ(drawn[0], drawn[1]) << layout->name;
    }
}

// ---- Every Texture8 row against its Texture16 twin drawing the row-0 colours.

struct Drawn {
    // Both vectors are filled row by row from the top left, so the same position in each belongs
    // to the same pixel.
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint32_t> z;
};

constexpr std::int32_t kTwinWidth = 72, kTwinHeight = 56;
constexpr std::uint8_t kKeyIndex = 77;

// One random triangle over a random target and z-buffer, drawn by a row; the 16-bit texture holds the
// row-0 colours of the 8-bit one, and the key is the index or its colour.
Drawn DrawOne(const Group& group, const Layout& layout, const RasterMode& row,
              const std::vector<std::uint16_t>& palette, std::uint32_t seed) {
    // Everything random below comes from the seed and nothing drawn from it depends on the row, so
    // two calls with the same seed and palette get the same texels, target, z entries and
    // triangle. A draw that depended on the row's flags would break the comparison with the twin.
    Rig rig(group, layout, kTwinWidth, kTwinHeight, kTexSide, kTexSide);
    BuildTable(rig.texture8.ColorTable(), palette, layout);
    std::mt19937 random(seed);
    for (std::uint32_t y = 0; y < kTexSide; ++y)
        for (std::uint32_t x = 0; x < kTexSide; ++x) {
            // About one texel in seven takes the key index, so keyed rows have holes to leave. A
            // keyed texel consumes one random value and the others two, which is harmless because
            // both calls take the same path.
            const auto t = random() % 7 == 0 ? kKeyIndex : std::uint8_t(random());
            rig.Texel8(x, y) = t;
            rig.Texel16(x, y) = palette[t];
        }
    for (std::int32_t y = 0; y < kTwinHeight; ++y)
        for (std::int32_t x = 0; x < kTwinWidth; ++x) {
            rig.Pixel(x, y) = std::uint16_t(random());
            // A quarter of the entries hold the largest signed 32-bit value and the rest lie below
            // 2^30, so that low and very high stored depths are mixed over the triangle.
            rig.Z32(x, y) = random() % 4 == 0 ? 0x7fffffffu : std::uint32_t(random() % 0x40000000u);
        }
    // Positions reach 8 pixels beyond each side so that triangles also cross the target's borders,
    // and texture coordinates run one whole texture below 0 and above 1. The lower bound of w
    // keeps it well away from zero.
    std::uniform_real_distribution<float> x(-8, kTwinWidth + 8), y(-8, kTwinHeight + 8), w(0.2f, 1),
        uv(-1, 2), intensity(0, 0.95f);
    std::vector<RasterVertex> triangle;
    // C++ leaves the order in which these arguments are evaluated open, so another compiler may
    // build other triangles from the same seed. Within one build both rows still get the same one.
    for (int k = 0; k < 3; ++k)
        triangle.push_back(
            Vertex(x(random), y(random), w(random), uv(random), uv(random), intensity(random)));
    rig.Select(row);
    // Confirms that the requested row was really selected; otherwise a fallback could be compared
    // with the twin without anyone noticing.
    EXPECT_STREQ(rasterModeName, row.name);
    // Set after Select, and in the form each row compares: the index for 8-bit texels, the row 0
    // colour for 16-bit ones. Both pick the same texels because the palette's colours are
    // distinct.
    rasterColorKey = (row.flags & kStateTexture8) != 0 ? kKeyIndex : palette[kKeyIndex];
    // The weights are globals, so they are written for every drawing; a row and its twin must
    // blend with equal values.
    rasterVarWeights[0] = 7;
    rasterVarWeights[1] = 16;
    rasterVarWeights[2] = 32;
    Rig::Draw(triangle);
    Drawn out;
    for (std::int32_t py = 0; py < kTwinHeight; ++py)
        for (std::int32_t px = 0; px < kTwinWidth; ++px) {
            out.pixels.push_back(rig.Pixel(px, py));
            out.z.push_back(rig.Z32(px, py));
        }
    return out;
}

TEST(PentiumTexture8Twins, EveryRowAgainstItsTexture16Twin) {
    for (const Group* group : {&kGroupMX, &kGroupII}) {
        const auto rows = Texture8Rows(*group);
        // A fixed count catches rows missing from the table, which the loop below would otherwise
        // pass over in silence. With the depth-only row and 52 Texture16 rows it makes up the 105
        // of a group.
        ASSERT_EQ(rows.size(), 52u);
        for (const Layout* layout : {&k565, &k555})
            for (const RasterMode* row : rows) {
                const RasterMode& twin = Twin(*group, *row);
                // Unshaded rows take their colour from row 0, which keeps all six green bits, so
                // they must match exactly in both layouts.
                const bool shaded = (row->flags & kStateGouraudmono) != 0;
                // Green differs in 5-6-5 shading where the six-bit green is odd: a palette of even greens
                // gives the twin's pixels.
                const bool greenMayDiffer = shaded && SixBitGreen(*layout);
                for (std::uint32_t trial = 0; trial < 6; ++trial) {
                    SCOPED_TRACE(std::string(group->name) + " " + row->name + " " + layout->name + " trial " +
                                 std::to_string(trial));
                    // The pointer difference is the row's distance from the first Texture8 row, so
                    // rows and trials get different palettes. The seed given to DrawOne is the
                    // trial alone, so the geometry repeats from row to row.
                    std::mt19937 random(trial * 977 + std::uint32_t(row - rows[0]));
                    // Trials 1, 3 and 5 use even greens and demand equality; trials 0, 2 and 4 use
                    // free greens and allow the difference below.
                    const bool even = greenMayDiffer && trial % 2 == 1;
                    const std::vector<std::uint16_t> palette = RandomPalette(random, even);
                    const Drawn a = DrawOne(*group, *layout, *row, palette, trial);
                    const Drawn b = DrawOne(*group, *layout, twin, palette, trial);
                    // The z-buffers must agree whatever the palette: the lost green bit touches
                    // colours only, so a difference here means another depth, another keyed texel
                    // or another covered pixel.
                    ASSERT_EQ(a.z, b.z);
                    if (!greenMayDiffer || even) {
                        ASSERT_EQ(a.pixels, b.pixels);
                        continue;
                    }
                    for (std::size_t k = 0; k < a.pixels.size(); ++k) {
                        const std::uint16_t p = a.pixels[k], q = b.pixels[k];
                        // The mask 0xf81f keeps red and blue, which have five bits in both
                        // textures and must match exactly.
                        ASSERT_EQ(p & 0xf81f, q & 0xf81f) << k;
                        const int g8 = (p >> 5) & 63, g16 = (q >> 5) & 63;
                        // Only the 8-bit side may be lower, and by one step at most. Its table
                        // drops the low green bit, so greens 62 and 63 both give 31 * 31 >> 4 = 60
                        // at level 31.
                        ASSERT_TRUE(g8 == g16 || g8 + 1 == g16) << k << " " << g8 << " " << g16;
                    }
                }
            }
    }
}

// ---- The depth-only mode.

// The span alone: a depth of 2^31 or more at the start converts to 0x80000000, then steps.
TEST(PentiumDepthOnlySpan, StartAtOrAbove2To31) {
    std::uint16_t row[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // The 16-bit entry is the upper half of the 32-bit depth. A start of 3e9 converts to
    // 0x80000000 and stores 0x8000; a step of -65536 then gives 0x7fff0000 and stores 0x7fff.
    const struct {
        float w;
        std::int32_t step;
        std::uint16_t first, second;
    } cases[] = {
        {3e9f, -65536, 0x8000, 0x7fff},
        {2147483648.0f, 0, 0x8000, 0x8000},
        {1073741824.0f, 65536, 0x4000, 0x4001},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Zero entries let every depth through, so what is read back is the depth the span
        // computed.
        std::fill(std::begin(row), std::end(row), 0);
        row[1] = 0xffff; // blocks every depth
        // The span takes its z row and steps from globals, not from its arguments, so they must be
        // set before each direct call.
        rasterSpanZRow = reinterpret_cast<std::uint8_t*>(row);
        // The gradient is held once as a float and once as an integer step, and the two have to
        // describe the same slope.
        rasterDwDx = float(c.step);
        rasterZStep = c.step;
        RasterEdge left = Edge(3.0f, c.w, 0, 0); // the centre of pixel 2: no step to the start
        // The rounding mode holds for the rest of this pass of the loop, so the span's float to
        // integer conversion runs under it.
        x86::ScopedRounding towardZero(FE_TOWARDZERO);
        Zi32b15Span(2, 6, &left, &left);
        EXPECT_EQ(row[1], 0xffff);
        EXPECT_EQ(row[2], c.first) << c.w;
        EXPECT_EQ(row[3], c.second) << c.w;
        // The right bound is exclusive: the span covers entries 2 to 5, and entry 6 keeps its
        // zero.
        EXPECT_EQ(row[6], 0);
    }
}

// Pairs the rig with a colour target full of a known pattern, so a test can show afterwards that
// the depth-only mode wrote no colour. The pattern must stay in place until that check, so tests
// may write only the z-buffer directly.
struct DepthRig {
    Rig rig;
    DepthRig(const Group& group, std::int32_t width, std::int32_t height) : rig(group, k565, width, height) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                rig.Pixel(x, y) = Guard(x, y);
    }
    // The value depends on both coordinates and wraps to 16 bits. Neighbours differ, so even a
    // pixel copied from next door is noticed.
    static std::uint16_t Guard(std::int32_t x, std::int32_t y) { return std::uint16_t(x * 40503 + y * 257); }
    void Select(const Group& group) {
        // Relies on the depth-only row being the first of each group, and the two assertions
        // confirm it. A failed assertion leaves only this function, so the calling test would
        // still go on.
        rig.Select(group.modes()[0]);
        ASSERT_STREQ(rasterModeName, "Zi32b15AsmMMX3");
        ASSERT_EQ(rasterSpanRoutine, Zi32b15Span);
    }
    void ExpectTargetUntouched() {
        // Goes by the target's own size, so the check covers the whole surface and not just the
        // area drawn.
        for (std::int32_t y = 0; y < std::int32_t(rig.target.height); ++y)
            for (std::int32_t x = 0; x < std::int32_t(rig.target.width); ++x)
                ASSERT_EQ(rig.Pixel(x, y), Guard(x, y)) << x << "," << y;
    }
};

TEST(PentiumDepthOnly, ConstantDepthsTestAndClip) {
    // The stored depth is w times 2^15: 0.5 gives 0x4000 and 1.0 gives 0x8000, which has its top
    // bit set and so needs an unsigned comparison.
    const struct {
        float w;
        std::uint16_t d;
    } depths[] = {{1.0f, 0x8000}, {0.5f, 0x4000}, {0.25f, 0x2000}, {0.0f, 0}};
    for (const Group* group : {&kGroupMX, &kGroupII})
        for (const auto& c : depths)
            for (const bool clipped : {false, true}) {
                SCOPED_TRACE(std::string(group->name) + " w " + std::to_string(c.w) +
                             (clipped ? " clipped" : ""));
                DepthRig d(*group, 32, 24);
                // Stored entries one below, equal to and one above the incoming depth, column by column.
                const auto stored = [&](std::int32_t x) {
                    // For 0x4000 the columns repeat 0x3fff, 0x4000, 0x4001. The clamp matters for
                    // depth 0, where one below would otherwise wrap to 0xffff and block.
                    return std::uint16_t(std::clamp(std::int32_t(c.d) + x % 3 - 1, 0, 0xffff));
                };
                for (std::int32_t y = 0; y < 24; ++y)
                    for (std::int32_t x = 0; x < 32; ++x)
                        d.rig.Z16(x, y) = stored(x);
                if (clipped)
                    d.rig.rasterizer.SetClipRect(ClipRect(6, 5, 20, 15));
                d.Select(*group);
                const std::vector<RasterVertex> square = {Vertex(4, 3, c.w), Vertex(28, 3, c.w),
                                                          Vertex(28, 21, c.w), Vertex(4, 21, c.w)};
                Rig::Draw(square);
                // After the draw the shared vertex array holds the converted vertices: positions
                // moved by half a pixel and w scaled by 2^31. A w of 0 is replaced by the tiny
                // 2^-96, which still ends up as depth 0 in the buffer.
                for (std::size_t k = 0; k < square.size(); ++k) {
                    EXPECT_EQ(rasterVertices[k].x, square[k].x + 0.5f);
                    EXPECT_EQ(rasterVertices[k].y, square[k].y + 0.5f);
                    EXPECT_EQ(rasterVertices[k].w, c.w == 0 ? std::ldexp(1.0f, -96) : c.w * 2147483648.0f);
                }
                for (std::int32_t y = 0; y < 24; ++y)
                    for (std::int32_t x = 0; x < 32; ++x) {
                        // The square is half open, covering columns 4 to 27 and rows 3 to 20,
                        // while the clip rectangle includes its right and bottom edges, columns 6
                        // to 20 and rows 5 to 15.
                        const bool inside = x >= 4 && x < 28 && y >= 3 && y < 21 &&
                                            (!clipped || (x >= 6 && x <= 20 && y >= 5 && y <= 15));
                        const std::uint16_t before = stored(x);
                        // Columns one below the incoming depth are raised to it and columns one
                        // above stay. Where the two are equal the result is the same whether or
                        // not the entry is written.
                        const std::uint16_t want = inside && c.d >= before ? c.d : before;
                        ASSERT_EQ(d.rig.Z16(x, y), want) << x << "," << y;
                    }
                d.ExpectTargetUntouched();
            }
}

// Random triangles over random entries: every entry clear of the triangle's edges and of its stored value
// holds the reference's depth w x 2^15 where that is not below the stored one, else stays. The depth
// gradient comes from single-precision edge steps: on a thin triangle it is off by a few units.
constexpr double kDepthUnits = 8;

TEST(PentiumDepthOnly, EveryEntryAgainstAPerPixelReference) {
    constexpr std::int32_t kW = 96, kH = 72;
    for (const Group* group : {&kGroupMX, &kGroupII}) {
        // The generator restarts for each group, so both draw the same triangles over the same
        // entries.
        std::mt19937 random(31);
        std::uniform_real_distribution<double> x(-10, kW + 10), y(-10, kH + 10), w(0, 1.0);
        std::int64_t checked = 0;
        for (int n = 0; n < 60; ++n) {
            DepthRig d(*group, kW, kH);
            std::vector<std::uint16_t> before;
            for (std::int32_t py = 0; py < kH; ++py)
                for (std::int32_t px = 0; px < kW; ++px) {
                    // Entries run up to 0x8fff while w below 1 gives depths below 0x8000, so some
                    // entries block everything. Those from 0x8000 up would look negative to a
                    // signed comparison and let depths through wrongly.
                    d.rig.Z16(px, py) = std::uint16_t(random() % 0x9000);
                    before.push_back(d.rig.Z16(px, py));
                }
            d.Select(*group);
            const RasterVertex t[3] = {Vertex(x(random), y(random), w(random)),
                                       Vertex(x(random), y(random), w(random)),
                                       Vertex(x(random), y(random), w(random))};
            Rig::Draw({t[0], t[1], t[2]});
            for (std::int32_t py = 0; py < kH; ++py)
                for (std::int32_t px = 0; px < kW; ++px) {
                    const Sample s = SampleTriangle(t, px, py, false, 1, 1);
                    // Samples this close to an edge may fall on either side through rounding, so
                    // they are neither expected to be drawn nor to stay.
                    if (s.margin < 1.0 / 256)
                        continue;
                    const std::uint16_t old = before[std::size_t(py) * kW + std::size_t(px)];
                    const double reference = s.w * 32768.0;
                    const std::uint16_t got = d.rig.Z16(px, py);
                    if (!s.inside) {
                        ASSERT_EQ(got, old) << n << " outside at " << px << "," << py;
                        continue;
                    }
                    // Within 9 units of the stored value the permitted error could turn the depth
                    // test either way: the 8 units of tolerance and one more for the cut to a
                    // whole number.
                    if (std::fabs(reference - old) < kDepthUnits + 1)
                        continue;
                    ++checked;
                    if (reference < old)
                        ASSERT_EQ(got, old) << n << " at " << px << "," << py;
                    else
                        ASSERT_NEAR(got, reference, kDepthUnits) << n << " at " << px << "," << py;
                }
            d.ExpectTargetUntouched();
        }
        // Guards against an empty success: if the skips above discarded nearly every sample, the
        // loop would pass without having tested much.
        EXPECT_GT(checked, 20000) << group->name;
    }
}

// ---- The complete groups.

TEST(PentiumGroups, EveryRowHasItsRoutines) {
    const auto mx = MMXModeRows(), ii = PentiumIIModeRows();
    ASSERT_EQ(mx.size(), 105u);
    ASSERT_EQ(ii.size(), 105u);
    // Collects the span pointers so that the size check after the loop proves that no two rows
    // share a routine.
    std::set<RasterSpanRoutine> spans;
    std::set<std::uint32_t> flags;
    for (std::size_t i = 0; i < mx.size(); ++i) {
        SCOPED_TRACE(mx[i].name);
        EXPECT_NE(mx[i].polygon, nullptr);
        EXPECT_NE(mx[i].scanline, nullptr);
        EXPECT_NE(mx[i].span, nullptr);
        // The two groups list their rows in the same order and use the same spans, so one index
        // serves both.
        EXPECT_EQ(mx[i].span, ii[i].span);
        spans.insert(mx[i].span);
        // The insertion fails on a repeat, so no two rows may have equal flags once the sibling
        // bit is ignored.
        EXPECT_TRUE(flags.insert(mx[i].flags & ~kStateLinearSibling).second);
        // The expected routine is worked out from the flags alone: row 0 is the depth-only span,
        // and the Texture8 bit decides which of the two lookups answers for the rest.
        const RasterSpanRoutine expected = i == 0 ? Zi32b15Span
                                           : (mx[i].flags & kStateTexture8) != 0
                                               ? PentiumTexture8Span(mx[i].flags)
                                               : PentiumTexture16Span(mx[i].flags);
        EXPECT_EQ(mx[i].span, expected);
    }
    EXPECT_EQ(spans.size(), 105u);
    EXPECT_EQ(mx[0].flags, 0x806u);
    EXPECT_EQ(ii[0].flags, 0x806u);
    // The lookup answers null for flags that are not a Texture8 row: 0x10e lacks the Texture8 bit
    // and 0x806 is the depth-only mode.
    EXPECT_EQ(PentiumTexture8Span(0x10e), nullptr);
    EXPECT_EQ(PentiumTexture8Span(0x806), nullptr);
    // Every Texture16 row has a Texture8 row with the Texture8 bit, and the reverse.
    for (const RasterMode* row : Texture8Rows(kGroupMX))
        EXPECT_NE(PentiumTexture16Span(row->flags & ~kStateTexture8), nullptr) << row->name;
}

TEST(PentiumGroups, TheLiveTableHoldsEveryGroup) {
    const auto table = RasterModeTable();
    // The total is 100 rows followed by three groups of 105, which gives the starts 0, 100, 205
    // and 310 checked below.
    ASSERT_EQ(table.size(), 415u);
    CTRasterizer rasterizer; // builds the shared bucket index
    EXPECT_EQ(rasterModeBuckets[0x01], &table[0]);
    EXPECT_EQ(rasterModeBuckets[0x10], &table[100]);
    EXPECT_EQ(rasterModeBuckets[0x08], &table[205]);
    EXPECT_EQ(rasterModeBuckets[0x04], &table[310]);
    // Compares the live table with each group's own rows entry by entry, so a block that is
    // shifted or out of order fails even when its start is right.
    for (std::size_t i = 0; i < 105; ++i) {
        EXPECT_EQ(table[205 + i].span, PentiumIIModeRows()[i].span);
        EXPECT_EQ(table[310 + i].span, MMXModeRows()[i].span);
        EXPECT_STREQ(table[310 + i].name, MMXModeRows()[i].name);
    }
}

TEST(PentiumGroups, SelectionCasesOnTheLiveTable) {
    const auto table = RasterModeTable();
    // The Texture8 rows with z are expected to share the polygon routine of the Texture16 row with
    // z, so that row supplies the expected pointer.
    const RasterMode& zTexLinMX = RowWith(kGroupMX, 0x10e);
    const RasterMode& zTexLinII = RowWith(kGroupII, 0x10e);
    const struct {
        const char* what;
        const Group* group;
        const Layout* layout;
        std::uint32_t state;
        const char* name;
        // The record tells the groups apart where the name cannot: both depth-only rows are called
        // Zi32b15AsmMMX3, but one is entry 310 and the other entry 205.
        const RasterMode* record; // null: not checked
        RasterPolygonRoutine polygon;
    } cases[] = {
        {"8-bit texture with z on MMX", &kGroupMX, &k565, 0x800e, "Zi32Texture8Linear1516MX",
         &table[310 + 11], zTexLinMX.polygon},
        {"and on a 5-5-5 target", &kGroupMX, &k555, 0x800e, "Zi32Texture8Linear1516MX", &table[310 + 11],
         zTexLinMX.polygon},
        {"the Pentium II twin", &kGroupII, &k565, 0x800e, "Zi32Texture8Linear1516II", &table[205 + 11],
         zTexLinII.polygon},
        {"keyed and shaded on Pentium II", &kGroupII, &k565, 0x50800e,
         "Zi32Texture8LinearOpacityGouraudmono1516II", nullptr, nullptr},
        {"depth only on MMX", &kGroupMX, &k565, 0x806, "Zi32b15AsmMMX3", &table[310], nullptr},
        {"depth only on Pentium II", &kGroupII, &k565, 0x806, "Zi32b15AsmMMX3", &table[205], nullptr},
        {"flat falls back to C", &kGroupMX, &k565, 0x1, "FlatC", nullptr, nullptr},
        {"on Pentium II too", &kGroupII, &k565, 0x1, "FlatC", nullptr, nullptr},
        {"wireframe", &kGroupMX, &k565, 0x40000, "wireframe", &table[0], nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(*c.group, *c.layout, 8, 8);
        rig.rasterizer.SetTexture(&rig.texture8);
        rig.rasterizer.SetTexturePalette(&rig.texture8.ColorTable());
        // The depth-only mode works on 16-bit entries and the other z modes on 32-bit ones, so the
        // surface bound has to follow the state before the mode is selected.
        rig.rasterizer.ZBuffer((c.state & kStateDepthZi32b15) != 0 ? &rig.z16 : &rig.z32);
        rig.rasterizer.BeginScene(0);
        // Goes through the rasterizer's own selection from a state word instead of handing the rig
        // a row, so the search and its fallback to the C rows are what is tested.
        rig.rasterizer.SelectState(c.state);
        EXPECT_STREQ(rasterModeName, c.name);
        if (c.record != nullptr) {
            EXPECT_EQ(rig.rasterizer.currentMode, c.record);
        }
        if (c.polygon != nullptr) {
            EXPECT_EQ(rasterPolygonRoutine, c.polygon);
        }
    }
}

} // namespace pentium_texture8
} // namespace Velkgen
