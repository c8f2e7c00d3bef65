/*
 * Brings up the display and keeps it presentable: a window, a primary and a back surface, and the
 * input devices tied to that window. Open does the set-up in a fixed order and settles the flags;
 * Flip later reads those flags to choose between a page flip and a blit. The surfaces sit in one
 * shared holder rather than in the window object, so the static accessors need no window, and a
 * callback registered with the DirectX layer can have them released. A lost surface is restored
 * and presented again; other display failures are thrown.
 */
#include "engine/framework/direct_draw_window.h"

#include "engine/framework/direct_input.h"
#include "engine/framework/directx_error.h"
#include "engine/framework/directx_layer.h"
#include "engine/framework/key_tables.h"

namespace Velkgen {

namespace {

// These two keep one count on each layer for as long as this file's statics live, so the layers do
// not come and go with single windows.
CDirectDrawInit g_directDrawInit;
CDirectInputInit g_directInputInit;

CDirectDrawWindow* g_currentWindow = nullptr;

// Kept to the very end: the game's window, a static of its own, releases them from its destructor.
struct WindowSurfaces {
    std::shared_ptr<platform::DisplaySurface> primary;
    std::shared_ptr<platform::DisplaySurface> back;
    CDirectDrawSurface backObject;
};

WindowSurfaces& Surfaces() {
    static auto* surfaces = new WindowSurfaces;
    return *surfaces;
}

CDirectDrawSurface& BackObject() {
    return Surfaces().backObject;
}

void ReleaseCurrentSurfaces() {
    if (g_currentWindow != nullptr)
        g_currentWindow->ReleaseSurfaces();
}

void Check(platform::DisplayResult result, const char* context) {
    if (result != platform::kDdOk)
        ThrowDirectDrawError(context, result);
}

constexpr const char* kOpen = "CDirectDrawWindow::Open";

// Returns the result instead of throwing, because Open tries several chain lengths and only the
// last failure counts. With backBuffers 2 the request is a complex flipping primary with two back
// buffers; with 0 it is a plain primary and the count field stays unflagged.
platform::DisplayResult CreatePrimary(std::uint32_t backBuffers) {
    platform::DDSurfaceDesc desc;
    desc.flags = platform::kDdsdCaps;
    desc.caps.caps = platform::kDdsCapsPrimarySurface;
    if (backBuffers > 0) {
        desc.flags |= platform::kDdsdBackBufferCount;
        desc.caps.caps |= platform::kDdsCapsFlip | platform::kDdsCapsComplex;
        desc.backBufferCount = backBuffers;
    }
    // The old primary is let go first, so that it is not still held here while its replacement is
    // requested.
    Surfaces().primary.reset();
    return CDirectDraw::DirectDrawObject()->CreateSurface(desc, &Surfaces().primary);
}

void CreateOffscreenBack(std::int32_t width, std::int32_t height) {
    platform::DDSurfaceDesc desc;
    desc.flags = platform::kDdsdCaps | platform::kDdsdWidth | platform::kDdsdHeight;
    desc.caps.caps = platform::kDdsCapsOffscreenPlain;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    Check(CDirectDraw::DirectDrawObject()->CreateSurface(desc, &Surfaces().back), kOpen);
}

// Sets a flag for the duration of a scope, whatever leaves it.
class OpeningScope {
public:
    explicit OpeningScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Clears the flag rather than restoring its earlier value, so scopes on the same flag must not
    // be nested.
    ~OpeningScope() { flag_ = false; }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    bool& flag_;
};

} // namespace

CDirectDrawWindow::CDirectDrawWindow() {
    g_currentWindow = this;
    CDirectDraw::SetWindowSurfaceRelease(&ReleaseCurrentSurfaces);
}

CDirectDrawWindow::~CDirectDrawWindow() {
    SetDirectDrawWindowOf(window, nullptr);
    {
        // The layer lives only while a CDirectDrawInit does, and a static window may be destroyed
        // after g_directDrawInit. This local one guarantees a layer for DriverEnd.
        CDirectDrawInit hold;
        CDirectDraw::DriverEnd();
    }
    // A window constructed later may have taken over as current; its registration must then stay.
    // The test comes after DriverEnd, so the release callback can still reach this window while
    // the driver shuts down.
    if (g_currentWindow == this) {
        g_currentWindow = nullptr;
        CDirectDraw::SetWindowSurfaceRelease(nullptr);
    }
}

CDirectDrawWindow* CDirectDrawWindow::Current() {
    return g_currentWindow;
}

CDirectDrawSurface& CDirectDrawWindow::BackSurface() {
    return BackObject();
}

platform::DisplaySurface* CDirectDrawWindow::PrimarySurface() {
    return Surfaces().primary.get();
}

void CDirectDrawWindow::Open(std::int32_t width, std::int32_t height, const CPixelFormat& screenFormat,
                             std::int32_t newFlags, const CPixelFormat&, const std::string& newTitle) {
    OpeningScope scope(opening);
    platform::DisplayDevice* directDraw = CDirectDraw::DirectDrawObject();
    const DDDriverInfo* driver = CDirectDraw::CurrentDriver();
    if (directDraw == nullptr || driver == nullptr)
        ThrowDirectDrawError(kOpen, platform::kDdErrNotInitialized);
    // The caller's wishes are bent to the hardware before the window is made: a driver that cannot
    // render into a window forces full screen, and without a selected 3D device the 3D flag is
    // dropped.
    if ((driver->hardwareCaps.caps2 & platform::kDdCaps2CanRenderWindowed) == 0)
        newFlags |= kWindowFullscreen;
    if (TheDirectXLayer().selectedDevice == nullptr)
        newFlags &= ~kWindow3D;

    CMSWindowBase::Open(width, height, screenFormat, newFlags, &DXWindowProc, &DXDispatch, newTitle);
    // The handle exists only once the base class has opened the window. The input devices and the
    // cooperative levels below need it too, so none of them can move above that call.
    SetDirectDrawWindowOf(window, this);
    OpenKeyboard(flags);
    OpenMouse(flags);

    // A re-open replaces the surfaces of the previous one.
    ReleaseSurfaces();
    if ((flags & kWindowFullscreen) != 0) {
        // Exclusive full-screen access has to be granted before the display mode may be changed,
        // and the mode is set before the primary is created so that the surfaces match it.
        Check(directDraw->SetCooperativeLevel(window, platform::kDdsclFullscreen |
                                                          platform::kDdsclAllowReboot |
                                                          platform::kDdsclExclusive),
              kOpen);
        Check(directDraw->SetDisplayMode(static_cast<std::uint32_t>(width),
                                         static_cast<std::uint32_t>(height), screenFormat.bitsPerPixel, 0, 0),
              kOpen);
        // Two back buffers are tried first, then one. If neither chain can be had, a plain primary
        // is the last resort, and the flag set with it makes Flip blit from an offscreen back
        // surface.
        if (CreatePrimary(2) != platform::kDdOk && CreatePrimary(1) != platform::kDdOk) {
            Check(CreatePrimary(0), kOpen);
            flags |= kWindowPresentByBlit;
        }
        if ((flags & kWindowPresentByBlit) != 0) {
            CreateOffscreenBack(width, height);
        } else {
            // In a flip chain the back buffer already exists as part of the primary, so it is
            // fetched rather than created.
            platform::DDSurfaceCaps caps;
            caps.caps = platform::kDdsCapsBackBuffer;
            Check(Surfaces().primary->GetAttachedSurface(caps, &Surfaces().back), kOpen);
        }
    } else {
        // In a window the primary is the visible desktop, shared with other programs. It cannot be
        // flipped, so the picture is drawn offscreen and blitted through a clipper.
        Check(directDraw->SetCooperativeLevel(window, platform::kDdsclNormal), kOpen);
        Check(CreatePrimary(0), kOpen);
        CreateOffscreenBack(width, height);
        CreateClipper();
    }
    // The wrapper keeps its address across re-opens; only the surface behind it changes, so
    // references from BackSurface stay usable.
    BackObject().Initialize(Surfaces().back);
    // Lowered before the clear, which therefore runs as on an open window; the scope object covers
    // the exits by exception.
    opening = false;
    Clear(0, false);
}

void CDirectDrawWindow::CreateClipper() {
    std::shared_ptr<platform::DisplayClipper> clipper;
    Check(CDirectDraw::DirectDrawObject()->CreateClipper(&clipper), kOpen);
    // Tied to the window, the clipper follows its visible region, so blits to the primary do not
    // paint over windows in front of it. The primary must exist before this method is called.
    Check(clipper->SetHWnd(0, window), kOpen);
    Check(Surfaces().primary->SetClipper(clipper), kOpen);
}

void CDirectDrawWindow::Flip() {
    if (minimised || Surfaces().primary == nullptr || Surfaces().back == nullptr)
        return;
    // A surface lost again and again is left until the next activation restores it.
    for (int attempt = 0; attempt <= kDisplayRetries; ++attempt) {
        platform::DisplayResult result;
        if ((flags & kWindowFullscreen) == 0) {
            // The destination on the primary is in screen coordinates, so the rectangle is
            // refreshed at each attempt in case the window has moved or changed size.
            RefreshClientRect();
            result = Surfaces().primary->Blt(&clientRect, Surfaces().back.get(), nullptr,
                                             platform::kDdBltAsync, nullptr);
        } else if ((flags & kWindowPresentByBlit) != 0) {
            result = Surfaces().primary->Blt(nullptr, Surfaces().back.get(), nullptr, platform::kDdBltWait,
                                             nullptr);
        } else {
            result = Surfaces().primary->Flip(nullptr, platform::kDdFlipWait);
        }
        if (result == platform::kDdOk)
            return;
        // Only a lost surface is worth another attempt. The loop bound is inclusive, giving
        // kDisplayRetries + 1 attempts, and when all of them end in a loss the method returns
        // without throwing.
        if (result != platform::kDdErrSurfaceLost)
            ThrowDirectDrawError("CDirectDrawWindow::Flip", result);
        RestoreAllSurfaces();
    }
}

void CDirectDrawWindow::Clear(std::uint32_t colour, bool) {
    if (BackObject().Surface() == nullptr)
        return;
    try {
        // The qualification is needed because the member Clear hides the free function. Its
        // exception is raised again with this method's context and the same result code.
        Velkgen::Clear(BackObject(), colour);
    } catch (const CDirectDrawException& e) {
        ThrowDirectDrawError("CDirectDrawWindow::Clear", e.result);
    }
}

void CDirectDrawWindow::RestoreAllSurfaces() {
    if (platform::DisplayDevice* directDraw = CDirectDraw::DirectDrawObject())
        directDraw->RestoreAllSurfaces();
}

bool CDirectDrawWindow::IsActive() {
    platform::DisplayDevice* directDraw = CDirectDraw::DirectDrawObject();
    return active && directDraw != nullptr && directDraw->TestCooperativeLevel() == platform::kDdOk;
}

void CDirectDrawWindow::ReleaseSurfaces() {
    // Goes from the user to the owner: the wrapper lets go of the back surface, then the back
    // reference is dropped, then the primary it may be chained to. Afterwards Flip finds null
    // pointers and returns.
    BackObject().Release();
    Surfaces().back.reset();
    Surfaces().primary.reset();
}

void CDirectDrawWindow::OpenKeyboard(std::int32_t) {
    CDirectInputDevice& keyboard = KeyboardDevice();
    if (keyboard.device != nullptr)
        return;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DevicesEnd(); ++it) {
        // The low byte of devType holds the device type and the higher bits its subtype, so 0x0403
        // is compared as 0x03. The first match is taken.
        if ((it->devType & 0xFF) == platform::kDiDevTypeKeyboard) {
            keyboard.Driver(*it);
            break;
        }
    }
    if (keyboard.device == nullptr)
        return;
    // Cooperative level and buffer size have to be set while the device is not acquired, hence
    // this order. The 256 events match what ReadKeyboard can take in one read.
    keyboard.device->SetCooperativeLevel(window, platform::kDisclNonExclusive | platform::kDisclForeground);
    keyboard.device->SetBufferSize(256);
    keyboard.device->Acquire();
    // ReadKeyboard stores key states under device codes, so key lookups must switch to the same
    // codes. Without a keyboard the previous set stays selected.
    SelectKeyCodeSet(kDirectInputCodes);
}

void CDirectDrawWindow::OpenMouse(std::int32_t openFlags) {
    CDirectInputDevice& mouse = MouseDevice();
    if (mouse.device != nullptr)
        return;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DevicesEnd(); ++it) {
        if ((it->devType & 0xFF) == platform::kDiDevTypeMouse) {
            mouse.Driver(*it);
            break;
        }
    }
    if (mouse.device == nullptr)
        return;
    const std::uint32_t level =
        (openFlags & kWindowSharedMouse) != 0 ? platform::kDisclNonExclusive : platform::kDisclExclusive;
    // No buffer is set, since ReadMouse polls the state. A failed Acquire is not reported here:
    // the next read finds the device not acquired and tries again.
    mouse.device->SetCooperativeLevel(window, level | platform::kDisclForeground);
    mouse.device->Acquire();
}

} // namespace Velkgen
