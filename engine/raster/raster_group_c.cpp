#include "engine/raster/raster_group_c.h"

#include "engine/3d/draw.h"
#include "platform/x86.h"

namespace Velkgen {

namespace {

constexpr std::uint32_t kGroupId = 0x601;

const RasterMode kModes[] = {
    {kGroupId, kStateWireframe, WireframePolygon, nullptr, nullptr, "wireframe"},
};

ScreenPoint Corner(const RasterVertex& v) {
    return {x86::TruncToInt32(v.x), x86::TruncToInt32(v.y)};
}

} // namespace

std::span<const RasterMode> PlainCModes() {
    return kModes;
}

void WireframePolygon() {
    const std::size_t count = RasterVertexCount();
    if (rasterTargetSurface == nullptr || count < 3)
        return;
    ClipRect clip;
    clip.top = rasterClipTop;
    clip.bottom = x86::Add32(rasterClipBottomEnd, -1);
    clip.right = x86::Add32(rasterClipRightEnd, -1);
    clip.left = rasterClipLeft;
    constexpr std::uint32_t kAllBits = 0xffffffff;
    const ScreenPoint first = Corner(rasterVertices[0]);
    for (std::size_t i = 2; i < count; ++i) {
        const ScreenPoint previous = Corner(rasterVertices[i - 1]), current = Corner(rasterVertices[i]);
        DrawLine(*rasterTargetSurface, previous, first, clip, kAllBits);
        DrawLine(*rasterTargetSurface, current, previous, clip, kAllBits);
        DrawLine(*rasterTargetSurface, first, current, clip, kAllBits);
    }
}

} // namespace Velkgen
