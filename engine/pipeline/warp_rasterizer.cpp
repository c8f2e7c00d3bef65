/*
 * Feeds the panorama's drawing state to the raster module and picks the routines that draw it. The
 * setters record what is present as bits in capability, and the target depth and processor group
 * in modeIndex; several also write module state at once. WarpModeSelect turns those two words into
 * one WarpMode and publishes its routines in the shared slots, and DrawPolygon calls whatever the
 * polygon slot then holds. So the processor group, surfaces and texture come first, then the
 * selection, then the drawing.
 */
#include "engine/pipeline/warp_rasterizer.h"

#include "engine/3d/pixel_format.h"
#include "engine/framework/cpu_class.h"
#include "engine/raster/raster_mode.h"

namespace Velkgen {

namespace {

// The modes by row, looked up once so that the choice is a switch and two comparisons.
struct WarpRow {
    const WarpMode* plain;
    const WarpMode* depth;
};

// One pair of modes per processor group. The P5 group has a plain mode of its own but shares the C
// group's depth mode, warpZC.
struct WarpRows {
    WarpRow c, p5, mmx, pentiumII, k63d;
    WarpRows()
        : c{FindWarpMode("warpC"), FindWarpMode("warpZC")},
          p5{FindWarpMode("warpP5"), FindWarpMode("warpZC")}, mmx{FindWarpMode("warpMMX"),
                                                                  FindWarpMode("warpZMMX")},
          pentiumII{FindWarpMode("warpPII"), FindWarpMode("warpZPII")}, k63d{FindWarpMode("warpK63D"),
                                                                             FindWarpMode("warpZK63D")} {}
};

const WarpRows& Rows() {
    // Built on the first call, so the ten lookups by name run once and every later call returns
    // the same rows.
    static const WarpRows rows;
    return rows;
}

const WarpRow& RowFor(std::uint32_t processorBit) {
    const WarpRows& rows = Rows();
    // Expects exactly one processor bit. Zero, or several bits together, match no case and get the
    // C row.
    switch (processorBit) {
    case kWarpIndexP5:
        return rows.p5;
    case kWarpIndexMMX:
        return rows.mmx;
    case kWarpIndexPentiumII:
        return rows.pentiumII;
    case kWarpIndexK63D:
        return rows.k63d;
    default:
        return rows.c;
    }
}

} // namespace

std::uint32_t WarpProcessorBitForClass(int code) {
    switch (code) {
    case 5:
    case 7:
        return kWarpIndexP5;
    case 6:
    case 16:
    case 17:
    case 22:
    case 23:
        return kWarpIndexMMX;
    case 8:
    case 9:
    case 10:
        return kWarpIndexPentiumII;
    case 18:
    case 19:
        return kWarpIndexK63D;
    default:
        // The other codes from 0 to 23, such as 4, get the C group. Codes outside that range,
        // negative ones included, give 0, which SetCpuClass takes as "keep the present group".
        return code >= 0 && code <= 23 ? static_cast<std::uint32_t>(kWarpIndexC) : 0u;
    }
}

std::uint32_t WarpProcessorBitForFeatures(std::uint32_t features, std::uint32_t extendedFeatures) {
    constexpr std::uint32_t kFpu = 1u << 0, kCmov = 1u << 15, kMmx = 1u << 23, k3DNow = 1u << 31;
    // 3DNow! is reported by the extended function only; bit 31 of the standard flags says nothing of it.
    if ((extendedFeatures & k3DNow) != 0 && (features & kMmx) != 0)
        return kWarpIndexK63D;
    // CMOV separates the two MMX groups: MMX with bit 15 set selects Pentium II, MMX without it
    // selects plain MMX.
    if ((features & kMmx) != 0)
        return (features & kCmov) != 0 ? kWarpIndexPentiumII : kWarpIndexMMX;
    return (features & kFpu) != 0 ? kWarpIndexP5 : kWarpIndexC;
}

CTWarpRasterizer::CTWarpRasterizer() {
    // The selection cache is shared module state, so it is reset here, before SetCpuClass fills
    // the low byte of modeIndex.
    rasterSelectedState = kRasterNoSelection;
    rasterSelectedIndex = kRasterNoSelection;
    SetCpuClass(CpuClass);
}

void CTWarpRasterizer::BeginScene(int) {
    inScene = true;
    // ZBuffer only stores its pointer, so a z-buffer set after this call reaches the scene state
    // at the next BeginScene.
    WriteRasterSceneState(rasterTargetSurface, zBuffer);
}

void CTWarpRasterizer::EndScene() {
    inScene = false;
}

void CTWarpRasterizer::SetClipRect(const ClipRect& clip) {
    clipRect = clip;
    alternateScanline = false;
    WriteRasterClipState(clip);
}

void CTWarpRasterizer::SetCapability(std::uint32_t bits, bool set) {
    capability = set ? capability | bits : capability & ~bits;
}

void CTWarpRasterizer::SetSurface(CSurface* target) {
    BindRasterTarget(target);
    SetCapability(kWarpCapTarget, target != nullptr);
    if (target == nullptr)
        return;
    std::uint32_t depthBit = 0;
    switch (target->format.bitsPerPixel) {
    case 8:
        depthBit = kIndexTarget8;
        break;
    case 16:
        // Any 16-bit format that is not exactly R5G6B5 counts as 5-5-5.
        depthBit =
            target->format == CPixelFormat().SetNamed(kFormatR5G6B5) ? kIndexTarget565 : kIndexTarget555;
        break;
    case 24:
        depthBit = kIndexTarget24;
        break;
    case 32:
        depthBit = kIndexTarget32;
        break;
    default:
        return;
    }
    // Replaces the depth byte alone; the processor bit in the low byte must survive, since RowFor
    // reads it.
    modeIndex = (modeIndex & ~0xff00u) | depthBit;
}

void CTWarpRasterizer::ZBuffer(CSurface* z) {
    zBuffer = z;
    SetCapability(kWarpCapZBuffer, z != nullptr);
}

void CTWarpRasterizer::WriteTexture(const CSurface& surface) {
    // The processor bit is an input here, so a group changed later does not touch the texture
    // state until a texture is set again.
    textureShift = WriteWarpTextureState(surface.width, surface.height, surface.pitch, modeIndex & 0xff);
}

void CTWarpRasterizer::SetTexture(CSurface* face) {
    faceTexture = face;
    SetCapability(kWarpCapTexture, face != nullptr);
    if (face == nullptr)
        return;
    rasterTexels = static_cast<std::uint8_t*>(face->pixels);
    WriteTexture(*face);
}

bool CTWarpRasterizer::Drawable(const CSurface& face) {
    // The cast keeps the pitch comparison signed, so a negative pitch fails the test instead of
    // passing as a huge unsigned number.
    return face.pixels != nullptr && face.width > 0 && face.width <= face.height &&
           face.pitch >= static_cast<std::int32_t>(face.width);
}

void CTWarpRasterizer::SetDepthTexture(CSurface* depth) {
    depthTexture = depth;
    SetCapability(kWarpCapDepthTexture, depth != nullptr);
    if (depth == nullptr)
        return;
    warpDepthTexels = static_cast<std::uint8_t*>(depth->pixels);
    WriteTexture(*depth);
}

void CTWarpRasterizer::WarpModeSelect(std::uint32_t requested) {
    if (requested == rasterSelectedState && modeIndex == rasterSelectedIndex)
        return;
    const WarpRow& row = RowFor(modeIndex & 0xff);
    const WarpMode* mode = nullptr;
    // The mask 0x3e covers the z-buffer (0x06), texture (0x08), depth texture (0x10) and target
    // (0x20) bits. They must equal one of the two combinations exactly: one bit missing or one too
    // many leaves mode null.
    switch (capability & 0x3e) {
    case kWarpPlainCapability:
        mode = row.plain;
        break;
    case kWarpDepthCapability:
        mode = row.depth;
        break;
    default:
        break;
    }
    if (mode == nullptr) {
        rasterPolygonRoutine = nullptr;
        return;
    }
    currentMode = mode;
    rasterPolygonRoutine = mode->polygon;
    rasterScanlineRoutine = mode->scanline;
    rasterSpanRoutine = mode->span;
    rasterModeName = mode->name;
    rasterSelectedState = capability;
    rasterSelectedIndex = modeIndex;
}

void CTWarpRasterizer::SetCpuClass(int code) {
    // A zero bit means the code names no group, and clearing the low byte for it would lose the
    // present one.
    if (const std::uint32_t bit = WarpProcessorBitForClass(code); bit != 0)
        modeIndex = (modeIndex & ~0xffu) | bit;
}

void CTWarpRasterizer::SetCpuFeatures(std::uint32_t features, std::uint32_t extendedFeatures) {
    modeIndex = (modeIndex & ~0xffu) | WarpProcessorBitForFeatures(features, extendedFeatures);
}

void CTWarpRasterizer::DrawPolygon() {
    if (rasterPolygonRoutine != nullptr && RasterVertexCount() >= 3)
        rasterPolygonRoutine();
}

} // namespace Velkgen
