/*
 * Checks the table of named pixel formats and the functions that describe, pack and convert pixels
 * through it. The expected descriptors don't come from the engine's table: FromName works them out
 * from each format's name, and kNames supplies the ids and the order. PackColor and ConvertPixel
 * are held to values worked out by hand, and PackColor also to SDL's own colour mapping.
 */
#include "engine/3d/pixel_format.h"

#include "tests/engine/3d/image_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Velkgen {
namespace pixel_format {

// The named formats in table order, as the engine has always listed them.
const std::vector<std::pair<std::uint32_t, std::string>> kNames = {
    {128, "unknown"},   {129, "palette1"}, {130, "palette2"}, {131, "palette4"}, {132, "palette8"},
    {133, "palette16"}, {134, "r3g3b2"},   {135, "b3g3r2"},   {136, "r5g5b5"},   {137, "b5g5r5"},
    {138, "r5g6b5"},    {139, "b5g6r5"},   {140, "a4r4g4b4"}, {141, "r4g4b4a4"}, {142, "a1r5g5b5"},
    {148, "r8g8b8"},    {149, "b8g8r8"},   {150, "x8r8g8b8"}, {151, "x8b8g8r8"}, {152, "r8g8b8x8"},
    {153, "b8g8r8x8"},  {154, "a8r8g8b8"}, {155, "a8b8g8r8"}, {158, "l8"},       {159, "a8l8"},
    {160, "l8a8"},      {161, "d16"},      {162, "d24"},      {163, "d24x8"},    {164, "x8d24"},
    {165, "d32"},       {166, "z16"},      {167, "z24"},      {168, "z32"},      {169, "s8"},
    {170, "s16"},       {171, "s24"},      {172, "s32"},      {175, "d24s8"},    {176, "s8d24"},
    {174, "s1d15"},     {173, "d15s1"},    {177, "dxt1"},     {178, "dxt2"},     {179, "dxt3"},
    {180, "dxt4"},      {181, "dxt5"},
};

// The descriptor that a format's name spells out: channels from the high bits down to bit 0, each a
// letter and a width, in whole bytes; l is luminance (blue mask), d depth and z integer depth (alpha mask), s
// stencil (red mask).
CPixelFormat FromName(const std::string& name) {
    // The word names have to be handled before the channel parser, which would read "unknown" as a
    // letter without a width and make std::stoul throw.
    if (name == "unknown")
        return {};
    if (name.rfind("palette", 0) == 0)
        return {static_cast<std::uint32_t>(std::stoul(name.substr(7))), kPixelPaletted, 0, 0, 0, 0, 0};
    if (name.rfind("dxt", 0) == 0) {
        // The first character goes in the lowest byte, so "dxt1" gives 0x31545844. The bit count
        // stays 0 for these formats.
        const std::uint32_t fourcc = 'D' | 'X' << 8 | 'T' << 16 | std::uint32_t(name[3]) << 24;
        return {0, kPixelFourCC, fourcc, 0, 0, 0, 0};
    }
    std::vector<std::pair<char, std::uint32_t>> channels;
    // Splits the name into letter and width pairs: "a1r5g5b5" becomes (a, 1), (r, 5), (g, 5), (b,
    // 5).
    for (std::size_t i = 0; i < name.size();) {
        const char letter = name[i++];
        std::size_t digits = 0;
        while (i + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[i + digits])))
            ++digits;
        channels.emplace_back(letter, std::stoul(name.substr(i, digits)));
        i += digits;
    }
    CPixelFormat f;
    std::uint32_t top = 0;
    for (const auto& c : channels)
        top += c.second;
    // Rounds up to whole bytes, so the 15 bits of r5g5b5 give 16. `top` itself stays 15, which
    // leaves the spare bit above the channels.
    f.bitsPerPixel = (top + 7) / 8 * 8;
    for (const auto& [letter, width] : channels) {
        top -= width;
        // After the subtraction `top` is the channel's lowest bit. For r5g6b5 it goes 16, 11, 5, 0
        // and gives the masks 0xf800, 0x7e0 and 0x1f. The 1 is 64 bits wide because d32 shifts it
        // by 32, which is undefined for a 32-bit value.
        const std::uint32_t mask = static_cast<std::uint32_t>(((std::uint64_t{1} << width) - 1) << top);
        // Letters that share a mask, such as a, d and z, don't meet in one name of kNames, so no
        // mask is overwritten. Flags add up: d24s8 gets depth and stencil, with alpha mask
        // 0xffffff00 and red mask 0xff.
        switch (letter) {
        case 'r':
            f.redMask = mask, f.flags |= kPixelRgb;
            break;
        case 'g':
            f.greenMask = mask, f.flags |= kPixelRgb;
            break;
        case 'b':
            f.blueMask = mask, f.flags |= kPixelRgb;
            break;
        case 'a':
            f.alphaMask = mask, f.flags |= kPixelAlpha;
            break;
        case 'l':
            f.blueMask = mask, f.flags |= kPixelLuminance;
            break;
        case 'd':
            f.alphaMask = mask, f.flags |= kPixelDepth;
            break;
        case 'z':
            f.alphaMask = mask, f.flags |= kPixelDepth | kPixelInteger;
            break;
        case 's':
            f.redMask = mask, f.flags |= kPixelStencil;
            break;
        default:
            break; // x: unused bits
        }
    }
    return f;
}

TEST(PixelFormatTable, EveryNamedFormatRoundTripsThroughItsIdAndText) {
    // An assertion, not an expectation, because the loop indexes the table by positions in kNames.
    ASSERT_EQ(PixelFormatTable.size(), kNames.size());
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const auto& [id, name] = kNames[i];
        SCOPED_TRACE(name);
        // Position counts as well as content, and the ids don't simply ascend: s1d15 (174) stands
        // before d15s1 (173).
        EXPECT_EQ(PixelFormatTable[i].id, id);
        EXPECT_EQ(PixelFormatTable[i].name, name);
        const CPixelFormat f = CPixelFormat().SetNamed(id);
        EXPECT_EQ(f, FromName(name));
        // Getting each id back also means that no two entries may share a descriptor. d32 and z32
        // have the same mask and differ only in kPixelInteger.
        EXPECT_EQ(CPixelFormat::GetNamedId(f), static_cast<std::int32_t>(id));
        EXPECT_EQ(DescribePixelFormat(f), name);
    }
}

TEST(PixelFormatTable, IdsOutsideTheTableLeaveTheDescriptorAlone) {
    const CPixelFormat before(16, kPixelRgb, 0, 0xf800, 0x7e0, 0x1f, 0);
    // These are the gaps inside the table (143 to 147, 156 and 157), the neighbours of its two
    // ends, and the extremes of the type.
    for (std::uint32_t id : {0u, 127u, 143u, 144u, 145u, 146u, 147u, 156u, 157u, 182u, 0xffffffffu}) {
        CPixelFormat f = before;
        // SetNamed returns the object itself even for an id it doesn't know, so chained calls keep
        // working.
        EXPECT_EQ(&f.SetNamed(id), &f);
        EXPECT_EQ(f, before) << id;
    }
}

TEST(PixelFormatTable, GetNamedIdIsTheReverseOfSetNamed) {
    EXPECT_EQ(CPixelFormat::GetNamedId(CPixelFormat(16, kPixelRgb, 0, 0xf800, 0x7e0, 0x1f, 0)), 138);
    EXPECT_EQ(CPixelFormat::GetNamedId(CPixelFormat(16, kPixelRgb, 0, 0x7c00, 0x3e0, 0x1f, 0)), 136);
    // The same masks under other flags are another format.
    EXPECT_EQ(CPixelFormat::GetNamedId(CPixelFormat(16, kPixelRgb | kPixelAlpha, 0, 0xf800, 0x7e0, 0x1f, 0)),
              128);
    // The bit count takes part in the match too: r5g6b5 masks in 24 bits are no named format. 128
    // is both the id of the empty descriptor and the answer when nothing matches.
    EXPECT_EQ(CPixelFormat::GetNamedId(CPixelFormat(24, kPixelRgb, 0, 0xf800, 0x7e0, 0x1f, 0)), 128);
    EXPECT_EQ(CPixelFormat::GetNamedId(CPixelFormat()), 128);
}

TEST(PixelFormatTable, ConstructorTakesBitsBeforeFlags) {
    // 24 and 0x5 differ, so swapped bits and flags would fail both checks below.
    const CPixelFormat f(24, 0x5, 7, 1, 2, 3, 4);
    EXPECT_EQ(f.flags, 0x5u);
    EXPECT_EQ(f.bitsPerPixel, 24u);
    EXPECT_EQ(f.fourCC, 7u);
    EXPECT_EQ(f.redMask, 1u);
    EXPECT_EQ(f.alphaMask, 4u);
}

TEST(DescribePixelFormat, DescriptorsOutsideTheTable) {
    struct Case {
        CPixelFormat format;
        const char* text;
    };
    // None of these matches a table entry; the second has DXT1's code, but 4 bits per pixel where
    // the table has 0. Each of the eleven bits in fdf prints one word, while bit 0x1000 has no
    // word and shows only in the hexadecimal value. With kPixelFourCC the code's characters
    // replace the list of flags.
    const Case cases[] = {
        {{16, 0x5, 0, 0x7c00, 0x3e0, 0x1f, 0}, "unknown : rgb alpha (5), bpp 16, r 7c00, g 3e0, b 1f, a 0"},
        {{4, kPixelFourCC, 0x31545844, 0, 0, 0, 0}, "unknown : bpp 4, fourCC DXT1, r 0, g 0, b 0, a 0"},
        {{8, 0, 0, 0, 0, 0, 0}, "unknown : (0), bpp 8, r 0, g 0, b 0, a 0"},
        {{32, 0xfdf, 0, 1, 2, 3, 0xff000000},
         "unknown : rgb yuv alpha depth compressed paletted intensity luminance stencil bump integer (fdf), "
         "bpp 32, r 1, g 2, b 3, a ff000000"},
        {{16, 0x1001, 0, 0xf800, 0x7e0, 0x1f, 0}, "unknown : rgb (1001), bpp 16, r f800, g 7e0, b 1f, a 0"},
        // The text is a C string: a zero fourCC character ends it.
        {{8, kPixelFourCC, 'A' | 'B' << 8, 0, 0, 0, 0}, "unknown : bpp 8, fourCC AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribePixelFormat(c.format), c.text);
}

TEST(MaskWidthAndShift, CountTheLowestRun) {
    struct Case {
        std::uint32_t mask, width, shift;
    };
    // Bits above the first gap are ignored: 0x0f0f has width 4 and shift 0. An empty mask gives 0
    // for both, and a full one has to count to 32 without a zero bit to stop at.
    const Case cases[] = {{0x7e0, 6, 5},       {0, 0, 0},           {0x0f0f, 4, 0},  {0xffffffff, 32, 0},
                          {0x80000000, 1, 31}, {0xff000000, 8, 24}, {0xfffe, 15, 1}, {0x1, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MaskWidth(c.mask), c.width) << std::hex << c.mask;
        EXPECT_EQ(MaskShift(c.mask), c.shift) << std::hex << c.mask;
    }
}

CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

TEST(PackColor, KeepsTheTopBitsOfEachChannel) {
    struct Case {
        std::uint32_t format, colour, packed;
    };
    // Colours are 0xRRGGBB and are cut, not rounded. For r5g6b5, 0x808080 becomes 16, 32, 16,
    // packed as 0x8410; in r5g5b5 a channel of 7 falls to 0 and 0x0f to 1. Paletted formats pass
    // the value through whole, while depth, luminance and unknown formats give 0.
    const Case cases[] = {
        {138, 0x00ffffff, 0xffff},     {138, 0x00808080, 0x8410}, {132, 0x17, 0x17},
        {133, 0xdeadbeef, 0xdeadbeef}, {165, 0xffffffff, 0},      {158, 0x00ffffff, 0},
        {154, 0x12345678, 0x345678}, // alpha bits stay 0
        {134, 0x00ffffff, 0xff},       {149, 0x123456, 0x563412}, {136, 0x0007070f, 0x0001},
        {128, 0x00ffffff, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackColor(Named(c.format), c.colour), c.packed) << c.format << " " << std::hex << c.colour;
}

// SDL maps colours by the same rule (top bits kept), but sets the alpha bits, which PackColor leaves 0.
TEST(PackColor, MatchesSdlForEveryColourFormat) {
    std::mt19937 random(7);
    int compared = 0;
    for (const auto& entry : PixelFormatTable) {
        const CPixelFormat& f = entry.format;
        const Uint32 sdlFormat = ImageTest::SdlTwin(f);
        if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN)
            continue; // no colour channels, or b3g3r2, which SDL lacks
        SDL_PixelFormat* sdl = SDL_AllocFormat(sdlFormat);
        ASSERT_NE(sdl, nullptr) << entry.name;
        for (int i = 0; i < 2000; ++i) {
            // All 32 bits are random, but SDL gets only the lower three bytes, so the top byte
            // must not change PackColor's result.
            const std::uint32_t colour = random();
            const Uint32 expected =
                SDL_MapRGB(sdl, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour)) & ~sdl->Amask;
            ASSERT_EQ(PackColor(f, colour), expected) << entry.name << " " << std::hex << colour;
        }
        SDL_FreeFormat(sdl);
        ++compared;
    }
    // Seventeen names spell out r, g and b, and b3g3r2 is skipped. The count keeps the test from
    // passing when formats are skipped by mistake.
    EXPECT_EQ(compared, 16);
}

TEST(ConvertPixel, LinesUpTheTopBitsOfEachChannel) {
    struct Case {
        std::uint32_t to, from, value, converted;
    };
    // The destination comes before the source, as in ConvertPixel's arguments. From r5g6b5 to
    // r8g8b8, 0xffff gives 31 << 3 = 0xf8 for red and blue and 63 << 2 = 0xfc for green. Unlike
    // PackColor, alpha is carried over when both formats have it: 0xf123 in a4r4g4b4 becomes
    // 0x123f in r4g4b4a4.
    const Case cases[] = {
        {148, 138, 0xffff, 0xf8fcf8},                              // widening leaves the new low bits 0
        {140, 154, 0x80ff8040, 0x8f84},                            // narrowing keeps the high bits, alpha too
        {154, 136, 0x7fff, 0x00f8f8f8},                            // no alpha in the source: alpha stays 0
        {151, 150, 0x00123456, 0x00563412},                        // channels swap places
        {136, 138, 0x07e0, 0x03e0},         {165, 138, 0xffff, 0}, // no channel in common
        {141, 140, 0xf123, 0x123f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertPixel(Named(c.to), Named(c.from), c.value), c.converted)
            << c.from << "->" << c.to << " " << std::hex << c.value;
}

} // namespace pixel_format
} // namespace Velkgen
