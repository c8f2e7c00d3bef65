// Pixel formats: how the bits of one pixel are laid out, and the table of named formats.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace Velkgen {

// Kind bits of CPixelFormat::flags.
enum PixelFormatFlag : std::uint32_t {
    kPixelRgb = 0x1,
    kPixelYuv = 0x2,
    kPixelAlpha = 0x4,
    kPixelDepth = 0x8,
    kPixelCompressed = 0x10,
    kPixelFourCC = 0x20,
    kPixelPaletted = 0x40,
    kPixelIntensity = 0x80,
    kPixelLuminance = 0x100,
    kPixelStencil = 0x200,
    kPixelBump = 0x400,
    kPixelInteger = 0x800,
};

// Ids of the named formats that the engine asks for by number.
enum PixelFormatId : std::uint32_t {
    kFormatUnknown = 128,
    kFormatPalette8 = 132,
    kFormatPalette16 = 133,
    kFormatR3G3B2 = 134,
    kFormatR5G5B5 = 136,
    kFormatR5G6B5 = 138,
    kFormatR8G8B8 = 148,
    kFormatX8R8G8B8 = 150,
    kFormatA8R8G8B8 = 154,
    kFormatD16 = 161,
    kFormatD32 = 165,
    kFormatZ16 = 166,
    kFormatZ32 = 168,
};

// Seven fields, in this order. Stencil formats keep their stencil bits in the red mask, luminance
// formats their luminance bits in the blue mask and depth formats their depth bits in the alpha mask.
struct CPixelFormat {
    std::uint32_t flags = 0;
    std::uint32_t bitsPerPixel = 0; // 0 for block-compressed formats
    std::uint32_t fourCC = 0;       // first character in the lowest byte
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;

    CPixelFormat() = default;
    // Bits per pixel come before the flags here, unlike the field order.
    CPixelFormat(std::uint32_t bpp, std::uint32_t kindFlags, std::uint32_t fourcc, std::uint32_t red,
                 std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
        : flags(kindFlags), bitsPerPixel(bpp), fourCC(fourcc), redMask(red), greenMask(green), blueMask(blue),
          alphaMask(alpha) {}

    // Copies the named format's fields; an id that is not in the table leaves the descriptor as it was.
    CPixelFormat& SetNamed(std::uint32_t id);
    // The id of the named format equal to this one in all seven fields; kFormatUnknown when none is.
    static std::int32_t GetNamedId(const CPixelFormat& format);

    bool operator==(const CPixelFormat& other) const = default;

    bool Has(std::uint32_t flag) const { return (flags & flag) != 0; }
    // Formats of fewer than 8 bits count 0 bytes per pixel.
    std::uint32_t BytesPerPixel() const { return bitsPerPixel / 8; }
};

struct PixelFormatEntry {
    std::uint32_t id;
    const char* name;
    CPixelFormat format;
};

// The 47 named formats, in search order.
extern const std::array<PixelFormatEntry, 47> PixelFormatTable;

// The table name of the format, or a description of its fields when it is not in the table.
std::string DescribePixelFormat(const CPixelFormat& format);

// The pixel value of the colour 0xAARRGGBB: a paletted format takes the colour as the index; other
// formats without the rgb flag give 0; the rgb channels keep their top bits and alpha is left 0.
std::uint32_t PackColor(const CPixelFormat& format, std::uint32_t colour);

// Re-encodes one value channel by channel, red, green, blue and alpha, top bits aligned; new low bits
// are 0 and a channel missing in the source gives 0.
std::uint32_t ConvertPixel(const CPixelFormat& destination, const CPixelFormat& source, std::uint32_t value);

// The position of the mask's lowest set bit, and the number of consecutive one bits from there; both 0
// for 0.
constexpr std::uint32_t MaskShift(std::uint32_t mask) {
    return mask == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(mask));
}
constexpr std::uint32_t MaskWidth(std::uint32_t mask) {
    return mask == 0 ? 0 : static_cast<std::uint32_t>(std::countr_one(mask >> MaskShift(mask)));
}

} // namespace Velkgen
