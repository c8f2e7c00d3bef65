// Inside the platform layer: what a back end gives the display. The surfaces are the same memory on both
// back ends; a back end lists the modes and Direct3D devices, shows what reaches the primary surface, and
// (headless) records calls and answers with injected failures.
#pragma once

#include "platform/display.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The device and surface calls, for the headless back end's failure injection.
enum class DisplayCall {
    EnumerateDrivers,
    CreateDevice,
    GetCaps,
    EnumDisplayModes,
    SetCooperativeLevel,
    SetDisplayMode,
    TestCooperativeLevel,
    RestoreAllSurfaces,
    CreateSurface,
    CreatePalette,
    CreateClipper,
    QueryDirect3D,
    EnumDevices,
    Lock,
    Unlock,
    GetSurfaceDesc,
    Blt,
    Flip,
    GetAttachedSurface,
    Restore,
    SetPalette,
    SetClipper,
    QueryTexture,
    LoadTexture,
    SetEntries,
    WaitForVerticalBlank,
};

// A display mode of the driver at one refresh rate.
struct DisplayModeInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DDPixelFormat format;
    std::uint32_t refreshRate = 60;
};

// The 16-bit pixel formats of the display modes.
DDPixelFormat Rgb565Format();
DDPixelFormat Rgb555Format();

// 640x480 and 800x600, each in r5g5b5 and then in r5g6b5, at 60 Hz.
std::vector<DisplayModeInfo> DefaultDisplayModes();

// One Direct3D device as a back end reports it; a missing part is reported as null.
struct Direct3DDeviceEntry {
    std::optional<DisplayGuid> guid;
    std::string description;
    std::string name;
    std::optional<D3DDeviceDesc> hardware;
    std::optional<D3DDeviceDesc> emulation;
};

// The engine's own software renderer, as a device without hardware.
std::vector<Direct3DDeviceEntry> DefaultDirect3DDevices();

// A picture handed to the back end to show: rows `pitch` bytes apart.
struct DisplayFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DDPixelFormat format;
    std::int32_t pitch = 0;
    const std::uint8_t* pixels = nullptr;
    // Frames presented from the primary surface's memory are numbered (`serial`; 0: not numbered). When
    // the memory held, before this frame's rows were written, the frame numbered `since` (0: not known),
    // `rowsChanged` has a byte for each of this frame's rows, nonzero where the row may differ from that
    // frame's: a row marked 0 is the same as it was.
    std::uint64_t serial = 0;
    std::uint64_t since = 0;
    const std::uint8_t* rowsChanged = nullptr;
};

class DisplayOutput {
public:
    virtual ~DisplayOutput() = default;
    DisplayOutput(const DisplayOutput&) = delete;
    DisplayOutput& operator=(const DisplayOutput&) = delete;

    // Runs before every device and surface call; a failure injected by a test is answered here.
    virtual DisplayResult BeforeCall(DisplayCall call) {
        (void)call;
        return kDdOk;
    }

    virtual std::string DriverDescription() const = 0;
    virtual bool CanRenderWindowed() const { return true; }
    virtual std::vector<DisplayModeInfo> Modes() const { return DefaultDisplayModes(); }
    virtual std::vector<Direct3DDeviceEntry> Direct3DDevices() const { return DefaultDirect3DDevices(); }
    // The size of the desktop that a windowed primary surface covers.
    virtual void DesktopSize(std::uint32_t* width, std::uint32_t* height) const {
        *width = 1024;
        *height = 768;
    }

    // The device's cooperative level changed.
    virtual void CooperativeLevel(WindowHandle window, std::uint32_t flags) {
        (void)window;
        (void)flags;
    }
    // Shows the frame; waits for the display's retrace first when asked to.
    virtual void Present(const DisplayFrame& frame, bool waitForRetrace) = 0;
    // Returns at the display's next retrace; at once where there is no display to wait for.
    virtual void WaitForRetrace() {}

    // Records for the tests: what a surface was asked to be, how it was locked, a texture load.
    virtual void SurfaceCreated(const DDSurfaceDesc& requested) { (void)requested; }
    virtual void SurfaceLocked(std::uint32_t flags) { (void)flags; }
    virtual void TextureLoaded() {}

    // Every device made on this output keeps its place here, so that all their surfaces can be lost at once
    // (as when another program takes the display).
    void AddDevice(const std::shared_ptr<DisplayDeviceState>& device);
    void LoseAllSurfaces();
    // The surfaces were lost: what the display showed may be gone with them.
    virtual void SurfacesLost() {}

protected:
    DisplayOutput() = default;

private:
    std::vector<std::weak_ptr<DisplayDeviceState>> devices_;
};

// A DirectDraw object that presents on the given output.
std::shared_ptr<DisplayDevice> MakeDisplayDevice(std::shared_ptr<DisplayOutput> output);

// Each back end opens its output for a new device; devices made while one is open share it.
namespace sdl_display {
DisplayResult OpenOutput(std::shared_ptr<DisplayOutput>* output);
std::uint32_t DirectXVersion();
} // namespace sdl_display

namespace headless_display {
DisplayResult OpenOutput(std::shared_ptr<DisplayOutput>* output);
std::uint32_t DirectXVersion();
} // namespace headless_display

} // namespace platform
