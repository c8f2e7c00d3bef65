/*
 * Gates a polygon before any drawing by reading the shared raster state without changing it. The
 * checks run from the bound pointers through the clip rectangle, z-buffer and texture to the
 * vertices, and the first failure returns 0.
 */
#include "engine/raster/polygon_setup.h"
#include "engine/raster/raster_mode.h"

#include <cmath>

namespace Velkgen {

namespace {

bool OnScreenScale(float c) {
    return std::fabs(c) < 2147483648.0f; // false for NaN too
}

// Compares the exclusive far edges only, so a clip end equal to the size passes; negative top and
// left are ruled out by the caller.
bool ClipInside(std::int32_t width, std::int32_t height) {
    return rasterClipBottomEnd <= height && rasterClipRightEnd <= width;
}

} // namespace

std::size_t RasterPolygonEntryCount() {
    const std::size_t count = RasterVertexCount();
    if (count < 3 || rasterTargetPixels == nullptr || rasterScanlineRoutine == nullptr ||
        rasterSpanRoutine == nullptr)
        return 0;
    if (rasterClipTop < 0 || rasterClipLeft < 0 || rasterClipTop >= rasterClipBottomEnd ||
        rasterTargetEntryBytes != 2 || !ClipInside(rasterTargetWidth, rasterTargetHeight))
        return 0;
    const std::uint32_t state = rasterSelectedState;
    if ((state & kStateZBuffer) != 0) {
        const std::int32_t entry = (state & kStateDepthZi32b15) != 0 ? 2 : 4;
        if (rasterZPixels == nullptr || rasterZEntryBytes != entry ||
            !ClipInside(rasterZWidth, rasterZHeight))
            return 0;
    }
    if ((state & kStateTextured) != 0) {
        const bool paletted = (state & kStateTexture8) != 0;
        const std::uint64_t texelBytes = paletted ? 1 : 2;
        // Dividing rounds down, so a partial texel does not count: 7 bytes at 2 per texel hold 3.
        if (rasterTexels == nullptr || rasterTexels != rasterCheckedTexels ||
            rasterTexelBytes / texelBytes < rasterTexelsAddressed)
            return 0;
        if (paletted && (rasterColorTable == nullptr || rasterShadeRows == nullptr))
            return 0;
    }
    // One bad vertex refuses the whole polygon, not just its triangles.
    for (std::size_t i = 0; i < count; ++i)
        if (!OnScreenScale(rasterVertices[i].x) || !OnScreenScale(rasterVertices[i].y))
            return 0;
    return count;
}

} // namespace Velkgen
