// The headless display: surfaces in memory, presented frames kept for the tests (and, with
// VELKGEN_FRAMES_DIR set, written there as numbered PNG files), the driver's modes and Direct3D devices
// as the tests set them, and failure injection for every call.
#pragma once

#include "platform/display.h"
#include "platform/display_output.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A presented picture, rows without gaps.
struct CapturedFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DDPixelFormat format;
    std::vector<std::uint8_t> pixels;
    // What the frame told of the one presented from the same memory before it (DisplayFrame): its
    // number, that one's, and a byte a row, nonzero where the row may have changed (empty when not told).
    std::uint64_t serial = 0;
    std::uint64_t since = 0;
    std::vector<std::uint8_t> rowsChanged;

    std::uint32_t BytesPerPixel() const { return format.bitCount / 8; }
    // The pixel value at (x, y), read little-endian.
    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const;
    // The pixel as 0xRRGGBB, each channel widened to 8 bits by repeating its top bits.
    std::uint32_t Rgb(std::uint32_t x, std::uint32_t y) const;
    // Every pixel as Rgb gives it, three bytes (red, green, blue) a pixel, top row first, into rgb (whose
    // buffer is kept when it is large enough).
    void ToRgb(std::vector<std::uint8_t>& rgb) const;
};

class HeadlessDisplay {
public:
    // Back to the defaults: the default modes and Direct3D devices, windowed rendering possible, the
    // version the back end finds, no failures pending, nothing presented or recorded.
    static void Reset();

    // The driver's modes, in the order it lists them.
    static void SetModes(std::vector<DisplayModeInfo> modes);
    static void SetDirect3DDevices(std::vector<Direct3DDeviceEntry> devices);
    static void SetCanRenderWindowed(bool can);
    // The version DisplayDirectXVersion reports; nothing gives the back end's own answer (0x600).
    static void ForceDirectXVersion(std::optional<std::uint32_t> version);

    // The next `times` calls of that kind fail with the result, after `after` more of them succeed.
    static void FailNext(DisplayCall call, DisplayResult result, int times = 1, int after = 0);
    // Every surface of every device is lost (as when another program takes the display).
    static void LoseAllSurfaces();

    // How many frames were presented (flips and blits onto the primary surface).
    static int PresentCount();
    // The last presented frame, if any.
    static std::optional<CapturedFrame> LastFrame();
    // Writes the last presented frame as an 8-bit RGB PNG file; false when there is none or it cannot be
    // written.
    static bool WriteLastFramePng(const std::string& path);

    // Every surface description asked for, in order, whether the creation succeeded or not.
    static std::vector<DDSurfaceDesc> CreatedSurfaces();
    // The flags of the last surface lock asked for.
    static std::uint32_t LastLockFlags();
    static int TextureLoads();
    // The window and flags of the last cooperative level set.
    static WindowHandle CooperativeWindow();
    static std::uint32_t CooperativeFlags();
};

// Writes a frame as an 8-bit RGB PNG file; false when nothing was written, with error (when given) set to
// the system's error when the file could not be.
bool WriteFramePng(const CapturedFrame& frame, const std::string& path, int* error = nullptr);

} // namespace platform
