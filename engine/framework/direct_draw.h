// The DirectDraw drivers of the machine, the display modes of the current one, the reference-counted
// set-up and shutdown of the DirectX layer, and the conversions between engine and DirectDraw pixel
// formats.
#pragma once

#include <functional>
#include <string>

#include "engine/3d/pixel_format.h"
#include "platform/display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velkgen {

struct DDDriverInfo {
    std::optional<platform::DisplayGuid> guid; // none for the primary display's driver
    std::string description;
    std::string name;
    platform::DDCaps hardwareCaps;
    platform::DDCaps emulationCaps;
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    CPixelFormat format;
};

using DriverList = std::vector<DDDriverInfo>;

class CDirectDraw {
public:
    // The driver list, filled by the first call of the run and never again.
    static DriverList::iterator DriverListBegin();
    static DriverList::iterator DriverListEnd();

    // Makes an element of the driver list current: everything of the previous driver is released, the
    // DirectDraw object created, the modes listed (once per refresh rate) and Direct3D set up. Throws
    // CDirectDrawException ("CDirectDraw::Driver") when the object cannot be created.
    static void Driver(DDDriverInfo& driver);
    static DDDriverInfo* CurrentDriver();

    static void ReleaseDirectDraw();
    // Releases every DirectX object: the current window's surfaces, Direct3D, DirectDraw.
    static void DriverEnd();

    // The DirectDraw object of the current driver; null while none is selected.
    static platform::DisplayDevice* DirectDrawObject();
    // The display modes of the current driver, in the order it listed them.
    static std::vector<DisplayMode>& DisplayModes();

    // How the current DirectDraw window's surfaces are released; the window sets it while it is current.
    using ReleaseWindowSurfaces = void (*)();
    static void SetWindowSurfaceRelease(ReleaseWindowSurfaces release);
};

// The counted set-up of the DirectX layer: every source file that uses the layer defines one static
// instance. The first creates the driver, mode, device and texture-format lists; the last runs
// CDirectDraw::DriverEnd and frees them.
class CDirectDrawInit {
public:
    CDirectDrawInit();
    ~CDirectDrawInit();
    CDirectDrawInit(const CDirectDrawInit&) = delete;
    CDirectDrawInit& operator=(const CDirectDrawInit&) = delete;
};

platform::DDPixelFormat ToDDPixelFormat(const CPixelFormat& format);
CPixelFormat FromDDPixelFormat(const platform::DDPixelFormat& format);

// The start-up display check both games share: selects the driver of the name and writes "Driver Direct
// Draw : " with its description and name, then "Resolutions disponibles : " and one line per display mode
// to the debug stream; each mode also goes to the callback. False, nothing written, when no driver has
// the name.
bool SelectAndListDisplayDriver(const std::string& name,
                                const std::function<void(const DisplayMode&)>& perMode);

} // namespace Velkgen
