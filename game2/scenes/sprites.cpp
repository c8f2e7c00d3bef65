/*
 * Starts the sprite library in the pixel format of the primary display surface, copied field by
 * field into the library's own record, and unloads it again. The window must have its primary
 * surface first; without one, or without its description, the start fails before the library is
 * called.
 */
#include "game2/scenes/sprites.h"

#include "engine/framework/direct_draw_window.h"
#include "engine/media/spr.h"

std::int32_t Sprites_Init() {
    platform::DisplaySurface* primary = Velkgen::CDirectDrawWindow::PrimarySurface();
    if (primary == nullptr)
        return Velkgen::kSprBadParameters;
    platform::DDSurfaceDesc desc;
    if (primary->GetSurfaceDesc(&desc) != platform::kDdOk)
        return Velkgen::kSprBadParameters;
    Velkgen::SprDirectDrawPixelFormat format;
    format.flags = desc.pixelFormat.flags;
    format.rgbBitCount = desc.pixelFormat.bitCount;
    format.redMask = desc.pixelFormat.redMask;
    format.greenMask = desc.pixelFormat.greenMask;
    format.blueMask = desc.pixelFormat.blueMask;
    format.alphaMask = desc.pixelFormat.alphaMask;
    return Velkgen::Spr_InitFromPixelFormatForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                                      format, nullptr);
}

void Sprites_Free() {
    Velkgen::Spr_Unload();
}
