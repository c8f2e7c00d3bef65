/*
 * Puts DirectDraw surfaces and palettes behind the fields and virtual calls of CSurface. The
 * creating Initialize builds a request with DescribeSurfaceCreation, has the surface made, and
 * then fills the base fields from what DirectDraw reports back. Lock publishes the memory in
 * pixels and pitch, and Unlock returns it, by way of a temporary staging surface when the texture
 * cannot be locked directly. Both Initialize functions begin with Release, so an object can be
 * used again. Clear and Blit work in memory on locked surfaces and otherwise leave the job to a
 * DirectDraw blit.
 */
#include "engine/framework/direct_draw_surface.h"

#include "engine/3d/convert.h"
#include "engine/3d/draw.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/directx_error.h"
#include "platform/x86.h"

#include <utility>

namespace Velkgen {

namespace {

CDirectDrawInit surfaceLayerInit;

constexpr std::uint32_t kFirstCompressedFormat = 177; // "dxt1"
constexpr std::uint32_t kLastCompressedFormat = 181;  // "dxt5"
constexpr std::uint32_t kPaletteEntryFormat = 151;    // "x8b8g8r8"

// Builds each named format from 177 to 181, both included, and compares it with the given one.
bool IsCompressed(const CPixelFormat& format) {
    for (std::uint32_t id = kFirstCompressedFormat; id <= kLastCompressedFormat; ++id)
        if (format == CPixelFormat().SetNamed(id))
            return true;
    return false;
}

// Placement of a texture that names none, by what the device can texture from.
std::uint32_t DevicePlacement(const D3DDeviceInfo* device) {
    if (device == nullptr)
        return platform::kDdsCapsSystemMemory;
    // The hardware description counts only when its flags are not 0; a device without hardware is
    // judged by its emulation.
    const std::uint32_t caps =
        device->hardware.flags != 0 ? device->hardware.devCaps : device->emulation.devCaps;
    // Tested first, so a device that can texture from both kinds of video memory gets the
    // non-local one.
    if ((caps & platform::kD3dDevCapsTextureNonLocalVidMem) != 0)
        return platform::kDdsCapsNonLocalVidMem | platform::kDdsCapsVideoMemory;
    if ((caps & platform::kD3dDevCapsTextureVideoMemory) != 0)
        return platform::kDdsCapsLocalVidMem | platform::kDdsCapsVideoMemory;
    return platform::kDdsCapsSystemMemory;
}

// Turns a missing DirectDraw object into an exception that carries the caller's context, so
// callers can work with a reference.
platform::DisplayDevice& DirectDrawOrThrow(const char* context) {
    platform::DisplayDevice* device = CDirectDraw::DirectDrawObject();
    if (device == nullptr)
        ThrowDirectDrawError(context, platform::kDdErrNotInitialized);
    return *device;
}

platform::DisplaySurface& SurfaceOrThrow(const CDirectDrawSurface& surface, const char* context) {
    if (surface.Surface() == nullptr)
        ThrowDirectDrawError(context, platform::kDdErrInvalidObject);
    return *surface.Surface();
}

} // namespace

SurfaceCreation DescribeSurfaceCreation(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                                        std::uint32_t flags, const D3DDeviceInfo* selectedDevice) {
    SurfaceCreation creation;
    platform::DDSurfaceDesc& desc = creation.desc;
    desc.flags =
        platform::kDdsdCaps | platform::kDdsdHeight | platform::kDdsdWidth | platform::kDdsdPixelFormat;
    desc.width = width;
    desc.height = height;
    desc.mipMapCount = 1;
    desc.pixelFormat = ToDDPixelFormat(format);
    // Flags 0x301 give stage 3 for a texture. The field counts only when kDdsdTextureStage is set
    // as well, which the texture branch below does.
    desc.textureStage = (flags >> 8) & 7;
    creation.texture = (flags & kDDSurfaceTexture) != 0;
    creation.compressed = IsCompressed(format);
    // Goes together with kDdsCapsAllocOnLoad below: an uncompressed texture gets both, any other
    // surface neither.
    creation.selfLoad = creation.texture && !creation.compressed;

    std::uint32_t& caps = desc.caps.caps;
    std::uint32_t& caps2 = desc.caps.caps2;
    // A compressed format takes the texture branch even without kDDSurfaceTexture.
    // creation.texture then stays false, so Initialize asks for no texture interface.
    if (!creation.texture && !creation.compressed) {
        caps = platform::kDdsCapsOffscreenPlain;
    } else {
        desc.flags |= platform::kDdsdMipMapCount | platform::kDdsdTextureStage;
        caps = platform::kDdsCapsComplex | platform::kDdsCapsTexture | platform::kDdsCapsMipMap;
        if (!creation.compressed)
            caps |= platform::kDdsCapsAllocOnLoad;
    }
    if ((flags & kDDSurfaceDepth) != 0 || format.Has(kPixelDepth))
        caps |= platform::kDdsCapsZBuffer;

    // The first matching flag wins, in the order managed, local, non-local, system: managed and
    // local together (0x14) give a managed surface. Without a placement flag a plain surface goes
    // to system memory, and only a texture gets as far as DevicePlacement.
    if ((flags & kDDSurfaceManaged) != 0) {
        caps |= platform::kDdsCapsTexture;
        caps2 |= platform::kDdsCaps2TextureManage;
    } else if ((flags & kDDSurfaceLocalVideoMemory) != 0) {
        caps |= platform::kDdsCapsLocalVidMem | platform::kDdsCapsVideoMemory;
    } else if ((flags & kDDSurfaceNonLocalVideoMemory) != 0) {
        caps |= platform::kDdsCapsNonLocalVidMem | platform::kDdsCapsVideoMemory;
    } else if ((flags & kDDSurfaceSystemMemory) != 0 || !creation.texture) {
        caps |= platform::kDdsCapsSystemMemory;
    } else {
        caps |= DevicePlacement(selectedDevice);
    }

    // The hints are for textures alone; on a plain surface the static and dynamic flags have no
    // effect here.
    if (creation.texture) {
        if ((flags & kDDSurfaceStatic) != 0)
            caps2 |= platform::kDdsCaps2HintStatic;
        if ((flags & kDDSurfaceDynamic) != 0)
            caps2 |= platform::kDdsCaps2HintDynamic;
        if ((flags & kDDSurfaceDepth) != 0)
            caps2 |= platform::kDdsCaps2Opaque;
    }
    return creation;
}

std::int32_t PitchInPixels(const platform::DDSurfaceDesc& desc, std::uint32_t bitsPerPixel,
                           std::int32_t fallback) {
    // Comes first and is returned unscaled, so a caller that wants the pitch in bytes converted
    // must clear this flag, as the wrapping Initialize does.
    if ((desc.flags & platform::kDdsdLinearSize) != 0)
        return static_cast<std::int32_t>(desc.linearSize);
    if (bitsPerPixel == 0)
        return fallback;
    // A pitch of 1280 bytes gives 640 pixels at 16 bits and 2560 at 4 bits. The product is formed
    // in 64 bits so that it cannot overflow.
    return static_cast<std::int32_t>(std::int64_t{desc.pitch} * 8 / bitsPerPixel);
}

// Palettes.

CDirectDrawPalette::~CDirectDrawPalette() {
    Release();
}

void CDirectDrawPalette::Initialize(std::uint32_t entryCount) {
    Release();
    Init(entryCount, 1, CPixelFormat().SetNamed(kPaletteEntryFormat), 0, 0, 1);
    // make_unique sets every entry to zero, so the palette starts blank until an Unlock sends real
    // colours.
    entries_ = std::make_unique<platform::PaletteEntry[]>(entryCount);
    // The entries stay in ordinary memory at a fixed place, which is why Lock has nothing to do.
    pixels = entries_.get();
    std::uint32_t caps = 0;
    switch (entryCount) {
    case 0:
        // Leaves before a DirectDraw object is needed, so an empty palette can be set up without
        // one.
        return;
    case 2:
        caps = platform::kDdpCaps1Bit;
        break;
    case 4:
        caps = platform::kDdpCaps2Bit;
        break;
    case 16:
        caps = platform::kDdpCaps4Bit;
        break;
    case 256:
        caps = platform::kDdpCaps8Bit | platform::kDdpCapsAllow256;
        break;
    default:
        ThrowDirectDrawError("CDirectDrawPalette::Initialize", static_cast<HRESULT>(entryCount));
    }
    platform::DisplayDevice& device = DirectDrawOrThrow("CDirectDrawPalette::Initialize");
    if (const HRESULT r = device.CreatePalette(caps, entries_.get(), &palette_); r != 0)
        ThrowDirectDrawError("CDirectDrawPalette::Initialize", r);
}

void CDirectDrawPalette::Release() {
    entries_.reset();
    palette_.reset();
    Reset();
}

void CDirectDrawPalette::Unlock() {
    // The width is the number of entries, so the whole palette is sent, however little of it
    // changed. A palette of 0 entries has no DirectDraw object and sends nothing.
    if (palette_ != nullptr)
        palette_->SetEntries(0, 0, width, entries_.get());
}

// Surfaces.

CDirectDrawSurface::~CDirectDrawSurface() {
    try {
        Release();
    } catch (...) {
        // An unlock that fails while the surface goes away has nothing left to report to.
    }
}

void CDirectDrawSurface::Initialize(std::uint32_t w, std::uint32_t h, const CPixelFormat& f,
                                    std::uint32_t fl) {
    static constexpr const char* kContext = "CDirectDrawSurface::Initialize";
    // Comes before the test for a device, so without DirectDraw the object ends up empty instead
    // of keeping its old surface.
    Release();
    platform::DisplayDevice* device = CDirectDraw::DirectDrawObject();
    if (device == nullptr)
        return;
    const SurfaceCreation creation = DescribeSurfaceCreation(w, h, f, fl, CDirect3D::SelectedDevice());
    if (const HRESULT r = device->CreateSurface(creation.desc, &surface_); r != 0)
        ThrowDirectDrawError(kContext, r);
    if (creation.texture) {
        if (const HRESULT r = surface_->QueryTexture(&texture_); r != 0)
            ThrowDirectDrawError(kContext, r);
        // kDdsCapsAllocOnLoad puts off the memory until a load, so this has to come before the
        // trial lock below.
        if (creation.selfLoad)
            if (const HRESULT r = texture_->Load(*texture_); r != 0)
                ThrowDirectDrawError(kContext, r);
    }
    // DirectDraw may grant something other than what was asked for, so size and format are read
    // back from the finished surface.
    platform::DDSurfaceDesc real;
    real.flags = platform::kDdsdCaps | platform::kDdsdHeight | platform::kDdsdWidth | platform::kDdsdPitch |
                 platform::kDdsdPixelFormat;
    if (const HRESULT r = surface_->GetSurfaceDesc(&real); r != 0)
        ThrowDirectDrawError(kContext, r);
    const CPixelFormat converted = FromDDPixelFormat(real.pixelFormat);
    // The top four bits of the caller's flags are dropped and the owner bit is added, which
    // Release tests later.
    Init(real.width, real.height, converted, PitchInPixels(real, f.bitsPerPixel, 0),
         (fl & 0x0FFFFFFF) | kSurfaceOwnsMemory, 1);

    // Decided by the format DirectDraw granted, not the requested one. The count is 2 to the power
    // of the bits: 4 bits make 16 entries and 8 bits make 256.
    if (converted.Has(kPixelPaletted)) {
        palette_.Initialize(x86::Shl(1, converted.bitsPerPixel));
        surface_->SetPalette(palette_.DirectDrawPalette());
    }
    if (creation.texture) {
        platform::DDSurfaceDesc locked;
        locked.flags = platform::kDdsdPitch | platform::kDdsdLpSurface;
        // A trial lock. Only kENotImpl sets the staging flag, which Lock and Unlock test from then
        // on.
        if (surface_->Lock(&locked, platform::kDdLockWait) == platform::kENotImpl)
            flags |= kDDSurfaceStaging;
        else
            surface_->Unlock();
    }
}

void CDirectDrawSurface::Initialize(std::shared_ptr<platform::DisplaySurface> surface) {
    Release();
    surface_ = std::move(surface);
    platform::DDSurfaceDesc desc;
    desc.flags = platform::kDdsdCaps | platform::kDdsdHeight | platform::kDdsdWidth | platform::kDdsdPitch |
                 platform::kDdsdPixelFormat;
    // The pointer has already been moved in, so a null one is caught here and throws
    // kDdErrInvalidObject.
    if (const HRESULT r = SurfaceOrThrow(*this, "CDirectDrawSurface::Initialize").GetSurfaceDesc(&desc);
        r != 0)
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", r);
    const CPixelFormat converted = FromDDPixelFormat(desc.pixelFormat);
    // With the linear-size flag cleared, PitchInPixels works from the pitch in bytes.
    platform::DDSurfaceDesc pitchOnly = desc;
    pitchOnly.flags &= ~platform::kDdsdLinearSize;
    Init(desc.width, desc.height, converted, PitchInPixels(pitchOnly, converted.bitsPerPixel, 0), 0, 1);
}

void CDirectDrawSurface::Release() {
    if (pitch != 0) {
        // Has to come before the resets, because Unlock throws when surface_ is null. If it
        // throws, the rest of Release does not run.
        if ((flags & kSurfaceLockBits) != 0)
            Unlock();
        if ((flags & kSurfaceOwnsMemory) != 0) {
            // What was obtained for the surface goes before the surface itself.
            texture_.reset();
            palette_.Release();
            surface_.reset();
        }
    }
    // A wrapped surface is only let go of: DirectDraw's own reference keeps it.
    surface_.reset();
    staging_.reset();
    texture_.reset();
    Reset();
}

void CDirectDrawSurface::Lock(std::uint32_t) {
    static constexpr const char* kContext = "CDirectDrawSurface::Lock";
    platform::DisplaySurface& surface = SurfaceOrThrow(*this, kContext);
    platform::DDSurfaceDesc desc;
    desc.flags = platform::kDdsdPitch | platform::kDdsdLpSurface;
    if ((flags & kDDSurfaceStaging) == 0) {
        if (const HRESULT r = surface.Lock(&desc, platform::kDdLockWait); r != 0)
            ThrowDirectDrawError(kContext, r);
    } else {
        // A new system-memory surface of the same size and format is made at each such Lock.
        // Nothing copies the texture's present pixels into it, so whoever locks must write the
        // whole surface.
        platform::DDSurfaceDesc staging;
        staging.flags =
            platform::kDdsdCaps | platform::kDdsdHeight | platform::kDdsdWidth | platform::kDdsdPixelFormat;
        staging.width = width;
        staging.height = height;
        staging.pixelFormat = ToDDPixelFormat(format);
        staging.caps.caps = platform::kDdsCapsSystemMemory | platform::kDdsCapsTexture;
        if (const HRESULT r = DirectDrawOrThrow(kContext).CreateSurface(staging, &staging_); r != 0)
            ThrowDirectDrawError(kContext, r);
        if (const HRESULT r = staging_->Lock(&desc, platform::kDdLockWait); r != 0)
            ThrowDirectDrawError(kContext, r);
    }
    pixels = desc.surface;
    // The old pitch is the fallback, so a format without bits per pixel keeps the value it had.
    pitch = PitchInPixels(desc, format.bitsPerPixel, pitch);
}

void CDirectDrawSurface::Unlock() {
    static constexpr const char* kContext = "CDirectDrawSurface::Unlock";
    platform::DisplaySurface& surface = SurfaceOrThrow(*this, kContext);
    // Without the staging flag, or with no staging surface at hand, the surface itself is
    // unlocked.
    if ((flags & kDDSurfaceStaging) == 0 || staging_ == nullptr) {
        if (const HRESULT r = surface.Unlock(); r != 0)
            ThrowDirectDrawError(kContext, r);
        return;
    }
    // The staging surface is unlocked before Load reads it, so that the written pixels are
    // complete.
    if (const HRESULT r = staging_->Unlock(); r != 0)
        ThrowDirectDrawError(kContext, r);
    std::shared_ptr<platform::DisplayTexture> written;
    staging_->QueryTexture(&written);
    // Load copies the staged pixels into the real texture; if either interface is missing, the
    // copy is left out.
    if (written != nullptr && texture_ != nullptr)
        texture_->Load(*written);
    // Dropped after each use, since the next Lock makes its own.
    staging_.reset();
}

void Clear(CDirectDrawSurface& surface, const std::uint32_t& colour) {
    // DirectDraw refuses to blit to a locked surface, so a locked one is filled through its
    // memory.
    if (surface.IsLocked()) {
        ClearSurface(surface, colour);
        return;
    }
    platform::DDBltFx fx;
    // A colour fill takes the value in the surface's own pixel format, so the colour is packed
    // first.
    fx.fillColor = PackColor(surface.format, colour);
    if (const HRESULT r =
            SurfaceOrThrow(surface, "Clear")
                .Blt(nullptr, nullptr, nullptr, platform::kDdBltColorFill | platform::kDdBltWait, &fx);
        r != 0)
        ThrowDirectDrawError("Clear", r);
}

void Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source, std::uint32_t flags) {
    if (destination.IsLocked() || source.IsLocked()) {
        ConvertSurface(destination, source);
        return;
    }
    platform::DisplaySurface& to = SurfaceOrThrow(destination, "Blit");
    platform::DisplaySurface& from = SurfaceOrThrow(source, "Blit");
    // Null rectangles stand for the whole of both surfaces, so DirectDraw stretches the picture
    // when their sizes differ.
    if (const HRESULT r = to.Blt(nullptr, &from, nullptr, flags, nullptr); r != 0)
        ThrowDirectDrawError("Blit", r);
}

} // namespace Velkgen
