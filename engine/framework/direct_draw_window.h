// The game's display: the main window, its DirectDraw surfaces and its keyboard and mouse. The back
// surface is what every renderer draws on; Flip presents it.
#pragma once

#include "engine/framework/direct_draw_surface.h"
#include "engine/framework/ms_window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velkgen {

class CDirectDrawWindow : public CMSWindowBase {
public:
    // The new window becomes the current one.
    CDirectDrawWindow();
    ~CDirectDrawWindow() override;

    // Sets up the window, the devices and the surfaces: full screen by flip (or by blit when no flip
    // chain can be had), or windowed. Failures throw CDirectDrawException ("CDirectDrawWindow::Open").
    void Open(std::int32_t width, std::int32_t height, const CPixelFormat& screenFormat, std::int32_t flags,
              const CPixelFormat& depthFormat, const std::string& title);
    // Presents the back surface; nothing while minimised.
    void Flip();
    // Fills the back surface; there is no depth buffer, so depthOnly changes nothing.
    void Clear(std::uint32_t colour, bool depthOnly);
    void RestoreAllSurfaces();
    bool IsActive();
    void ReleaseSurfaces();
    void CreateClipper();
    void OpenKeyboard(std::int32_t flags);
    void OpenMouse(std::int32_t flags);

    bool opening = false;

    static CDirectDrawWindow* Current();
    // The surface every renderer draws on.
    static CDirectDrawSurface& BackSurface();
    static platform::DisplaySurface* PrimarySurface();
};

} // namespace Velkgen
