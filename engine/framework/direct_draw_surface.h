// DirectDraw surfaces behind the engine's surface interface, so that converters, drawing and renderers
// work on them as on memory surfaces; their palettes; and the whole-surface Clear and Blit.
#pragma once

#include "engine/3d/surface.h"
#include "engine/framework/direct3d.h"
#include "platform/display.h"

#include <cstdint>
#include <memory>

namespace Velkgen {

// Creation flags of CDirectDrawSurface::Initialize; bits 8-10 hold the texture stage.
enum DirectDrawSurfaceFlag : std::uint32_t {
    kDDSurfaceTexture = 0x1,
    kDDSurfaceSystemMemory = 0x2,
    kDDSurfaceLocalVideoMemory = 0x4,
    kDDSurfaceNonLocalVideoMemory = 0x8,
    kDDSurfaceManaged = 0x10,
    kDDSurfaceStatic = 0x20,
    kDDSurfaceDynamic = 0x40,
    kDDSurfaceDepth = 0x80,
};

// The surface refuses a direct lock, so Lock goes through a staging surface.
inline constexpr std::uint32_t kDDSurfaceStaging = 0x01000000;

// The palette of a paletted surface: a one-row surface of 4-byte entries (red, green, blue, flags) in the
// format "x8b8g8r8". Unlock sends every entry to DirectDraw.
class CDirectDrawPalette : public CSurface {
public:
    CDirectDrawPalette() = default;
    ~CDirectDrawPalette() override;

    // 0, 2, 4, 16 or 256 entries; 0 makes no DirectDraw palette. Another count throws
    // CDirectDrawException with the count as its result and an empty message.
    void Initialize(std::uint32_t entryCount);
    void Release();

    void Lock(std::uint32_t) override {}
    void Unlock() override;

    const std::shared_ptr<platform::DisplayPalette>& DirectDrawPalette() const { return palette_; }

private:
    std::unique_ptr<platform::PaletteEntry[]> entries_;
    std::shared_ptr<platform::DisplayPalette> palette_;
};

// What the creating Initialize asks DirectDraw for.
struct SurfaceCreation {
    platform::DDSurfaceDesc desc;
    bool texture = false;    // a Direct3D texture surface
    bool compressed = false; // one of "dxt1" to "dxt5"
    bool selfLoad = false;   // the texture loads itself once, to get its memory
};

// The description, capabilities and placement of a new surface. A texture without a placement flag is
// placed by the selected device's capabilities, in system memory when no device is selected.
SurfaceCreation DescribeSurfaceCreation(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                                        std::uint32_t flags, const D3DDeviceInfo* selectedDevice);

// Pixels per row from a surface description: the linear size when it carries one, else bytes x 8 / bits
// per pixel (so formats of fewer than 8 bits work too); `fallback` when the format has no bits per pixel.
std::int32_t PitchInPixels(const platform::DDSurfaceDesc& desc, std::uint32_t bitsPerPixel,
                           std::int32_t fallback);

class CDirectDrawSurface : public CSurface {
public:
    CDirectDrawSurface() = default;
    ~CDirectDrawSurface() override;

    // Creates a surface of its own (the owner bit set). Does nothing while no DirectDraw object exists.
    // Failures throw CDirectDrawException ("CDirectDrawSurface::Initialize").
    void Initialize(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                    std::uint32_t flags);
    // Wraps a surface made for someone else; releasing it releases nothing of DirectDraw's.
    void Initialize(std::shared_ptr<platform::DisplaySurface> surface);
    void Release();

    // The level is ignored. Failures throw CDirectDrawException ("CDirectDrawSurface::Lock").
    void Lock(std::uint32_t level) override;
    // Failures throw CDirectDrawException ("CDirectDrawSurface::Unlock").
    void Unlock() override;

    platform::DisplaySurface* Surface() const { return surface_.get(); }
    const std::shared_ptr<platform::DisplaySurface>& SharedSurface() const { return surface_; }
    platform::DisplayTexture* Texture() const { return texture_.get(); }
    CDirectDrawPalette& Palette() { return palette_; }

private:
    std::shared_ptr<platform::DisplaySurface> surface_;
    std::shared_ptr<platform::DisplaySurface> staging_;
    CDirectDrawPalette palette_;
    std::shared_ptr<platform::DisplayTexture> texture_;
};

// Fills the whole surface with the colour 0xAARRGGBB: in memory when it is locked, else by a colour-fill
// blit (failure: CDirectDrawException "Clear").
void Clear(CDirectDrawSurface& surface, const std::uint32_t& colour);

// Copies the whole source onto the whole destination: converting in memory when either is locked, else
// by one blit with the flags (failure: CDirectDrawException "Blit").
void Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source, std::uint32_t flags);

} // namespace Velkgen
