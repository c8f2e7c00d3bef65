/*
 * Decodes a depth image in two steps that share the stream's position: the header first, then the
 * rows that follow it. The header filled by the first step gives the second its row length and
 * count. Neither step reports an error, so a caller learns of a short file from the stream's own
 * state.
 */
#include "engine/pipeline/zbuffer_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Velkgen {

namespace {

// Assembled byte by byte, so neither the host's byte order nor the pointer's alignment matters: 80
// 02 00 00 gives 0x280, or 640.
std::uint32_t LoadU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

} // namespace

CPixelFormat Load_zbuffer_Format() {
    CPixelFormat format;
    return format.SetNamed(kFormatD32);
}

void Load_zbuffer_ReadHeader(std::istream& stream, ZBufferFileHeader& header) {
    std::uint8_t b[kZBufferHeaderBytes];
    stream.read(reinterpret_cast<char*>(b), sizeof b);
    const auto got = static_cast<std::size_t>(stream.gcount());
    // Whole fields only: a field the file cuts keeps the value it had.
    const auto field = [&](std::size_t offset, auto& to) {
        // With 30 bytes read, the field at 24 is taken (28 <= 30), while width at 28 would need 32
        // and is left alone.
        if (offset + 4 <= got)
            to = std::bit_cast<std::remove_reference_t<decltype(to)>>(LoadU32(b + offset));
    };
    for (std::size_t i = 0; i < 3; ++i)
        field(4 * i, header.values[i]);
    field(12, header.vector.x);
    field(16, header.vector.y);
    field(20, header.vector.z);
    field(24, header.value);
    field(28, header.width);
    field(32, header.height);
}

void Load_zbuffer_ReadRows(std::istream& stream, const ZBufferFileHeader& header, CSurface& surface) {
    // Positive sizes are also what make the casts to unsigned below valid.
    if (header.width <= 0 || header.height <= 0 || surface.pixels == nullptr || surface.BytesPerPixel() != 4)
        return;
    const std::uint32_t rows =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(header.height), surface.height);
    const std::uint32_t columns =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(header.width), surface.width);
    // Widened before multiplying, so a large width does not overflow 32 bits.
    const std::streamsize rowBytes = static_cast<std::streamsize>(header.width) * 4;
    // Rows that lie one after the other come in one read.
    if (columns == static_cast<std::uint32_t>(header.width) && surface.RowStep() == rowBytes) {
        stream.read(reinterpret_cast<char*>(surface.Row(0)), rowBytes * rows);
        return;
    }
    const std::streamsize keptBytes = static_cast<std::streamsize>(columns) * 4;
    for (std::uint32_t y = 0; y < rows; ++y) {
        stream.read(reinterpret_cast<char*>(surface.Row(y)), keptBytes);
        if (stream.gcount() != keptBytes)
            return;
        // Skips the columns the surface has no room for. With a file width of 800 and a surface
        // width of 640, 2560 bytes are kept and 640 ignored, which puts the stream at the next
        // row.
        if (rowBytes != keptBytes)
            stream.ignore(rowBytes - keptBytes);
    }
}

} // namespace Velkgen
