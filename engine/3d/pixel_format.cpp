/*
 * Holds the table of named pixel formats and converts pixel values between layouts described by
 * bit masks. Lookups walk the table from the top, by id or by comparing the whole descriptor, and
 * DescribePixelFormat falls back to listing the fields when no entry matches. PackColor and
 * ConvertPixel do not use the table: they work from the masks, shifting a channel so that its top
 * bits stay aligned when widths differ.
 */
#include "engine/3d/pixel_format.h"

#include "platform/x86.h"

#include <cstdio>

namespace Velkgen {

namespace {

constexpr std::uint32_t kRgb = kPixelRgb;
constexpr std::uint32_t kRgbAlpha = kPixelRgb | kPixelAlpha;
constexpr std::uint32_t kLumAlpha = kPixelLuminance | kPixelAlpha;
// The integer bit is all that tells z16, z24 and z32 from d16, d24 and d32, whose sizes and masks
// are the same.
constexpr std::uint32_t kDepthInt = kPixelDepth | kPixelInteger;
constexpr std::uint32_t kDepthStencil = kPixelDepth | kPixelStencil;

// The step through unsigned char stops a negative char from spreading its sign over the higher
// bytes. 'D', 'X', 'T', '1' gives 0x31545844.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Indexed by bit number, so the order must follow PixelFormatFlag: "rgb " is bit 0 and "integer "
// bit 11. The trailing blanks separate the words in the description.
const char* const kFlagWords[] = {"rgb ",        "yuv ",     "alpha ",    "depth ",
                                  "compressed ", "fourcc ",  "paletted ", "intensity ",
                                  "luminance ",  "stencil ", "bump ",     "integer "};

} // namespace

// Entries 173-176 stand in the order the engine has always searched them.
const std::array<PixelFormatEntry, 47> PixelFormatTable = {{
    {128, "unknown", {}},
    {129, "palette1", {1, kPixelPaletted, 0, 0, 0, 0, 0}},
    {130, "palette2", {2, kPixelPaletted, 0, 0, 0, 0, 0}},
    {131, "palette4", {4, kPixelPaletted, 0, 0, 0, 0, 0}},
    {132, "palette8", {8, kPixelPaletted, 0, 0, 0, 0, 0}},
    {133, "palette16", {16, kPixelPaletted, 0, 0, 0, 0, 0}},
    {134, "r3g3b2", {8, kRgb, 0, 0xe0, 0x1c, 0x3, 0}},
    {135, "b3g3r2", {8, kRgb, 0, 0x3, 0x1c, 0xe0, 0}},
    {136, "r5g5b5", {16, kRgb, 0, 0x7c00, 0x3e0, 0x1f, 0}},
    {137, "b5g5r5", {16, kRgb, 0, 0x1f, 0x3e0, 0x7c00, 0}},
    {138, "r5g6b5", {16, kRgb, 0, 0xf800, 0x7e0, 0x1f, 0}},
    {139, "b5g6r5", {16, kRgb, 0, 0x1f, 0x7e0, 0xf800, 0}},
    {140, "a4r4g4b4", {16, kRgbAlpha, 0, 0xf00, 0xf0, 0xf, 0xf000}},
    {141, "r4g4b4a4", {16, kRgbAlpha, 0, 0xf000, 0xf00, 0xf0, 0xf}},
    {142, "a1r5g5b5", {16, kRgbAlpha, 0, 0x7c00, 0x3e0, 0x1f, 0x8000}},
    {148, "r8g8b8", {24, kRgb, 0, 0xff0000, 0xff00, 0xff, 0}},
    {149, "b8g8r8", {24, kRgb, 0, 0xff, 0xff00, 0xff0000, 0}},
    {150, "x8r8g8b8", {32, kRgb, 0, 0xff0000, 0xff00, 0xff, 0}},
    {151, "x8b8g8r8", {32, kRgb, 0, 0xff, 0xff00, 0xff0000, 0}},
    {152, "r8g8b8x8", {32, kRgb, 0, 0xff000000, 0xff0000, 0xff00, 0}},
    {153, "b8g8r8x8", {32, kRgb, 0, 0xff00, 0xff0000, 0xff000000, 0}},
    {154, "a8r8g8b8", {32, kRgbAlpha, 0, 0xff0000, 0xff00, 0xff, 0xff000000}},
    {155, "a8b8g8r8", {32, kRgbAlpha, 0, 0xff, 0xff00, 0xff0000, 0xff000000}},
    {158, "l8", {8, kPixelLuminance, 0, 0, 0, 0xff, 0}},
    {159, "a8l8", {16, kLumAlpha, 0, 0, 0, 0xff, 0xff00}},
    {160, "l8a8", {16, kLumAlpha, 0, 0, 0, 0xff00, 0xff}},
    {161, "d16", {16, kPixelDepth, 0, 0, 0, 0, 0xffff}},
    {162, "d24", {24, kPixelDepth, 0, 0, 0, 0, 0xffffff}},
    {163, "d24x8", {32, kPixelDepth, 0, 0, 0, 0, 0xffffff00}},
    {164, "x8d24", {32, kPixelDepth, 0, 0, 0, 0, 0xffffff}},
    {165, "d32", {32, kPixelDepth, 0, 0, 0, 0, 0xffffffff}},
    {166, "z16", {16, kDepthInt, 0, 0, 0, 0, 0xffff}},
    {167, "z24", {24, kDepthInt, 0, 0, 0, 0, 0xffffff}},
    {168, "z32", {32, kDepthInt, 0, 0, 0, 0, 0xffffffff}},
    {169, "s8", {8, kPixelStencil, 0, 0xff, 0, 0, 0}},
    {170, "s16", {16, kPixelStencil, 0, 0xffff, 0, 0, 0}},
    {171, "s24", {24, kPixelStencil, 0, 0xffffff, 0, 0, 0}},
    {172, "s32", {32, kPixelStencil, 0, 0xffffffff, 0, 0, 0}},
    {175, "d24s8", {32, kDepthStencil, 0, 0xff, 0, 0, 0xffffff00}},
    {176, "s8d24", {32, kDepthStencil, 0, 0xff000000, 0, 0, 0xffffff}},
    {174, "s1d15", {16, kDepthStencil, 0, 0x8000, 0, 0, 0x7fff}},
    {173, "d15s1", {16, kDepthStencil, 0, 0x1, 0, 0, 0xfffe}},
    {177, "dxt1", {0, kPixelFourCC, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0}},
    {178, "dxt2", {0, kPixelFourCC, FourCC('D', 'X', 'T', '2'), 0, 0, 0, 0}},
    {179, "dxt3", {0, kPixelFourCC, FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0}},
    {180, "dxt4", {0, kPixelFourCC, FourCC('D', 'X', 'T', '4'), 0, 0, 0, 0}},
    {181, "dxt5", {0, kPixelFourCC, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0}},
}};

// Id 128 is in the table with an empty format, so it clears all the fields, whereas an id with no
// entry, such as 143, changes nothing.
CPixelFormat& CPixelFormat::SetNamed(std::uint32_t id) {
    for (const auto& entry : PixelFormatTable) {
        if (entry.id == id) {
            *this = entry.format;
            break;
        }
    }
    return *this;
}

// Equality covers the flags and the masks too, so a format that differs from a named one in a
// single field counts as unknown. A descriptor of all zeros matches the first entry and gives the
// same id.
std::int32_t CPixelFormat::GetNamedId(const CPixelFormat& format) {
    for (const auto& entry : PixelFormatTable)
        if (entry.format == format)
            return static_cast<std::int32_t>(entry.id);
    return kFormatUnknown;
}

std::string DescribePixelFormat(const CPixelFormat& format) {
    for (const auto& entry : PixelFormatTable)
        if (entry.format == format)
            return entry.name;

    // The text goes through a C buffer, so a zero fourCC character ends it, as it always has.
    char text[1024];
    // This form prints the four characters in place of the flag words and leaves the flags out.
    if (format.Has(kPixelFourCC)) {
        const std::uint32_t c = format.fourCC;
        std::snprintf(text, sizeof text, "%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x", "unknown",
                      static_cast<int>(format.bitsPerPixel), static_cast<char>(c & 0xff),
                      static_cast<char>((c >> 8) & 0xff), static_cast<char>((c >> 16) & 0xff),
                      static_cast<char>(c >> 24), format.redMask, format.greenMask, format.blueMask,
                      format.alphaMask);
    } else {
        // Flags 0x5 at 8 bits per pixel read "unknown : rgb alpha (5), bpp 8" and then the masks.
        // Bits above the last word show up in the hexadecimal number alone.
        std::string words;
        for (unsigned bit = 0; bit < std::size(kFlagWords); ++bit)
            if (format.flags & (1u << bit))
                words += kFlagWords[bit];
        std::snprintf(text, sizeof text, "%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", "unknown",
                      words.c_str(), format.flags, static_cast<int>(format.bitsPerPixel), format.redMask,
                      format.greenMask, format.blueMask, format.alphaMask);
    }
    return text;
}

namespace {

// The top bits of one colour byte, placed at the mask's position.
std::uint32_t PackChannel(std::uint32_t byte, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    // Byte 0x84 for mask 0xf800 has width 5 and shift 11: 0x84 >> 3 is 0x10, and 0x10 << 11 is
    // 0x8000. The mask's run of ones must be at most 8 bits wide, or 8 - width wraps around.
    const std::uint32_t width = MaskWidth(mask);
    return x86::Shl(x86::Shr(byte, 8 - width), MaskShift(mask));
}

std::uint32_t MoveChannel(std::uint32_t value, std::uint32_t from, std::uint32_t to) {
    // The distance that brings the source channel's top bit to the top of a destination-wide field
    // at bit 0. It is signed because widening needs a left shift: blue from 0x1f to 0xff gives 5 -
    // 8 = -3, so 0x1f becomes 0xf8. Red from 0xf800 to 0xff0000 gives 16 - 8 = 8, so 0x8000
    // becomes 0x80 and then 0x800000.
    const auto down = static_cast<std::int32_t>(MaskShift(from) + MaskWidth(from)) -
                      static_cast<std::int32_t>(MaskWidth(to));
    std::uint32_t v = value & from;
    v = down >= 0 ? x86::Shr(v, static_cast<unsigned>(down)) : x86::Shl(v, static_cast<unsigned>(-down));
    // A destination without this channel has mask 0, so the final AND gives 0 whatever the shifts
    // left behind.
    return x86::Shl(v, MaskShift(to)) & to;
}

} // namespace

std::uint32_t PackColor(const CPixelFormat& format, std::uint32_t colour) {
    // Tested before the rgb flag, since the named palette formats do not carry that flag and would
    // otherwise give 0.
    if (format.Has(kPixelPaletted))
        return colour;
    if (!format.Has(kPixelRgb))
        return 0;
    // For r5g6b5 the colour 0xffff8000 gives red 0xf800, green 0x400 and blue 0, together 0xfc00.
    // In a8r8g8b8 opaque white comes out as 0x00ffffff, so a caller that needs alpha has to add
    // it.
    return PackChannel((colour >> 16) & 0xff, format.redMask) |
           PackChannel((colour >> 8) & 0xff, format.greenMask) | PackChannel(colour & 0xff, format.blueMask);
}

// Works from the masks and ignores the flags, so bits kept in a borrowed mask move with that
// channel: l8 value 0x80 lands in the blue of x8r8g8b8, and depth travels through the alpha mask,
// d16 to d32 shifting left by 16. Paletted formats have no masks and give 0. A source without
// alpha leaves the destination's alpha at 0, not at full.
std::uint32_t ConvertPixel(const CPixelFormat& destination, const CPixelFormat& source, std::uint32_t value) {
    return MoveChannel(value, source.redMask, destination.redMask) |
           MoveChannel(value, source.greenMask, destination.greenMask) |
           MoveChannel(value, source.blueMask, destination.blueMask) |
           MoveChannel(value, source.alphaMask, destination.alphaMask);
}

} // namespace Velkgen
