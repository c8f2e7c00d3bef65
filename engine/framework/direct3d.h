// The Direct3D devices of the current driver. Nothing selects one: all 3D drawing goes through the
// engine's own pipeline, so the selected device stays null and the texture-format list empty.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/framework/directx_error.h"
#include "platform/display.h"

#include <string>
#include <vector>

namespace Velkgen {

struct D3DDeviceInfo {
    platform::DisplayGuid guid;
    std::string description;
    std::string name;
    platform::D3DDeviceDesc hardware; // flags 0 for a device without hardware
    platform::D3DDeviceDesc emulation;
};

// The null device ends the device list: it and the devices after it are not listed.
inline constexpr platform::DisplayGuid kD3DNullDeviceGuid{
    {0x22, 0xDF, 0x67, 0x87, 0xCC, 0xBA, 0xD1, 0x11, 0x89, 0x69, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};

class CDirect3D {
public:
    // Gets the Direct3D object of the current DirectDraw object (failure: CDirectDrawException with
    // "CDirect3D::Initialize") and lists its devices anew; returns the enumeration's result.
    static HRESULT Initialize();
    static D3DDeviceInfo* SelectedDevice();
    // Releases the Direct3D object and clears the selected device.
    static void Release();

    static platform::Direct3D* Direct3DObject();
    static std::vector<D3DDeviceInfo>& Devices();
    static std::vector<CPixelFormat>& TextureFormats();
};

} // namespace Velkgen
