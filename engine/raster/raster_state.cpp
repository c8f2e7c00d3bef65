/*
 * Holds the rasterizer's shared state as globals and fills it from surfaces, clip rectangles and
 * vertices. The binding functions turn sizes and pitches into the scales, masks and byte counts
 * that the drawing routines read, and the vertex functions keep a fixed list with an end pointer.
 * Nothing here locks, so set-up and drawing depend on call order. The raster and the warp texture
 * set-up write the same scales and last column and row, so the later call wins.
 */
#include "engine/raster/raster_state.h"

#include "platform/x86.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Velkgen {

const RasterMode* rasterModeBuckets[256] = {};
// All bits set is no combination of the defined state bits, so this start value differs from each
// state built from them.
std::uint32_t rasterSelectedState = 0xffffffff;
std::uint32_t rasterSelectedIndex = 0xffffffff;
RasterPolygonRoutine rasterPolygonRoutine = nullptr;
RasterScanlineRoutine rasterScanlineRoutine = nullptr;
RasterSpanRoutine rasterSpanRoutine = nullptr;
const char* rasterModeName = nullptr;

RasterVertex rasterVertices[kRasterVertexCapacity] = {};
// Points one past the last vertex. Null marks a list that overflowed: it counts as empty and
// refuses further vertices until RasterVertexRestart.
RasterVertex* rasterVertexEnd = rasterVertices;

CSurface* rasterTargetSurface = nullptr;
CPixelFormat rasterTargetFormat;
bool rasterTargetFormatSet = false;
std::int32_t rasterTargetRowBytes = 0;
std::uint8_t* rasterTargetPixels = nullptr;
std::int32_t rasterZRowBytes = 0;
std::uint8_t* rasterZPixels = nullptr;
std::int32_t rasterTargetWidth = 0;
std::int32_t rasterTargetHeight = 0;
std::int32_t rasterTargetEntryBytes = 0;
std::int32_t rasterZWidth = 0;
std::int32_t rasterZHeight = 0;
std::int32_t rasterZEntryBytes = 0;

std::int32_t rasterClipTop = 0;
std::int32_t rasterClipBottomEnd = 0;
std::int32_t rasterClipLeft = 0;
std::int32_t rasterClipRightEnd = 0;
float rasterClipLeftF = 0;
float rasterClipRightEndF = 0;
float rasterClipRightLeftF64[2] = {};
float rasterEmptyEdgeMarker = kRasterEmptyEdge;
std::int32_t rasterDrawnRowFirst = std::numeric_limits<std::int32_t>::min();
std::int32_t rasterDrawnRowEnd = std::numeric_limits<std::int32_t>::max();

std::uint32_t rasterPackedColor = 0;
std::uint32_t rasterColorKey = 0;
std::uint32_t rasterChannelSplit64[2] = {};
std::uint32_t rasterChannelGuard64[2] = {};
std::uint32_t rasterGreenMask = 0;
std::uint32_t rasterAboveGreenMask = 0;
std::uint32_t rasterRedMask = 0;
std::uint32_t rasterAboveRedMask = 0;
std::uint16_t rasterVarWeights[3] = {};

std::uint8_t* rasterTexels = nullptr;
float rasterTexScaleU = 0;
float rasterTexScaleV = 0;
std::uint32_t rasterTexMaskU64[2] = {};
std::uint32_t rasterTexMaskV64[2] = {};
std::uint32_t rasterTexShift64[2] = {};
std::int32_t rasterTexLastColumn = 0;
std::int32_t rasterTexLastRow = 0;
// The texel pointer that the two sizes below were worked out for; WriteRasterTextureState writes
// the three together.
const std::uint8_t* rasterCheckedTexels = nullptr;
std::uint64_t rasterTexelsAddressed = 0;
std::uint64_t rasterTexelBytes = 0;

const std::uint16_t* rasterColorTable = nullptr;
std::int32_t rasterColorTableEntries = 0;
const std::uint16_t* rasterShadeRows = nullptr;
std::int32_t rasterColorTablePitch = 0;

std::uint32_t warpTexStep64[2] = {};
std::uint32_t warpTexShift64[2] = {};
std::uint8_t* warpDepthTexels = nullptr;

RasterEdge rasterEdges[3] = {};
RasterEdge* rasterNextLeftEdge = nullptr;
RasterEdge* rasterNextRightEdge = nullptr;
std::uint8_t* rasterSpanRow = nullptr;
std::uint8_t* rasterSpanZRow = nullptr;

float rasterDuDx = 0;
float rasterDvDx = 0;
float rasterDwDx = 0;
float rasterDiDx = 0;
float rasterDuDx32 = 0;
float rasterDvDx32 = 0;
float rasterDwDx32 = 0;
std::int32_t rasterUVStep64[2] = {};
std::int32_t rasterUPairStep64[2] = {};
std::int32_t rasterVPairStep64[2] = {};
std::int32_t rasterIStep = 0;
std::uint16_t rasterIPairStep64[4] = {};
std::int32_t rasterZStep = 0;
std::int32_t rasterSpanX = 0;
std::int32_t rasterSpanXEnd = 0;

void RasterVertexRestart() {
    rasterVertexEnd = rasterVertices;
}

std::size_t RasterVertexCount() {
    // Compared as addresses: the end may have been set to anything by a caller.
    const auto begin = reinterpret_cast<std::uintptr_t>(rasterVertices);
    const auto end = reinterpret_cast<std::uintptr_t>(rasterVertexEnd);
    // The order check comes first because the subtraction is unsigned. An end exactly at the
    // array's limit is a full list, and an end that is not on a vertex boundary counts as no
    // vertices at all.
    if (end < begin || end > begin + sizeof(rasterVertices) || (end - begin) % sizeof(RasterVertex) != 0)
        return 0;
    return (end - begin) / sizeof(RasterVertex);
}

bool RasterVertexAppend(const RasterVertex& vertex) {
    const std::size_t count = RasterVertexCount();
    // One vertex too many drops the whole list instead of cutting the polygon short: the null end
    // makes the count 0 and this test refuse each later vertex.
    if (rasterVertexEnd == nullptr || count == kRasterVertexCapacity) {
        rasterVertexEnd = nullptr;
        return false;
    }
    rasterVertices[count] = vertex;
    rasterVertexEnd = rasterVertices + count + 1;
    return true;
}

void WriteRasterClipState(const ClipRect& clip) {
    rasterClipTop = clip.top;
    // The rectangle's right and bottom are inclusive and the stored ends exclusive. With left 10
    // and right 99 the right end is 100, and the float pair holds 100 and -10, the left side
    // negated.
    rasterClipBottomEnd = x86::Add32(clip.bottom, 1);
    rasterClipLeft = clip.left;
    rasterClipRightEnd = x86::Add32(clip.right, 1);
    rasterClipLeftF = static_cast<float>(clip.left);
    rasterClipRightEndF = static_cast<float>(clip.right) + 1.0f;
    rasterClipRightLeftF64[0] = rasterClipRightEndF;
    rasterClipRightLeftF64[1] = -static_cast<float>(clip.left);
    rasterEmptyEdgeMarker = kRasterEmptyEdge;
}

namespace {

std::int32_t RowBytes(const CSurface& s) {
    // The pitch counts pixels, so 16 bits and a pitch of 640 give 1280 bytes. The cast keeps the
    // product signed, and a bottom-up pitch of -640 gives -1280.
    return static_cast<std::int32_t>(s.format.bitsPerPixel >> 3) * s.pitch;
}

std::int32_t Side(std::uint32_t size) {
    // Caps the size so that a huge unsigned value does not turn into a negative side.
    return size > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(size);
}

// The bytes of the rows from the first pixel on, each a pitch long: a surface whose rows lie bottom-up
// has only row 0 after it.
std::uint64_t BytesFromRow0(const CSurface& s) {
    if (s.pixels == nullptr || s.width == 0 || s.height == 0)
        return 0;
    const std::uint64_t entry = s.BytesPerPixel();
    // The sign is tested before the cast, which would turn a negative pitch into a huge one. A
    // pitch shorter than the width is also counted as a single row.
    if (s.pitch < 0 || static_cast<std::uint32_t>(s.pitch) < s.width)
        return s.width * entry;
    return std::uint64_t(s.height) * static_cast<std::uint64_t>(s.pitch) * entry;
}

} // namespace

void BindRasterTarget(CSurface* target) {
    rasterTargetSurface = target;
    // With a null target the old format stays in place, and this flag alone tells that it no
    // longer applies.
    rasterTargetFormatSet = target != nullptr;
    if (target != nullptr)
        rasterTargetFormat = target->format;
}

// A null surface leaves its half of the state as it was, so target and z-buffer can be updated
// separately.
void WriteRasterSceneState(const CSurface* target, const CSurface* zBuffer) {
    if (target != nullptr) {
        rasterTargetRowBytes = RowBytes(*target);
        rasterTargetPixels = static_cast<std::uint8_t*>(target->pixels);
        rasterTargetWidth = Side(target->width);
        rasterTargetHeight = Side(target->height);
        rasterTargetEntryBytes = static_cast<std::int32_t>(target->BytesPerPixel());
    }
    if (zBuffer != nullptr) {
        rasterZRowBytes = RowBytes(*zBuffer);
        rasterZPixels = static_cast<std::uint8_t*>(zBuffer->pixels);
        rasterZWidth = Side(zBuffer->width);
        rasterZHeight = Side(zBuffer->height);
        rasterZEntryBytes = static_cast<std::int32_t>(zBuffer->BytesPerPixel());
    }
}

bool WriteRasterTextureState(const CSurface& texture) {
    const std::uint32_t lw = TextureSideLog2(texture.width), lh = TextureSideLog2(texture.height);
    const std::uint64_t entry = texture.BytesPerPixel();
    // Beyond 2^30 texels no storage can cover the addressing.
    if (entry == 0 || lw + lh > 30)
        return false;
    const std::uint64_t addressed = std::uint64_t(1) << (lw + lh);
    const std::uint64_t covered = BytesFromRow0(texture);
    // The addressing covers the sides rounded up to powers of two. A 16-bit texture of 200 by 100
    // with pitch 200 addresses 256 * 128 texels, or 65536 bytes, but has only 40000 and is
    // refused. Null pixels count as 0 bytes and fail here too. No state has been written yet, so a
    // refusal keeps the previous texture's.
    if (covered < addressed * entry)
        return false;
    rasterTexels = static_cast<std::uint8_t*>(texture.pixels);
    rasterCheckedTexels = rasterTexels;
    rasterTexelsAddressed = addressed;
    rasterTexelBytes = covered;
    // One full u span equals one row of v, so the two can share a word. At 256 by 64, u = 1 is
    // 2^20 and v = 1 is 2^26, and a row is 2^26 / 64 = 2^20.
    const int uBits = 26 - int(lw) - int(lh), vBits = 26 - int(lh);
    rasterTexScaleU = static_cast<float>(std::ldexp(double(texture.width), uBits));
    rasterTexScaleV = static_cast<float>(std::ldexp(double(texture.height), vBits));
    // For 64 rows the masks are 0x03ffffff and 0xfc000000: the top 6 bits are the row. At 256
    // columns the shift is 18, which leaves a 14-bit texel index. Its second word is zero so that
    // the pair reads as one 64-bit count.
    rasterTexMaskU64[0] = rasterTexMaskU64[1] = x86::Shr(0xffffffffu, lh);
    rasterTexMaskV64[0] = rasterTexMaskV64[1] = ~x86::Shr(0xffffffffu, lh);
    rasterTexShift64[0] = 32 - lw - lh;
    rasterTexShift64[1] = 0;
    rasterTexLastColumn = static_cast<std::int32_t>(texture.width) - 1;
    rasterTexLastRow = static_cast<std::int32_t>(texture.height) - 1;
    return true;
}

bool WriteRasterColorTableState(const CSurface& table) {
    // The format and the minimum size are checked before any write, so a refused table leaves the
    // old one bound.
    if (table.pixels == nullptr || table.format.bitsPerPixel != 16 || table.width < kColorTableEntries ||
        table.height < kColorTableRows)
        return false;
    rasterColorTable = static_cast<const std::uint16_t*>(table.pixels);
    rasterColorTableEntries = static_cast<std::int32_t>(table.width);
    rasterShadeRows = reinterpret_cast<const std::uint16_t*>(table.Row(3));
    rasterColorTablePitch = table.pitch;
    return true;
}

std::uint32_t TextureSideLog2(std::uint32_t side) {
    if (side == 0)
        return 0;
    const auto length = static_cast<std::uint32_t>(std::bit_width(side));
    // Rounds up to the next power of two: 256 gives 8, 200 also gives 8, and 257 gives 9. Sides of
    // 0 and 1 both give 0.
    return length - 1 + (std::has_single_bit(side) ? 0 : 1);
}

std::int32_t WriteWarpTextureState(std::uint32_t width, std::uint32_t height, std::int32_t pitch,
                                   std::uint32_t processorBit) {
    // The high half holds the row step and the low half the column step of 1: a pitch of 256 gives
    // 0x01000001. Only the low 16 bits of the pitch survive the shift.
    const std::uint32_t step = x86::Shl(static_cast<std::uint32_t>(pitch), 16) | 1;
    warpTexStep64[0] = warpTexStep64[1] = step;
    rasterTexLastColumn = static_cast<std::int32_t>(width) - 1;
    rasterTexLastRow = static_cast<std::int32_t>(height) - 1;
    // These two processor bits use positions with 8 fraction bits and leave warpTexShift64
    // unchanged.
    if (processorBit == 0x01 || processorBit == 0x02) {
        rasterTexScaleU = static_cast<float>(width) * 256.0f;
        rasterTexScaleV = static_cast<float>(height) * 256.0f;
        return 8;
    }
    const std::uint32_t lw = TextureSideLog2(width), lh = TextureSideLog2(height);
    // The side times 2^(31 - l), formed in double: the signed 32-bit 1 << 31 of a one-texel side would
    // be negative.
    rasterTexScaleU = static_cast<float>(std::ldexp(static_cast<double>(width), 31 - static_cast<int>(lw)));
    rasterTexScaleV = static_cast<float>(std::ldexp(static_cast<double>(height), 31 - static_cast<int>(lh)));
    warpTexShift64[0] = 16 - lw;
    warpTexShift64[1] = 0;
    // The number of fraction bits in a u position, as with the 8 above. A width of 256 is scaled
    // to 2^31, so one texel is 2^23 and the result is 23.
    return static_cast<std::int32_t>(31 - lw);
}

} // namespace Velkgen
