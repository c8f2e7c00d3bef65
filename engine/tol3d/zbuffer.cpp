/*
 * Reads a depth image from a file into a surface of the rasterizer's depth format. The header's
 * size is checked against the bytes that follow it before any surface is made, so a refused file
 * leaves the destination alone. The rows then go into a temporary surface in the file's own
 * format, and ConvertSurface brings them into the destination.
 */
#include "engine/tol3d/zbuffer.h"

#include "engine/3d/convert.h"
#include "engine/3d/exception.h"
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/pipeline/rasterizer.h"
#include "engine/pipeline/zbuffer_file.h"
#include "engine/tol3d/file_stream.h"

#include <string>

namespace Velkgen {

void Load_zbuffer(std::string_view path, CSystemMemorySurface& destination) {
    // One past any depth image is named by its bound and left out; a missing or empty one is no image.
    if (!TolFile_NameWithinLimit(path, platform::bounds::kDepthImage) || TolFile_GetSizeByName(path) == 0)
        return;
    const std::string name(path);
    TolFileInputStream stream(path, platform::bounds::kDepthImage);
    if (stream.TooLarge())
        return;
    if (!stream.Opened()) {
        TolDebug_Fatal("Load_zbuffer() : file not found: %s", name.c_str());
        return;
    }
    const std::uint32_t size = stream.Size();
    ZBufferFileHeader header;
    Load_zbuffer_ReadHeader(stream, header);

    const bool empty = header.width <= 0 || header.height <= 0;
    const std::uint32_t width = empty ? 0 : static_cast<std::uint32_t>(header.width);
    const std::uint32_t height = empty ? 0 : static_cast<std::uint32_t>(header.height);
    // Four bytes a pixel, so 640 x 480 needs 1228800. Widening the first factor keeps the product
    // in 64 bits, where it cannot wrap.
    const std::uint64_t needed = std::uint64_t{width} * height * 4;
    // A file shorter than its header counts as 0 bytes present instead of wrapping to a huge
    // number.
    const std::uint64_t present = size > kZBufferHeaderBytes ? size - kZBufferHeaderBytes : 0;
    if (needed > present) {
        TolDebug_OwnWarning("Load_zbuffer() : %s : %d x %d pixels need %llu bytes, %llu follow the header",
                            name.c_str(), header.width, header.height,
                            static_cast<unsigned long long>(needed),
                            static_cast<unsigned long long>(present));
        return;
    }

    CSystemMemorySurface depth;
    try {
        depth.Create(width, height, Load_zbuffer_Format());
        destination.Create(width, height, rasterizerTR.ZBufferFormat());
    } catch (const CException& e) {
        // Thrown again with the file's name added, since the surface error alone would not tell
        // which image failed.
        throw CException(NamingFile(name, e));
    }
    SurfaceLock depthLock(depth, kSurfaceLockReadWrite);
    SurfaceLock destinationLock(destination, kSurfaceLockWrite);
    Load_zbuffer_ReadRows(stream, header, depth);
    ConvertSurface(destination, depth);
}

} // namespace Velkgen
