/*
 * Checks pixel conversion between surfaces at two levels: ConvertPixels, which works on the pixel
 * memory, and ConvertSurface, which adds locking around it. Small tables give worked values, while
 * random pictures are compared with SDL or with the single-value ConvertPixel. Destinations are
 * mostly filled with a known byte first, so pixels that were not written, or were written by
 * mistake, stand out. Further tests cover palettes, colour keys, depth formats, unsupported pairs
 * and copies between surfaces of unequal size or pitch.
 */
#include "engine/3d/convert.h"

#include "engine/3d/exception.h"
#include "tests/engine/3d/image_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace Velkgen {
namespace {

using ImageTest::CreateFilled;
using ImageTest::FillRandom;
using ImageTest::LoadPixel;
using ImageTest::Named;
using ImageTest::StorePixel;

// The null argument is the palette table, which sources with direct colours do not need.
void Convert(CSurface& d, const CSurface& s, bool useKey = false, std::uint32_t key = 0) {
    ConvertPixels(d, s, nullptr, useKey, key);
}

// One pixel, converted on 1 x 1 surfaces.
std::uint32_t ConvertOne(std::uint32_t to, std::uint32_t from, std::uint32_t value, bool useKey = false,
                         std::uint32_t key = 0) {
    // The destination starts out as 0x5a bytes, so a conversion that does nothing is not mistaken
    // for one that gives 0.
    CSystemMemorySurface s, d;
    CreateFilled(s, 1, 1, from);
    CreateFilled(d, 1, 1, to, 0, 0x5a);
    StorePixel(s, 0, 0, value);
    Convert(d, s, useKey, key);
    return LoadPixel(d, 0, 0);
}

TEST(ConvertPixels, SinglePixels) {
    struct Case {
        std::uint32_t from, to, value, converted;
        bool useKey;
        std::uint32_t key;
    };
    // Channels are moved by their top bits. 0x12345678 gives red 0x34 >> 3 = 6, green 0x56 >> 2 =
    // 21 and blue 0x78 >> 3 = 15, packed as 0x32af. Widening fills with zeros: 0x1235 has red 2,
    // green 17 and blue 21, which become 0x10, 0x44 and 0xa8. For the same reason white in r3g3b2
    // becomes 0xe718 and not 0xffff.
    const Case cases[] = {
        {kFormatR5G6B5, kFormatR5G5B5, 0xffff, 0x7fff, false, 0},
        {kFormatR5G6B5, kFormatR5G5B5, 0x07e0, 0x03e0, false, 0},
        {kFormatR8G8B8, kFormatR5G6B5, 0xffffff, 0xffff, false, 0},
        {kFormatR5G5B5, kFormatA8R8G8B8, 0x7fff, 0xfff8f8f8, false, 0}, // no source alpha: opaque
        {kFormatA8R8G8B8, kFormatR5G6B5, 0x80ff0000, 0xf800, false, 0},
        {kFormatR5G6B5, kFormatR5G6B5, 0xf81f, 0, true, 0xf81f},
        {kFormatR5G6B5, kFormatR5G6B5, 0xf81e, 0xf81e, true, 0xf81f},
        {kFormatX8R8G8B8, kFormatR5G6B5, 0xff00ff00, 0, true,
         0xff00ff00}, // the whole 32-bit value is the key
        {kFormatX8R8G8B8, kFormatR5G6B5, 0x0000ff00, 0x07e0, true, 0xff00ff00},
        {kFormatA8R8G8B8, kFormatR5G6B5, 0x12345678, 0x32af, true,
         0x12345678},                                              // alpha sources ignore the key
        {kFormatR5G6B5, kFormatA8R8G8B8, 0x1234, 0, true, 0x1234}, // keyed: alpha 0 too
        {kFormatR5G6B5, kFormatA8R8G8B8, 0x1235, 0xff1044a8, true, 0x1234},
        {140 /* a4r4g4b4 */, kFormatA8R8G8B8, 0x8421, 0x80402010, false, 0}, // both alpha: alpha moved
        {kFormatA8R8G8B8, kFormatX8R8G8B8, 0xff123456, 0x00123456, false, 0},
        {kFormatX8R8G8B8, kFormatA8R8G8B8, 0x77123456, 0xff123456, false, 0},
        {kFormatR8G8B8, 151 /* x8b8g8r8 */, 0x123456, 0x563412, false, 0},
        {kFormatR3G3B2, kFormatR5G6B5, 0xff, 0xe718, false, 0},
        {kFormatR5G6B5, kFormatR3G3B2, 0xffff, 0xff, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertOne(c.to, c.from, c.value, c.useKey, c.key), c.converted)
            << c.from << "->" << c.to << " " << std::hex << c.value;
}

// The colour formats that SDL also has.
struct Twin {
    std::uint32_t id;
    Uint32 sdl;
};

// Goes through the engine's own format table, so a format added there joins the comparisons once
// SdlTwin knows a counterpart. Formats without one are left out.
std::vector<Twin> ColourTwins() {
    std::vector<Twin> twins;
    for (const auto& entry : PixelFormatTable) {
        const Uint32 sdl = ImageTest::SdlTwin(entry.format);
        if (sdl != SDL_PIXELFORMAT_UNKNOWN)
            twins.push_back({entry.id, sdl});
    }
    return twins;
}

// Where SDL narrows a channel it keeps the top bits, as we do: those must agree. Where it widens it
// replicates bits, where we leave zeros: the top bits (the source's) must agree and our new low bits must
// be 0. Bits outside every channel mask are 0.
::testing::AssertionResult SameChannels(const CPixelFormat& from, const CPixelFormat& to, std::uint32_t ours,
                                        std::uint32_t sdl) {
    // An alpha mask counts only if the format says it has alpha; otherwise the source is treated
    // as having no alpha bits.
    const std::uint32_t sourceMasks[] = {from.redMask, from.greenMask, from.blueMask,
                                         from.Has(kPixelAlpha) ? from.alphaMask : 0};
    const std::uint32_t masks[] = {to.redMask, to.greenMask, to.blueMask, to.alphaMask};
    const char* names = "rgba";
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t mask = masks[c];
        if (mask == 0)
            continue;
        std::uint32_t compared = mask;
        // A source without alpha must give an opaque pixel, with all alpha bits set. compared
        // keeps the whole mask, so SDL has to agree on that as well.
        if (c == 3 && !from.Has(kPixelAlpha)) {
            if ((ours & mask) != mask)
                return ::testing::AssertionFailure() << "alpha not set: " << std::hex << ours;
        } else {
            // The number of bits that survive the move: the narrower of the two channels.
            const std::uint32_t kept = std::min(MaskWidth(sourceMasks[c]), MaskWidth(mask));
            const std::uint32_t width = MaskWidth(mask);
            // Selects the top kept bits of the destination channel. From 5 to 8 bits of red at
            // shift 16 that is 0x1f << 3 = 0xf8, moved up to 0xf80000, and the 0x070000 below it
            // must be 0. When narrowing, the whole channel is compared. A channel the source lacks
            // compares nothing and must be all 0. The 64-bit 1 keeps the shift defined for wide
            // channels.
            compared =
                kept == 0 ? 0 : (((std::uint64_t{1} << kept) - 1) << (width - kept)) << MaskShift(mask);
            if ((ours & mask & ~compared) != 0)
                return ::testing::AssertionFailure()
                       << names[c] << ": new low bits not 0 in " << std::hex << ours;
        }
        if ((ours & compared) != (sdl & compared))
            return ::testing::AssertionFailure()
                   << names[c] << ": ours " << std::hex << ours << ", SDL " << sdl;
    }
    const std::uint32_t all = to.redMask | to.greenMask | to.blueMask | to.alphaMask;
    // Shifting a 32-bit 1 by 32 is undefined, so 32-bit formats get their full mask spelled out.
    // This check is what requires the x byte of a converted x8r8g8b8 pixel to be 0.
    if ((ours & ~all & (to.bitsPerPixel == 32 ? 0xffffffffu : (1u << to.bitsPerPixel) - 1)) != 0)
        return ::testing::AssertionFailure() << "bits outside the channels in " << std::hex << ours;
    return ::testing::AssertionSuccess();
}

TEST(ConvertPixels, EveryColourPairAgreesWithSdl) {
    const auto twins = ColourTwins();
    // Guards against a table or twin lookup that comes back nearly empty and would let the loops
    // pass unnoticed.
    ASSERT_GE(twins.size(), 16u);
    constexpr std::uint32_t kWidth = 37, kHeight = 9;
    std::uint32_t seed = 1;
    for (const Twin& from : twins)
        for (const Twin& to : twins) {
            // SDL maps 8-bit destinations through its own colour cube; the per-pixel test covers them.
            if (to.id == kFormatR3G3B2)
                continue;
            SCOPED_TRACE(DescribePixelFormat(Named(from.id)) + " -> " + DescribePixelFormat(Named(to.id)));
            CSystemMemorySurface s, d;
            CreateFilled(s, kWidth, kHeight, from.id, 41); // a pitch beyond the width
            CreateFilled(d, kWidth, kHeight, to.id);
            // Another seed for each pair, yet the same pictures on every run.
            FillRandom(s, seed++);
            Convert(d, s);
            const std::uint32_t outBytes = d.BytesPerPixel();
            std::vector<std::uint8_t> sdl(std::size_t(kWidth) * kHeight * outBytes);
            // SDL wants pitches in bytes, while a surface's pitch counts pixels, hence the
            // multiplication. The SDL output is packed tightly, without spare pixels at the row
            // ends.
            ASSERT_EQ(SDL_ConvertPixels(kWidth, kHeight, from.sdl, s.pixels, s.pitch * int(s.BytesPerPixel()),
                                        to.sdl, sdl.data(), int(kWidth * outBytes)),
                      0)
                << SDL_GetError();
            for (std::uint32_t y = 0; y < kHeight; ++y)
                for (std::uint32_t x = 0; x < kWidth; ++x) {
                    // SameChannels would reject such a copy, since bits outside the channels may
                    // be set in it.
                    if (from.id == to.id) { // a plain copy, unused bits too
                        ASSERT_EQ(LoadPixel(d, x, y), LoadPixel(s, x, y));
                        continue;
                    }
                    // Starts at 0 because a pixel of one, two or three bytes fills just part of
                    // the variable.
                    std::uint32_t expected = 0;
                    std::memcpy(&expected, sdl.data() + (std::size_t(y) * kWidth + x) * outBytes, outBytes);
                    ASSERT_TRUE(SameChannels(Named(from.id), Named(to.id), LoadPixel(d, x, y), expected))
                        << "pixel " << x << "," << y << " from " << std::hex << LoadPixel(s, x, y);
                }
        }
}

// Every pixel converts as the single-value re-encoding does, with the alpha bits set for sources without
// alpha; with a key, source pixels equal to it become 0 (only for sources without alpha).
TEST(ConvertPixels, PicturesConvertAsSingleValuesWithAndWithoutKey) {
    const std::uint32_t ids[] = {kFormatR5G6B5,
                                 kFormatR5G5B5,
                                 kFormatR8G8B8,
                                 kFormatX8R8G8B8,
                                 kFormatA8R8G8B8,
                                 kFormatR3G3B2,
                                 142 /* a1r5g5b5 */};
    std::mt19937 random(3);
    for (const bool useKey : {false, true})
        for (std::uint32_t from : ids)
            for (std::uint32_t to : ids) {
                if (from == to && !useKey)
                    continue; // a plain copy
                SCOPED_TRACE(testing::Message() << from << " -> " << to << (useKey ? " with key" : ""));
                CSystemMemorySurface s, d;
                CreateFilled(s, 33, 5, from);
                CreateFilled(d, 33, 5, to, 0, 0x5a);
                FillRandom(s, random());
                // The key is taken from the picture itself, so at least one pixel matches.
                const std::uint32_t key = LoadPixel(s, 3, 1);
                // Plants the key in every fourth column on varying rows, such as column 4 in row 4
                // and column 8 in row 3, so that matches turn up along the width, including the
                // last column, 32.
                for (std::uint32_t x = 0; x < 33; x += 4)
                    StorePixel(s, x, x % 5, key);
                Convert(d, s, useKey, key);
                const CPixelFormat f = Named(from), t = Named(to);
                for (std::uint32_t y = 0; y < 5; ++y)
                    for (std::uint32_t x = 0; x < 33; ++x) {
                        const std::uint32_t v = LoadPixel(s, x, y);
                        std::uint32_t expected;
                        // Sources with alpha ignore the key and keep their own alpha. For the
                        // others the key is compared with the whole pixel value, unused bits
                        // included, and a match gives 0 with no alpha; any other pixel gets all
                        // alpha bits of the destination, which adds nothing if it has none.
                        if (f.Has(kPixelAlpha))
                            expected = ConvertPixel(t, f, v) & (t.Has(kPixelAlpha) ? ~0u : ~t.alphaMask);
                        else
                            expected = useKey && v == key ? 0 : (ConvertPixel(t, f, v) | t.alphaMask);
                        ASSERT_EQ(LoadPixel(d, x, y), expected) << x << "," << y << " " << std::hex << v;
                    }
            }
}

// A paletted picture against SDL's 8-bit surfaces with the same colours in their palette.
TEST(ConvertPixels, PalettedPicturesAgreeWithSdl) {
    const auto twins = ColourTwins();
    const std::uint32_t tables[] = {kFormatR5G6B5, kFormatR5G5B5, kFormatR8G8B8, kFormatX8R8G8B8,
                                    kFormatA8R8G8B8};
    std::mt19937 random(11);
    for (std::uint32_t tableId : tables)
        for (const Twin& to : twins) {
            SCOPED_TRACE(testing::Message() << "table " << tableId << " -> " << to.id);
            const CPixelFormat tf = Named(tableId), df = Named(to.id);
            CSystemMemorySurface table, s, d;
            // The second row holds random pixels too, but the colours come from row 0; reading
            // entries from row 1 would show as wrong colours.
            CreateFilled(table, 256, 2, tableId);
            FillRandom(table, random());
            CreateFilled(s, 31, 7, kFormatPalette8);
            // With 256 entries, any random byte is a valid index.
            FillRandom(s, random());
            CreateFilled(d, 31, 7, to.id, 0, 0x5a);
            ConvertPixels(d, s, &table, false, 0);

            SDL_Palette* palette = SDL_AllocPalette(256);
            std::vector<SDL_Color> colours(256);
            for (std::uint32_t i = 0; i < 256; ++i) {
                // The entry widened to 8 bits by repeating its bits: its top bits are the entry's.
                const std::uint32_t wide = ConvertPixel(Named(kFormatA8R8G8B8), tf, LoadPixel(table, i, 0));
                // ConvertPixel leaves the low bits 0, while SDL's palette takes full 8-bit
                // channels. Repeating the bits turns a 5-bit 0xf8 into 0xf8 | 0x07 = 0xff, so full
                // intensity stays full. Four terms fill the byte down to a width of 2, and at
                // width 8 the shifted terms vanish.
                auto repeat = [](std::uint32_t byte, std::uint32_t width) {
                    return std::uint8_t(
                        width == 0 ? 0 : byte | byte >> width | byte >> (2 * width) | byte >> (3 * width));
                };
                // Palette colours are made opaque whatever alpha the table entry has, which
                // matches the treatment of converted entries below.
                colours[i] = {repeat((wide >> 16) & 0xff, MaskWidth(tf.redMask)),
                              repeat((wide >> 8) & 0xff, MaskWidth(tf.greenMask)),
                              repeat(wide & 0xff, MaskWidth(tf.blueMask)), 0xff};
            }
            SDL_SetPaletteColors(palette, colours.data(), 0, 256);
            // SDL does not copy the pixels here; the surface refers to the memory of s, which must
            // outlive it. An index takes one byte, so s.pitch serves as the byte pitch unchanged.
            SDL_Surface* indexed =
                SDL_CreateRGBSurfaceWithFormatFrom(s.pixels, 31, 7, 8, s.pitch, SDL_PIXELFORMAT_INDEX8);
            ASSERT_NE(indexed, nullptr) << SDL_GetError();
            SDL_SetSurfacePalette(indexed, palette);
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(indexed, to.sdl, 0);
            ASSERT_NE(converted, nullptr) << SDL_GetError();

            // With equal formats the entries go across whole, including any alpha or unused bits,
            // so they are compared with the table and not with SDL.
            const bool copy = tf == df;
            for (std::uint32_t y = 0; y < 7; ++y)
                for (std::uint32_t x = 0; x < 31; ++x) {
                    const std::uint32_t index = LoadPixel(s, x, y);
                    const std::uint32_t ours = LoadPixel(d, x, y);
                    if (copy) {
                        ASSERT_EQ(ours, LoadPixel(table, index, 0))
                            << "entries of the same format are copied";
                        continue;
                    }
                    std::uint32_t expected = 0;
                    std::memcpy(&expected,
                                static_cast<std::uint8_t*>(converted->pixels) + y * converted->pitch +
                                    x * converted->format->BytesPerPixel,
                                converted->format->BytesPerPixel);
                    // The table's format without its alpha. It makes SameChannels demand full
                    // alpha in the destination even for an a8r8g8b8 table, because a converted
                    // palette entry comes out opaque.
                    const CPixelFormat opaqueTable(tf.bitsPerPixel, kPixelRgb, 0, tf.redMask, tf.greenMask,
                                                   tf.blueMask, 0);
                    ASSERT_TRUE(SameChannels(opaqueTable, df, ours, expected)) << "index " << index;
                }
            SDL_FreeSurface(converted);
            SDL_FreeSurface(indexed);
            SDL_FreePalette(palette);
        }
}

TEST(ConvertPixels, PalettedKeysAndShortTables) {
    CSystemMemorySurface table, s, d;
    CreateFilled(table, 4, 1, kFormatX8R8G8B8);
    // The top bytes aa to dd are unused in x8r8g8b8, and show whether an entry was copied whole or
    // moved channel by channel.
    const std::uint32_t entries[] = {0xaa112233, 0xbb445566, 0xcc778899, 0xddaabbcc};
    for (std::uint32_t i = 0; i < 4; ++i)
        StorePixel(table, i, 0, entries[i]);
    CreateFilled(s, 6, 1, kFormatPalette8);
    // The last two lie beyond the table's four entries.
    const std::uint32_t indices[] = {0, 1, 2, 3, 4, 255};
    for (std::uint32_t x = 0; x < 6; ++x)
        StorePixel(s, x, 0, indices[x]);

    // For paletted sources the key is an index, not a colour: key 2 blanks the third pixel.
    struct Case {
        std::uint32_t to;
        bool useKey;
        std::uint32_t key;
        std::uint32_t expected[6];
    };
    // An index past the table yields a colour value of 0. In a destination with alpha it still
    // becomes opaque, 0xff000000, unless the index is the key, as 255 is in the third case, which
    // gives a plain 0. In r5g6b5, 0x112233 becomes 2, 8 and 6, packed as 0x1106.
    const Case cases[] = {
        // Same format, no key: entries copied as they stand; indices past the table read entry 0.
        {kFormatX8R8G8B8, false, 0, {0xaa112233, 0xbb445566, 0xcc778899, 0xddaabbcc, 0, 0}},
        // With a key the entries are moved channel by channel (the x byte goes).
        {kFormatX8R8G8B8, true, 2, {0x112233, 0x445566, 0, 0xaabbcc, 0, 0}},
        {kFormatA8R8G8B8, true, 255, {0xff112233, 0xff445566, 0xff778899, 0xffaabbcc, 0xff000000, 0}},
        // A key of 256 or more matches no index.
        {kFormatR5G6B5, true, 256, {0x1106, 0x42ac, 0x7453, 0xadd9, 0, 0}},
    };
    for (const auto& c : cases) {
        CreateFilled(d, 6, 1, c.to, 0, 0x5a);
        ConvertPixels(d, s, &table, c.useKey, c.key);
        for (std::uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(LoadPixel(d, x, 0), c.expected[x])
                << c.to << " key " << c.key << " index " << indices[x];
    }
}

TEST(ConvertDepthPixels, FloatDepthIntoFixedPointAndPackedDepth) {
    struct Case {
        std::uint32_t to;
        float depth;
        std::uint32_t converted;
    };
    // For z16 the depth is multiplied by 65535 and truncated, so 0.5 gives 32767. For z32, 1.0
    // corresponds to 2^31. The d16 results have the position of that number's highest bit in the
    // top 5 bits and the 11 bits that follow it below: 0.75 is 1.5 * 2^30, so 30 << 11 | 0x400 =
    // 0xf400. Depths above 1 give the same as 1, and 1e-12 is less than one unit and gives 0.
    const Case cases[] = {
        {kFormatZ16, 0.5f, 32767},
        {kFormatZ16, 1.0f, 65535},
        {kFormatZ16, 0.0f, 0},
        {kFormatZ32, 0.5f, 0x40000000},
        {kFormatZ32, 1.0f, 0x80000000},
        {kFormatZ32, 0.25f, 0x20000000},
        {kFormatD16, 0.0f, 0},
        {kFormatD16, 1.0f, 0xf800},
        {kFormatD16, 0.5f, 0xf000},
        {kFormatD16, 0.75f, 0xf400},
        {kFormatD16, 2.0f, 0xf800},
        {kFormatD16, 1e-12f, 0},
        {kFormatD16, -0.5f, 0xfc00},       // bit 31 set: the highest exponent
        {kFormatD16, 1.0f / 1024, 0xa800}, // 2^21: exponent 21, nothing below
    };
    for (const auto& c : cases) {
        CSystemMemorySurface s, d;
        CreateFilled(s, 1, 1, kFormatD32);
        CreateFilled(d, 1, 1, c.to, 0, 0x5a);
        // The source pixel is the float's own bit pattern, so the four bytes are copied as they
        // are.
        std::memcpy(s.pixels, &c.depth, 4);
        ConvertPixels(d, s, nullptr, false, 0);
        EXPECT_EQ(LoadPixel(d, 0, 0), c.converted) << c.to << " " << c.depth;
    }
}

// Pairs no rule covers leave the destination as it was.
TEST(ConvertPixels, UnsupportedPairsLeaveTheDestination) {
    CSystemMemorySurface table8;
    CreateFilled(table8, 256, 1, kFormatR3G3B2, 0, 0x11);
    CPixelFormat twelveBits = Named(kFormatR5G6B5);
    // A made-up depth with the masks of r5g6b5, so that the pixel size is what rules the pair out.
    twelveBits.bitsPerPixel = 12;
    struct Case {
        CPixelFormat from, to;
        const CSurface* table;
    };
    const Case cases[] = {
        {Named(kFormatR5G6B5), Named(kFormatD32), nullptr},
        {Named(kFormatPalette8), Named(kFormatR5G6B5), nullptr},
        {Named(kFormatPalette8), Named(kFormatR5G6B5), &table8}, // 8-bit entries
        {Named(kFormatPalette16), Named(kFormatR5G6B5), &table8},
        {Named(158), Named(kFormatR5G6B5), nullptr}, // luminance
        {twelveBits, Named(kFormatR5G6B5), nullptr},
        {Named(kFormatZ16), Named(kFormatZ32), nullptr},
        {Named(kFormatD16), Named(kFormatD32), nullptr},
        {Named(kFormatD32), Named(162), nullptr}, // d24
        {Named(kFormatZ32), Named(kFormatD16), nullptr},
    };
    for (const auto& c : cases) {
        CSystemMemorySurface s, d;
        s.Create(4, 2, c.from);
        d.Create(4, 2, c.to);
        FillRandom(s, 5);
        // Takes the whole memory block, so a stray write outside the visible pixels would be
        // noticed as well.
        std::vector<std::uint8_t> before(d.Block(), d.Block() + d.BlockSize());
        ConvertPixels(d, s, c.table, false, 0);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), d.Block()))
            << DescribePixelFormat(c.from) << " -> " << DescribePixelFormat(c.to);
    }
}

TEST(ConvertPixels, SameFormatCopiesOnlyTheOverlapRowByRow) {
    struct Case {
        std::uint32_t sw, sh;
        std::int32_t sp;
        std::uint32_t dw, dh;
        std::int32_t dp;
    };
    // Each row is the source's width, height and pitch, then the destination's. They cover spare
    // pixels on either side, a destination smaller and one larger than the source, and negative
    // pitches on either side.
    const Case cases[] = {
        {640, 4, 1024, 640, 4, 640}, {640, 4, 640, 640, 4, 1024}, {640, 4, 0, 640, 4, 0},
        {256, 256, 0, 128, 64, 0},   {128, 64, 0, 256, 256, 0},   {50, 6, -50, 50, 6, 0},
        {50, 6, 0, 50, 6, -60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sw << "x" << c.sh << "/" << c.sp << " -> " << c.dw << "x" << c.dh << "/" << c.dp);
        CSystemMemorySurface s, d;
        CreateFilled(s, c.sw, c.sh, kFormatR5G6B5, c.sp, 0xaa); // slack beyond the width is 0xaa
        CreateFilled(d, c.dw, c.dh, kFormatR5G6B5, c.dp, 0x55);
        FillRandom(s, 9);
        Convert(d, s);
        // Runs over the full pitch, not just the width, so the spare pixels at the end of a row
        // are checked too. abs is needed for the negative pitches.
        for (std::uint32_t y = 0; y < c.dh; ++y)
            for (std::uint32_t x = 0; x < std::uint32_t(std::abs(d.pitch)); ++x) {
                // 256 x 256 into 128 x 64 fills the whole destination from the top left corner.
                // The other way round, columns from 128 and rows from 64 keep the fill, which
                // reads as 0x5555 in a 16-bit pixel. A 0xaaaa would mean that source slack was
                // copied.
                const bool inside = x < c.sw && y < c.sh && x < c.dw;
                const std::uint32_t expected = inside ? LoadPixel(s, x, y) : 0x5555;
                ASSERT_EQ(LoadPixel(d, x, y), expected) << x << "," << y;
            }
    }
}

// A memory surface whose Lock can be made to fail, as a display surface's does.
class FailingSurface : public CSystemMemorySurface {
public:
    // Counts the attempt before it can throw, so locks includes failed calls.
    void Lock(std::uint32_t level) override {
        ++locks;
        if (fail)
            throw CException("lock failed");
        CSystemMemorySurface::Lock(level);
    }
    void Unlock() override {
        ++unlocks;
        CSystemMemorySurface::Unlock();
    }
    bool fail = false;
    int locks = 0;
    int unlocks = 0;
};

TEST(ConvertSurface, LocksWhatIsNotLockedAndUnlocksOnEveryPath) {
    FailingSurface d, s;
    d.Create(4, 4, Named(kFormatR5G6B5));
    s.Create(4, 4, Named(kFormatR5G5B5));
    FillRandom(s, 1);
    // Neither surface is locked beforehand, so both must be locked and released once, with the
    // conversion in between.
    ConvertSurface(d, s);
    EXPECT_EQ(d.locks, 1);
    EXPECT_EQ(d.unlocks, 1);
    EXPECT_EQ(s.locks, 1);
    EXPECT_EQ(s.unlocks, 1);
    EXPECT_FALSE(d.IsLocked());
    EXPECT_FALSE(s.IsLocked());
    EXPECT_EQ(LoadPixel(d, 2, 2),
              ConvertPixel(Named(kFormatR5G6B5), Named(kFormatR5G5B5), LoadPixel(s, 2, 2)));

    // A surface locked by the caller stays locked.
    d.flags |= kSurfaceLockWrite;
    // The flag was set directly, without calling Lock, so the counters of d must stay at 1 while
    // the source goes through another lock and unlock.
    ConvertSurface(d, s);
    EXPECT_EQ(d.locks, 1);
    EXPECT_EQ(d.unlocks, 1);
    EXPECT_TRUE(d.IsLocked());
    EXPECT_EQ(s.locks, 2);
    // Clears the lock flag by hand, as it was set, so that the next call finds d unlocked.
    d.flags &= kSurfaceUnlockMask;

    // The source's lock fails: the destination is unlocked again, the source is left as it was.
    s.fail = true;
    EXPECT_THROW(ConvertSurface(d, s, true, 5), CException);
    // The second lock of d shows that the destination is locked before the source is tried; its
    // second unlock shows that the exception did not skip the release.
    EXPECT_EQ(d.locks, 2);
    EXPECT_EQ(d.unlocks, 2);
    EXPECT_FALSE(d.IsLocked());
    EXPECT_FALSE(s.IsLocked());
    // Still 2, from the two successful conversions: a lock that failed must not be followed by an
    // unlock.
    EXPECT_EQ(s.unlocks, 2);
}

} // namespace
} // namespace Velkgen
