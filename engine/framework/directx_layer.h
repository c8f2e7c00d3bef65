// Inside the DirectX layer: its shared state, alive from the first CDirectDrawInit to the last.
#pragma once

#include "engine/framework/direct3d.h"
#include "engine/framework/direct_draw.h"

#include <memory>
#include <vector>

namespace Velkgen {

struct DirectXLayer {
    DriverList drivers;
    bool driversListed = false;
    std::vector<DisplayMode> modes;
    std::shared_ptr<platform::DisplayDevice> directDraw;
    DDDriverInfo* currentDriver = nullptr;
    CDirectDraw::ReleaseWindowSurfaces releaseWindowSurfaces = nullptr;

    std::shared_ptr<platform::Direct3D> direct3D;
    std::vector<D3DDeviceInfo> devices;
    D3DDeviceInfo* selectedDevice = nullptr;
    std::vector<CPixelFormat> textureFormats;
};

DirectXLayer& TheDirectXLayer();

} // namespace Velkgen
