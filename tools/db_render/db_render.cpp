/*
 * Brings up a headless display and the 3D layer on it, draws database instances into the render
 * surface, and reads that surface back as raw pixels, RGB bytes or a PNG. The constructor and
 * destructor bracket changes to global state: the display, the CPU class and the depth buffer
 * pointer. DrawFrame leaves its picture in the surface, and Pixels is the one reader of it, on
 * which Rgb and WritePng build.
 */
#include "tools/db_render/db_render.h"

#include "engine/3d/draw.h"
#include "engine/base/display.h"
#include "engine/framework/cpu_class.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_version.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"

#include <cstring>
#include <deque>
#include <stdexcept>

namespace Velkgen::Tools {

// The CPU class is saved in the initialiser list, before the body sets it to 0, so that the
// destructor can put it back.
DbRenderer::DbRenderer() : savedCpuClass_(CpuClass) {
    platform::HeadlessDisplay::Reset();
    ProbeDXVersion();
    platform::HeadlessDisplay::SetModes({{kDbRenderWidth, kDbRenderHeight, platform::Rgb565Format(), 60}});
    TolDisplay_SetStartScreen(kDbRenderWidth, kDbRenderHeight, false);
    if (!TolDisplay_CheckDriver("display"))
        throw std::runtime_error("no headless display driver");
    window_ = std::make_unique<CDirectDrawWindow>();
    window_->Open(kDbRenderWidth, kDbRenderHeight, CPixelFormat().SetNamed(kFormatR5G6B5), 2,
                  CPixelFormat().SetNamed(kFormatD16), "Tolvaren 2");
    TolDisplay_SetDisplayFormat(kFormatR5G6B5);
    Tol3D_TextureFormat = CPixelFormat().SetNamed(kFormatR5G6B5);
    // The plain C rasterizers give the same pixels on any processor.
    CpuClass = 0;
    rasterizerTR.SetCpuClass(0);
    Tol3D_MainInit();
    p_zbufTR = &zbufTR;
}

// The window goes before DriverEnd, as it was opened on that driver.
DbRenderer::~DbRenderer() {
    p_zbufTR = nullptr;
    window_.reset();
    CDirectDraw::DriverEnd();
    platform::HeadlessDisplay::Reset();
    CpuClass = savedCpuClass_;
    rasterizerTR.SetCpuClass(savedCpuClass_);
}

void DbRenderer::DrawFrame(DataBaseInstance& instance) {
    CSurface& target = TolDisplay_GetRenderSurface();
    {
        // The inner scopes end each lock before the database draw starts.
        SurfaceLock lock(target, kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < target.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(target.Row(y));
            for (std::uint32_t x = 0; x < target.width; ++x)
                row[x] = kDbRenderBackground;
        }
    }
    {
        SurfaceLock lock(zbufTR, kSurfaceLockWrite);
        // Bytes of pixels in one row: 16-bit depth at width 640 gives 2 * 640 = 1280.
        const std::uint32_t bytes = zbufTR.format.bitsPerPixel / 8 * zbufTR.width;
        for (std::uint32_t y = 0; y < zbufTR.height; ++y)
            std::memset(zbufTR.Row(y), 0, bytes);
    }
    Tol3D_draw_DataBase(&instance);
}

std::vector<std::uint16_t> DbRenderer::Pixels() const {
    CSurface& target = TolDisplay_GetRenderSurface();
    SurfaceLock lock(target, kSurfaceLockRead);
    std::vector<std::uint16_t> pixels;
    pixels.reserve(std::size_t{target.width} * target.height);
    for (std::uint32_t y = 0; y < target.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(target.Row(y));
        pixels.insert(pixels.end(), row, row + target.width);
    }
    return pixels;
}

std::vector<std::uint8_t> DbRenderer::Rgb() const {
    std::vector<std::uint8_t> rgb;
    for (const std::uint16_t p : Pixels()) {
        // The top bits are repeated in the low ones, so full scale reaches 255: red 31 gives 248 |
        // 7. The background 0x2104 splits into 4, 8, 4 and becomes 33, 32, 33.
        const std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        rgb.push_back(static_cast<std::uint8_t>(r << 3 | r >> 2));
        rgb.push_back(static_cast<std::uint8_t>(g << 2 | g >> 4));
        rgb.push_back(static_cast<std::uint8_t>(b << 3 | b >> 2));
    }
    return rgb;
}

bool DbRenderer::WritePng(const std::string& path) const {
    platform::CapturedFrame frame;
    frame.width = kDbRenderWidth;
    frame.height = kDbRenderHeight;
    frame.format = platform::Rgb565Format();
    for (const std::uint16_t p : Pixels()) {
        // Low byte first: 0x2104 is stored as 04, 21.
        frame.pixels.push_back(static_cast<std::uint8_t>(p));
        frame.pixels.push_back(static_cast<std::uint8_t>(p >> 8));
    }
    return platform::WriteFramePng(frame, path);
}

void UseDatabaseCamera() {
    std::deque<Camera>& cameras = Tol3D_Cameras();
    // With the default camera alone, the current choice stays.
    if (cameras.size() < 2)
        return;
    // Index and pointer are set together so that both name the same camera.
    Tol3D_CameraIndex = 1;
    Tol3D_CurrentCamera = &cameras[1];
}

std::string FrameFileName(const std::string& pattern, int frame) {
    const std::size_t at = pattern.find("%d");
    if (at == std::string::npos)
        return pattern;
    // Replaces the first %d without padding: "f%d.png" with 12 gives "f12.png".
    return pattern.substr(0, at) + std::to_string(frame) + pattern.substr(at + 2);
}

} // namespace Velkgen::Tools
