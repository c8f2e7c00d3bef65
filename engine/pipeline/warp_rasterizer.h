// The panorama renderer object: it hands the render target, clip rectangle and each face texture to the
// panorama ("warp") routines as module state, and chooses the warp mode for the processor group.
//
// It writes the same routine slots and selection cache as CTRasterizer: whoever selected last owns them.
// The object owns none of the surfaces it points at.
#pragma once

#include "engine/3d/clip_rect.h"
#include "engine/3d/surface.h"
#include "engine/raster/warp_modes.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Velkgen {

// Warp processor bits (low byte of the mode index); 0x02 is a group of its own.
enum WarpIndexBit : std::uint32_t {
    kWarpIndexC = 0x01,
    kWarpIndexP5 = 0x02,
    kWarpIndexMMX = 0x04,
    kWarpIndexPentiumII = 0x08,
    kWarpIndexK63D = 0x10,
};

// Capability bits of the renderer.
enum WarpCapabilityBit : std::uint32_t {
    kWarpCapZBuffer = 0x06,
    kWarpCapTexture = 0x08,
    kWarpCapDepthTexture = 0x10,
    kWarpCapTarget = 0x20,
};

// What the panoramic cube requests for every face.
inline constexpr std::uint32_t kWarpFaceRequest = 0x8020000a;

// The first game's processor bit for a CpuClass code; 0 for codes above 23 (no change).
std::uint32_t WarpProcessorBitForClass(int code);
// The second game's: from the CPUID function 1 feature flags, and the extended function's flags
// (0x80000001), whose bit 31 reports 3DNow!, which the K6-3D routines need.
std::uint32_t WarpProcessorBitForFeatures(std::uint32_t features, std::uint32_t extendedFeatures);

class CTWarpRasterizer {
public:
    // Takes the processor group from CpuClass; selects no mode.
    CTWarpRasterizer();

    // The target's and z-buffer's strides and row 0 are taken now; both must be locked.
    void BeginScene(int);
    void EndScene();
    void SetClipRect(const ClipRect& clip);
    // Null clears the target capability alone; otherwise the target's depth goes into the mode index.
    void SetSurface(CSurface* target);
    void ZBuffer(CSurface* z);
    // Null clears the capability and keeps the texture state of the last face.
    void SetTexture(CSurface* face);
    // Whether a face can be drawn without reading past its pixels: the MMX, Pentium II and K6-3D modes
    // step both coordinates in fractions of the width's power of two, so a face wider than it is high
    // would be read below its last row.
    static bool Drawable(const CSurface& face);
    // The second game's depth texture (32-bit texels); its description replaces the face's.
    void SetDepthTexture(CSurface* depth);
    // The routines of the warp mode for the capabilities and processor group; the polygon slot is null
    // when no mode fits.
    void WarpModeSelect(std::uint32_t requested);
    // First game: a CpuClass code; codes above 23 change nothing.
    void SetCpuClass(int code);
    // Second game: the CPUID feature flags and the extended flags.
    void SetCpuFeatures(std::uint32_t features, std::uint32_t extendedFeatures);

    // Draws the polygon in rasterVertices with the chosen mode: nothing when the choice nulled the polygon
    // slot (the scanline and span slots are then stale) or fewer than three vertices were written.
    static void DrawPolygon();

    bool inScene = false;
    CSurface* zBuffer = nullptr;
    CSurface* faceTexture = nullptr;
    CSurface* depthTexture = nullptr;
    ClipRect clipRect;
    std::vector<std::uint32_t> records; // not used after construction
    // Empty: top and left the largest value, bottom and right the smallest.
    ClipRect bounds{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    bool boundsFlag = false;
    bool alternateScanline = false;
    std::uint32_t faceClip = 0; // written by the cube before each face
    std::uint32_t capability = 0;
    std::uint32_t modeIndex = 0;
    std::int32_t textureShift = 0;

    // The mode of the last choice that published one; null before the first.
    const WarpMode* currentMode = nullptr;

private:
    void SetCapability(std::uint32_t bits, bool set);
    void WriteTexture(const CSurface& surface);
};

} // namespace Velkgen
