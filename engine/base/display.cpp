/*
 * Manages the screen size, the 16-bit pixel format and the surface that drawing goes to. On an 800
 * x 600 screen the picture is either drawn at full size into the window's back surface, or drawn
 * at 640 x 480 into an off-screen surface and enlarged into the back surface. Locking, darkening
 * and blitting all go through that one choice of surface. Pictures kept without the arrow, and the
 * arrow itself, are enlarged likewise so that they match what is shown. The camera, sprites and
 * main loop are reached only through hooks, which may be null.
 */
#include "engine/base/display.h"

#include "engine/3d/camera.h"
#include "engine/3d/pixel_format.h"
#include "engine/base/display_scale.h"
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/framework/application.h"
#include "engine/framework/debug_stream.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_surface.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/directx_error.h"
#include "engine/framework/directx_version.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

TolDisplayHooks g_displayHooks;
// Width and height change together and are only ever 640 x 480 or 800 x 600, which is why much of
// the code tests the width alone.
std::int32_t TolDisplay_Width = 640;
std::int32_t TolDisplay_Height = 480;
bool g_fullScreen = true;
// The size drawn at, which can be smaller than the screen: an 800 x 600 screen with the warp flag
// off has a render size of 640 x 480.
std::int32_t g_renderWidth = 640;
std::int32_t g_renderHeight = 480;
bool g_renderWarp800 = true;
bool TolDisplay_Is565 = false;
std::uint32_t g_displayFormat = Velkgen::kFormatR5G5B5; // TolDisplay_ScreenFormat, by its named format
bool g_modeFound = false;

// Before the surface, so that the DirectX layer outlives it.
Velkgen::CDirectDrawInit g_directDrawInit;
Velkgen::CDirectDrawSurface g_offscreen;

constexpr std::size_t kReasonCapacity = 20480;

// The view's camera and the sprites' clipping for a render size.
void SetRenderSize(std::int32_t width, std::int32_t height) {
    g_renderWidth = width;
    g_renderHeight = height;
    if (Velkgen::Camera* camera =
            g_displayHooks.viewCamera != nullptr ? g_displayHooks.viewCamera() : nullptr) {
        camera->SetCenter(Velkgen::Vec2(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height)));
        // The viewport's right and bottom edges are inclusive, 639 and 479 for 640 x 480, while
        // the sprite clip below receives the full width and height.
        camera->SetViewport(Velkgen::ClipRect(0, 0, width - 1, height - 1));
        camera->SetProjection(Velkgen::Camera::kDefaultFieldOfView, width, height, width, height);
    }
    if (g_displayHooks.setSpriteClip != nullptr)
        g_displayHooks.setSpriteClip(0, 0, width, height);
}

// True when frames are drawn at 640 x 480 off screen and enlarged. A 640 screen is never scaled,
// whatever the warp flag says.
bool IsScaledMode() {
    return TolDisplay_Width == 800 && !g_renderWarp800;
}

// The pointer as the fatal report shows it.
unsigned PointerValue(const void* pointer) {
    // In a 64-bit build only the low 32 bits remain, to suit the %X of the report.
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

bool IsSixteenBit(const Velkgen::CSurface& surface) {
    return surface.BytesPerPixel() == 2;
}

} // namespace

TolDisplayHooks TolDisplay_SetHooks(const TolDisplayHooks& hooks) {
    return std::exchange(g_displayHooks, hooks);
}

void TolDisplay_SetStartScreen(std::int32_t width, std::int32_t height, bool fullScreen) {
    // Any size other than exactly 800 x 600 falls back to 640 x 480, so a request for 1024 x 768
    // starts at 640 x 480. Only the settings are stored; no window is opened or resized.
    const bool large = width == 800 && height == 600;
    TolDisplay_Width = large ? 800 : 640;
    TolDisplay_Height = large ? 600 : 480;
    g_fullScreen = fullScreen;
}

std::int32_t TolDisplay_GetScreenWidth() {
    return TolDisplay_Width;
}
std::int32_t TolDisplay_GetScreenHeight() {
    return TolDisplay_Height;
}
bool TolDisplay_IsFullScreen() {
    return g_fullScreen;
}
bool TolDisplay_IsRenderWarp800() {
    return g_renderWarp800;
}

void TolDisplay_SetDisplayFormat(std::uint32_t formatId) {
    // The format and the 565 flag are set together. Any format other than R5G6B5 clears the flag,
    // and the scaling code then treats pixels as 555.
    g_displayFormat = formatId;
    TolDisplay_Is565 = formatId == Velkgen::kFormatR5G6B5;
}

std::uint32_t TolDisplay_GetDisplayFormat() {
    return g_displayFormat;
}

bool TolDisplay_IsRGB565() {
    return TolDisplay_Is565;
}

void TolDisplay_EnableRenderWarp800(bool on, const char* reason, ...) {
    char text[kReasonCapacity];
    std::va_list args;
    va_start(args, reason);
    // The reason is a printf format with its arguments; text beyond the buffer is cut off. The
    // result is passed on as a %s argument, so percent signs in it are not interpreted a second
    // time.
    std::vsnprintf(text, sizeof text, reason, args);
    va_end(args);
    debug_print("TolDisplay_EnableRenderWarp800(%d, %s)", on ? 1 : 0, text);

    g_renderWarp800 = on;
    // The 800 x 600 render size needs both the flag and an 800 screen; on a 640 screen the render
    // size is 640 x 480 either way.
    if (on && TolDisplay_Width == 800)
        SetRenderSize(800, 600);
    else
        SetRenderSize(640, 480);
}

Velkgen::ClipRect TolDisplay_GetScreenRect() {
    // Decided from the screen width and the flag, because the stored render size changes only when
    // the warp setting is applied, not when the screen is resized. The edges are inclusive.
    if (TolDisplay_Width == 800 && g_renderWarp800)
        return Velkgen::ClipRect(0, 0, 799, 599);
    return Velkgen::ClipRect(0, 0, g_renderWidth - 1, g_renderHeight - 1);
}

void TolDisplay_CreateOffscreenSurface() {
    // On an 800 screen the surface is made whatever the warp flag says, so the flag can be turned
    // off later without creating anything.
    if (TolDisplay_Width != 800)
        return;
    // The format follows the same flag that picks the 565 or 555 scaler, so the scaler reads the
    // pixels as they were drawn.
    const std::uint32_t format = TolDisplay_Is565 ? Velkgen::kFormatR5G6B5 : Velkgen::kFormatR5G5B5;
    g_offscreen.Initialize(640, 480, Velkgen::CPixelFormat().SetNamed(format), 0);
}

void TolDisplay_FreeOffscreenSurface() {
    // Tests the present screen width, so call it before the width changes; after a switch to 640
    // it would release nothing.
    if (TolDisplay_Width == 800)
        g_offscreen.Release();
}

Velkgen::CDirectDrawSurface& TolDisplay_GetOffscreenSurface() {
    return g_offscreen;
}

bool TolDisplay_CheckDriver(const std::string& driverName) {
    if (Velkgen::DXVersion() < 0x600) {
        if (g_displayHooks.messageBox != nullptr)
            g_displayHooks.messageBox("Requires Direct X 6.0...", "Error");
        Velkgen::CApplication().Terminate(kTolDisplayNoDirectXExitCode);
    }
    const Velkgen::CPixelFormat rgb565 = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
    const Velkgen::CPixelFormat rgb555 = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G5B5);
    // Cleared first, because the callback only ever sets it and an earlier check must not count
    // for this driver.
    g_modeFound = false;
    const bool found = Velkgen::SelectAndListDisplayDriver(driverName, [&](const Velkgen::DisplayMode& mode) {
        // Widened to 64 bits so that the comparison with the signed screen size involves no sign
        // conversion.
        const std::int64_t width = mode.width, height = mode.height;
        if (width == TolDisplay_Width && height == TolDisplay_Height) {
            // A later mode of the size overrides an earlier one.
            if (mode.format == rgb565) {
                // If the driver lists this size first as 555 and then as 565, the flag ends up
                // true. A mode of the right size in another format, such as a 32-bit one, does not
                // count as found.
                TolDisplay_Is565 = true;
                g_modeFound = true;
            } else if (mode.format == rgb555) {
                TolDisplay_Is565 = false;
                g_modeFound = true;
            }
        }
        const std::string description = Velkgen::DescribePixelFormat(mode.format);
        debug_log("x y z= %u - %u %s", mode.width, mode.height, description.c_str());
    });
    // A missing driver is an ordinary false for the caller to handle, while a driver without a
    // 16-bit mode of the screen size is reported as fatal.
    if (!found)
        return false;
    if (!g_modeFound)
        TolDebug_Fatal("16 bit mode error for resolution %d * %d", TolDisplay_Width, TolDisplay_Height);
    return true;
}

Velkgen::CSurface& TolDisplay_GetSurface() {
    return TolDisplay_GetDDSurface();
}

Velkgen::CDirectDrawSurface& TolDisplay_GetDDSurface() {
    // The choice is made anew on each call. Don't change the warp flag or the screen size between
    // locking and unlocking, or the unlock would go to a different surface from the lock.
    if (IsScaledMode())
        return g_offscreen;
    return Velkgen::CDirectDrawWindow::BackSurface();
}

Velkgen::CDirectDrawSurface& TolDisplay_GetRenderSurface() {
    return TolDisplay_GetDDSurface();
}

void TolDisplay_LockSurface() {
    Velkgen::CDirectDrawSurface& surface = TolDisplay_GetDDSurface();
    const std::uint32_t flags = surface.flags;
    // The write flag goes into the surface before the lock call, which itself is given 0; the old
    // flags are kept so that a failed lock can undo this.
    surface.flags |= Velkgen::kSurfaceLockWrite;
    try {
        surface.Lock(0);
    } catch (const Velkgen::CException& e) {
        // Nothing is locked: the flags must not say otherwise.
        surface.flags = flags;
        TolDebug_Fatal("TolDisplay_LockSurface() :%s ", e.what());
    }
}

void TolDisplay_UnlockSurface() {
    Velkgen::CDirectDrawSurface& surface = TolDisplay_GetDDSurface();
    // The lock flags are removed before the unlock call, undoing what TolDisplay_LockSurface set.
    surface.flags &= Velkgen::kSurfaceUnlockMask;
    surface.Unlock();
}

namespace {

// The 640 x 480 picture kept before the arrow was drawn on it, waiting for the enlargement of the frame.
std::vector<std::uint16_t> g_keptSource;
std::vector<std::uint16_t> g_keptEnlarged;
// Set when a picture is copied and cleared when it is enlarged, so that each kept picture is
// handed on once and a frame without one passes nothing.
bool g_keptWaiting = false;

void EnlargeKeptPicture() {
    if (!g_keptWaiting)
        return;
    g_keptWaiting = false;
    g_keptEnlarged.resize(static_cast<std::size_t>(kTolScaleWidth) * kTolScaleHeight);
    // The buffers hold packed rows, so the pitch given to the scalers, counted in 16-bit pixels,
    // equals the width. The call below wants bytes per row instead, hence the width times 2.
    if (TolDisplay_Is565)
        TolDisplay_ScaleTo800x600_565(g_keptSource.data(), kTolScaleSourceWidth, g_keptEnlarged.data(),
                                      kTolScaleWidth);
    else
        TolDisplay_ScaleTo800x600_555(g_keptSource.data(), kTolScaleSourceWidth, g_keptEnlarged.data(),
                                      kTolScaleWidth);
    platform::KeepPictureWithoutArrow({reinterpret_cast<const std::uint8_t*>(g_keptEnlarged.data()),
                                       kTolScaleWidth * 2, kTolScaleWidth, kTolScaleHeight, 2});
}

} // namespace

void TolDisplay_KeepPictureWithoutArrow(const platform::PictureRows& rows,
                                        const platform::PictureBox& arrowBox) {
    // Checked first, so that the copy of a whole picture is made only when somebody wants it.
    if (!platform::PictureWithoutArrowWanted())
        return;
    // Only a 16-bit picture of exactly the scaler's source size is held back for enlargement, and
    // only in the scaled mode; others go to the platform at once, with the arrow's box.
    if (!IsScaledMode() || rows.width != kTolScaleSourceWidth || rows.height != kTolScaleSourceHeight ||
        rows.pixelBytes != 2) {
        platform::KeepPictureWithoutArrow(rows, arrowBox);
        return;
    }
    g_keptSource.resize(static_cast<std::size_t>(kTolScaleSourceWidth) * kTolScaleSourceHeight);
    // Copied now, because the arrow will be drawn over these pixels before the frame is enlarged.
    // Rows are copied one at a time since rowBytes may exceed the 1280 bytes of a 640-pixel row.
    for (int y = 0; y < kTolScaleSourceHeight; ++y)
        std::memcpy(g_keptSource.data() + static_cast<std::size_t>(y) * kTolScaleSourceWidth,
                    rows.pixels + rows.rowBytes * y, kTolScaleSourceWidth * 2);
    g_keptWaiting = true;
}

void TolDisplay_KeepArrowBeyondEdges(const platform::PictureRows& arrow, int left, int top) {
    if (!IsScaledMode() || arrow.pixelBytes != 2) {
        platform::KeepArrowBeyondEdges(arrow, left, top);
        return;
    }
    // Each pixel of the picture drawn becomes kTolScaleWidth / kTolScaleSourceWidth of the picture shown,
    // the nearest one taken.
    const auto scaled = [](int v, int to, int from) {
        // Rounds down rather than toward zero, since an arrow past the left or top edge has
        // negative coordinates: -3 * 800 / 640 = -3.75 becomes -4, where a plain cast would give
        // -3 and shift the arrow.
        return static_cast<int>(std::floor(static_cast<double>(v) * to / from));
    };
    const int x0 = scaled(left, kTolScaleWidth, kTolScaleSourceWidth);
    const int y0 = scaled(top, kTolScaleHeight, kTolScaleSourceHeight);
    // The size is the distance between the scaled edges, not the scaled size, so that both edges
    // fall where the enlarged picture has them. An arrow 30 pixels wide becomes 37 wide at left =
    // 8 (10 to 47) but 38 at left = 10 (12 to 50).
    const int width = scaled(left + arrow.width, kTolScaleWidth, kTolScaleSourceWidth) - x0;
    const int height = scaled(top + arrow.height, kTolScaleHeight, kTolScaleSourceHeight) - y0;
    // Static, so the memory is reused from call to call; its contents are replaced by the next
    // call.
    static std::vector<std::uint16_t> enlarged;
    enlarged.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // Going back to the source can land just outside the arrow, because both steps round down:
        // top = 10 gives y0 = 12, which maps back to 9, one row above the arrow. The clamp turns
        // that -1 into row 0; columns are treated the same way.
        const int from =
            std::clamp(scaled(y0 + y, kTolScaleSourceHeight, kTolScaleHeight) - top, 0, arrow.height - 1);
        const auto* row = reinterpret_cast<const std::uint16_t*>(arrow.pixels + arrow.rowBytes * from);
        for (int x = 0; x < width; ++x)
            enlarged[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)] =
                row[std::clamp(scaled(x0 + x, kTolScaleSourceWidth, kTolScaleWidth) - left, 0,
                               arrow.width - 1)];
    }
    platform::KeepArrowBeyondEdges(
        {reinterpret_cast<const std::uint8_t*>(enlarged.data()), width * 2, width, height, 2}, x0, y0);
}

void TolDisplay_AutoBlit() {
    // Outside the scaled mode the frame was drawn straight into the back surface and there is
    // nothing to copy. In it, the off-screen surface must already be locked by the caller, since
    // only the back surface is locked here.
    if (!IsScaledMode())
        return;
    Velkgen::CDirectDrawSurface& back = Velkgen::CDirectDrawWindow::BackSurface();
    // An optional lets the lock be taken inside the try block and still be held after it.
    std::optional<Velkgen::SurfaceLock> lock;
    try {
        lock.emplace(back, Velkgen::kSurfaceLockWrite);
    } catch (const Velkgen::CException& e) {
        TolDebug_Fatal("TolDisplay_AutoBlit(), 800*600 : window.Surface().Lock(); %s", e.what());
        // The fatal report is not relied on to end the program, so the function leaves before
        // touching pixels that were not locked.
        return;
    }
    const Velkgen::CDirectDrawSurface& source = g_offscreen;
    // A surface smaller than the enlargement reads or writes is as unusable as one without pixels.
    const bool fits = IsSixteenBit(source) && IsSixteenBit(back) &&
                      source.width >= static_cast<std::uint32_t>(kTolScaleSourceWidth) &&
                      source.height >= static_cast<std::uint32_t>(kTolScaleSourceHeight) &&
                      back.width >= static_cast<std::uint32_t>(kTolScaleWidth) &&
                      back.height >= static_cast<std::uint32_t>(kTolScaleHeight);
    if (source.pixels == nullptr || back.pixels == nullptr || !fits) {
        TolDebug_Fatal("TolDisplay_AutoBlit() : src=%X dest=%X", PointerValue(source.pixels),
                       PointerValue(back.pixels));
        return;
    }
    const auto* from = static_cast<const std::uint16_t*>(source.pixels);
    auto* to = static_cast<std::uint16_t*>(back.pixels);
    // The channel layout decides the scaler: 565 has six green bits where 555 has five, so mixing
    // neighbouring pixels needs the right layout.
    if (TolDisplay_Is565)
        TolDisplay_ScaleTo800x600_565(from, source.pitch, to, back.pitch);
    else
        TolDisplay_ScaleTo800x600_555(from, source.pitch, to, back.pitch);
    // The back surface is released before the kept picture is handled, which works on its own
    // buffers and needs no lock.
    lock->Unlock();
    EnlargeKeptPicture();
}

void TolDisplay_LockAndAutoBlit() {
    if (!IsScaledMode())
        return;
    // In the scaled mode the draw surface is the off-screen one.
    TolDisplay_LockSurface();
    // TolDisplay_LockSurface catches a failed lock and may return after reporting it; the check
    // avoids blitting from, and unlocking, a surface that was never locked.
    if (!g_offscreen.IsLocked())
        return;
    TolDisplay_AutoBlit();
    TolDisplay_UnlockSurface();
}

void TolDisplay_DarkenScreen() {
    Velkgen::CDirectDrawSurface& surface = TolDisplay_GetDDSurface();
    // Needs the draw surface to be locked already, as pixels is read directly; with no pixels, or
    // a format that is not 16-bit, the screen is left as it is.
    if (surface.pixels == nullptr || !IsSixteenBit(surface))
        return;
    // Limited by both the render size and the real surface, so a surface smaller than the render
    // size is not written past its end.
    const std::int64_t width = std::min<std::int64_t>(g_renderWidth, surface.width);
    const std::int64_t height = std::min<std::int64_t>(g_renderHeight, surface.height);
    for (std::int64_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(surface.Row(static_cast<std::uint32_t>(y)));
        // Blackens every other pixel in a checkerboard: even rows start at x = 1 and odd rows at x
        // = 0. A second call on the same picture hits the same pixels and darkens it no further.
        for (std::int64_t x = 1 - (y & 1); x < width; x += 2)
            row[x] = 0;
    }
}

void TolDisplay_SetNewScreenSize(std::int32_t width, std::int32_t height) {
    if (width == TolDisplay_Width && height == TolDisplay_Height) {
        TolDebug_Warning("TolDisplay_SetNewScreenSize same size!");
        return;
    }
    // Since only two sizes exist, a change can only go to the other one. From 640 only 800 x 600
    // is accepted, and from 800 only 640 x 480; mixed pairs are refused before anything is
    // changed.
    const bool toLarge = TolDisplay_Width == 640;
    const bool accepted = toLarge ? width == 800 && height == 600 : width == 640 && height == 480;
    if (!accepted) {
        TolDebug_Fatal("TolDisplay_SetNewScreenSize(%d, %d): unavailable resolution", width, height);
        return;
    }

    Velkgen::CDirectDrawWindow* window = Velkgen::CDirectDrawWindow::Current();
    if (window != nullptr)
        window->Close();
    // Stored after the old window is closed and before the new one opens. Without a window the
    // settings still change and the steps below go on.
    TolDisplay_Width = width;
    TolDisplay_Height = height;
    if (window != nullptr) {
        const std::int32_t flags =
            g_fullScreen ? Velkgen::kWindowFullscreen | Velkgen::kWindow3D : Velkgen::kWindow3D;
        window->Open(width, height, Velkgen::CPixelFormat().SetNamed(g_displayFormat), flags,
                     Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16), "Tolvaren 2");
        // Passed on after the window has been reopened, so that the receiver does not keep the
        // handle of the closed one.
        if (g_displayHooks.setWindowHandle != nullptr)
            g_displayHooks.setWindowHandle(window->window);
    }
    // Released directly, because the width is already 640 here and TolDisplay_FreeOffscreenSurface
    // would do nothing.
    if (!toLarge)
        g_offscreen.Release();
    // Does nothing after a change to 640; after a change to 800 it makes the off-screen surface in
    // the present 16-bit layout.
    TolDisplay_CreateOffscreenSurface();

    if (g_displayHooks.getLoopType != nullptr && g_displayHooks.setLoopType != nullptr) {
        const std::int32_t loopType = g_displayHooks.getLoopType();
        // The loop type is set again to its own value before the 3D size is passed on. The last
        // argument of set3DScreenSize is true only for the menu loop, and false when either loop
        // hook is missing.
        g_displayHooks.setLoopType(loopType);
        if (g_displayHooks.set3DScreenSize != nullptr)
            g_displayHooks.set3DScreenSize(width, height, loopType == kTolLoopTypeMenus);
    } else if (g_displayHooks.set3DScreenSize != nullptr) {
        g_displayHooks.set3DScreenSize(width, height, false);
    }
    Velkgen::CDirectDrawSurface& back = Velkgen::CDirectDrawWindow::BackSurface();
    // Without an open window there may be no back surface to lock. The lock that follows is held
    // just long enough to log the pitch.
    if (back.Surface() == nullptr)
        return;
    Velkgen::SurfaceLock lock(back, Velkgen::kSurfaceLockWrite);
    debug_log("TolDisplay_SetNewScreenSize() : window.Surface().Pitch()=%d", back.pitch);
    lock.Unlock();
}
