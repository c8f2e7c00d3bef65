/*
 * Checks the TGA reader against two references: ImageMagick's decoding of the same files, and
 * hand-built byte arrays with their expected pixels, warnings or error texts. Whole files go
 * through Load, which makes the reader's calls in the order they depend on, while tests of a
 * single step make those calls themselves. The surface is then read back as stored values by Rows
 * or as colours by ColourAt. A stream and its TgaHeader belong together, because the header
 * carries the byte position from call to call, so each new stream starts with TgaReadHeader.
 */
#include "engine/3d/tga.h"
#include "platform/debug_sink.h"

#include "engine/3d/exception.h"
#include "tests/engine/3d/image_test_support.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

using ImageTest::LoadPixel;
using ImageTest::Named;
using Tools::EncodeTga;
using Tools::TgaPicture;

// The iterator pair fixes the length, so zero bytes, which headers are full of, are kept; building
// from a char pointer alone would stop at the first one.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A picture read the way the texture loader reads one: header, formats, colour table, pixels.
struct Loaded {
    TgaHeader header;
    CSystemMemorySurface image;
    std::istringstream stream;
};

// An exception from any step leaves in `loaded` what was done until then: after a refused header
// the image has no pixels, after a refused packet it is a created surface. The table size matters
// for paletted formats alone, and a test can pass one too small for the file's map.
void Load(Loaded& loaded, const std::vector<std::uint8_t>& file,
          std::uint32_t tableEntries = kColorTableEntries) {
    loaded.stream.str(AsText(file));
    TgaReadHeader(loaded.stream, loaded.header, "picture.tga");
    // TgaRead refuses a surface whose format differs from the header's, so the surface is made
    // from the header: depth 8 gives indices with a colour table, depth 24 plain pixels.
    const CPixelFormat format = TgaPixelFormat(loaded.header);
    if (format.Has(kPixelPaletted))
        loaded.image.CreatePaletted(loaded.header.width, loaded.header.height, format, tableEntries, 1,
                                    TgaColorMapFormat(loaded.header));
    else
        loaded.image.Create(loaded.header.width, loaded.header.height, format);
    // Has to come before TgaRead, because the map lies between the ID field and the pixels. For
    // true-colour pictures the call changes nothing.
    TgaReadColorMap(loaded.stream, loaded.header, loaded.image.ColorTable());
    SurfaceLock lock(loaded.image, kSurfaceLockWrite);
    TgaRead(loaded.stream, loaded.header, loaded.image);
}

// The colour of a decoded pixel as 0xAARRGGBB, resolving colour-table indices; channels of fewer than 8
// bits are given at their own precision in the low bits of each byte.
std::uint32_t ColourAt(const CSystemMemorySurface& image, std::uint32_t x, std::uint32_t y) {
    // In a paletted surface this is an index. The lookup below then replaces both the value and
    // the format whose masks take it apart: index 5 becomes the value at column 5, row 0 of the
    // table.
    std::uint32_t v = LoadPixel(image, x, y);
    CPixelFormat f = image.format;
    if (f.Has(kPixelPaletted)) {
        f = image.ColorTable().format;
        v = LoadPixel(image.ColorTable(), v, 0);
    }
    // A channel the format lacks has mask 0 and yields 0, so a 24-bit pixel comes out with alpha
    // 0, not 255. Full 5-bit red, 0x7c00 under mask 0x7c00, shifts down to 0x1f.
    auto channel = [&](std::uint32_t mask) { return mask == 0 ? 0 : (v & mask) >> MaskShift(mask); };
    return channel(f.alphaMask) << 24 | channel(f.redMask) << 16 | channel(f.greenMask) << 8 |
           channel(f.blueMask);
}

// Channel widths of the decoded colours: 8, or 5 for 16-bit pixels and entries.
std::uint32_t ChannelBits(const CSystemMemorySurface& image) {
    // Red stands for all channels, which is right for equal widths such as 8-8-8 and 5-5-5 but
    // would not be for 5-6-5 or 3-3-2.
    const CPixelFormat& f = image.format.Has(kPixelPaletted) ? image.ColorTable().format : image.format;
    return MaskWidth(f.redMask);
}

// ImageMagick's reading of a TGA file, in the file's own orientation, as 8-bit RGBA rows from the top.
std::vector<std::uint8_t> ImageMagickPixels(const std::string& path) {
    bool ok = false;
    auto pixels = ImageTest::RunConvert({path, "-auto-orient", "-depth", "8", "rgba:-"}, ok);
    // ASSERT_ macros return without a value, so they cannot be used in a function that returns
    // one. The failure is recorded here, and the size check in the caller stops the comparison if
    // the output is short.
    EXPECT_TRUE(ok) << "convert could not read " << path;
    return pixels;
}

// Every pixel of our reading equals ImageMagick's, at the precision of the file's channels.
void ExpectSameAsImageMagick(const std::string& path, bool compareAlpha) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    Loaded ours;
    Load(ours, file);
    const auto theirs = ImageMagickPixels(path);
    const std::uint32_t w = ours.header.width, h = ours.header.height;
    // Guards the indexing below, at four bytes per pixel. A failed ASSERT_ leaves this helper
    // only; the calling test goes on with its next case.
    ASSERT_EQ(theirs.size(), std::size_t(w) * h * 4);
    const std::uint32_t bits = ChannelBits(ours.image);
    // Brings ImageMagick's 8-bit value back to the file's precision, to the nearest step. A 5-bit
    // 1 is expanded to 8, and (8 * 31 + 127) / 255 gives 1 again, where dividing without the 127
    // would give 0.
    const auto scale = [bits](std::uint8_t v8) {
        return bits == 8 ? v8 : (std::uint32_t(v8) * ((1u << bits) - 1) + 127) / 255;
    };
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &theirs[(std::size_t(y) * w + x) * 4];
            std::uint32_t expected = scale(p[0]) << 16 | scale(p[1]) << 8 | scale(p[2]);
            std::uint32_t got = ColourAt(ours.image, x, y);
            // For a file without alpha ImageMagick reports opaque pixels while ColourAt can give
            // 0, so the top byte is left out on both sides. Where alpha is compared it is not
            // scaled, which fits the 8-bit alpha of 32-bit pixels and entries.
            if (compareAlpha)
                expected |= std::uint32_t(p[3]) << 24;
            else
                got &= 0xffffff;
            ASSERT_EQ(got, expected) << path << " pixel " << x << "," << y;
        }
}

// A random picture with runs of equal pixels (for run-length packets) and at most `colours` colours.
std::vector<std::uint8_t> RandomRgba(std::uint32_t w, std::uint32_t h, std::uint32_t colours,
                                     std::uint32_t seed) {
    std::mt19937 random(seed);
    // `colours` must be at least 1, since palette[0] is read and the index below is taken modulo
    // it. Two entries may draw the same value, hence "at most".
    std::vector<std::uint32_t> palette(colours);
    for (auto& c : palette)
        c = random();
    std::vector<std::uint8_t> rgba;
    std::uint32_t current = palette[0];
    for (std::uint32_t i = 0; i < w * h; ++i) {
        // About one pixel in three repeats the last one outright, and a new draw can hit the same
        // entry again, so runs are likelier with 40 or 64 colours than with 4096.
        if (random() % 3 != 0)
            current = palette[random() % colours];
        // The top byte of the word is alpha and is written last: 0x80112233 becomes 11 22 33 80.
        rgba.insert(rgba.end(), {std::uint8_t(current >> 16), std::uint8_t(current >> 8),
                                 std::uint8_t(current), std::uint8_t(current >> 24)});
    }
    return rgba;
}

TEST(TgaReader, ReadsWhatImageMagickWritesLikeImageMagick) {
    ASSERT_TRUE(ImageTest::HaveImageMagick())
        << "ImageMagick's convert is missing: " << ImageTest::ConvertProgram();
    ImageTest::TempFolder folder;
    struct Case {
        const char* name;
        // For the mapped kinds this stays within 256, so that an 8-bit index can reach each
        // colour.
        std::uint32_t colours;
        bool alpha;
        std::vector<std::string> options;
        // What bytes 2 and 16 of the written header must hold. Type 1 is colour-mapped and 2
        // true-colour; 9 and 10 are their run-length forms.
        std::uint8_t imageType, pixelDepth;
    };
    const std::vector<Case> cases = {
        {"true24", 4096, false, {}, 2, 24},
        {"true24-top", 4096, false, {"-orient", "TopLeft"}, 2, 24},
        {"true24-rle", 64, false, {"-compress", "RLE"}, 10, 24},
        {"true24-rle-top", 64, false, {"-compress", "RLE", "-orient", "TopLeft"}, 10, 24},
        {"true32", 4096, true, {}, 2, 32},
        {"true32-rle", 64, true, {"-compress", "RLE"}, 10, 32},
        {"true16", 4096, false, {"-depth", "5"}, 2, 16},
        {"true16-rle-top", 64, false, {"-depth", "5", "-compress", "RLE", "-orient", "TopLeft"}, 10, 16},
        {"mapped", 200, false, {"-type", "Palette"}, 1, 8},
        {"mapped-top", 200, false, {"-type", "Palette", "-orient", "TopLeft"}, 1, 8},
        {"mapped-rle", 40, false, {"-type", "Palette", "-compress", "RLE"}, 9, 8},
        {"mapped16", 100, false, {"-type", "Palette", "-depth", "5"}, 1, 8},
    };
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `seed` is read here before the WriteFile line raises it, so the widths go from 24 in the
        // first case to 35 in the twelfth, and rows of even and odd length both occur.
        const std::uint32_t w = 23 + seed, h = 17;
        const std::string raw = folder / (std::string(c.name) + ".rgba");
        ImageTest::WriteFile(raw, RandomRgba(w, h, c.colours, seed++));
        const std::string tga = folder / (std::string(c.name) + ".tga");
        // Raw RGBA data has no header, so its size and depth must come ahead of the input name. A
        // "-depth 5" among the case's options follows the input and so applies to the file
        // written.
        std::vector<std::string> arguments = {"-size", std::to_string(w) + "x" + std::to_string(h), "-depth",
                                              "8", "rgba:" + raw};
        // The raw pixels carry random alpha, which has to go before a file without an alpha
        // channel is written.
        if (!c.alpha)
            arguments.insert(arguments.end(), {"-alpha", "off"});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(tga);
        bool ok = false;
        ImageTest::RunConvert(arguments, ok);
        ASSERT_TRUE(ok);
        // The file is of the kind this case is about.
        std::ifstream in(tga, std::ios::binary);
        char header[18];
        in.read(header, 18);
        // If convert chose another kind of file, the pixel comparison could still succeed and the
        // case would no longer cover the kind it is named for.
        ASSERT_EQ(std::uint8_t(header[2]), c.imageType);
        ASSERT_EQ(std::uint8_t(header[16]), c.pixelDepth);
        ExpectSameAsImageMagick(tga, c.alpha);
    }
}

// Kinds ImageMagick does not write: 15-bit pixels, 16- and 32-bit colour-map entries with an offset,
// ID fields, run-length packets across row ends.
TEST(TgaReader, ReadsOurOwnFilesLikeImageMagick) {
    ASSERT_TRUE(ImageTest::HaveImageMagick())
        << "ImageMagick's convert is missing: " << ImageTest::ConvertProgram();
    ImageTest::TempFolder folder;
    std::mt19937 random(5);
    const auto bytes = [&](std::size_t n, std::uint32_t modulo = 256) {
        std::vector<std::uint8_t> v(n);
        for (auto& b : v)
            b = std::uint8_t(random() % modulo);
        return v;
    };
    struct Case {
        const char* name;
        std::uint8_t type, depth, entrySize;
        // Index of the first stored map entry, and how many are stored. Their sum must stay within
        // 256 because the mapped cases use 8-bit pixels; the largest here is 3 + 200.
        std::uint16_t first, entries;
        bool topDown, alpha;
    };
    const Case cases[] = {
        {"t15", 2, 15, 0, 0, 0, false, false},     {"t15-rle", 10, 15, 0, 0, 0, true, false},
        {"map32", 1, 8, 32, 16, 64, false, true},  {"map16-rle", 9, 8, 16, 0, 100, true, false},
        {"map15", 1, 8, 15, 3, 200, false, false}, {"t32-rle-top", 10, 32, 0, 0, 0, true, true},
        {"t24-id", 2, 24, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TgaPicture p;
        p.imageType = c.type;
        p.width = 31;
        p.height = 7;
        p.pixelDepth = c.depth;
        p.topDown = c.topDown;
        p.alphaBits = c.alpha ? 8 : 0;
        p.id = "made by the tests";
        // 15 / 8 is 1 in integer division, yet a 15-bit pixel takes two bytes. The map entries
        // below need the same exception.
        const std::uint32_t pixelBytes = c.depth == 15 ? 2 : c.depth / 8;
        if (c.entrySize != 0) {
            p.colorMapType = 1;
            p.colorMapEntrySize = c.entrySize;
            p.firstEntryIndex = c.first;
            p.colorMap = bytes(std::size_t(c.entries) * (c.entrySize == 15 ? 2 : c.entrySize / 8));
            // Indices count from entry 0 of the whole table, so `first` is added: in map32, pixel
            // 40 gives 16 + (70 + 0 or 1) % 64, which is 22 or 23. Each group of four pixels picks
            // between two such entries, which mixes repeats with changes.
            for (std::size_t i = 0; i < std::size_t(31) * 7; ++i)
                p.pixels.push_back(std::uint8_t(c.first + (i / 4 * 7 + random() % 2) % c.entries));
        } else {
            // Runs, so that packets cross row ends.
            const auto pixel = bytes(pixelBytes);
            // Stretches of 20 random pixels alternate with 20 copies of `pixel`. Rows are 31 wide,
            // so the equal pixels 20 to 39 span the end of the first row.
            for (std::size_t i = 0; i < std::size_t(31) * 7; ++i) {
                const auto other = bytes(pixelBytes);
                p.pixels.insert(p.pixels.end(), (i / 20) % 2 ? pixel.begin() : other.begin(),
                                (i / 20) % 2 ? pixel.end() : other.end());
            }
        }
        const std::string path = folder / (std::string(c.name) + ".tga");
        Tools::WriteTgaFile(path, p);
        ExpectSameAsImageMagick(path, c.alpha);
    }
}

// 24-bit pixels 0x010101, 0x020202, ... in storage order.
std::vector<std::uint8_t> CountingPixels(std::size_t count, std::uint32_t bytes = 3) {
    // Counting from 1 keeps the first 255 pixels distinct from the 0 of an untouched surface;
    // pixel 255 wraps to 0. Other tests use the result merely as count * bytes bytes of filler.
    std::vector<std::uint8_t> v;
    for (std::size_t i = 0; i < count; ++i)
        for (std::uint32_t b = 0; b < bytes; ++b)
            v.push_back(std::uint8_t(i + 1));
    return v;
}

// Builds the 18 header bytes, 16-bit fields low byte first, so 256 entries become 0x00, 0x01. The
// four fixed zeros are the picture's origin, and 0x20 in `descriptor` means that the top row is
// stored first. Nothing is checked, so a test can make a header that contradicts its data.
std::vector<std::uint8_t> Header(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t depth,
                                 std::uint8_t descriptor = 0, std::uint8_t idLength = 0,
                                 std::uint8_t mapType = 0, std::uint16_t first = 0, std::uint16_t entries = 0,
                                 std::uint8_t entrySize = 0) {
    return {idLength,
            mapType,
            type,
            std::uint8_t(first),
            std::uint8_t(first >> 8),
            std::uint8_t(entries),
            std::uint8_t(entries >> 8),
            entrySize,
            0,
            0,
            0,
            0,
            std::uint8_t(w),
            std::uint8_t(w >> 8),
            std::uint8_t(h),
            std::uint8_t(h >> 8),
            depth,
            descriptor};
}

// `a` is a copy that is extended and returned, so calls can be nested to lay ID field, colour map
// and pixels behind a header in file order.
std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decoded pixels, top row first, as 24-bit values (or whatever the depth gives).
std::vector<std::uint32_t> Rows(const CSurface& image) {
    // Values are taken as stored, with no table lookup: a paletted image yields its indices.
    std::vector<std::uint32_t> v;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            v.push_back(LoadPixel(image, x, y));
    return v;
}

TEST(TgaReader, RowOrderPacketsAndIdField) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::vector<std::uint32_t> rows;
    };
    // A packet byte below 0x80 announces that many plus one literal pixels, a higher one a run of
    // its low seven bits plus one: 0x02 is 3 literals, 0x83 a run of 4. Colour bytes are stored
    // blue first, so 1, 2, 3 reads 0x030201. In "run across rows", 0x84 gives 5 pixels, 2 ending
    // the first row of 3 and 3 filling the second. In "short run-length data" the second packet
    // lacks two of its three colour bytes; its pixels stay 0 and nothing is thrown.
    const Case cases[] = {
        {"bottom-up", Join(Header(2, 2, 2, 24), CountingPixels(4)), {0x030303, 0x040404, 0x010101, 0x020202}},
        {"top-down",
         Join(Header(2, 2, 2, 24, 0x20), CountingPixels(4)),
         {0x010101, 0x020202, 0x030303, 0x040404}},
        {"run packet", Join(Header(10, 4, 1, 24), {0x83, 1, 2, 3}), {0x030201, 0x030201, 0x030201, 0x030201}},
        {"literal packet",
         Join(Header(10, 3, 1, 24), {0x02, 1, 1, 1, 2, 2, 2, 3, 3, 3}),
         {0x010101, 0x020202, 0x030303}},
        {"run across rows",
         Join(Header(10, 3, 2, 24, 0x20), {0x00, 9, 9, 9, 0x84, 7, 7, 7}),
         {0x090909, 0x070707, 0x070707, 0x070707, 0x070707, 0x070707}},
        {"id field",
         Join(Join(Header(2, 2, 1, 24, 0, 5), {'a', 'b', 'c', 'd', 'e'}), CountingPixels(2)),
         {0x010101, 0x020202}},
        {"16 bits", Join(Header(2, 2, 1, 16), {0x1f, 0x80, 0xe0, 0x03}), {0x801f, 0x03e0}},
        {"15 bits", Join(Header(10, 2, 1, 15), {0x81, 0x00, 0x7c}), {0x7c00, 0x7c00}},
        {"32 bits", Join(Header(2, 1, 1, 32), {1, 2, 3, 4}), {0x04030201}},
        // A true-colour picture that carries a colour map: the map is not pixel data.
        {"map of a true-colour picture",
         Join(Header(2, 2, 1, 24, 0x20, 0, 1, 0, 2, 24), Join(CountingPixels(2), {7, 7, 7, 8, 8, 8})),
         {0x070707, 0x080808}},
        {"short run-length data",
         Join(Header(10, 2, 2, 24, 0x20), {0x81, 5, 5, 5, 0x81, 6}),
         {0x050505, 0x050505, 0, 0}},
    };
    for (const auto& c : cases) {
        Loaded loaded;
        Load(loaded, c.file);
        EXPECT_EQ(Rows(loaded.image), c.rows) << c.name;
    }
}

// A header that says less than the file holds is told with the file: 16 bits over 24-bit pixels leaves a
// third of the bytes, which would otherwise draw as noise untold. The areas before the footer of the
// format's second version are the file's own; each file is told once.
TEST(TgaReader, BytesPastThePictureAreToldWithTheFile) {
    std::vector<std::uint8_t> footer(26, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // `sizeof` counts the terminating zero, which belongs to the signature: 8 bytes of offsets,
    // left 0, and 18 of text fill the 26 exactly.
    std::copy(signature, signature + sizeof signature, footer.begin() + 8);
    // In a.tga the header asks for 4 * 2 * 2 = 16 bytes, which end at byte 18 + 16 = 34, while 24
    // follow it: 8 are left over. In b.tga the one packet ends at byte 22 and a single byte
    // remains.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string told; // empty: nothing
    } cases[] = {
        {"a.tga", Join(Header(2, 4, 2, 16), CountingPixels(8)),
         "warning: a.tga: 8 bytes follow the picture from byte 34, more than its header's 4 x 2 at 16 bits "
         "per "
         "pixel needs: the header does not say what the file holds\n"},
        {"b.tga", Join(Header(10, 4, 1, 24), {0x83, 1, 2, 3, 9}),
         "warning: b.tga: 1 bytes follow the picture from byte 22, more than its header's 4 x 1 at 24 bits "
         "per "
         "pixel needs: the header does not say what the file holds\n"},
        {"exactly the picture.tga", Join(Header(2, 4, 2, 24), CountingPixels(8)), ""},
        {"an extension area and the footer.tga",
         Join(Join(Header(2, 4, 2, 24), CountingPixels(8)), Join(std::vector<std::uint8_t>(495, 0), footer)),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string told;
        // The sink refers to `told`, so the previous sink must be back in place before this
        // iteration ends and `told` is gone.
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text, platform::DebugKind) { told += text; });
        // Each round has a new header and stream while `told` gathers the output of both, so a
        // repeated warning would show as doubled text.
        for (int twice = 0; twice < 2; ++twice) {
            TgaHeader header;
            std::istringstream stream(AsText(c.file));
            TgaReadHeader(stream, header, c.name);
            CSystemMemorySurface image;
            image.Create(header.width, header.height, TgaPixelFormat(header));
            SurfaceLock lock(image, kSurfaceLockWrite);
            TgaRead(stream, header, image);
        }
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told);
    }
}

TEST(TgaReader, FormatsByDepthAndEntrySize) {
    struct Case {
        std::uint8_t depth, mapType, entrySize;
        std::uint32_t pixelFormat, mapFormat;
    };
    // Depth 8 is indexed even without a map; 15 and 16 are indexed with a map and R5G5B5 without
    // one. The map format follows the entry size and is given even where the map type is 0.
    const Case cases[] = {
        {8, 1, 24, kFormatPalette8, kFormatR8G8B8},   {8, 0, 0, kFormatPalette8, kFormatUnknown},
        {15, 0, 8, kFormatR5G5B5, kFormatR3G3B2},     {16, 0, 15, kFormatR5G5B5, kFormatR5G5B5},
        {16, 1, 16, kFormatPalette16, kFormatR5G5B5}, {15, 1, 32, kFormatPalette16, kFormatA8R8G8B8},
        {24, 0, 24, kFormatR8G8B8, kFormatR8G8B8},    {32, 0, 0, kFormatA8R8G8B8, kFormatUnknown},
        {12, 0, 12, kFormatUnknown, kFormatUnknown},  {0, 0, 0, kFormatUnknown, kFormatUnknown},
    };
    for (const auto& c : cases) {
        std::istringstream in(
            AsText(Join(Header(2, 1, 1, c.depth, 0, 0, c.mapType, 0, 0, c.entrySize), CountingPixels(1, 4))));
        TgaHeader header;
        // Depths 12 and 0 get through here without an exception and show as kFormatUnknown. The
        // error text that Load gives for them comes from a later step.
        TgaReadHeader(in, header);
        EXPECT_EQ(TgaPixelFormat(header), Named(c.pixelFormat)) << int(c.depth);
        EXPECT_EQ(TgaColorMapFormat(header), Named(c.mapFormat)) << int(c.entrySize);
    }
}

TEST(TgaReader, ColourMapFillsItsEntriesAndPadsTheRest) {
    // 256 entries of 24 bits: 768 bytes, and the stream left at the first pixel.
    std::vector<std::uint8_t> map;
    // The bytes are blue, green, red, so entry 0 reads 0xff0000 and entry 255 reads 0x00ffff.
    for (int i = 0; i < 256; ++i)
        map.insert(map.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(255 - i)});
    Loaded full;
    Load(full, Join(Join(Header(1, 2, 1, 8, 0x20, 0, 1, 0, 256, 24), map), {7, 200}));
    // The position counts from the start of the file and stands behind the last pixel read: 18
    // header bytes, 768 of map and two one-byte indices.
    EXPECT_EQ(full.header.position, 18u + 768 + 2);
    EXPECT_EQ(LoadPixel(full.image.ColorTable(), 0, 0), 0xff0000u);
    EXPECT_EQ(LoadPixel(full.image.ColorTable(), 255, 0), 0x00ffffu);
    EXPECT_EQ(Rows(full.image), (std::vector<std::uint32_t>{7, 200}));

    // 16 entries from index 16: entries 16-31 filled, every other entry 0 even where the table held
    // something before.
    std::istringstream in(
        AsText(Join(Join(Header(1, 1, 1, 8, 0, 0, 1, 16, 16, 16), CountingPixels(16, 2)), {20})));
    TgaHeader header;
    TgaReadHeader(in, header);
    CSystemMemorySurface image;
    image.CreatePaletted(1, 1, TgaPixelFormat(header), 256, 1, TgaColorMapFormat(header));
    // 512 bytes are 256 entries of 2 bytes, the size that 16-bit map entries have in the table.
    // Another entry size would need another count.
    std::memset(image.ColorTable().pixels, 0xee, 512);
    TgaReadColorMap(in, header, image.ColorTable());
    // Entry 16 holds the first stored value, (16 - 15) * 0x101 = 0x0101, and entry 31 the last,
    // 0x1010.
    for (std::uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(LoadPixel(image.ColorTable(), i, 0), i >= 16 && i < 32 ? (i - 15) * 0x101 : 0u) << i;

    // True-colour pictures leave their colour map alone.
    std::istringstream trueColour(AsText(Join(Header(2, 1, 1, 24, 0, 0, 1, 0, 4, 24), CountingPixels(5))));
    TgaReadHeader(trueColour, header);
    TgaReadColorMap(trueColour, header, image.ColorTable());
    // The position has not moved past the header, so it is left to TgaRead to step over the 12 map
    // bytes before the pixel.
    EXPECT_EQ(header.position, 18u);
}

// What the reader refuses, with the message that says where; nothing outside the table or the picture is
// written, and a refused picture keeps its pixels.
TEST(TgaReader, RefusesBadDataWithAClearMessage) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::uint32_t tableEntries;
        // Null where it is enough that a CException is thrown; its text is then not compared.
        const char* message;
    };
    // Raw data needs ID field, map and every pixel: 65535 * 8000 * 4 = 2097120000 bytes, or 255
    // more with the ID field. Run-length data is measured by its best case, packets of 128 pixels:
    // 300 pixels take 3 packets of 1 + 3 bytes, which with 2 ID bytes makes 14, and 65535 x 8000
    // takes 4095938 packets of 1 + 4 bytes, 20479690. Data that meets this minimum can still hold
    // a packet that runs too far, which is refused when the packets are read.
    const Case cases[] = {
        {"map beyond the table", Join(Header(1, 1, 1, 8, 0, 0, 1, 200, 100, 24), CountingPixels(101)), 256,
         "picture.tga: colour map at byte 18: entries 200 to 300 (exclusive) do not fit a colour table of "
         "256 entries"},
        {"map longer than a short table", Join(Header(9, 1, 1, 16, 0, 2, 1, 0, 20, 16), CountingPixels(30)),
         16,
         "picture.tga: colour map at byte 20: entries 0 to 20 (exclusive) do not fit a colour table of 16 "
         "entries"},
        {"unsupported entry size", Join(Header(1, 1, 1, 8, 0, 0, 1, 0, 4, 12), CountingPixels(10)), 256,
         "picture.tga: header at byte 7: colour-map entries of 12 bits are not supported (8, 15, 16, 24 or "
         "32)"},
        {"unsupported depth", Join(Header(2, 4, 4, 12), CountingPixels(40)), 256,
         "picture.tga: header at byte 16: pixel depth of 12 bits is not supported (8, 15, 16, 24 or 32)"},
        {"depth 0", Join(Header(10, 4, 4, 0), CountingPixels(40)), 256,
         "picture.tga: header at byte 16: pixel depth of 0 bits is not supported (8, 15, 16, 24 or 32)"},
        {"grey", Join(Header(3, 2, 2, 8), CountingPixels(4, 1)), 256,
         "picture.tga: header at byte 2: image type 3 is not read (only colour-mapped and true-colour "
         "pictures, "
         "raw or run-length)"},
        {"grey run-length", Join(Header(11, 2, 2, 8), {0x83, 9}), 256, nullptr},
        {"run past the end", Join(Header(10, 3, 1, 24), {0x81, 1, 1, 1, 0x81, 2, 2, 2}), 256,
         "picture.tga: run-length packet at byte 22: 2 pixels run past the end of the picture (1 left)"},
        {"literal past the end", Join(Header(10, 2, 2, 16), {0x04, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}), 256,
         nullptr},
        {"past the end, mapped", Join(Join(Header(9, 2, 1, 8, 0, 0, 1, 0, 1, 24), {1, 2, 3}), {0xff, 0}), 256,
         nullptr},
        {"short header",
         {0, 0, 2, 0, 0},
         256,
         "picture.tga: header at byte 5: the file ends after 5 of 18 header bytes"},
        {"empty", {}, 256, nullptr},
        // Pictures that cannot be in the bytes the file holds, refused before any surface is made: raw
        // data holds every pixel, run-length data at least one packet byte and one pixel per 128 pixels.
        {"65535 x 8000 without pixels",
         {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x40, 0x1f,
          0x20, 0x00},
         256,
         "picture.tga: header at byte 12: a picture of 65535 x 8000 at 32 bits needs 2097120000 bytes after "
         "byte 18, the file holds 0"},
        {"short raw data", Join(Header(2, 2, 2, 24, 0x20), CountingPixels(3)), 256,
         "picture.tga: header at byte 12: a picture of 2 x 2 at 24 bits needs 12 bytes after byte 18, the "
         "file holds 9"},
        {"short colour map", Join(Header(1, 1, 1, 8, 0, 0, 1, 0, 4, 24), CountingPixels(4)), 256,
         "picture.tga: header at byte 12: a picture of 1 x 1 at 8 bits needs 13 bytes after byte 18, the "
         "file holds 12"},
        {"run-length data too short for its packets",
         Join(Header(10, 300, 1, 24, 0, 2), {'i', 'd', 0xff, 1, 1, 1, 0xff, 2, 2, 2}), 256,
         "picture.tga: header at byte 12: a picture of 300 x 1 at 24 bits needs at least 14 bytes after "
         "byte 18, the file holds 10"},
        {"grey, too large for its file",
         {0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x40, 0x1f,
          0x20, 0x00},
         256,
         "picture.tga: header at byte 12: a picture of 65535 x 8000 at 32 bits needs at least 20479690 bytes "
         "after byte 18, the file holds 0"},
        {"no row", Join(Header(2, 2, 0, 24, 0x20), CountingPixels(6)), 256,
         "picture.tga: header at byte 12: a picture of 2 x 0 holds no pixel"},
        {"no column", Join(Header(2, 0, 2, 24, 0x20), CountingPixels(6)), 256,
         "picture.tga: header at byte 12: a picture of 0 x 2 holds no pixel"},
        {"ID field cut short",
         {0xff, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0xff, 0xff, 0x40, 0x1f, 0x20, 0x00, 'i',  'd'},
         256,
         "picture.tga: header at byte 12: a picture of 65535 x 8000 at 32 bits needs 2097120255 bytes after "
         "byte 18, the file holds 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the try block so that the surface can still be examined after the
        // exception.
        Loaded loaded;
        try {
            Load(loaded, c.file, c.tableEntries);
            ADD_FAILURE() << "not refused";
        } catch (const CException& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // Null where the header was refused, as no surface had been made. Otherwise each pixel
        // must still be 0: in "run past the end" the first packet is valid and holds two pixels,
        // yet not even those may reach the surface.
        if (loaded.image.pixels != nullptr) {
            for (std::uint32_t v : Rows(loaded.image))
                EXPECT_EQ(v, 0u);
        }
    }
}

TEST(TgaReader, RefusesASurfaceThePictureDoesNotFit) {
    const auto file = Join(Header(2, 4, 3, 24), CountingPixels(12));
    struct Case {
        std::uint32_t w, h, format;
        bool locked, fits;
    };
    // A surface may be larger than the picture but not narrower or lower, and its format must be
    // the same: X8R8G8B8 is refused although its colour channels are as wide.
    const Case cases[] = {
        {4, 3, kFormatR8G8B8, true, true},  {8, 8, kFormatR8G8B8, true, true},
        {3, 3, kFormatR8G8B8, true, false}, {4, 2, kFormatR8G8B8, true, false},
        {4, 3, kFormatR5G6B5, true, false}, {4, 3, kFormatX8R8G8B8, true, false},
    };
    for (const auto& c : cases) {
        std::istringstream in(AsText(file));
        TgaHeader header;
        TgaReadHeader(in, header, "wall.tga");
        CSystemMemorySurface image;
        image.Create(c.w, c.h, Named(c.format));
        if (c.fits) {
            EXPECT_NO_THROW(TgaRead(in, header, image));
            // Row 2 is the bottom row of the picture, stored first in this bottom-up file. It is
            // row 2 in the 8 x 8 surface too, so the picture sits at the top left and not against
            // the lower edge.
            EXPECT_EQ(LoadPixel(image, 0, 2), 0x010101u);
        } else {
            EXPECT_THROW(TgaRead(in, header, image), CException) << c.w << "x" << c.h << " " << c.format;
        }
    }
    std::istringstream in(AsText(file));
    TgaHeader header;
    TgaReadHeader(in, header, "wall.tga");
    CSystemMemoryPalette unaddressable;
    // Size and format match the picture, so the refusal can only come from pixels that cannot be
    // reached, which the message words as "not locked".
    unaddressable.Init(4, 3, Named(kFormatR8G8B8), 0, 0, 1);
    try {
        TgaRead(in, header, unaddressable);
        ADD_FAILURE() << "not refused";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(),
                     "wall.tga: header at byte 12: a picture of 4 x 3 at 24 bits does not fit the surface "
                     "of 4 x 3 at 24 bits (not locked)");
    }
}

} // namespace
} // namespace Velkgen
