// Textures: TGA files in the texture format, the colour table and shade rows of 8-bit textures, and the
// checkerboard in place of a texture that is missing or cannot be read.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/3d/exception.h"
#include "engine/tol3d/texture.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace tol3d_testing {
namespace {

using testing::ElementsAre;

// Loads TGA pictures through Tol3D_LoadTexture and compares the surfaces texel by texel with a
// formula, with ImageMagick's reading of the same file, or with the checkerboard. The pictures
// come from the project's own writer, from ImageMagick, or from raw header bytes. Load16 and
// Load32 put values together low byte first, and Pack reduces an expected colour to the 16-bit
// format, so both sides meet as plain numbers. Tol3D_TextureFormat decides the 16-bit layout and
// has to be set before a texture is loaded; warnings are read after the load they belong to.
std::uint32_t Load16(const CSurface& s, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = s.Row(y) + 2 * x;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

// Takes a plain byte pointer because the 32-bit entries lie inside rows of a table whose own
// pixels are 16 bits wide.
std::uint32_t Load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// 0xRRGGBB in the 16-bit format, top bits kept.
std::uint32_t Pack(std::uint32_t rgb, bool r5g6b5) {
    // For example 0x123456 has the channels 18, 52 and 86. In 5-6-5 they become 2, 13 and 10,
    // which is 0x11AA; in 5-5-5 they become 2, 6 and 10, which is 0x08CA.
    const std::uint32_t r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
    return r5g6b5 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
}

class TextureTest : public Tol3DTest {
protected:
    // The record is placed in the list first and filled there, so the returned reference stays
    // valid over later loads until the test ends.
    TextureRecord& Load(const std::string& name) {
        DbMaterialRecord material;
        material.textureFile = name;
        TextureRecord& texture = textures_.emplace_back();
        Tol3D_LoadTexture(material, texture);
        return texture;
    }

    // The host's path of the folder that DbPath names for the engine. ImageMagick needs this one,
    // while PutTga goes through the other.
    std::string Folder() const { return drive_ + "/Datas_T2/3D/dial/"; }

    // ImageMagick's reading of a picture: 0xRRGGBB per pixel, top row first.
    static std::vector<std::uint32_t> Decode(const std::string& path) {
        std::vector<std::uint32_t> pixels;
        // The orientation is applied so that bottom-up files also come out top row first. The raw
        // rgb output has no header, just three bytes per pixel.
        FILE* pipe = popen(
            ("'" VELKGEN_IMAGEMAGICK_CONVERT "' '" + path + "' -auto-orient -depth 8 rgb:-").c_str(), "r");
        // An empty result makes the caller's size check fail, so a pipe that does not start is not
        // mistaken for agreement.
        if (pipe == nullptr)
            return pixels;
        std::uint8_t rgb[3];
        while (std::fread(rgb, 1, 3, pipe) == 3)
            pixels.push_back(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]);
        EXPECT_EQ(pclose(pipe), 0) << path;
        return pixels;
    }

    // The arguments go to a shell as they are, so callers quote their own paths. ImageMagick's
    // error text is dropped and only the exit status counts.
    static bool Convert(const std::string& arguments) {
        return std::system(("'" VELKGEN_IMAGEMAGICK_CONVERT "' " + arguments + " 2>/dev/null").c_str()) == 0;
    }

    // A list, because growing a vector would move the records and leave the references handed out
    // by Load dangling.
    std::list<TextureRecord> textures_;
};

// A colour-mapped picture whose map holds the given colours, each pixel the index x % entries.
Tools::TgaPicture Mapped(const std::vector<std::uint32_t>& colours, bool topDown) {
    Tools::TgaPicture p;
    p.imageType = 1;
    p.colorMapType = 1;
    p.colorMapEntrySize = 24;
    p.pixelDepth = 8;
    p.width = 16;
    p.height = 4;
    p.topDown = topDown;
    // The map stores each colour low byte first, that is blue, green, red: 0x123456 becomes 56 34
    // 12.
    for (const std::uint32_t c : colours)
        for (int i = 0; i < 3; ++i)
            p.colorMap.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    // Each row starts one index further than the row above: with three colours row 0 runs 0, 1, 2
    // and row 1 runs 1, 2, 0. Rows read in the wrong order therefore show. The list of colours
    // must not be empty, as its size is the divisor.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(static_cast<std::uint8_t>((x + y) % colours.size()));
    return p;
}

TEST_F(TextureTest, ShadeRowsFollowTheFormula) {
    // White has to stay at entry 0, since the checks after the loop read that entry.
    std::vector<std::uint32_t> colours = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    // The fixed seed gives the same 34 extra colours in every run.
    std::mt19937 random(7);
    while (colours.size() < 40)
        colours.push_back(random() & 0xFFFFFF);
    PutTga("pal.tga", Mapped(colours, false));
    for (const bool r5g6b5 : {true, false}) {
        Tol3D_TextureFormat = Named(r5g6b5 ? kFormatR5G6B5 : kFormatR5G5B5);
        const TextureRecord& t = Load("pal.tga");
        const CSurface& table = t.surface.ColorTable();
        ASSERT_EQ(table.width, kColorTableEntries);
        // One row of plain colours, two rows holding the 32-bit entries, and 32 rows of shades.
        ASSERT_EQ(table.height, 35u);
        EXPECT_EQ(table.format, Tol3D_TextureFormat);
        for (std::uint32_t e = 0; e < kColorTableEntries; ++e) {
            // The file's map has 40 colours; the entries behind them are expected to be zero, and
            // so are their shades.
            const std::uint32_t rgb = e < colours.size() ? colours[e] : 0;
            const std::uint32_t row0 = Pack(rgb, r5g6b5);
            ASSERT_EQ(Load16(table, e, 0), row0) << e;
            // Rows 1 and 2: the row-0 entry as x8r8g8b8, its low bits zero.
            const std::uint32_t word = r5g6b5 ? (rgb & 0xF8FCF8) : (rgb & 0xF8F8F8);
            // 256 entries of 4 bytes fill two rows of 512 bytes, so from entry 128 on this address
            // lies in row 2.
            ASSERT_EQ(Load32(table.Row(1) + 4 * e), word) << e;
            const std::uint32_t r = rgb >> 19 & 31, g = rgb >> 11 & 31, b = rgb >> 3 & 31;
            for (std::uint32_t k = 0; k < 32; ++k) {
                // Channels start as 5 bits and the division truncates: at level 31 a full red
                // gives 31 * 31 / 32 = 30. Green in 5-6-5 is divided by 16 to fill its 6 bits,
                // giving 961 / 16 = 60.
                const std::uint32_t shade = r5g6b5 ? (r * k / 32) << 11 | (g * k / 16) << 5 | b * k / 32
                                                   : (r * k / 32) << 10 | (g * k / 32) << 5 | b * k / 32;
                ASSERT_EQ(Load16(table, e, 3 + k), shade) << "entry " << e << " level " << k;
            }
        }
        // White never reaches full intensity; black stays black in row 3.
        const std::uint32_t top = Load16(table, 0, 34);
        EXPECT_EQ(r5g6b5 ? top >> 11 : top >> 10, 30u);
        EXPECT_EQ(Load16(table, 0, 3), 0u);
        // The texels are the file's indices, in a block right behind the table.
        EXPECT_EQ(static_cast<const std::uint8_t*>(t.surface.pixels), t.surface.Block() + 256 * 35 * 2);
        // By Mapped's rule pixel 5 of row 0 has the index (5 + 0) % 40 = 5, and pixel 0 of row 3
        // has (0 + 3) % 40 = 3.
        EXPECT_EQ(static_cast<const std::uint8_t*>(t.surface.pixels)[5], 5);
        EXPECT_EQ(static_cast<const std::uint8_t*>(t.surface.Row(3))[0], 3);
    }
}

TEST_F(TextureTest, PalettedPicturesAgreeWithImageMagick) {
    ASSERT_TRUE(Convert("-size 16x8 gradient:red-blue -colors 16 -type Palette -compress None '" + Folder() +
                        "bottomup.tga'"));
    ASSERT_TRUE(Convert("-size 16x8 gradient:yellow-green -colors 16 -type Palette -compress None -orient "
                        "TopLeft '" +
                        Folder() + "topdown.tga'"));
    PutTga("ours.tga", Mapped({0x123456, 0xABCDEF, 0xFEDCBA}, true));
    for (const char* name : {"bottomup.tga", "topdown.tga", "ours.tga"}) {
        const TextureRecord& t = Load(name);
        ASSERT_TRUE(t.surface.format.Has(kPixelPaletted)) << name;
        const std::vector<std::uint32_t> expected = Decode(Folder() + name);
        // Guards the indexing below and catches a Decode that returned nothing.
        ASSERT_EQ(expected.size(), std::size_t{t.surface.width} * t.surface.height) << name;
        for (std::uint32_t y = 0; y < t.surface.height; ++y)
            for (std::uint32_t x = 0; x < t.surface.width; ++x) {
                // ImageMagick reports colours, not indices, so the index is resolved through row 0
                // of the table before comparing.
                const std::uint32_t index = t.surface.Row(y)[x];
                ASSERT_EQ(Load16(t.surface.ColorTable(), index, 0),
                          Pack(expected[y * t.surface.width + x], true))
                    << name << " at " << x << ", " << y;
            }
    }
    EXPECT_TRUE(NewWarnings().empty());
}

TEST_F(TextureTest, TrueColourPicturesAgreeWithImageMagick) {
    ASSERT_TRUE(Convert("-size 16x8 gradient:green-white -compress RLE '" + Folder() + "rle.tga'"));
    Tools::TgaPicture topDown = Plain(5, 3, 0);
    // 37 is odd, so the 45 bytes all differ modulo 256. A row is 15 bytes long, not a multiple of
    // 4, so a reader that assumed padded rows would be caught.
    for (std::size_t i = 0; i < topDown.pixels.size(); ++i)
        topDown.pixels[i] = static_cast<std::uint8_t>(i * 37);
    topDown.topDown = true;
    PutTga("top.tga", topDown);
    topDown.topDown = false;
    // The same pixels once more, now run-length encoded and bottom row first.
    topDown.imageType = 10;
    PutTga("bottom.tga", topDown);
    for (const char* name : {"rle.tga", "top.tga", "bottom.tga"}) {
        const TextureRecord& t = Load(name);
        EXPECT_EQ(t.name, name);
        ASSERT_EQ(t.surface.format, Named(kFormatR5G6B5)) << name;
        const std::vector<std::uint32_t> expected = Decode(Folder() + name);
        ASSERT_EQ(expected.size(), std::size_t{t.surface.width} * t.surface.height) << name;
        for (std::uint32_t y = 0; y < t.surface.height; ++y)
            for (std::uint32_t x = 0; x < t.surface.width; ++x)
                ASSERT_EQ(Load16(t.surface, x, y), Pack(expected[y * t.surface.width + x], true))
                    << name << " at " << x << ", " << y;
    }
}

// Squares are 2 x 2 pixels, white at the origin: x = 2, y = 0 gives 1 + 0, odd, so 0. A failed
// ASSERT here leaves only this helper, and the calling test goes on.
void ExpectCheckerboard(const TextureRecord& t) {
    ASSERT_EQ(t.surface.width, 32u);
    ASSERT_EQ(t.surface.height, 32u);
    ASSERT_EQ(t.surface.format, Tol3D_TextureFormat);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(Load16(t.surface, x, y), ((x / 2 + y / 2) % 2 == 0) ? 0xFFFFu : 0u) << x << ", " << y;
}

TEST_F(TextureTest, AMissingTextureBecomesTheCheckerboard) {
    const TextureRecord& t = Load("missing.tga");
    EXPECT_EQ(t.name, "missing.tga");
    ExpectCheckerboard(t);
    EXPECT_THAT(NewWarnings(),
                ElementsAre("Map 3d introuvable : " + DbPath("missing.tga") + " =>generation cadrillage"));
    EXPECT_EQ(TakeStream(), "erreur: Map 3d introuvable : " + DbPath("missing.tga") +
                                " =>generation cadrillage\n"
                                "Generating missing.tga\n");
}

TEST_F(TextureTest, ATextureThatCannotBeReadBecomesTheCheckerboard) {
    Put(DbPath("short.tga"), {0, 0, 2, 0, 0});
    Tools::TgaPicture grey = Plain(2, 2, 0);
    grey.imageType = 3;
    PutTga("grey.tga", grey);
    Tools::TgaPicture wide = Mapped({1, 2, 3}, false);
    wide.firstEntryIndex = 255; // entries 255 to 257 do not fit a table of 256
    PutTga("wide.tga", wide);
    // 65535 x 8000 at 32 bits and no pixels: refused before a surface of 2 GiB is made.
    Put(DbPath("huge.tga"), {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0x40, 0x1f, 0x20, 0});
    // Pixels of 0 bits take no room to check: the texture of 8 GiB is what cannot be made.
    Put(DbPath("huge-odd.tga"), {0, 0, 0x89, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0});
    // Sizes stand low byte first in header bytes 12 to 15, so 0x40 0x1f is 8000, and 65535 * 8000
    // * 4 is the 2097120000 of the message.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"huge-odd.tga", ": CSystemMemorySurface::Create, 65535 x 65535 pixels do not fit in memory"},
        {"short.tga", ": header at byte 5: the file ends after 5 of 18 header bytes"},
        {"grey.tga", ": header at byte 2: image type 3 is not read"},
        {"wide.tga", ": colour map at byte 18: entries 255 to 258 (exclusive) do not fit"},
        {"huge.tga", ": header at byte 12: a picture of 65535 x 8000 at 32 bits needs 2097120000 bytes after "
                     "byte 18, the file holds 0"},
    };
    for (const auto& c : cases) {
        const TextureRecord& t = Load(c.name);
        ExpectCheckerboard(t);
        const std::vector<std::string> warnings = NewWarnings();
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        // Only the start of the warning is compared, the path and the cause; the text behind them
        // is left open.
        EXPECT_TRUE(warnings[0].starts_with(DbPath(c.name) + c.message)) << warnings[0];
    }
}

TEST_F(TextureTest, ShadeRowsNeedASixteenBitTableOfThirtyFiveRows) {
    CSystemMemorySurface picture;
    // Each half breaks one condition only: first the right format with 3 rows, then 35 rows with
    // 32-bit entries.
    picture.CreatePaletted(4, 4, Named(kFormatPalette8), 256, 3, Named(kFormatR5G6B5));
    EXPECT_THROW(BuildShadeRows(picture.ColorTable(), Named(kFormatR5G6B5)), CException);
    picture.CreatePaletted(4, 4, Named(kFormatPalette8), 256, 35, Named(kFormatX8R8G8B8));
    EXPECT_THROW(BuildShadeRows(picture.ColorTable(), Named(kFormatR5G6B5)), CException);
}

} // namespace
} // namespace tol3d_testing
