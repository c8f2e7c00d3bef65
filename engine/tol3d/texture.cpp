/*
 * Fills a texture record from a TGA file, or with a generated checkerboard when that fails.
 * Paletted files keep their indices and get a colour table with precomputed shade rows; other
 * files are converted pixel by pixel to Tol3D_TextureFormat. Reader errors travel as CException up
 * to Tol3D_LoadTexture, which turns them into a warning and the checkerboard. Tol3D_TextureFormat
 * must be set before loading, since surfaces and shades are built for its value at that time.
 */
#include "engine/tol3d/texture.h"

#include "engine/3d/convert.h"
#include "engine/3d/draw.h"
#include "engine/3d/exception.h"
#include "engine/3d/tga.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/debug_stream.h"
#include "engine/tol3d/file_stream.h"
#include "engine/tol3d/tol3d.h"

#include <cstring>
#include <string>

namespace Velkgen {

namespace {

void Generate(TextureRecord& texture) {
    DebugOut() << "Generating " << texture.name << '\n';
    texture.surface.Create(kGeneratedTextureSize, kGeneratedTextureSize, Tol3D_TextureFormat);
    SurfaceLock lock(texture.surface, kSurfaceLockWrite);
    DrawCheckerboard(texture.surface, kGeneratedTextureCell);
}

// The stream is read in file order: a TGA file stores its colour map ahead of the pixels, so the
// table is finished before the picture is read.
void ReadPalettedTexture(std::istream& stream, TgaHeader& header, const CPixelFormat& format,
                         CSystemMemorySurface& surface) {
    surface.CreatePaletted(header.width, header.height, format, header.colorMapLength, kTextureTableRows,
                           Tol3D_TextureFormat);
    CSystemMemoryPalette& table = surface.ColorTable();
    // The file's map into a work table of the colour table's size; entries past the map stay 0.
    CSystemMemorySurface map;
    map.Create(table.width, kTextureTableRows, TgaColorMapFormat(header));
    {
        SurfaceLock mapLock(map, kSurfaceLockReadWrite);
        SurfaceLock tableLock(table, kSurfaceLockWrite);
        TgaReadColorMap(stream, header, map);
        ConvertSurface(table, map);
        // Comes after the conversion, because the shades are computed from row 0 and replace
        // whatever the conversion left in the rows below.
        BuildShadeRows(table, Tol3D_TextureFormat);
    }
    SurfaceLock lock(surface, kSurfaceLockWrite);
    TgaRead(stream, header, surface);
}

void ReadTrueColorTexture(std::istream& stream, TgaHeader& header, const CPixelFormat& format,
                          CSystemMemorySurface& surface) {
    // Holds the pixels in the file's own format; only the converted copy outlives the call.
    CSystemMemorySurface picture;
    picture.Create(header.width, header.height, format);
    surface.Create(header.width, header.height, Tol3D_TextureFormat);
    SurfaceLock pictureLock(picture, kSurfaceLockReadWrite);
    SurfaceLock lock(surface, kSurfaceLockWrite);
    TgaRead(stream, header, picture);
    ConvertSurface(surface, picture);
}

void ReadTexture(const std::string& path, TextureRecord& texture) {
    TolFileInputStream stream(path, platform::bounds::kTexture);
    if (!stream.Opened())
        throw CException(path + ": the file does not open");
    DebugOut() << "Loading " << texture.name << '\n';
    TgaHeader header;
    TgaReadHeader(stream, header, path);
    const CPixelFormat format = TgaPixelFormat(header);
    if (format.Has(kPixelPaletted))
        ReadPalettedTexture(stream, header, format, texture.surface);
    else
        ReadTrueColorTexture(stream, header, format, texture.surface);
}

// Low byte first, whatever the machine's byte order: bytes 0x34, 0x12 give 0x1234.
std::uint32_t Load16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

void Store16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

void Tol3D_LoadTexture(const DbMaterialRecord& material, TextureRecord& texture,
                       const std::string& database) {
    texture.name = material.textureFile;
    const std::string path = TolFile_GetPathDB(material.textureFile);
    const bool exists = TolFile_Exists(path);
    // The database that names the map is named too: either may be the damaged file.
    if (!exists)
        TolDebug_Warning("Map 3d introuvable : %s =>generation cadrillage%s", path.c_str(),
                         database.empty() ? "" : (" (" + database + ")").c_str());
    if (!path.empty() && exists) {
        try {
            ReadTexture(path, texture);
            // Success leaves here; a missing file, an empty path or a caught CException all reach
            // Generate below.
            return;
        } catch (const CException& e) {
            // One past its bound was named by the bound's warning.
            if (!TolFile_ToldTooLarge(path))
                TolDebug_Warning("%s", NamingFile(path, e).c_str());
        }
    }
    // Creates the surface anew, so a picture that failed halfway is not kept.
    Generate(texture);
}

void BuildShadeRows(CSurface& table, const CPixelFormat& target) {
    if (table.format.bitsPerPixel != 16 || table.height < kTextureTableRows || table.pixels == nullptr ||
        table.pitch < static_cast<std::int32_t>(table.width))
        throw CException("BuildShadeRows, a colour table of " + std::to_string(table.width) + " x " +
                         std::to_string(table.height) + " entries of " +
                         std::to_string(table.format.bitsPerPixel) + " bits has no room for the shade rows");
    CPixelFormat words;
    words.SetNamed(kFormatX8R8G8B8);
    CPixelFormat r5g5b5;
    r5g5b5.SetNamed(kFormatR5G5B5);
    const bool fiveFiveFive = target == r5g5b5;

    // Rows 1 and 2 together hold one 32-bit word per entry.
    std::uint8_t* work = table.Row(1);
    for (std::uint32_t e = 0; e < table.width; ++e) {
        // Going through x8r8g8b8 lets the shade loop use one set of shifts whatever the table's
        // own format is.
        const std::uint32_t c = ConvertPixel(words, table.format, Load16(table.Row(0) + 2 * e));
        // Copied bytewise, since a row of 16-bit entries need not be aligned for 32-bit access.
        std::memcpy(work + 4 * e, &c, 4);
    }
    for (std::uint32_t e = 0; e < table.width; ++e) {
        std::uint32_t c;
        std::memcpy(&c, work + 4 * e, 4);
        // Keeps the top five bits of each channel: 0x00FF8040 gives r = 31, g = 16, b = 8.
        const std::uint32_t r = (c >> 19) & 31, g = (c >> 11) & 31, b = (c >> 3) & 31;
        // Level k scales by k/32, so level 0 is black and level 31 stays just below full
        // intensity. For r = 31, g = 16, b = 8 at k = 16, 5-5-5 gets 15, 8, 4 (0x3D04). In 5-6-5
        // green is shifted by 4 instead of 5 to fill its six-bit field, giving 15, 16, 4 (0x7A04).
        for (std::uint32_t k = 0; k < kShadeLevels; ++k) {
            const std::uint32_t shade = fiveFiveFive ? (r * k >> 5) << 10 | (g * k >> 5) << 5 | (b * k >> 5)
                                                     : (r * k >> 5) << 11 | (g * k >> 4) << 5 | (b * k >> 5);
            // The levels land in rows 3 to 34, the last row of the 35 checked for above.
            Store16(table.Row(kShadeRowsStart + k) + 2 * e, shade);
        }
    }
}

} // namespace Velkgen
