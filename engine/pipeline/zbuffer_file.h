// Depth-buffer image files (.zbf): a 36-byte header and rows of 32-bit float depth values, loaded into a
// z-buffer so that 3D objects hide behind the pre-rendered background in front of them.
//
// Layout, little-endian: three 32-bit values, a Vec3 and a 32-bit value (none of them read), width
// (int32), height (int32), then height rows of width "d32" values, the top row first. No magic, no
// version: whoever opens a file decides whether its sizes fit the bytes behind the header.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/3d/vector.h"

#include <cstdint>
#include <istream>

namespace Velkgen {

inline constexpr std::uint32_t kZBufferHeaderBytes = 36;

struct ZBufferFileHeader {
    std::uint32_t values[3] = {};
    Vec3 vector;
    std::uint32_t value = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The format of the file's pixels: "d32".
CPixelFormat Load_zbuffer_Format();

// Reads the 36 header bytes from the stream's position; fields the stream ends before keep their values.
void Load_zbuffer_ReadHeader(std::istream& stream, ZBufferFileHeader& header);

// Reads header.height rows of header.width values into the locked 32-bit surface, row 0 at its pixels,
// each next row one row step further; never more rows or columns than the surface has. A stream that
// ends early leaves the rest of the surface as it was.
void Load_zbuffer_ReadRows(std::istream& stream, const ZBufferFileHeader& header, CSurface& surface);

} // namespace Velkgen
