/*
 * Fetches the Direct3D object from the current DirectDraw object and lists its devices, keeping
 * both in the shared DirectXLayer that the accessors read. CDirectDraw::Driver calls Initialize
 * once it has set dx.directDraw, and CDirectDraw::DriverEnd calls Release before it drops that
 * object.
 */
#include "engine/framework/direct3d.h"

#include "engine/framework/direct_draw.h"
#include "engine/framework/directx_layer.h"

namespace Velkgen {

namespace {

CDirectDrawInit direct3DLayerInit;

} // namespace

HRESULT CDirect3D::Initialize() {
    DirectXLayer& dx = TheDirectXLayer();
    std::shared_ptr<platform::Direct3D> direct3D;
    // With no DirectDraw object an error code takes the place of the query's result, so both
    // failures leave by the same throw.
    const HRESULT r =
        dx.directDraw != nullptr ? dx.directDraw->QueryDirect3D(&direct3D) : platform::kDdErrNotInitialized;
    if (r != 0)
        ThrowDirectDrawError("CDirect3D::Initialize", r);
    // Changed only after the check, so a failed query leaves the earlier device list as it was.
    dx.direct3D = std::move(direct3D);
    dx.devices.clear();
    // A device reported without its guid or either description ends the list, and so does the null
    // device.
    return dx.direct3D->EnumDevices([&dx](const platform::DisplayGuid* guid, const char* description,
                                          const char* name, const platform::D3DDeviceDesc* hardware,
                                          const platform::D3DDeviceDesc* emulation) {
        if (guid == nullptr || hardware == nullptr || emulation == nullptr || *guid == kD3DNullDeviceGuid)
            return false;
        dx.devices.push_back({*guid, description, name, *hardware, *emulation});
        return true;
    });
}

D3DDeviceInfo* CDirect3D::SelectedDevice() {
    return TheDirectXLayer().selectedDevice;
}

// The device list stays filled; the next Initialize clears it.
void CDirect3D::Release() {
    DirectXLayer& dx = TheDirectXLayer();
    dx.direct3D.reset();
    dx.selectedDevice = nullptr;
}

platform::Direct3D* CDirect3D::Direct3DObject() {
    return TheDirectXLayer().direct3D.get();
}

std::vector<D3DDeviceInfo>& CDirect3D::Devices() {
    return TheDirectXLayer().devices;
}

std::vector<CPixelFormat>& CDirect3D::TextureFormats() {
    return TheDirectXLayer().textureFormats;
}

} // namespace Velkgen
