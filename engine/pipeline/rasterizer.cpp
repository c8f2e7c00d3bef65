/*
 * Feeds the target, z-buffer, textures, colours and clip rectangle to the shared raster state and
 * picks the routines that draw with them. The setters record what is available in the capability
 * bits and the target depth and processor in the mode index. SelectMode matches a requested state
 * against these in the mode table and publishes the record found. The setters choose no routine
 * themselves: a changed capability only empties the cached selection, so a mode has to be selected
 * again afterwards.
 */
#include "engine/pipeline/rasterizer.h"

#include "engine/framework/cpu_class.h"
#include "platform/x86.h"

#include <cmath>

namespace Velkgen {

namespace {

// The channel masks that the blend modes of 16-bit targets use.
struct ChannelMasks {
    // split holds green in the high half-word and the other two channels in the low one, which
    // leaves gaps between them. aboveGreen and aboveRed are all bits higher than that channel, as
    // 0xfffff800 is for 0x7e0.
    std::uint32_t split, guard, green, aboveGreen, red, aboveRed;
};
constexpr ChannelMasks k565Masks{0x07e0f81f, 0xf80000e0, 0x7e0, 0xfffff800, 0xf800, 0xffff0000};
constexpr ChannelMasks k555Masks{0x03e07c1f, 0xfc0080e0, 0x3e0, 0xfffffc00, 0x7c00, 0xffff8000};

void WriteChannelMasks(const ChannelMasks& m) {
    rasterChannelSplit64[0] = rasterChannelSplit64[1] = m.split;
    rasterChannelGuard64[0] = rasterChannelGuard64[1] = m.guard;
    rasterGreenMask = m.green;
    rasterAboveGreenMask = m.aboveGreen;
    rasterRedMask = m.red;
    rasterAboveRedMask = m.aboveRed;
}

// Code 0 gives no processor bit at all; codes not listed fall to the C group.
std::uint32_t ProcessorBit(int code) {
    switch (code) {
    case 0:
        return 0;
    case 6:
    case 22:
    case 23:
        return kIndexMMX;
    case 8:
    case 9:
    case 10:
        return kIndexPentiumII;
    case 18:
    case 19:
        return kIndexK63D;
    default:
        return kIndexC;
    }
}

} // namespace

CTRasterizer::CTRasterizer() {
    // Forgets what another rasterizer object selected in the shared state, or SelectMode below
    // could return early. The buckets are built before that call because it searches them.
    rasterSelectedState = kRasterNoSelection;
    rasterSelectedIndex = kRasterNoSelection;
    BuildRasterModeBuckets(RasterModeTable(), rasterModeBuckets);
    SetCpuClass(CpuClass);
    SelectMode(kStateWireframe, kIndexTarget555 | kIndexC);
}

void CTRasterizer::BeginScene(int) {
    inScene = true;
    WriteRasterSceneState(rasterTargetSurface, zBuffer);
}

void CTRasterizer::EndScene() {
    inScene = false;
}

void CTRasterizer::SetClipRect(const ClipRect& clip) {
    clipRect = clip;
    WriteRasterClipState(clip);
}

void CTRasterizer::SetColor(std::uint32_t colour) {
    color = colour;
    // Packed for the last target's format, never read through the target: it may be gone since.
    if (rasterTargetFormatSet)
        rasterPackedColor = PackColor(rasterTargetFormat, colour);
}

void CTRasterizer::SetColorKey(int key) {
    const auto byte = static_cast<std::uint32_t>(key) & 0xff;
    // Key 0x12 becomes 0x12121212, which SetSurface later packs like a colour; until then the
    // raster state has the bare byte.
    colorKey = byte * 0x01010101u;
    rasterColorKey = byte;
}

void CTRasterizer::SetSurface(CSurface* target) {
    BindRasterTarget(target);
    if (target == nullptr)
        return;
    rasterPackedColor = PackColor(target->format, color);
    rasterColorKey = PackColor(target->format, colorKey);
    std::uint32_t depth = 0;
    switch (target->format.bitsPerPixel) {
    case 8:
        depth = kIndexTarget8;
        break;
    case 16:
        // Every 16-bit format other than 5-6-5 is treated as 5-5-5.
        if (target->format == CPixelFormat().SetNamed(kFormatR5G6B5)) {
            depth = kIndexTarget565;
            WriteChannelMasks(k565Masks);
        } else {
            depth = kIndexTarget555;
            WriteChannelMasks(k555Masks);
        }
        break;
    case 24:
        depth = kIndexTarget24;
        break;
    case 32:
        depth = kIndexTarget32;
        break;
    default:
        return;
    }
    // Replaces bits 8 to 15 and keeps the processor bit in the low byte. A depth not listed above
    // has already returned, with the old index in place.
    modeIndex = (modeIndex & ~0xff00u) | depth;
}

void CTRasterizer::ZBuffer(CSurface* z) {
    // This object hands the z-buffer to the raster state in BeginScene, so it has to be set before
    // that call.
    zBuffer = z;
    SetCapability(kStateZBuffer | kStateInterpolateW, z != nullptr);
}

CPixelFormat& CTRasterizer::ZBufferFormat(CPixelFormat& out) const {
    switch (zBufferDepthBits) {
    case 0x86:
    case 0x806:
    case 0x1006:
        return out.SetNamed(kFormatZ16);
    case 0x106:
        return out.SetNamed(kFormatZ32);
    case 0x206:
        return out.SetNamed(kFormatD16);
    case 0x406:
        return out.SetNamed(kFormatD32);
    default:
        return out;
    }
}

CPixelFormat CTRasterizer::ZBufferFormat() const {
    CPixelFormat format;
    return ZBufferFormat(format);
}

void CTRasterizer::SetTexture(CSurface* surface) {
    // A texture whose storage does not cover its addressing counts as none.
    if (surface != nullptr && !WriteRasterTextureState(*surface))
        surface = nullptr;
    texture = surface;
    SetCapability(kStateTextured, surface != nullptr);
}

void CTRasterizer::SetTexturePalette(CSurface* table) {
    // So does a colour table without its 256 entries a row and 35 rows.
    if (table != nullptr && !WriteRasterColorTableState(*table))
        table = nullptr;
    colorTable = table;
    SetCapability(kStateTexture8, table != nullptr);
}

void CTRasterizer::SetCpuClass(int code) {
    if (code < 0 || code > 23)
        return;
    modeIndex = (modeIndex & ~0xffu) | ProcessorBit(code);
    zBufferDepthBits = kStateDepthZi32 | kStateZBuffer | kStateInterpolateW;
}

void CTRasterizer::SetCapability(std::uint32_t bits, bool set) {
    const std::uint32_t before = capability;
    capability = set ? capability | bits : capability & ~bits;
    if (capability != before) {
        rasterSelectedState = kRasterNoSelection;
        rasterSelectedIndex = kRasterNoSelection;
    }
}

void CTRasterizer::SelectMode(std::uint32_t state, std::uint32_t index) {
    if (state == rasterSelectedState && index == rasterSelectedIndex)
        return;
    // The Linear bit is kept out of the search and put back below only if the chosen record has it
    // too.
    std::uint32_t want = state & ~kStateLinearSibling;
    if ((want & kDepthFormatMask) == (kStateZBuffer | kStateInterpolateW))
        want |= zBufferDepthBits;
    const std::span<const RasterMode> table = RasterModeTable();
    const RasterMode* mode = table.data();
    // A request for a capability the object lacks stays at the table's first record: texture bit
    // 0x8 asked for with capability 0x6 leaves 0x8.
    if ((want & kCapabilityMask & ~capability) == 0) {
        const RasterModeMatch match = FindRasterMode(table, rasterModeBuckets, want, index);
        mode = match.mode;
        index = match.index;
    }
    PublishRasterMode(*mode, want | (state & mode->flags & kStateLinearSibling), index);
    currentMode = mode;
}

void CTRasterizer::DrawPerspectivePolygon() {
    const RasterMode* perspective = currentMode;
    if (perspective != nullptr && (perspective->flags & kStateLinearSibling) != 0 &&
        perspective != RasterModeTable().data() && UseLinearSibling(rasterVertices)) {
        // The linear record stands directly before its perspective one in the table, hence the
        // guard against the first record. It is published for this polygon alone; the perspective
        // record is put back for the next.
        const RasterMode* linear = perspective - 1;
        PublishRasterMode(*linear, linear->flags, linear->id);
        currentMode = linear;
        if (linear->polygon != nullptr)
            linear->polygon();
        PublishRasterMode(*perspective, perspective->flags, perspective->id);
        currentMode = perspective;
        return;
    }
    if (rasterPolygonRoutine != nullptr)
        rasterPolygonRoutine();
}

} // namespace Velkgen
