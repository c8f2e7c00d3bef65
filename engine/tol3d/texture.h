// Textures of the 3D layer: TGA files converted to the texture format, the shade rows of 8-bit
// textures, and the checkerboard that stands in for a texture that is missing or cannot be read.
#pragma once

#include "engine/3d/db_records.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/render_material.h"
#include "engine/3d/surface.h"

#include <cstdint>

namespace Velkgen {

// Rows of the colour table of an 8-bit texture: row 0 the palette in the texture format, rows 1 and 2 the
// palette as x8r8g8b8 words, rows 3 to 34 the palette at intensities 0/32 to 31/32.
inline constexpr std::uint32_t kTextureTableRows = 35;
inline constexpr std::uint32_t kShadeRowsStart = 3;
inline constexpr std::uint32_t kShadeLevels = 32;
inline constexpr std::int32_t kGeneratedTextureSize = 32;
inline constexpr std::int32_t kGeneratedTextureCell = 2;

// The texture file of the material, from the DB folder, into the record; or the checkerboard, with a
// warning, when the file is missing or the reader or the surface refuses it. The warning of a missing
// file names the database that names it, when given.
void Tol3D_LoadTexture(const DbMaterialRecord& material, TextureRecord& texture,
                       const std::string& database = {});

// Fills rows 1 to 34 of a 16-bit colour table from its row 0; shades are 5-5-5 when target is "r5g5b5",
// else 5-6-5. Throws CException for a table that is not 16-bit or has fewer rows.
void BuildShadeRows(CSurface& table, const CPixelFormat& target);

} // namespace Velkgen
