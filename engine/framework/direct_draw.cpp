/*
 * Keeps the one DirectXLayer of the process behind a counter, lists the display drivers, makes one
 * of them current and translates pixel formats both ways. Driver first tears down the previous
 * driver through DriverEnd, then creates the DirectDraw object, reads its modes through
 * FromDDPixelFormat and hands on to CDirect3D::Initialize. SelectAndListDisplayDriver runs that
 * whole path from a driver name. Apart from the format conversions, the code reaches its state
 * through TheDirectXLayer, so a CDirectDrawInit must be alive.
 */
#include "engine/framework/direct_draw.h"

#include "engine/3d/exception.h"
#include "engine/framework/debug_stream.h"
#include "engine/framework/direct3d.h"
#include "engine/framework/directx_error.h"
#include "engine/framework/directx_layer.h"
#include "platform/x86.h"

#include <utility>

namespace Velkgen {

namespace {

// Both start from constants, so they are set before any constructor runs. A CDirectDrawInit in
// another source file may therefore count first, whatever the order of static initialisation.
int initCount = 0;
DirectXLayer* layer = nullptr;

CDirectDrawInit directDrawInit;

} // namespace

DirectXLayer& TheDirectXLayer() {
    if (layer == nullptr)
        throw CException("DirectX layer used without a CDirectDrawInit");
    return *layer;
}

CDirectDrawInit::CDirectDrawInit() {
    if (initCount++ == 0)
        layer = new DirectXLayer;
}

// With three instances alive, the first two destructors take the count to 2 and 1 and return here;
// the third takes it to 0 and shuts down.
CDirectDrawInit::~CDirectDrawInit() {
    if (--initCount != 0)
        return;
    // DriverEnd runs a callback that may throw, and an exception leaving a destructor would
    // terminate the process.
    try {
        CDirectDraw::DriverEnd();
    } catch (...) {
        // The process is ending; what could not be released goes with it.
    }
    // Comes after DriverEnd, which works through the layer. The pointer is null before the delete
    // begins, so a later TheDirectXLayer throws instead of returning freed memory.
    delete std::exchange(layer, nullptr);
}

DriverList::iterator CDirectDraw::DriverListBegin() {
    DirectXLayer& dx = TheDirectXLayer();
    // A flag and not an empty list marks the work as done, so a machine without drivers is not
    // asked again. The list must not be refilled: currentDriver and the callers' iterators point
    // into it.
    if (!dx.driversListed) {
        dx.driversListed = true;
        dx.drivers.clear();
        // A driver whose DirectDraw object cannot be made is left out.
        platform::DirectDrawEnumerate(
            [&dx](const platform::DisplayGuid* guid, const char* description, const char* name) {
                // Made only to read the capabilities; this reference goes when the callback
                // returns.
                std::shared_ptr<platform::DisplayDevice> device;
                if (platform::DirectDrawCreate(guid, &device) != platform::kDdOk)
                    return true;
                DDDriverInfo& info = dx.drivers.emplace_back();
                // A null guid leaves the optional empty, which Driver turns back into a null
                // pointer.
                if (guid != nullptr)
                    info.guid = *guid;
                info.description = description;
                info.name = name;
                // DirectDraw expects the size field of a capability structure to be filled in
                // before the call.
                info.hardwareCaps.size = platform::kDdCapsSize;
                info.emulationCaps.size = platform::kDdCapsSize;
                device->GetCaps(&info.hardwareCaps, &info.emulationCaps);
                return true;
            },
            platform::kDdEnumAttachedSecondaryDevices | platform::kDdEnumDetachedSecondaryDevices |
                platform::kDdEnumNonDisplayDevices);
    }
    return dx.drivers.begin();
}

DriverList::iterator CDirectDraw::DriverListEnd() {
    return TheDirectXLayer().drivers.end();
}

void CDirectDraw::Driver(DDDriverInfo& driver) {
    // Keeps the count above zero until the function returns, so the layer cannot be deleted during
    // the switch.
    const CDirectDrawInit hold;
    DriverEnd();
    DirectXLayer& dx = TheDirectXLayer();
    // Set before the creation that may throw: after a failure CurrentDriver gives this driver
    // while DirectDrawObject is null.
    dx.currentDriver = &driver;
    std::shared_ptr<platform::DisplayDevice> device;
    if (const HRESULT r = platform::DirectDrawCreate(driver.guid ? &*driver.guid : nullptr, &device); r != 0)
        ThrowDirectDrawError("CDirectDraw::Driver", r);
    dx.directDraw = std::move(device);
    dx.modes.clear();
    dx.directDraw->EnumDisplayModes(
        platform::kDdedmRefreshRates | platform::kDdedmStandardVgaModes,
        [&dx](const platform::DDSurfaceDesc& mode) {
            dx.modes.push_back({mode.width, mode.height, FromDDPixelFormat(mode.pixelFormat)});
            return true;
        });
    CDirect3D::Initialize();
}

DDDriverInfo* CDirectDraw::CurrentDriver() {
    return TheDirectXLayer().currentDriver;
}

void CDirectDraw::ReleaseDirectDraw() {
    TheDirectXLayer().directDraw.reset();
}

// Releases in the reverse order of the set-up: window surfaces, Direct3D, then the DirectDraw
// object they came from. The driver list, the current driver and the modes stay, and so does the
// callback, which runs again at the next DriverEnd unless it is replaced.
void CDirectDraw::DriverEnd() {
    if (const ReleaseWindowSurfaces release = TheDirectXLayer().releaseWindowSurfaces; release != nullptr)
        release();
    CDirect3D::Release();
    ReleaseDirectDraw();
}

platform::DisplayDevice* CDirectDraw::DirectDrawObject() {
    return TheDirectXLayer().directDraw.get();
}

std::vector<DisplayMode>& CDirectDraw::DisplayModes() {
    return TheDirectXLayer().modes;
}

void CDirectDraw::SetWindowSurfaceRelease(ReleaseWindowSurfaces release) {
    TheDirectXLayer().releaseWindowSurfaces = release;
}

// The tests are independent, so one format can fill several groups of fields. Luminance is taken
// from blueMask and depth from alphaMask, the same places where FromDDPixelFormat stores them.
platform::DDPixelFormat ToDDPixelFormat(const CPixelFormat& format) {
    platform::DDPixelFormat dd;
    if (format.Has(kPixelFourCC)) {
        dd.flags |= platform::kDdpfFourCC;
        dd.fourCC = format.fourCC;
    }
    if (format.Has(kPixelRgb)) {
        dd.flags |= platform::kDdpfRgb;
        dd.bitCount = format.bitsPerPixel;
        dd.redMask = format.redMask;
        dd.greenMask = format.greenMask;
        dd.blueMask = format.blueMask;
    }
    if (format.Has(kPixelLuminance)) {
        dd.flags |= platform::kDdpfLuminance;
        dd.bitCount = format.bitsPerPixel;
        dd.LuminanceMask() = format.blueMask;
    }
    if (format.Has(kPixelAlpha)) {
        dd.flags |= platform::kDdpfAlphaPixels;
        dd.alphaMask = format.alphaMask;
    }
    if (format.Has(kPixelDepth)) {
        dd.flags |= platform::kDdpfZBuffer;
        dd.DepthMask() = format.alphaMask;
        dd.ZBufferBitDepth() = MaskWidth(format.alphaMask);
    }
    if (format.Has(kPixelPaletted)) {
        // A paletted format carries the RGB flag beside its index flag: 8 bits give kDdpfRgb with
        // kDdpfPaletteIndexed8. Another bit count gets no index flag.
        dd.flags |= platform::kDdpfRgb;
        dd.bitCount = format.bitsPerPixel;
        switch (format.bitsPerPixel) {
        case 1:
            dd.flags |= platform::kDdpfPaletteIndexed1;
            break;
        case 2:
            dd.flags |= platform::kDdpfPaletteIndexed2;
            break;
        case 4:
            dd.flags |= platform::kDdpfPaletteIndexed4;
            break;
        case 8:
            dd.flags |= platform::kDdpfPaletteIndexed8;
            break;
        default:
            break;
        }
    }
    return dd;
}

CPixelFormat FromDDPixelFormat(const platform::DDPixelFormat& dd) {
    const std::uint32_t bits = dd.bitCount;
    const bool hasFourCC = (dd.flags & platform::kDdpfFourCC) != 0;
    const std::uint32_t fourCC = hasFourCC ? dd.fourCC : 0;
    std::uint32_t flags = hasFourCC ? std::uint32_t{kPixelFourCC} : 0;
    // Tested before RGB because paletted formats carry that flag too and would otherwise be read
    // as plain RGB. The masks stay 0, since the colours are in the palette.
    if ((dd.flags & platform::kDdpfPaletteIndexedAny) != 0)
        return CPixelFormat(bits, flags | kPixelPaletted, fourCC, 0, 0, 0, 0);
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    if ((dd.flags & platform::kDdpfRgb) != 0) {
        flags |= kPixelRgb;
        red = dd.redMask;
        green = dd.greenMask;
        blue = dd.blueMask;
    }
    if ((dd.flags & platform::kDdpfLuminance) != 0) {
        flags |= kPixelLuminance;
        blue = dd.LuminanceMask();
    }
    if ((dd.flags & platform::kDdpfBumpDuDv) != 0)
        flags |= kPixelBump;
    if ((dd.flags & platform::kDdpfBumpLuminance) != 0)
        flags |= kPixelBump | kPixelLuminance;
    if ((dd.flags & (platform::kDdpfAlphaPixels | platform::kDdpfAlpha)) != 0) {
        flags |= kPixelAlpha;
        alpha = dd.alphaMask;
    }
    // There are only four masks to hold everything: stencil replaces red here, and depth replaces
    // alpha below.
    if ((dd.flags & platform::kDdpfStencilBuffer) != 0) {
        flags |= kPixelStencil;
        red = dd.StencilMask();
    }
    if ((dd.flags & platform::kDdpfZBuffer) != 0) {
        flags |= kPixelDepth;
        alpha = dd.DepthMask();
    }
    if ((dd.flags & platform::kDdpfZPixels) != 0) {
        // In 64 bits, so that 32 bits give all ones.
        flags |= kPixelDepth;
        // This flag comes without a mask, so one is made from the bit count: 24 bits give
        // 0xFFFFFF.
        alpha = static_cast<std::uint32_t>(x86::Shl64(1, bits) - 1);
    }
    return CPixelFormat(bits, flags, fourCC, red, green, blue, alpha);
}

bool SelectAndListDisplayDriver(const std::string& name,
                                const std::function<void(const DisplayMode&)>& perMode) {
    // DriverListBegin has to come first, because it fills the list and DriverListEnd does not.
    auto driver = CDirectDraw::DriverListBegin();
    while (driver != CDirectDraw::DriverListEnd() && driver->name != name)
        ++driver;
    if (driver == CDirectDraw::DriverListEnd())
        return false;
    std::ostream& out = DebugOut();
    out << "Driver Direct Draw : " << driver->description << " - " << driver->name << '\n' << std::flush;
    CDirectDraw::Driver(*driver);
    out << "Resolutions disponibles : " << '\n' << std::flush;
    for (const DisplayMode& mode : CDirectDraw::DisplayModes()) {
        // Calling an empty std::function throws, so a caller may pass none.
        if (perMode)
            perMode(mode);
        out << mode.width << "x" << mode.height << " " << DescribePixelFormat(mode.format) << '\n';
    }
    out << std::flush;
    return true;
}

} // namespace Velkgen
