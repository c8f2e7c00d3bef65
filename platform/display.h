// The display shaped like DirectDraw: one driver, its display modes, surfaces in memory that lock and
// unlock, colour-fill and copy blits, flip chains, lost surfaces and their restoring, palettes, clippers,
// texture loads, and the Direct3D device list. Results are DirectDraw's codes.
//
// Surfaces are ordinary memory whatever capabilities they ask for; the capabilities are kept as asked. What
// reaches the primary surface (a flip, or a blit onto it) is presented by the back end: in a window on
// SDL2, as the last frame in memory on the headless back end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using DisplayResult = std::int32_t;

constexpr DisplayResult DisplayCode(std::uint32_t code) {
    return static_cast<DisplayResult>(code);
}

inline constexpr DisplayResult kDdOk = 0;
inline constexpr DisplayResult kDdErrGeneric = DisplayCode(0x80004005);
inline constexpr DisplayResult kDdErrInvalidParams = DisplayCode(0x80070057);
inline constexpr DisplayResult kDdErrNotInitialized = DisplayCode(0x800401F0);
inline constexpr DisplayResult kDdErrOutOfMemory = DisplayCode(0x8007000E);
inline constexpr DisplayResult kDdErrUnsupported = DisplayCode(0x80004001); // also E_NOTIMPL
inline constexpr DisplayResult kENotImpl = kDdErrUnsupported;
inline constexpr DisplayResult kENoInterface = DisplayCode(0x80004002);
inline constexpr DisplayResult kDdErrExclusiveModeAlreadySet = DisplayCode(0x88760245);
inline constexpr DisplayResult kDdErrInvalidCaps = DisplayCode(0x88760064);
inline constexpr DisplayResult kDdErrInvalidDirectDrawGuid = DisplayCode(0x88760231);
inline constexpr DisplayResult kDdErrInvalidMode = DisplayCode(0x88760078);
inline constexpr DisplayResult kDdErrInvalidObject = DisplayCode(0x88760082);
inline constexpr DisplayResult kDdErrInvalidPixelFormat = DisplayCode(0x88760091);
inline constexpr DisplayResult kDdErrInvalidRect = DisplayCode(0x88760096);
inline constexpr DisplayResult kDdErrNoDirectDrawHw = DisplayCode(0x88760233);
inline constexpr DisplayResult kDdErrNoCooperativeLevelSet = DisplayCode(0x887600D4);
inline constexpr DisplayResult kDdErrNoExclusiveMode = DisplayCode(0x887600E1);
inline constexpr DisplayResult kDdErrNotFlippable = DisplayCode(0x88760246);
inline constexpr DisplayResult kDdErrNotFound = DisplayCode(0x887600FF);
inline constexpr DisplayResult kDdErrNotLocked = DisplayCode(0x88760248);
inline constexpr DisplayResult kDdErrNotPalettized = DisplayCode(0x8876024D);
inline constexpr DisplayResult kDdErrOutOfVideoMemory = DisplayCode(0x8876017C);
inline constexpr DisplayResult kDdErrPrimarySurfaceAlreadyExists = DisplayCode(0x88760234);
inline constexpr DisplayResult kDdErrSurfaceBusy = DisplayCode(0x887601AE);
inline constexpr DisplayResult kDdErrSurfaceLost = DisplayCode(0x887601C2);
inline constexpr DisplayResult kDdErrWrongMode = DisplayCode(0x8876024B);

// Driver enumeration flags.
inline constexpr std::uint32_t kDdEnumAttachedSecondaryDevices = 0x1;
inline constexpr std::uint32_t kDdEnumDetachedSecondaryDevices = 0x2;
inline constexpr std::uint32_t kDdEnumNonDisplayDevices = 0x4;

// Display-mode enumeration flags.
inline constexpr std::uint32_t kDdedmRefreshRates = 0x1;
inline constexpr std::uint32_t kDdedmStandardVgaModes = 0x2;

// Second capability word of a driver.
inline constexpr std::uint32_t kDdCaps2CanRenderWindowed = 0x00080000;

// Cooperative levels.
inline constexpr std::uint32_t kDdsclFullscreen = 0x1;
inline constexpr std::uint32_t kDdsclAllowReboot = 0x2;
inline constexpr std::uint32_t kDdsclNormal = 0x8;
inline constexpr std::uint32_t kDdsclExclusive = 0x10;

// Which fields of a surface description are valid.
inline constexpr std::uint32_t kDdsdCaps = 0x1;
inline constexpr std::uint32_t kDdsdHeight = 0x2;
inline constexpr std::uint32_t kDdsdWidth = 0x4;
inline constexpr std::uint32_t kDdsdPitch = 0x8;
inline constexpr std::uint32_t kDdsdBackBufferCount = 0x20;
inline constexpr std::uint32_t kDdsdLpSurface = 0x800;
inline constexpr std::uint32_t kDdsdPixelFormat = 0x1000;
inline constexpr std::uint32_t kDdsdMipMapCount = 0x20000;
inline constexpr std::uint32_t kDdsdLinearSize = 0x80000;
inline constexpr std::uint32_t kDdsdTextureStage = 0x100000;

// Surface capabilities, first word.
inline constexpr std::uint32_t kDdsCapsBackBuffer = 0x4;
inline constexpr std::uint32_t kDdsCapsComplex = 0x8;
inline constexpr std::uint32_t kDdsCapsFlip = 0x10;
inline constexpr std::uint32_t kDdsCapsFrontBuffer = 0x20;
inline constexpr std::uint32_t kDdsCapsOffscreenPlain = 0x40;
inline constexpr std::uint32_t kDdsCapsPrimarySurface = 0x200;
inline constexpr std::uint32_t kDdsCapsSystemMemory = 0x800;
inline constexpr std::uint32_t kDdsCapsTexture = 0x1000;
inline constexpr std::uint32_t kDdsCapsVideoMemory = 0x4000;
inline constexpr std::uint32_t kDdsCapsZBuffer = 0x20000;
inline constexpr std::uint32_t kDdsCapsMipMap = 0x400000;
inline constexpr std::uint32_t kDdsCapsAllocOnLoad = 0x04000000;
inline constexpr std::uint32_t kDdsCapsLocalVidMem = 0x10000000;
inline constexpr std::uint32_t kDdsCapsNonLocalVidMem = 0x20000000;

// Surface capabilities, second word.
inline constexpr std::uint32_t kDdsCaps2HintDynamic = 0x4;
inline constexpr std::uint32_t kDdsCaps2HintStatic = 0x8;
inline constexpr std::uint32_t kDdsCaps2TextureManage = 0x10;
inline constexpr std::uint32_t kDdsCaps2Opaque = 0x80;

// Pixel-format flags.
inline constexpr std::uint32_t kDdpfAlphaPixels = 0x1;
inline constexpr std::uint32_t kDdpfAlpha = 0x2;
inline constexpr std::uint32_t kDdpfFourCC = 0x4;
inline constexpr std::uint32_t kDdpfPaletteIndexed4 = 0x8;
inline constexpr std::uint32_t kDdpfPaletteIndexedTo8 = 0x10;
inline constexpr std::uint32_t kDdpfPaletteIndexed8 = 0x20;
inline constexpr std::uint32_t kDdpfRgb = 0x40;
inline constexpr std::uint32_t kDdpfZBuffer = 0x400;
inline constexpr std::uint32_t kDdpfPaletteIndexed1 = 0x800;
inline constexpr std::uint32_t kDdpfPaletteIndexed2 = 0x1000;
inline constexpr std::uint32_t kDdpfZPixels = 0x2000;
inline constexpr std::uint32_t kDdpfStencilBuffer = 0x4000;
inline constexpr std::uint32_t kDdpfLuminance = 0x20000;
inline constexpr std::uint32_t kDdpfBumpLuminance = 0x40000;
inline constexpr std::uint32_t kDdpfBumpDuDv = 0x80000;
inline constexpr std::uint32_t kDdpfPaletteIndexedAny = kDdpfPaletteIndexed1 | kDdpfPaletteIndexed2 |
                                                        kDdpfPaletteIndexed4 | kDdpfPaletteIndexedTo8 |
                                                        kDdpfPaletteIndexed8;

inline constexpr std::uint32_t kDdLockWait = 0x1;

inline constexpr std::uint32_t kDdBltAsync = 0x200;
inline constexpr std::uint32_t kDdBltColorFill = 0x400;
inline constexpr std::uint32_t kDdBltWait = 0x01000000;

inline constexpr std::uint32_t kDdFlipWait = 0x1;

// BltFast flags.
inline constexpr std::uint32_t kDdBltFastNoColorKey = 0x0;
inline constexpr std::uint32_t kDdBltFastWait = 0x10;

// Surface enumeration flags.
inline constexpr std::uint32_t kDdEnumSurfacesAll = 0x1;
inline constexpr std::uint32_t kDdEnumSurfacesDoesExist = 0x40;

// Vertical-blank waits.
inline constexpr std::uint32_t kDdWaitVbBlockBegin = 0x1;
inline constexpr std::uint32_t kDdWaitVbBlockBeginEvent = 0x2;
inline constexpr std::uint32_t kDdWaitVbBlockEnd = 0x4;

// Palette capabilities.
inline constexpr std::uint32_t kDdpCaps4Bit = 0x1;
inline constexpr std::uint32_t kDdpCaps8Bit = 0x4;
inline constexpr std::uint32_t kDdpCapsAllow256 = 0x40;
inline constexpr std::uint32_t kDdpCaps1Bit = 0x100;
inline constexpr std::uint32_t kDdpCaps2Bit = 0x200;

// Direct3D device capabilities.
inline constexpr std::uint32_t kD3dDevCapsTextureVideoMemory = 0x200;
inline constexpr std::uint32_t kD3dDevCapsTextureNonLocalVidMem = 0x1000;

// The size fields the callers fill in.
inline constexpr std::uint32_t kDdPixelFormatSize = 32;
inline constexpr std::uint32_t kDdSurfaceDescSize = 124;
inline constexpr std::uint32_t kDdCapsSize = 380;
inline constexpr std::uint32_t kDdBltFxSize = 100;

// Names a driver or a Direct3D device.
struct DisplayGuid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const DisplayGuid&) const = default;
};

// A pixel format in eight 32-bit words. Several words serve more than one kind of format, so a later
// setting overwrites an earlier one: the bit count is also a depth buffer's bit depth, the red mask also
// the luminance mask, the green mask also the depth mask, the blue mask also the stencil mask.
struct DDPixelFormat {
    std::uint32_t size = kDdPixelFormatSize;
    std::uint32_t flags = 0;
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;

    std::uint32_t& ZBufferBitDepth() { return bitCount; }
    std::uint32_t& LuminanceMask() { return redMask; }
    std::uint32_t& DepthMask() { return greenMask; }
    std::uint32_t& StencilMask() { return blueMask; }
    std::uint32_t ZBufferBitDepth() const { return bitCount; }
    std::uint32_t LuminanceMask() const { return redMask; }
    std::uint32_t DepthMask() const { return greenMask; }
    std::uint32_t StencilMask() const { return blueMask; }

    bool operator==(const DDPixelFormat&) const = default;
};

struct DDSurfaceCaps {
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
    bool operator==(const DDSurfaceCaps&) const = default;
};

// What a surface is asked to be, or what it is.
struct DDSurfaceDesc {
    std::uint32_t size = kDdSurfaceDescSize;
    std::uint32_t flags = 0; // kDdsd*: which fields are valid
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::int32_t pitch = 0;       // bytes from one row to the next
    std::uint32_t linearSize = 0; // bytes of a block-compressed surface
    std::uint32_t backBufferCount = 0;
    std::uint32_t mipMapCount = 0;
    std::uint32_t refreshRate = 0;
    std::uint32_t textureStage = 0;
    void* surface = nullptr; // the pixels, while locked
    DDPixelFormat pixelFormat;
    DDSurfaceCaps caps;
};

// A driver's capabilities; only what the engine reads of them.
struct DDCaps {
    std::uint32_t size = 0;
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
};

struct DDBltFx {
    std::uint32_t size = kDdBltFxSize;
    std::uint32_t fillColor = 0; // a pixel value of the destination's format
};

// A rectangle with exclusive right and bottom edges.
struct DisplayRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const DisplayRect&) const = default;
};

// One colour of a palette: red, green, blue and flags, one byte each in that order.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// What a Direct3D device can do; only what the engine reads. Flags 0 mark a device without hardware.
struct D3DDeviceDesc {
    std::uint32_t flags = 0;
    std::uint32_t devCaps = 0;
};

// The window a device works for, as the window layer names it. The display only keeps it.
using WindowHandle = const void*;

class DisplaySurface;
class DisplayPalette;
class DisplayClipper;
class DisplayTexture;
class Direct3D;
struct DisplayDeviceState;
struct DisplaySurfaceState;

using DisplayModeCallback = std::function<bool(const DDSurfaceDesc& mode)>;

// The DirectDraw object of a driver.
class DisplayDevice {
public:
    explicit DisplayDevice(std::shared_ptr<DisplayDeviceState> state);
    ~DisplayDevice();
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;

    // Both records must carry the size kDdCapsSize.
    DisplayResult GetCaps(DDCaps* hardware, DDCaps* emulation);
    // Calls back once per mode, in the driver's order; with kDdedmRefreshRates once per refresh rate of a
    // mode, else once per size and format. False from the callback stops.
    DisplayResult EnumDisplayModes(std::uint32_t flags, const DisplayModeCallback& callback);
    DisplayResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    // One of the listed modes; refresh 0 takes any rate. Every surface is lost by a mode change.
    DisplayResult SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                                 std::uint32_t refreshRate, std::uint32_t flags);
    DisplayResult TestCooperativeLevel();
    DisplayResult RestoreAllSurfaces();
    DisplayResult CreateSurface(const DDSurfaceDesc& desc, std::shared_ptr<DisplaySurface>* surface);
    // The entries are copied; their number follows from the capabilities (2, 4, 16 or 256).
    DisplayResult CreatePalette(std::uint32_t caps, const PaletteEntry* entries,
                                std::shared_ptr<DisplayPalette>* palette);
    DisplayResult CreateClipper(std::shared_ptr<DisplayClipper>* clipper);
    DisplayResult QueryDirect3D(std::shared_ptr<Direct3D>* direct3D);
    // Returns at the display's next vertical blank, its beginning or its end alike (a frame's time at
    // most); the headless back end returns at once. The event form is not supported.
    DisplayResult WaitForVerticalBlank(std::uint32_t flags, const void* event);
    // Calls back once per surface of the device that still exists, each with its description, in the
    // order they were made; false from the callback stops. Only kDdEnumSurfacesAll with
    // kDdEnumSurfacesDoesExist is supported.
    using SurfaceCallback =
        std::function<bool(const std::shared_ptr<DisplaySurface>& surface, const DDSurfaceDesc& desc)>;
    DisplayResult EnumSurfaces(std::uint32_t flags, const SurfaceCallback& callback);

private:
    std::shared_ptr<DisplayDeviceState> state_;
};

class DisplaySurface {
public:
    explicit DisplaySurface(std::shared_ptr<DisplaySurfaceState> state);
    ~DisplaySurface();
    DisplaySurface(const DisplaySurface&) = delete;
    DisplaySurface& operator=(const DisplaySurface&) = delete;

    // Locks the whole surface (no rectangle is taken): the description gets the pixels and the pitch, or
    // the linear size of a block-compressed surface.
    DisplayResult Lock(DDSurfaceDesc* desc, std::uint32_t flags);
    DisplayResult Unlock();
    DisplayResult GetSurfaceDesc(DDSurfaceDesc* desc);
    // Copies the source rectangle onto the destination rectangle (the whole surfaces when null), stretching
    // when their sizes differ; both in one format. With kDdBltColorFill the effects record's fill colour
    // fills the destination rectangle instead. A destination rectangle is clipped to the surface when a
    // clipper is set, else it must lie inside.
    DisplayResult Blt(const DisplayRect* destination, DisplaySurface* source, const DisplayRect* sourceRect,
                      std::uint32_t flags, const DDBltFx* fx);
    // On the front of a flip chain: the back buffers' memory moves one place forward and the new front is
    // presented.
    DisplayResult Flip(DisplaySurface* override, std::uint32_t flags);
    // Copies the source rectangle (the whole source when null) unstretched with its top-left corner at
    // (x, y), which must lie inside this surface; kDdBltFastWait waits as kDdBltWait does for Blt.
    DisplayResult BltFast(std::uint32_t x, std::uint32_t y, DisplaySurface* source, const DisplayRect* sourceRect,
                          std::uint32_t flags);
    // The first back buffer of a flip chain (caps kDdsCapsBackBuffer).
    DisplayResult GetAttachedSurface(const DDSurfaceCaps& caps, std::shared_ptr<DisplaySurface>* surface);
    // kDdErrSurfaceLost when lost, else kDdOk.
    DisplayResult IsLost();
    DisplayResult Restore();
    DisplayResult SetPalette(const std::shared_ptr<DisplayPalette>& palette);
    DisplayResult SetClipper(const std::shared_ptr<DisplayClipper>& clipper);
    // The Direct3D texture of a texture surface.
    DisplayResult QueryTexture(std::shared_ptr<DisplayTexture>* texture);

private:
    friend class DisplayTexture;
    std::shared_ptr<DisplaySurfaceState> state_;
};

class DisplayPalette {
public:
    DisplayPalette(std::uint32_t caps, const PaletteEntry* entries, std::uint32_t count);
    DisplayResult SetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                             const PaletteEntry* entries);
    DisplayResult GetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                             PaletteEntry* entries) const;
    std::uint32_t Caps() const { return caps_; }
    std::uint32_t EntryCount() const { return static_cast<std::uint32_t>(entries_.size()); }

private:
    std::uint32_t caps_;
    std::vector<PaletteEntry> entries_;
};

class DisplayClipper {
public:
    DisplayResult SetHWnd(std::uint32_t flags, WindowHandle window);
    WindowHandle Window() const { return window_; }

private:
    WindowHandle window_ = nullptr;
};

// The Direct3D face of a texture surface.
class DisplayTexture {
public:
    explicit DisplayTexture(std::shared_ptr<DisplaySurfaceState> surface);
    // Copies the source texture's pixels into this one; the same size and format. Loading a texture from
    // itself gives an allocate-on-load surface its memory.
    DisplayResult Load(DisplayTexture& source);

private:
    std::shared_ptr<DisplaySurfaceState> surface_;
};

using Direct3DDeviceCallback =
    std::function<bool(const DisplayGuid* guid, const char* description, const char* name,
                       const D3DDeviceDesc* hardware, const D3DDeviceDesc* emulation)>;

// The Direct3D object of a driver: the devices it offers.
class Direct3D {
public:
    explicit Direct3D(std::shared_ptr<DisplayDeviceState> state);
    // Calls back once per device the back end lists, in order; false from the callback stops.
    DisplayResult EnumDevices(const Direct3DDeviceCallback& callback);

private:
    std::shared_ptr<DisplayDeviceState> state_;
};

using DisplayDriverCallback =
    std::function<bool(const DisplayGuid* guid, const char* description, const char* name)>;

// Lists the display drivers: the one driver "display", without a guid.
DisplayResult DirectDrawEnumerate(const DisplayDriverCallback& callback, std::uint32_t flags);

// Creates the DirectDraw object of the driver (the primary display without a guid).
DisplayResult DirectDrawCreate(const DisplayGuid* guid, std::shared_ptr<DisplayDevice>* device);

// The DirectX version the back end offers: 0x600 when its video starts, else 0.
std::uint32_t DisplayDirectXVersion();

} // namespace platform
